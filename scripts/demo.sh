#!/usr/bin/env bash
# A real job against the register simulator: installs what is missing, builds kaskom and
# kaskom-sim, starts a simulated register on a pseudo-terminal, reads its tax table and PLU
# file, raises the price of the first item, sends the PLU file back, reads it again with
# the journal, and shows the log, the status files and the data files.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target kaskom kaskom-sim

demo=$(mktemp -d /tmp/kaskom-demo.XXXXXX)
cp build/kaskom "$demo/"
coproc SIM { exec build/kaskom-sim --memory "$demo/register" --link "$demo/com1" 2>"$demo/sim.log"; }
sim=$SIM_PID
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
# The simulator prints its device as soon as it is ready for the first enquiry.
read -r -t 10 ready <&"${SIM[0]}" || { echo "the simulator did not start"; cat "$demo/sim.log"; exit 1; }
echo "$ready"
export KASKOM_COM1="$demo/com1"
cd "$demo"

run() {  # run NAME COMMAND...: writes NAME.cmd for COM1 at 38400 baud and runs it
    local name=$1; shift
    { printf '000001,1,7,1,era\r\n'; printf '%s\r\n' "$@"; } >"$name.cmd"
    echo "== kaskom $name.cmd: $*"
    ./kaskom "$name.cmd" && echo "   exit code 0" || { echo "   exit code $?"; exit 1; }
}

run read '/20-00/D6/;P_TAX' '/20-00/11/;P_PLU'
echo "== first PLU item before: $(head -1 P_PLU.dat)"
# Price fields 17 and 18 of the first item: 19.90 becomes 24.90.
sed -i '1s/,00001990,00001990,/,00002490,00002490,/' P_PLU.dat
echo "== first PLU item after:  $(head -1 P_PLU.dat)"
run send '/10-00/;P_PLU' '/20-00/11/;P_PLU_NEW' '/20-00/A0/;JOURNAL'

echo "== era.log";        cat era.log
echo "== err: $(cat err)   error.txt: $(tr -d '\r\n' <error.txt)"
echo "== P_TAX.dat";      cat P_TAX.dat
echo "== P_PLU_NEW.dat (first 3 items)"; head -3 P_PLU_NEW.dat
echo "== JOURNAL.txt (first 15 lines, CP1250 shown as UTF-8)"
head -15 JOURNAL.txt | iconv -f CP1250 -t UTF-8
echo "== files in $demo"; ls "$demo"
cd "$root"
