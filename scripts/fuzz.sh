#!/usr/bin/env bash
# Runs every libFuzzer target (clang, AddressSanitizer, UndefinedBehaviorSanitizer) for a
# bounded time from the seed corpora and dictionaries in fuzz/. A crash, a sanitizer report
# or a broken invariant fails the run; the input that caused it is left in BUILD/findings/.
#
#   scripts/fuzz.sh                     # build in build-fuzz/ (-O1), every target for 8 s
#   scripts/fuzz.sh 600 upload          # one target for 10 minutes
#   scripts/fuzz.sh --in build-test 8   # the targets of a build already configured with
#                                       # KASKOM_FUZZ=ON (scripts/test.sh: its sanitizer build)
# The corpus each run grows is kept in BUILD/corpus/TARGET, so later runs go on from it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
if [ "${1:-}" = --in ]; then
    build=${2:?scripts/fuzz.sh: --in needs a build directory}
    shift 2
    [ -f "$build/fuzz_targets.txt" ] ||
        { echo "scripts/fuzz.sh: $build is not configured with KASKOM_FUZZ=ON" >&2; exit 1; }
else
    CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
        -DKASKOM_FUZZ=ON -DKASKOM_TESTS=OFF >/dev/null
fi
seconds=${1:-8}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets < "$build/fuzz_targets.txt"
fi
cmake --build "$build" --target "${targets[@]/%/_fuzz}"
mkdir -p "$build/findings" "$build/logs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
    local build=$1 target=$2 seconds=$3
    local corpus=$build/corpus/$target log=$build/logs/$target.log dict=()
    mkdir -p "$corpus"
    [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
    if "$build/${target}_fuzz" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len=4096 -artifact_prefix="$build/findings/$target-" \
        -print_final_stats=1 "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
        local runs
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $target: ${runs:-?} executions in ${seconds} s, no finding"
    else
        echo "fuzz $target: FINDING ($log)"
        tail -n 40 "$log"
        return 1
    fi
}
export -f run_target

# Two targets at a time: the build machines have two cores.
printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c "run_target '$build' {} $seconds"
