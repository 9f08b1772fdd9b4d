#!/bin/sh
# cmake --install as the README gives it, into a scratch prefix:
#  1. The programs are stripped, as in the package; bin/ links to them
#     relatively, and the configuration beside the program is an absolute
#     link to the one under the prefix's etc/.
#  2. man finds both manual pages through the prefix's share/man.
#  3. The README's removal command (xargs rm over install_manifest.txt)
#     leaves no installed file but the configuration, which is the user's.
#
# The build folder's install_manifest.txt is put back as it was.
#
#     install_test.sh BUILD_DIR
set -eu

build=$1

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in cmake file man; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/setup.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-install-XXXXXX")
manifest=$build/install_manifest.txt
if [ -e "$manifest" ]; then
  cp -p "$manifest" "$work/manifest.before"
fi
restore() {
  if [ -e "$work/manifest.before" ]; then
    cp -p "$work/manifest.before" "$manifest"
  else
    rm -f "$manifest"
  fi
  rm -rf "$work"
}
trap restore EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }

# ---- 1. The programs and the links --------------------------------------------
for program in Orvik orvik-run; do
  kind=$(file -b "$prefix/lib/orvik/$program")
  echo "$program: $kind"
  case "$kind" in
    ELF*", stripped"*) ;;
    *) fail "lib/orvik/$program is not a stripped program" ;;
  esac
  link=$(readlink "$prefix/bin/$program") || fail "bin/$program is not a link"
  [ "$link" = "../lib/orvik/$program" ] || fail "bin/$program links to $link"
done
link=$(readlink "$prefix/lib/orvik/Orvik.conf") || fail "lib/orvik/Orvik.conf is not a link"
[ "$link" = "$prefix/etc/orvik/Orvik.conf" ] || fail "lib/orvik/Orvik.conf links to $link"
[ -f "$prefix/etc/orvik/Orvik.conf" ] || fail "no etc/orvik/Orvik.conf"

# ---- 2. The manual pages ------------------------------------------------------
for page in Orvik orvik-run; do
  found=$(MANPATH="$prefix/share/man" man -w "$page" 2>&1) || fail "man finds no page for $page: $found"
  [ "$found" = "$prefix/share/man/man1/$page.1.gz" ] || fail "man $page finds $found"
done

# ---- 3. Removed -----------------------------------------------------------------
[ -s "$manifest" ] || fail "cmake --install wrote no install_manifest.txt"
# Nothing outside the scratch prefix is ever removed.
outside=$(grep -v "^$prefix/" "$manifest" || true)
[ -z "$outside" ] || fail "install_manifest.txt lists files outside the prefix: $outside"
for link in bin/Orvik bin/orvik-run lib/orvik/Orvik.conf; do
  grep -qx "$prefix/$link" "$manifest" || fail "install_manifest.txt does not list $link"
done
xargs -d '\n' rm -- <"$manifest" || fail "the removal command failed"
left=$(cd "$prefix" && find . ! -type d | sort)
[ "$left" = "./etc/orvik/Orvik.conf" ] || fail "the removal left $(echo "$left" | tr '\n' ' ')"
echo "install checks passed"
