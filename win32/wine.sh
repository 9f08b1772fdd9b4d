#!/bin/sh
# Runs a Windows program of the cross build under Wine: wine.sh BUILD_DIR PROGRAM ARGS...
# The prefix lives in the build folder and is made under a Japanese locale, so
# that the ANSI code page is 932 and message boxes have their fonts.
# ORVIK_WINE_LOCALE runs a program under another locale (and so another ANSI
# code page); ORVIK_WINEDEBUG sets Wine's debug channels (none by default).
set -eu
build=$(cd "$1" && pwd)
shift
locale=${ORVIK_WINE_LOCALE:-ja_JP.UTF-8}
export WINEARCH=win32 WINEPREFIX="$build/wineprefix" WINEDEBUG="${ORVIK_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL="$locale"
# Wine names host files in the locale's character set: with the locale made in
# the build folder (test-windows.sh), that is UTF-8, so Japanese names work.
if [ -d "$build/locale/$locale" ]; then
  export LOCPATH="$build/locale"
fi
# Fonts, set whenever the prefix is made or started (wineboot), so an older
# prefix gets them too; a Japanese Windows has them all. The dialogs' font,
# "ＭＳ Ｐゴシック", and its kin have no file under Wine, which would lay the
# dialogs out in a monospaced stand-in: each becomes a name of IPA P Gothic
# (fonts-ipafont-gothic), a metric match. Wine's own Marlett (fonts-wine), the
# glyphs of the frame's buttons, is not found from this prefix by itself: it
# is copied into the prefix's font folder.
set_up_fonts() {
  marlett=/usr/share/wine/fonts/marlett.ttf
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -f "$marlett" ] && [ -d "$fonts" ] && [ ! -f "$fonts/marlett.ttf" ]; then
    cp "$marlett" "$fonts/"
  fi
  for face in "ＭＳ Ｐゴシック" "MS PGothic" "MS UI Gothic"; do
    if ! wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d IPAPGothic /f \
      </dev/null >/dev/null 2>&1; then
      echo "wine.sh: cannot make \"$face\" a name of IPAPGothic" >&2
      exit 1
    fi
  done
}

case "${1:-}" in
  wineboot)
    "$@"
    set_up_fonts
    ;;
  wineserver) exec "$@" ;;
  *) exec wine "$@" ;;
esac
