#!/bin/sh
# The real program's window on a real X server (Xvfb), once under Debian's
# openbox and once with no window manager at all. Each time it loads the
# large sample course, the same course again and the smaller loop course, and
# checks after every load that the window's outer rectangle (frame included)
# is the course's width + 50 by its height + 70 and that its top-left corner
# has not moved. It checks that the main window, the about box and a message
# box ask for no minimise or maximise button (and that openbox lets none of them
# be resized or maximised), that the about box opens centred
# over the main window, and, under openbox, that "移動(&M)" chosen from the
# keyboard starts the window manager's own move.
#
# Usage: tests/desktop/window_manager_check.sh [path to the built Orvik]
# Needs Xvfb, openbox, xdotool, xwininfo and xprop (scripts/setup.sh).
set -eu

here="$(cd "$(dirname "$0")/../.." && pwd)"
orvik="${1:-$here/build/default/app/Orvik}"
[ -x "$orvik" ] || { echo "no program at $orvik (build the Orvik target first)" >&2; exit 1; }
for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
orvik_pid=""
cleanup() {
  [ -n "$orvik_pid" ] && kill "$orvik_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

fail() {
  echo "FAIL ($mode): $*" >&2
  exit 1
}

# Polls `$1` (a shell command) until it succeeds, for at most about ten
# seconds; the waits are for the X server and the window manager, and no
# timing is checked.
wait_for() {
  wait_condition=$1
  wait_round=0
  until eval "$wait_condition"; do
    wait_round=$((wait_round + 1))
    [ $wait_round -lt 1000 ] || return 1
    sleep 0.01
  done
}

cp "$orvik" "$work/Orvik"
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home" XDG_RUNTIME_DIR="$work/home"
chmod 700 "$work/home"

# The server picks a free display itself and says which once it is ready;
# it must not reset when its last client leaves (between the two runs, or
# between two queries), or a client connecting then is refused.
Xvfb -displayfd 3 -screen 0 1600x1400x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
mode="start"
wait_for '[ -s "$work/display" ]' || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb

# Outer rectangle of window $1 as "x y width height": the client rectangle
# grown by the frame the window manager reports (none without one).
outer_rect() {
  eval "$(xwininfo -id "$1" | awk -F: '
    /Absolute upper-left X/ {print "cx=" $2+0}
    /Absolute upper-left Y/ {print "cy=" $2+0}
    /^ *Width/ {print "cw=" $2+0}
    /^ *Height/ {print "ch=" $2+0}')"
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  l=0 r=0 t=0 b=0
  if [ -n "$extents" ]; then
    IFS=, read -r l r t b <<EOF
$extents
EOF
  fi
  echo "$((cx - l)) $((cy - t)) $((cw + l + r)) $((ch + t + b))"
}

# Fails unless window $1 ($2 names it) leaves minimise (functions 0x08,
# decorations 0x20) and maximise (0x10, 0x40) out of its hints and, under
# openbox, is not resizable.
no_min_max() {
  hints=$(xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= *//p' | tr -d ' ')
  functions=$(echo "$hints" | cut -d, -f2)
  decorations=$(echo "$hints" | cut -d, -f3)
  [ -n "$functions" ] && [ $((functions & 0x18)) -eq 0 ] && [ $((decorations & 0x60)) -eq 0 ] ||
    fail "$2 asks for minimise or maximise: hints $hints"
  if [ "$mode" = openbox ]; then
    # A fixed frame: the window manager offers neither resizing nor maximising.
    managed=$1
    wait_for 'xprop -id "$managed" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | grep -q "="' ||
      fail "openbox did not manage $2"
    actions=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS)
    case "$actions" in
      *_NET_WM_ACTION_RESIZE* | *_NET_WM_ACTION_MAXIMIZE*) fail "$2 can be resized: $actions" ;;
    esac
  fi
}

# The program's shown window other than the main one (a modal one).
other_window() {
  for w in $(xdotool search --onlyvisible --pid "$orvik_pid" 2>/dev/null); do
    [ "$w" = "$win" ] || { echo "$w"; return 0; }
  done
  return 1
}

# Whether the centres of the outer rectangles of windows $1 and $2 are at
# most a pixel apart each way (twice the centre is compared, to stay whole).
centred_over() {
  set -- $(outer_rect "$1") $(outer_rect "$2")
  dx=$((2 * $1 + $3 - 2 * $5 - $7))
  dy=$((2 * $2 + $4 - 2 * $6 - $8))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}

key_lines() {
  lines=$(grep -c 'OrvikDlg::OnKeyDown()' "$work/Orvik.log" 2>/dev/null) || true
  echo "${lines:-0}"
}

# Presses the load button with `map` naming course $1 ($2 x $3 pixels), then
# waits until the program has handled the press (a key sent after it has
# reached the program's log) and the window has the size it asked for.
load() {
  printf 'map,%s\n' "$1" >"$work/Orvik.conf"
  before=$(key_lines)
  xdotool mousemove --window "$win" 150 10 click 1
  xdotool key a
  wait_for '[ "$(key_lines)" -gt "$before" ]' || fail "the program did not take the click and the key"
  want="$(($2 + 50)) $(($3 + 70))"
  wait_for 'set -- $(outer_rect "$win"); [ "$3 $4" = "$want" ]' ||
    fail "$(basename "$1"): outer size $(outer_rect "$win" | cut -d" " -f3-), expected $want"
  set -- $(outer_rect "$win")
  [ "$1 $2" = "$origin" ] || fail "the window moved from $origin to $1 $2"
  echo "   $3 x $4 at $1 $2"
}

for mode in openbox none; do
  echo "-- $mode"
  rm -f "$work/Orvik.log"
  if [ "$mode" = openbox ]; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
      fail "openbox did not start"
  fi

  (cd "$work" && exec ./Orvik) &
  orvik_pid=$!
  wait_for 'win=$(xdotool search --onlyvisible --name "^Orvik\$" 2>/dev/null | head -n 1); [ -n "$win" ]' ||
    fail "no Orvik window"
  if [ "$mode" = openbox ]; then
    wait_for 'xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="' || fail "openbox did not frame the window"
  fi
  no_min_max "$win" "the main window"
  set -- $(outer_rect "$win")
  origin="$1 $2"

  load "$here/courses/large.bmp" 1024 1024
  load "$here/courses/large.bmp" 1024 1024
  load "$here/courses/loop.bmp" 320 240
  load "$here/courses/large.bmp" 1024 1024

  # The about box from the system menu (a right click, then its mnemonic).
  xdotool mousemove --window "$win" 300 300 click 3
  xdotool key a
  wait_for 'about=$(other_window)' || fail "no about box"
  no_min_max "$about" "the about box"
  wait_for 'centred_over "$about" "$win"' ||
    fail "the about box at $(outer_rect "$about") is not centred over the window at $(outer_rect "$win")"
  xdotool key Return
  wait_for '! other_window >/dev/null' || fail "the about box did not close"

  # A course that cannot be read: a message box, and the window unchanged.
  printf 'map,%s\n' "$work/missing.bmp" >"$work/Orvik.conf"
  xdotool mousemove --window "$win" 150 10 click 1
  wait_for 'box=$(other_window)' || fail "no message box for a missing course"
  no_min_max "$box" "the message box"
  xdotool key Return
  wait_for '! other_window >/dev/null' || fail "the message box did not close"
  set -- $(outer_rect "$win")
  [ "$1 $2 $3 $4" = "$origin 1074 1094" ] || fail "after the message box the window is $*"

  if [ "$mode" = openbox ]; then
    # The system menu from a right click, its Move by its mnemonic: the
    # window manager's move follows the pointer until a click.
    xdotool mousemove --window "$win" 300 300 click 3
    xdotool key m
    xdotool mousemove_relative -- 40 30
    want="$((${origin% *} + 40)) $((${origin#* } + 30))"
    wait_for 'set -- $(outer_rect "$win"); [ "$1 $2" = "$want" ]' ||
      fail "Move: the window is at $(outer_rect "$win" | cut -d" " -f1-2), expected $want"
    xdotool click 1
    echo "   moved by the window manager to $want"
  fi

  # "終了" ends the program.
  xdotool mousemove --window "$win" 20 10 click 1
  wait "$orvik_pid" || fail "the program did not end cleanly"
  orvik_pid=""
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid"
    wait "$wm_pid" 2>/dev/null || true
    wm_pid=""
  fi
done
echo "== the window keeps its size and place under openbox and without a window manager"
