#!/bin/sh
# Builds Orvik for 32-bit Windows (MinGW-w64) and runs its suites under Wine,
# the window tests on an X server of their own (Xvfb), on a desktop Wine draws;
# then makes the two packages, the zip and the installer, in build/win32.
# Arguments, if any, go to ctest in place of the whole run (-R NAME ...), and
# no package is made.
set -eu
cd "$(dirname "$0")/.."

stage_start=$(date +%s)
stage() {
  now=$(date +%s)
  echo "-- $1: $((now - stage_start)) s"
  stage_start=$now
}

sh scripts/setup.sh --windows
stage "set-up"

build=build/win32
cmake --preset win32 >/dev/null
wine_in_build() { win32/wine.sh "$build" "$@" </dev/null >/dev/null 2>&1; }

# The Japanese locale, made in the build folder (no system change), before the
# prefix, which is made once under it.
if [ ! -d "$build/locale/ja_JP.UTF-8" ]; then
  mkdir -p "$build/locale"
  localedef -i ja_JP -f UTF-8 "$build/locale/ja_JP.UTF-8"
  rm -rf "$build/wineprefix"
fi
# The English one, for the runs under another code page: Wine names host
# files in the locale's character set, which must be UTF-8 there too.
if [ ! -d "$build/locale/en_US.UTF-8" ]; then
  mkdir -p "$build/locale"
  localedef -i en_US -f UTF-8 "$build/locale/en_US.UTF-8"
fi
if [ ! -f "$build/wineprefix/system.reg" ]; then
  wine_in_build wineboot -i
  wine_in_build wineserver -w
  stage "new Wine prefix"
fi

# The X server for the windows: it picks a free display itself and says which
# once it is ready; it must not reset when its last client leaves (between two
# test programs). Stopped however this ends, after the Wine server.
work=$(mktemp -d)
xvfb_pid=""
stop_all() {
  # Programs run by hand in the prefix get windows of their own on the X
  # display again.
  wine_in_build reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f || true
  wine_in_build wineserver -k || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 130' INT TERM
Xvfb -displayfd 3 -screen 0 1600x1400x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
rounds=0
until [ -s "$work/display" ]; do
  rounds=$((rounds + 1))
  [ $rounds -lt 1000 ] || { echo "Xvfb did not start" >&2; exit 1; }
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb ended at start" >&2; exit 1; }
  sleep 0.01
done
# Every Wine process sees it, Wine's helpers and every test program: the
# desktop process that a program starts serves the later ones too, and one
# started without a display would leave them unable to make a window.
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# One persistent server with its helper processes, started before the build
# (test discovery runs the test programs) so that no test program's Wine
# helpers hold the build's or ctest's output open.
wine_in_build wineserver -k || true  # one left by an interrupted run would refuse -p
wine_in_build wineserver -p
# The suites' windows open on a desktop that Wine draws and manages itself,
# one X window: on the bare X server, X would otherwise give the focus of a
# closed window (a message box, say) to whatever window is under the pointer
# and Wine would take the activation from its owner, and each window shown
# or hidden would wait for a window manager that never answers. Set before
# the desktop process starts (wineboot starts it), taken back at the end.
wine_in_build reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
wine_in_build reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1600x1400 /f
wine_in_build wineboot

cmake --build --preset win32
stage "cross build"
# The window tests (label "window") read back what the screen shows: they run
# first and one at a time, with no other Wine program on the display, nor one
# left there by another suite's tests to take the activation; then the others.
# Every group runs, whatever an earlier one gave; the failures of all are
# named at the end.
failed=""
run_group() {
  group=$1
  shift
  rm -f "$build/Testing/Temporary/LastTestsFailed.log"
  if ! ctest --preset win32 "$@"; then
    failed="$failed $group"
    if [ -f "$build/Testing/Temporary/LastTestsFailed.log" ]; then
      sed "s/^[0-9]*:/  $group: /" "$build/Testing/Temporary/LastTestsFailed.log" >>"$work/failures"
    else
      echo "  $group: ctest itself failed" >>"$work/failures"
    fi
  fi
}
if [ $# -gt 0 ]; then
  # Arguments choose the tests: ctest's own, e.g. -R OrvikExe --repeat until-fail:50.
  run_group chosen "$@"
else
  run_group window --label-regex window --parallel 1
  run_group others --label-exclude window
fi
stage "suites under Wine"
if [ $# -eq 0 ]; then
  cmake --build --preset win32 --target package
  stage "packages (build/win32/Orvik-*-win32.zip, Orvik-*-win32-setup.exe)"
fi
if [ -n "$failed" ]; then
  echo "== failing tests under Wine:" >&2
  cat "$work/failures" >&2
  exit 1
fi
