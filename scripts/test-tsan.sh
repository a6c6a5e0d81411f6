#!/usr/bin/env bash
# Builds KASKOM with ThreadSanitizer in build-tsan/ and runs the tests where threads meet:
# the window's tests (jobs on the job runner while the window paints), the job runner and
# its stop request, the hand-back of a job to the window (2000 hand-backs), the job tests and
# the utilities' tests (built-in transfers stopped by their time-outs). The suppressions
# (tests/ui/tsan.supp) name one frame each, where Qt's locks are out of ThreadSanitizer's
# sight. The run-status window's tests are left out: Qt's own thread pool, which paints its
# wide header, reports a race with no frame of ours or a named one of Qt's.
# A data race fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKASKOM_TSAN=ON
cmake --build build-tsan --target ui_window_tests jobs_tests core_tests utilities_tests kaskom \
    kaskom-gui kaskom-sim
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/ui/tsan.supp"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-tsan --output-on-failure --timeout 300 -E 'RunStatusWindowTest' \
    -R 'WindowTest|RunTest|JobsTest|TerminalTest|RewriteTest|WindowProgramTest|JobContextTest|SingleActionWindowTest|ErrorEndSaveTest|PeriodDialogTest|Transfer|JobRunner|StopRequest|ProgramDirLock|BuiltIn|Clock|Firmware|Logo|Vat|Plu' "$@"
