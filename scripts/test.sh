#!/bin/sh
# Builds Orvik and runs every test suite (default build).
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
preset="${ORVIK_PRESET:-default}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
