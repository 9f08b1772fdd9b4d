#!/bin/sh
# Builds Orvik and runs every test suite (default build).
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
preset="${ORVIK_PRESET:-default}"
# ORVIK_WERROR=ON (as CI sets it) makes every warning an error.
cmake --preset "$preset" ${ORVIK_WERROR:+-DORVIK_WERROR=$ORVIK_WERROR} >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
