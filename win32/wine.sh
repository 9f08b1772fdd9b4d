#!/bin/sh
# Runs a Windows program of the cross build under Wine: wine.sh BUILD_DIR PROGRAM ARGS...
# The prefix lives in the build folder and is made under a Japanese locale, so
# that the ANSI code page is 932 and message boxes have their fonts.
set -eu
build=$(cd "$1" && pwd)
shift
export WINEARCH=win32 WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=ja_JP.UTF-8
case "${1:-}" in
  wineboot | wineserver) exec "$@" ;;
  *) exec wine "$@" ;;
esac
