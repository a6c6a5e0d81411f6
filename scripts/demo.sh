#!/usr/bin/env bash
# Installs what is missing, builds KASKOM and runs a real job against the register simulator:
# reads the tax table and the PLU file, then shows the log, the status files and the data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target kaskom kaskom-sim

work="$(mktemp -d)"
trap 'kill "${sim_pid:-}" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
build/kaskom-sim --memory "$work/register" --link "$work/com1" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.1; done
[ -e "$work/com1" ] || { echo "the simulator did not start:"; cat "$work/sim.out"; exit 1; }

mkdir "$work/job"
cp build/kaskom "$work/job/"
printf '000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n/20-00/11/;P_PLU\r\n' >"$work/job/demo.cmd"
echo "== kaskom demo (COM1 -> $work/com1)"
set +e
(cd "$work/job" && KASKOM_COM1="$work/com1" ./kaskom demo /mess)
status=$?
set -e
echo "== exit code: $status"
cd "$work/job"
echo "== era.log";   cat era.log 2>/dev/null || cat error.log
echo "== err: $(cat err)   error.txt: $(tr -d '\r' <error.txt)"
for f in P_TAX.dat P_PLU.dat; do
    [ -f "$f" ] && { echo "== $f (first lines)"; head -n 5 "$f"; }
done
echo "== files are in $work/job"
