#!/bin/sh
# The Debian package as Debian's own checkers see it:
#  1. cpack builds it from the build folder, and lintian finds no error and no
#     warning in it (its full report, informational tags included, is shown).
#  2. Unpacked, its AppStream metainfo is valid for appstreamcli (offline),
#     and names the desktop entry the package installs.
#  3. Its copyright file is machine-readable, carries the project's licence
#     as LICENSE words it, and says that the dialog font is a dependency, not
#     part of the package; the font is indeed among the dependencies.
#
#     package_lint.sh BUILD_DIR LICENSE
set -eu

build=$1
license=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in cpack dpkg-deb lintian appstreamcli; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/setup.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-lint-XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---- 1. lintian -------------------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack did not build the package"; }
set -- "$work"/out/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single .deb: $*"
deb=$1

status=0
lintian --display-info --display-experimental --pedantic "$deb" >"$work/lintian" 2>&1 || status=$?
echo "-- lintian $(lintian --version | sed 's/^Lintian v//'), $(basename "$deb"):"
cat "$work/lintian"
# Its own notes (such as the one about running as root) are not tags.
grep -q '^[EW]: ' "$work/lintian" && fail "lintian reports errors or warnings"
[ $status -eq 0 ] || fail "lintian ended with status $status"

# ---- 2. The metainfo ----------------------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root"
set -- "$root"/usr/share/metainfo/*.metainfo.xml
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single metainfo file in /usr/share/metainfo: $*"
metainfo=$1
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli finds $(basename "$metainfo") invalid"
id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$metainfo")
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "$(basename "$metainfo") is not named by its id $id"
launchable=$(sed -n 's|^ *<launchable type="desktop-id">\(.*\)</launchable>$|\1|p' "$metainfo")
[ -f "$root/usr/share/applications/$launchable" ] || fail "the metainfo launches $launchable, which is not installed"

# ---- 3. The copyright file ----------------------------------------------------
copyright=$root/usr/share/doc/orvik/copyright
[ -f "$copyright" ] || fail "no /usr/share/doc/orvik/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file does not start with the machine-readable format's line"
# The stand-alone licence paragraph's text, unfolded, against LICENSE after
# its copyright line.
awk 'BEGIN { RS = "" } /^License: Expat\n/ { print }' "$copyright" | sed -n '2,$p' |
  sed -e 's/^ //' -e 's/^\.$//' >"$work/expat"
sed -n '5,$p' "$license" >"$work/license"
cmp -s "$work/expat" "$work/license" || {
  diff "$work/license" "$work/expat" >&2 || true
  fail "the copyright file's Expat text is not LICENSE's"
}
head -n 3 "$license" | grep -qx 'Copyright (c) [0-9]* Orvik developers' || fail "LICENSE names no copyright holder"
grep -q '^Copyright: .*Orvik developers$' "$copyright" || fail "the copyright file does not name Orvik developers"
tr '\n' ' ' <"$copyright" | grep -q 'IPA P Gothic, is not contained in this package: it *is a dependency, fonts-ipafont-gothic' ||
  fail "the copyright file does not say the dialog font is a dependency"
echo ", $(dpkg-deb -f "$deb" Depends)," | grep -Eq '[ ,]fonts-ipafont-gothic( \(|,)' ||
  fail "fonts-ipafont-gothic is not a dependency"
echo "lint checks passed"
