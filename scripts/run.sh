#!/usr/bin/env bash
# Install what is missing, build, and start the simulator. Arguments go to ostrel-sim.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build --target ostrel-sim
exec build/bin/ostrel-sim "$@"
