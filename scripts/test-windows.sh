#!/bin/sh
# Builds Orvik's library, robot and their suites for 32-bit Windows (MinGW-w64)
# and runs the suites under Wine.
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
if [ ! -f "$build/wineprefix/system.reg" ]; then
  wine_in_build wineboot -i
  wine_in_build wineserver -w
  stage "new Wine prefix"
fi

# One persistent server with its helper processes, started before the build
# (test discovery runs the test programs) so that no test program's Wine
# helpers hold the build's or ctest's output open; stopped however this ends.
trap 'wine_in_build wineserver -k || true' EXIT
trap 'exit 130' INT TERM
wine_in_build wineserver -k || true  # one left by an interrupted run would refuse -p
wine_in_build wineserver -p
wine_in_build wineboot

cmake --build --preset win32
stage "cross build"
ctest --preset win32
stage "suites under Wine"
