#!/bin/sh
# Installs the Debian packages that building, running and testing Orvik need,
# the missing ones only: directly as root, else through sudo, else it prints
# the one apt-get line to run and stops. With --run, only those that building
# and running the program need; with --windows, also the tools that build
# Orvik for 32-bit Windows and run its suites under Wine.
set -eu

# With --run, only what building and running the program need (scripts/run.sh).
packages="cmake ninja-build g++ pkg-config qt6-base-dev qt6-translations-l10n libgl-dev fonts-ipafont-gothic libstb-dev"
# The tests' tools: the suites, the benchmarks and the fuzzers' compiler; the
# real window under a window manager (tests/desktop); the Debian package's
# build and check (cpack -G DEB) with Debian's own checkers, and its manual pages.
if [ "${1:-}" != "--run" ]; then
  packages="$packages libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format
xvfb openbox xdotool x11-utils
dpkg-dev fakeroot file desktop-file-utils lintian appstream man-db"
fi

# The Windows build: MinGW-w64 (GoogleTest is built from the source that
# libgtest-dev brings), and Wine's 32-bit side with Xvfb to run the results;
# the locales' sources, to make the Japanese locale Wine runs under; NSIS,
# which makes the installer (cpack -G NSIS).
if [ "${1:-}" = "--windows" ]; then
  packages="$packages g++-mingw-w64-i686 mingw-w64 wine wine32:i386 xvfb locales nsis"
fi

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

# Wine's 32-bit side comes from the i386 architecture.
case "$missing" in
  *:i386*)
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      if [ "$(id -u)" = 0 ]; then
        dpkg --add-architecture i386
      elif command -v sudo >/dev/null 2>&1; then
        sudo dpkg --add-architecture i386
      else
        echo "First: dpkg --add-architecture i386"
      fi
    fi
    ;;
esac

echo "Installing:$missing"
if [ "$(id -u)" = 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
else
  echo "Please install the missing packages, then run this again:"
  echo "  apt-get install$missing"
  exit 1
fi
