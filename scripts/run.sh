#!/usr/bin/env bash
# Install what is missing, build, and start the simulator. Arguments go to ostrel-sim;
# --demo (first) replays the recorded demo session into the HUD instead of waiting for a phone.
set -euo pipefail
cd "$(dirname "$0")/.."

args=("$@")
if [[ "${1:-}" == "--demo" ]]; then
  args=(--playback examples/demo_session.txt "${@:2}")
fi

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build --target ostrel-sim
exec build/bin/ostrel-sim "${args[@]}"
