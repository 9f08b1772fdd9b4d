#!/bin/sh
# Start-up and memory of the real program, measured from outside under a
# private X server: the time from exec until the window is mapped, and the
# resident memory once the largest sample course is loaded.
#
# Usage: bench/startup.sh [path to the built Orvik] [runs]
# Needs Xvfb, xdotool and xwininfo. The program runs from a copy in a
# temporary folder, with a configuration of its own beside it.
set -eu

here="$(cd "$(dirname "$0")/.." && pwd)"
orvik="${1:-$here/build/default/app/Orvik}"
runs="${2:-5}"
[ -x "$orvik" ] || { echo "no program at $orvik (build the Orvik target first)" >&2; exit 1; }
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
orvik_pid=""
cleanup() {
  [ -n "$orvik_pid" ] && kill "$orvik_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

cp "$orvik" "$work/Orvik"
printf 'map,%s\ninside_size,1\n' "$here/courses/large.bmp" > "$work/Orvik.conf"

# The server picks a free display number itself and tells it once it is ready,
# so that the program never lands on another server that already had it.
Xvfb -displayfd 3 -screen 0 1600x1400x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
i=0
until [ -s "$work/display" ]; do
  i=$((i + 1)); [ $i -lt 500 ] || { echo "Xvfb did not start" >&2; exit 1; }
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.01
done
export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb

now_ms() { date +%s%3N; }

# The Orvik window once it is mapped (viewable), else nothing.
mapped_window() {
  for id in $(xdotool search --onlyvisible --name '^Orvik$' 2>/dev/null); do
    echo "$id"; return 0
  done
  return 1
}

total=0
n=0
while [ $n -lt "$runs" ]; do
  start=$(now_ms)
  "$work/Orvik" &
  orvik_pid=$!
  until win=$(mapped_window); do
    kill -0 "$orvik_pid" 2>/dev/null || { echo "Orvik ended early" >&2; exit 1; }
    sleep 0.002
  done
  mapped=$(now_ms)
  elapsed=$((mapped - start))
  echo "run $((n + 1)): window mapped after ${elapsed} ms"
  total=$((total + elapsed))
  n=$((n + 1))
  if [ $n -lt "$runs" ]; then
    kill "$orvik_pid"; wait "$orvik_pid" 2>/dev/null || true; orvik_pid=""
  fi
done
echo "start-up to mapped window: mean $((total / runs)) ms over $runs runs"

rss() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$orvik_pid/status"; }
echo "before loading: VmRSS $(rss VmRSS) kB, VmHWM $(rss VmHWM) kB"

# The load button: the second button of the strip at the top of the client area.
# Its centre lies near 84 dialog units across and 7 down; with the dialog font
# a unit is about 1.5 pixels across and 1.5 down.
xdotool mousemove --window "$win" 126 10 click 1
width=0
i=0
while [ "$width" -lt 1000 ]; do
  i=$((i + 1)); [ $i -lt 1000 ] || { echo "the window was never resized: did the load fail?" >&2; exit 1; }
  sleep 0.01
  width=$(xwininfo -id "$win" | awk '/Width:/ { print $2 }')
done
sleep 0.5
echo "after loading the 1024 x 1024 course (window ${width} wide): VmRSS $(rss VmRSS) kB, VmHWM $(rss VmHWM) kB"
