#!/usr/bin/env bash
# Installs what is missing, then compiles every configuration the README documents and runs
# every test; CI runs it (.ci/run). Stages, each timed ("== stage: N s" at its end):
#   release    the README's build command exactly as a user runs it, in build/: warnings
#              are errors in a git checkout, and any "warning:" in its output fails too
#   sanitizer  the build with AddressSanitizer and UndefinedBehaviorSanitizer in build-test/
#              (clang, unity batches), the fuzz targets among its programs
#   tests      every test there (ctest); a sanitizer finding fails the run. Among them
#              packaging.debian_packages builds the Debian packages (scripts/package.sh,
#              dpkg-buildflags' -O2) and fails on a compiler warning, and demo.* run
#              scripts/demo.sh
#   fuzz       every fuzz target of build-test/ for a few seconds
# The tests mostly wait (on lines, registers, time-outs) while the release build and the
# fuzzing only compute: release runs beside the sanitizer build and the tests at a lower
# priority, fuzz beside the tests (at theirs: it runs for a fixed time and should get its
# share of it), their output in build-logs/ and shown at the end, so that both cores stay
# busy. The CPU time beside each stage's wall time tells, on a busy machine, what the
# stage costs on an idle one: a build takes about its CPU time divided by the cores.
# `scripts/test.sh release tests` runs only the stages named (install-deps always runs).
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
wanted=("$@")
times_dir=$(mktemp -d)
trap 'rm -rf "$times_dir"' EXIT
# An interrupt ends the stages beside the others too (they share the process group).
trap 'trap - INT TERM; kill 0' INT TERM
cpu_seconds() {  # sets cpu to the CPU time (user and system) of the processes waited for so far
    # `times` here, not in a command substitution, whose subshell would count only its own
    # children; one file for each shell, as the stages beside the others have their own.
    local file=$times_dir/$BASHPID
    times >"$file"
    cpu=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/)
                         printf "%d\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$file")
}
# The functions below return their failure themselves: bash ignores `set -e` inside a
# function called from an && list, as the stages are.
stage() {  # stage NAME COMMAND...: runs COMMAND and says how long it took, in wall and CPU time
    local name=$1 begin=$SECONDS cpu_begin
    shift
    if ((${#wanted[@]})) && [ "$name" != install-deps ] && [[ " ${wanted[*]} " != *" $name "* ]]; then
        return 0
    fi
    cpu_seconds
    cpu_begin=$cpu
    echo "== $name"
    "$@" || { echo "== $name: FAILED after $((SECONDS - begin)) s"; return 1; }
    cpu_seconds
    echo "== $name: $((SECONDS - begin)) s ($((cpu - cpu_begin)) s of CPU time)"
}

release_build() {
    local log status=0
    log=$(mktemp)
    # The command of the README's "Building": keep the two in step.
    (cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKASKOM_TESTS=OFF &&
        ninja -C build) 2>&1 | tee "$log" || status=$?
    if ((status == 0)) && grep -q 'warning:' "$log"; then
        echo "scripts/test.sh: the Release build warns (see above)" >&2
        status=1
    fi
    rm -f "$log"
    return "$status"
}

sanitizer_configure() {
    # clang: its sanitizers are at home there, and it compiles this build in about two thirds
    # of g++'s time; g++ compiles the Release build (one file at a time, so every source
    # file is still compiled on its own somewhere) and the package build. Unity batches
    # compile the headers and GoogleTest's templates once for several files: half the CPU
    # time. The fuzz targets share the sanitized libraries instead of a build of their own.
    cmake -S . -B build-test -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
          -DCMAKE_UNITY_BUILD=ON -DKASKOM_SANITIZE=ON -DKASKOM_FUZZ=ON -DKASKOM_BENCH=ON \
          -DKASKOM_WERROR=ON
}

sanitizer_build() {
    sanitizer_configure && cmake --build build-test
}

fuzz_briefly() {
    if [ ! -f build-test/fuzz_targets.txt ]; then sanitizer_configure || return 1; fi
    scripts/fuzz.sh --in build-test 8
}

run_tests() {
    # The window's tests run on Qt's offscreen platform; without a display kaskom never hands
    # over to kaskom-gui, so the program's own tests stay headless on a desktop too. Most
    # tests wait rather than compute: twice as many at a time as there are cores.
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        env -u DISPLAY -u WAYLAND_DISPLAY \
        ctest --test-dir build-test --output-on-failure -j "$((2 * $(nproc)))" --timeout 300
}

beside() {  # beside NAME NICENESS COMMAND...: runs stage NAME in the background
    local name=$1 niceness=$2
    shift 2
    (
        renice -n "$niceness" "$BASHPID" >/dev/null
        stage "$name" "$@"
    ) >"build-logs/$name.log" 2>&1 &
}

report_beside() {  # report_beside NAME PID: waits for it, shows its stage lines or its failure
    local name=$1 pid=$2 result=0
    wait "$pid" || result=$?
    echo "== beside them: $name (whole output in build-logs/$name.log)"
    if ((result)); then
        tail -n 60 "build-logs/$name.log"
    else
        grep -E '^(== |fuzz )' "build-logs/$name.log" || true
    fi
    return "$result"
}

stage install-deps scripts/install-deps.sh
mkdir -p build-logs
status=0
beside release 10 release_build
release=$!
if stage sanitizer sanitizer_build; then
    beside fuzz 0 fuzz_briefly
    fuzz=$!
    stage tests run_tests || status=$?
    report_beside fuzz "$fuzz" || status=1
else
    status=1
fi
report_beside release "$release" || status=1
((status == 0)) || exit 1
echo "== scripts/test.sh: ${wanted[*]:-every stage} passed in $((SECONDS - started)) s"
