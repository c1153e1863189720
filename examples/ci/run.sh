#!/usr/bin/env bash
# A glasses app tested on the simulator the way a CI job runs it, on any machine that built
# the simulator (SIM_BIN, else build/bin/ostrel-sim) and has Node.js with tests/e2e's packages
# (npm ci --prefix tests/e2e) and curl:
#
#   examples/ci/run.sh            checks the session against examples/ci/golden/
#   examples/ci/run.sh --update   writes the approved pictures afresh, for review
#
# It starts the simulator headless on a free port with a data folder of its own, runs the
# app (here a stand-in), acts as the wearer, marks the moments to check, stops the
# simulator, then checks the recorded session against the approved pictures and writes a
# JUnit report (JUNIT_REPORT, else report.xml in the run's folder).
set -euo pipefail
cd "$(dirname "$0")/../.."

SIM="${SIM_BIN:-build/bin/ostrel-sim}"
GOLDEN=examples/ci/golden
work="$(mktemp -d)"
REPORT="${JUNIT_REPORT:-$work/report.xml}"
# In a real job this is a CI secret; the app under test presents it.
export GLASSES_SIM_AUTH_TOKEN=ci-example-token

sim_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  if [ -z "${KEEP_RUN:-}" ]; then rm -rf "$work"; else echo "run folder kept: $work"; fi
}
trap cleanup EXIT

"$SIM" --gui none --host 127.0.0.1 --port 0 --print-json --data-dir "$work/data" > "$work/sim.out" 2> "$work/sim.err" &
sim_pid=$!
# The first line says where it listens: {"port": ..., "token": ...}.
for _ in $(seq 100); do
  first="$(head -n 1 "$work/sim.out")"
  [ -n "$first" ] && break
  sleep 0.1
done
port="$(sed -E 's/.*"port": *([0-9]+).*/\1/' <<< "$first")"
echo "simulator on port $port"

# POST to the simulator; a failed wait (408) stops the job with what the simulator saw.
api() {
  curl -sS --fail-with-body -X POST "http://127.0.0.1:$port$1" -H 'Content-Type: application/json' -d "${2:-{\}}"
  echo
}

node examples/ci/app_stand_in.mjs "$port" "$GLASSES_SIM_AUTH_TOKEN" &
app_pid=$!

api /api/wait '{"until": "phone", "timeout_s": 10}'
api /api/wait '{"until": "appears", "text": "Welcome", "timeout_s": 10}'
api /api/wait '{"until": "settled", "quiet_ms": 300, "timeout_s": 10}'
api /api/mark '{"name": "welcome"}'
api '/input?dev=1&event=5'  # the wearer taps the touch pad
api /api/wait '{"until": "appears", "text": "Menu", "timeout_s": 10}'
api /api/wait '{"until": "settled", "quiet_ms": 300, "timeout_s": 10}'
api /api/mark '{"name": "menu"}'

kill "$app_pid" && wait "$app_pid" || true
app_pid=""
kill "$sim_pid" && wait "$sim_pid" || true
sim_pid=""

log="$(ls "$work"/data/logs/session_commands_* | tail -n 1)"
"$SIM" check "$log" --golden "$GOLDEN" --junit "$REPORT" "$@"
