#!/bin/sh
# Runs a Windows program of the cross build under Wine: wine.sh BUILD_DIR PROGRAM ARGS...
# The prefix lives in the build folder and is made under a Japanese locale, so
# that the ANSI code page is 932 and message boxes have their fonts.
set -eu
build=$(cd "$1" && pwd)
shift
export WINEARCH=win32 WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=ja_JP.UTF-8
# Wine names host files in the locale's character set: with the locale made in
# the build folder (test-windows.sh), that is UTF-8, so Japanese names work.
if [ -d "$build/locale/ja_JP.UTF-8" ]; then
  export LOCPATH="$build/locale"
fi
case "${1:-}" in
  wineboot | wineserver) exec "$@" ;;
  *) exec wine "$@" ;;
esac
