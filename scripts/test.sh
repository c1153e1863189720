#!/usr/bin/env bash
# Install what is missing, build, and run every test: the unit and end-to-end tests,
# the sanitizer build's unit tests (with the fuzz targets' crashers), then every fuzz target
# for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

# Fuzzing time of the whole fuzz stage, shared evenly by the targets.
FUZZ_SECONDS="${FUZZ_SECONDS:-175}"
stage_start=$SECONDS
stage() {
  echo "== $1 (previous stage took $((SECONDS - stage_start)) s)"
  stage_start=$SECONDS
}

stage "setup"
scripts/setup.sh

stage "build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build

stage "tests"
npm ci --prefix tests/e2e --no-audit --no-fund --loglevel=error
ctest --test-dir build --output-on-failure -j2

stage "the CI example: an app tested against approved pictures"
examples/ci/run.sh

stage "sanitizer build (ASan + UBSan, clang)"
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DSANITIZE=ON -DFUZZ=ON -DSANS_IO_ONLY=ON > /dev/null
cmake --build build-asan

stage "sanitizer unit tests"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure

# Target and the longest input it is given.
fuzz_targets=(parser:4096 sif2_font:8192 packed_png:8192 geometry_blob:4096 replay_log:8192
  command_description:1024 viewer_sync:1024)
per_target=$((FUZZ_SECONDS / ${#fuzz_targets[@]}))
((per_target > 0)) || per_target=1
stage "fuzz (${per_target} s for each of ${#fuzz_targets[@]} targets)"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
for target in "${fuzz_targets[@]}"; do
  name=${target%%:*}
  mkdir -p "$corpus/$name"
  echo "-- $name"
  # Absolute paths: the parser's target works in a temporary directory of its own. New
  # inputs go to the scratch folder; the seeds stay as they are.
  build-asan/bin/${name}_fuzz -max_total_time="$per_target" -max_len="${target#*:}" -rss_limit_mb=2048 \
    -artifact_prefix="$PWD/build-asan/fuzz-$name-" -timeout=10 -print_final_stats=1 \
    "$corpus/$name" "$PWD/tests/fuzz/corpus/$name"
done

stage "done"
