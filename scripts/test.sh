#!/usr/bin/env bash
# Install what is missing, build, and run every test: the unit and end-to-end tests,
# the sanitizer build's unit tests, then the parser fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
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

stage "sanitizer build (ASan + UBSan, clang)"
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DSANITIZE=ON -DFUZZ=ON -DSANS_IO_ONLY=ON > /dev/null
cmake --build build-asan

stage "sanitizer unit tests"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure

stage "parser fuzz (${FUZZ_SECONDS} s)"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# Absolute paths: the fuzz target works in a temporary directory of its own.
build-asan/bin/parser_fuzz -max_total_time="$FUZZ_SECONDS" -max_len=4096 -rss_limit_mb=2048 \
  -artifact_prefix="$PWD/build-asan/fuzz-" \
  -timeout=10 -print_final_stats=1 "$corpus" "$PWD/tests/fuzz/corpus"

stage "done"
