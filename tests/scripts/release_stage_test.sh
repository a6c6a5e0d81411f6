#!/usr/bin/env bash
# release_stage_test.sh SOURCE-DIR
#
# scripts/test.sh's release stage runs the README's build command and fails when the Release
# build warns, also where warnings are not errors (a tree without .git): cmake and ninja are
# stand-ins on PATH that print what a compiler would, so the check runs in a second, not a
# whole build.
set -euo pipefail
src=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/bin" "$tmp/tree/scripts"
cp "$src/scripts/test.sh" "$tmp/tree/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$tmp/tree/scripts/install-deps.sh"
printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/cmake"
chmod +x "$tmp/tree/scripts/install-deps.sh" "$tmp/bin/cmake"
fail() { echo "FAIL: $*" >&2; exit 1; }
stage() {  # stage NINJA-OUTPUT: runs the release stage with ninja printing that; its exit code
    printf '#!/bin/sh\nprintf "%%s\\n" "%s"\nexit 0\n' "$1" >"$tmp/bin/ninja"
    chmod +x "$tmp/bin/ninja"
    local code=0
    PATH=$tmp/bin:$PATH "$tmp/tree/scripts/test.sh" release >"$tmp/out" 2>&1 || code=$?
    echo "$code"
}
[ "$(stage '[1/1] Linking CXX executable kaskom')" = 0 ] || { cat "$tmp/out"; fail "a clean build failed"; }
[ "$(stage '../src/core/x.cpp:1:2: warning: unused variable [-Wunused-variable]')" != 0 ] ||
    { cat "$tmp/out"; fail "a build that warns passed"; }
grep -q 'the Release build warns' "$tmp/out" || fail "no line says that the Release build warns"
# The stage builds what the README's "Building" tells a user to run.
readme_build=$(grep -m1 '^cmake -S \. -B build ' "$src/README.md" | sed 's/ && ninja -C build$//')
[ -n "$readme_build" ] || fail "README.md has no build command"
grep -qF -- "($readme_build &&" "$src/scripts/test.sh" ||
    fail "scripts/test.sh does not build as the README says: $readme_build"
echo "the release stage builds as the README says, passes a clean build and fails one that warns"
