#!/usr/bin/env bash
# Installs what is missing, builds KASKOM with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test. A sanitizer finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKASKOM_SANITIZE=ON -DKASKOM_BENCH=ON
cmake --build build-test
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test --output-on-failure -j "$(nproc)" --timeout 300
# Every fuzz target for a few seconds (clang build in build-fuzz/); a finding fails the run.
scripts/fuzz.sh 8
