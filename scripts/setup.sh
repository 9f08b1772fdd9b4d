#!/bin/sh
# Installs the Debian packages that building, running and testing Orvik need,
# the missing ones only: directly as root, else through sudo, else it prints
# the one apt-get line to run and stops.
set -eu

# The last line builds and checks the Debian package (cpack -G DEB).
packages="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
qt6-base-dev libgl-dev fonts-ipafont-gothic libstb-dev clang libclang-rt-14-dev clang-format
dpkg-dev fakeroot file desktop-file-utils"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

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
