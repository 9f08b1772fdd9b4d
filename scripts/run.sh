#!/bin/sh
# Builds Orvik and starts the simulator.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh --run
cmake --preset default >/dev/null
cmake --build --preset default --target Orvik
exec build/default/app/Orvik
