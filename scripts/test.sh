#!/usr/bin/env bash
# Installs what is missing, builds KASKOM with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test. A sanitizer finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKASKOM_SANITIZE=ON -DKASKOM_BENCH=ON \
      -DKASKOM_WERROR=ON
cmake --build build-test
# The window's tests run on Qt's offscreen platform; without a display kaskom never hands
# over to kaskom-gui, so the program's own tests stay headless on a desktop too.
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test --output-on-failure -j "$(nproc)" --timeout 300
# Every fuzz target for a few seconds (clang build in build-fuzz/); a finding fails the run.
scripts/fuzz.sh 8
