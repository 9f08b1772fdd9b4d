#!/bin/sh
# Runs a Windows test program under Wine with another locale than the
# Japanese one the suites run under: in_locale.sh LOCALE BUILD_DIR PROGRAM ARGS...
set -eu
locale=$1
build=$(cd "$2" && pwd)
shift 2
export WINEARCH=win32 WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL="$locale"
exec wine "$@"
