#!/bin/sh
# Runs a window test program of the cross build under Wine on the X server
# that scripts/test-windows.sh starts for them (ORVIK_WINE_DISPLAY); the other
# suites run with no display: on_display.sh BUILD_DIR PROGRAM ARGS...
set -eu
if [ -n "${ORVIK_WINE_DISPLAY:-}" ]; then
  DISPLAY=$ORVIK_WINE_DISPLAY
  export DISPLAY
fi
exec "$(dirname "$0")/../../../win32/wine.sh" "$@"
