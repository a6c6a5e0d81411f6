#!/usr/bin/env bash
# demo_test.sh SOURCE-DIR BUILD-DIR FAULT EXPECTED
#
# Runs scripts/demo.sh on the programs of BUILD-DIR with KASKOM_DEMO_FAULT=FAULT (none: the
# whole job) and checks how it ends: without a fault exit code 0 and its "demo: OK" line;
# with a step left out exit code 1 and the line "demo: FAILED: EXPECTED...", so a demo that
# claims an effect it did not produce can never pass.
set -euo pipefail
src=$1 build=$2 fault=$3 expected=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
code=0
[ "$fault" = none ] && fault=
TMPDIR=$tmp KASKOM_BUILD_DIR=$build KASKOM_DEMO_FAULT=$fault "$src/scripts/demo.sh" \
    >"$tmp/out" 2>&1 || code=$?
if [ -z "$fault" ]; then
    want_code=0 want_line="demo: OK: $expected"
else
    want_code=1 want_line="demo: FAILED: $expected"
fi
if [ "$code" != "$want_code" ] || ! grep -qF "$want_line" "$tmp/out"; then
    cat "$tmp/out" >&2
    echo "FAIL: the demo with fault '${fault:-none}' ended with $code; wanted $want_code and '$want_line'" >&2
    exit 1
fi
grep -F "demo: " "$tmp/out"
