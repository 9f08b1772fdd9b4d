#!/bin/sh
# The Debian package as a user gets it:
#  1. cpack builds it from the build folder; its control data names its
#     dependencies and its configuration as a conffile.
#  2. dpkg -x unpacks it into a scratch root, and the program runs from there
#     on the offscreen platform, as the menu entry starts it (Orvik, found
#     through PATH in the root's /usr/bin), as a user who cannot write
#     the program's folder. A probe loaded into it presses the load button,
#     checks that the window shows the default course, places the robot,
#     presses a key and ends the program. The log must then be in the user's
#     own state folder (~/.local/state/orvik, private), with no error in it.
#  3. dpkg installs it into a second scratch root; the configuration is edited
#     and the package upgraded to a next version: the edit must survive.
#
# The only things changed in the unpacked tree are the course path in the
# configuration, which names the course where the package puts it (under
# /usr), and the configuration's link beside the program, which names
# /etc/orvik/Orvik.conf: each is first checked to name exactly that file, then
# pointed at the same file under the scratch root, as a user edits the file.
#  4. The installed manual pages are the ones man finds for Orvik and
#     orvik-run.
#
#     package_test.sh BUILD_DIR PROBE_LIBRARY COURSES_DIR
set -eu

build=$1
probe=$2
courses=$3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in cpack dpkg dpkg-deb fakeroot file desktop-file-validate man; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/setup.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"

# ---- 1. The package -------------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack did not build the package"; }
set -- "$work"/out/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single .deb: $*"
deb=$1
echo "package: $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = orvik ] || fail "the package is not called orvik"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in fonts-ipafont-gothic qt6-translations-l10n libqt6widgets6 libqt6gui6 libqt6core6; do
  echo ", $depends," | grep -Eq "[ ,]$needed( \(|,)" || fail "Depends lacks $needed"
done
conffiles=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles)
[ "$conffiles" = /etc/orvik/Orvik.conf ] || fail "conffiles is not /etc/orvik/Orvik.conf: $conffiles"

# ---- 2. Unpacked and run ----------------------------------------------------
root=$work/root
dpkg -x "$deb" "$root"

[ -L "$root/usr/bin/Orvik" ] || fail "/usr/bin/Orvik is not a link"
program=$(readlink -f "$root/usr/bin/Orvik")
[ "$program" = "$(readlink -f "$root/usr/lib/orvik")/Orvik" ] || fail "/usr/bin/Orvik leads to $program"
[ -f "$program" ] && [ -x "$program" ] || fail "the program is not an executable file"
# An absolute link, as policy wants from /usr to /etc.
conf_link=$(readlink "$root/usr/lib/orvik/Orvik.conf")
[ "$conf_link" = /etc/orvik/Orvik.conf ] ||
  fail "Orvik.conf beside the program links to $conf_link, not /etc/orvik/Orvik.conf"
conf=$root/etc/orvik/Orvik.conf
[ -f "$conf" ] && [ ! -L "$conf" ] || fail "/etc/orvik/Orvik.conf is not a file"
ln -sfn "$conf" "$root/usr/lib/orvik/Orvik.conf"

for course in "$courses"/*.bmp; do
  cmp -s "$course" "$root/usr/share/orvik/courses/$(basename "$course")" ||
    fail "course $(basename "$course") is not shipped as it is"
done
desktop-file-validate "$root/usr/share/applications/orvik.desktop" ||
  fail "the desktop entry is not valid"
grep -qx 'Exec=Orvik' "$root/usr/share/applications/orvik.desktop" || fail "the menu does not start Orvik"
grep -qx 'Icon=orvik' "$root/usr/share/applications/orvik.desktop" || fail "the menu entry has no icon"
for size in 16 32 48 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/orvik.png
  file -b "$icon" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
    fail "icon $size: $(file -b "$icon")"
done

map=$(sed -n 's/^map, //p' "$conf")
echo "configured course: $map"
case "$map" in
  /usr/share/orvik/courses/*.bmp) ;;
  *) fail "the configuration names $map, not a course of the package" ;;
esac
[ -f "$root$map" ] || fail "the configured course $map is not in the package"
sed -i "s|^map, .*|map, $root$map|" "$conf"

# A user's home and private folders; as root the program runs as nobody, who
# cannot write the program's folder, as a user of an installed package cannot.
for d in home runtime tmp; do
  mkdir -m 0700 "$work/$d"
done
if [ "$(id -u)" = 0 ]; then
  chown 65534:65534 "$work/home" "$work/runtime" "$work/tmp"
  set -- setpriv --reuid=65534 --regid=65534 --clear-groups
else
  chmod a-w "$root/usr/lib/orvik"
  set --
fi
status=0
# The menu's command, found through PATH as the menu finds it.
env -i PATH="$root/usr/bin:/usr/bin:/bin" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
  TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen LD_PRELOAD="$probe" \
  ORVIK_PROBE_REPORT="$work/home/report" ORVIK_PROBE_COURSE="$root$map" \
  timeout 120 "$@" Orvik >"$work/output" 2>&1 || status=$?
# The driver beside it, through PATH as well, on a course of the package.
[ -L "$root/usr/bin/orvik-run" ] || fail "/usr/bin/orvik-run is not a link"
[ "$(readlink -f "$root/usr/bin/orvik-run")" = "$(readlink -f "$root/usr/lib/orvik")/orvik-run" ] ||
  fail "/usr/bin/orvik-run leads to $(readlink -f "$root/usr/bin/orvik-run")"
run_status=0
env -i PATH="$root/usr/bin:/usr/bin:/bin" HOME="$work/home" TMPDIR="$work/tmp" \
  "$@" orvik-run "$root/usr/share/orvik/courses/loop.bmp" --start 100,30 --keys "R* D* L* U* R63" \
  >"$work/run.json" 2>"$work/run.err" || run_status=$?
[ $run_status -eq 0 ] || fail "orvik-run ended with status $run_status: $(cat "$work/run.err")"
grep -q '"lap": true' "$work/run.json" || fail "orvik-run did not drive the lap: $(cat "$work/run.json")"
chmod u+w "$root/usr/lib/orvik"
echo "-- the probe's findings:"
cat "$work/home/report" 2>/dev/null || true
echo "-- the program's output:"
cat "$work/output"
[ $status -eq 0 ] || fail "the program ended with status $status"
[ -f "$work/home/report" ] || fail "the probe was not loaded"
! grep -q '^message box' "$work/home/report" || fail "the program showed a message box"
grep -q '^course shown' "$work/home/report" || fail "the window does not show the configured course"
grep -q '^robot placed' "$work/home/report" || fail "a click on the road did not place the robot"
grep -qx 'exit pressed' "$work/home/report" || fail "the probe did not get to the exit button"

state=$work/home/.local/state/orvik
log=$state/Orvik.log
[ ! -e "$root/usr/lib/orvik/Orvik.log" ] || fail "the log was written beside the program"
[ -f "$log" ] || fail "no log in the user's state folder"
[ "$(stat -c %a "$state")" = 700 ] || fail "the user's state folder is open to others: $(stat -c %a "$state")"
echo "-- the log:"
cat "$log"
grep -qF "$program" "$log" || fail "the log's header does not name the installed program"
grep -q 'OrvikDlg::OnKeyDown()' "$log" || fail "the key press is not in the log"
! grep -q '^[0-9. :]\{19\}\*' "$log" || fail "the session logged errors"

# ---- 3. Installed, edited, upgraded ----------------------------------------
system=$work/system
mkdir -p "$system/var/lib/dpkg/info" "$system/var/lib/dpkg/updates" "$system/var/lib/dpkg/triggers"
: >"$system/var/lib/dpkg/status"
dpkg_install() {
  # Only the package's own files are wanted here, not its dependencies.
  PATH=/usr/sbin:/sbin:/usr/bin:/bin fakeroot dpkg --root="$system" --log=/dev/null \
    --force-depends --force-not-root -i "$1" </dev/null >>"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2; fail "dpkg could not install $(basename "$1")"; }
}
dpkg_install "$deb"
echo '# edited by the user' >>"$system/etc/orvik/Orvik.conf"
cp "$system/etc/orvik/Orvik.conf" "$work/edited.conf"

# The next version: the same contents under a higher version number.
dpkg-deb -R "$deb" "$work/next"
version=$(dpkg-deb -f "$deb" Version)
sed -i "s/^Version: .*/Version: $version.1/" "$work/next/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/next" "$work/next.deb" >/dev/null
dpkg_install "$work/next.deb"

installed=$(dpkg-query --admindir="$system/var/lib/dpkg" -W -f '${Version}' orvik)
[ "$installed" = "$version.1" ] || fail "the upgrade left version $installed"
cmp -s "$work/edited.conf" "$system/etc/orvik/Orvik.conf" || fail "the upgrade lost the user's edit"
[ -z "$(find "$system/etc/orvik" -name 'Orvik.conf?*')" ] || fail "the upgrade left $(ls "$system/etc/orvik")"

# ---- 4. The manual pages ----------------------------------------------------
for page in Orvik orvik-run; do
  found=$(MANPATH="$system/usr/share/man" man -w "$page" 2>&1) || fail "man finds no page for $page: $found"
  [ "$found" = "$system/usr/share/man/man1/$page.1.gz" ] || fail "man $page finds $found"
  shown=$(MANPATH="$system/usr/share/man" MANPAGER=cat MANWIDTH=80 LC_ALL=C.UTF-8 man "$page" 2>&1) ||
    fail "man $page fails: $shown"
  echo "$shown" | grep -q "^ *$page - " || fail "man $page does not show its page: $shown"
done
echo "package checks passed"
