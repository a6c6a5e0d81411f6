#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs every target for a bounded time from the seed corpora and
# dictionaries in fuzz/. A crash, a sanitizer report or a broken invariant fails the run; the
# input that caused it is left in build-fuzz/findings/.
#
#   scripts/fuzz.sh             # every target for 8 s (the test run)
#   scripts/fuzz.sh 600 upload  # one target for 10 minutes
# The corpus each run grows is kept in build-fuzz/corpus/TARGET, so later runs go on from it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-8}
shift || true
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
    -DKASKOM_FUZZ=ON -DKASKOM_TESTS=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets < build-fuzz/fuzz_targets.txt
fi
cmake --build build-fuzz --target "${targets[@]/%/_fuzz}"
mkdir -p build-fuzz/findings build-fuzz/logs
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
    local target=$1 seconds=$2
    local corpus=build-fuzz/corpus/$target dict=()
    mkdir -p "$corpus"
    [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
    if build-fuzz/${target}_fuzz "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len=4096 -artifact_prefix="build-fuzz/findings/$target-" \
        -print_final_stats=1 "$corpus" "fuzz/corpus/$target" >"build-fuzz/logs/$target.log" 2>&1; then
        local runs
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/logs/$target.log")
        echo "fuzz $target: ${runs:-?} executions in ${seconds} s, no finding"
    else
        echo "fuzz $target: FINDING (build-fuzz/logs/$target.log)"
        tail -n 40 "build-fuzz/logs/$target.log"
        return 1
    fi
}
export -f run_target

# Two targets at a time: the build machines have two cores.
printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c "run_target {} $seconds"
