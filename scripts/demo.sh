#!/usr/bin/env bash
# A real job against the register simulator, with every effect it announces checked:
# installs what is missing, builds kaskom and kaskom-sim, starts a simulated register on a
# pseudo-terminal, reads its tax table and PLU file, raises the first item's price by 5.00,
# sends the PLU file back, reads it again with the journal, and shows the log, the status
# files and the data files. It ends with exit code 0 only when the register gave back the
# new price (and the rest of the file as sent), the journal holds a section, every command
# logged error 00 and the status files say success; otherwise a line "demo: FAILED: ..."
# says what is missing and the exit code is 1.
#
#   scripts/demo.sh
#   KASKOM_BUILD_DIR=build-test scripts/demo.sh     (programs built already: no install, no build)
#
# KASKOM_DEMO_FAULT=edit|upload|journal|tax leaves one step out (the tests check that the
# demo then fails): the price edit, the upload, the journal read, the tax-table read.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
fault=${KASKOM_DEMO_FAULT:-}

fail() {
    echo "demo: FAILED: $*" >&2
    exit 1
}

if [ -n "${KASKOM_BUILD_DIR:-}" ]; then
    build=$(cd "$KASKOM_BUILD_DIR" && pwd)
else
    scripts/install-deps.sh
    cmake -S . -B build -G Ninja >/dev/null
    cmake --build build --target kaskom kaskom-sim
    build=$root/build
fi

# plu_price FILE ITEM [PRICE]: prints the first price of PLU item ITEM (the ITEM-th record
# of FILE), or writes PRICE there. The data file goes out as a table with named columns
# (kaskom --export), the column "price_1" is read or changed by name, and the table comes
# back through kaskom --import, which checks every cell before it replaces the file.
plu_price() {
    local file=$1 item=$2
    if [ $# -eq 2 ]; then
        ./kaskom --export "$file" | python3 -c '
import csv, sys
rows = list(csv.DictReader(sys.stdin))
print(rows[int(sys.argv[1]) - 1]["price_1"])' "$item"
        return
    fi
    ./kaskom --export "$file" | python3 -c '
import csv, sys
rows = list(csv.DictReader(sys.stdin))
rows[int(sys.argv[1]) - 1]["price_1"] = sys.argv[2]
out = csv.DictWriter(sys.stdout, fieldnames=list(rows[0].keys()), lineterminator="\r\n")
out.writeheader()
out.writerows(rows)' "$item" "$3" >prices.csv
    ./kaskom --import prices.csv "$file"
}

# plu_table FILE: the first three items of a PLU file as a table (code, prices, name).
plu_table() {
    ./kaskom --export "$1" | python3 -c '
import csv, sys
for i, row in enumerate(csv.DictReader(sys.stdin)):
    if i == 3:
        break
    print("   ", row["code"], row["price_1"], row["price_2"], row["name"], sep="\t")'
}

money() {  # 00001990 -> 19.90
    local cents=$((10#$1))
    printf '%d.%02d' $((cents / 100)) $((cents % 100))
}

demo=$(mktemp -d "${TMPDIR:-/tmp}/kaskom-demo.XXXXXX")
cp "$build/kaskom" "$demo/"
coproc SIM { exec "$build/kaskom-sim" --memory "$demo/register" --link "$demo/com1" 2>"$demo/sim.log"; }
sim=$SIM_PID
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
# The simulator prints its device as soon as it is ready for the first enquiry.
read -r -t 10 ready <&"${SIM[0]}" || { cat "$demo/sim.log" >&2; fail "the simulator did not start"; }
echo "$ready"
export KASKOM_COM1="$demo/com1"
cd "$demo"

commands=0
run() {  # run NAME COMMAND...: writes NAME.cmd for COM1 at 38400 baud and runs it
    local name=$1 code=0
    shift
    { printf '000001,1,7,1,era\r\n'; printf '%s\r\n' "$@"; } >"$name.cmd"
    echo "== kaskom $name.cmd: $*"
    ./kaskom "$name.cmd" || code=$?
    echo "   exit code $code"
    [ "$code" = 0 ] || fail "kaskom $name.cmd ended with exit code $code"
    [ "$(cat err)" = 0 ] || fail "err holds '$(cat err)' after $name.cmd, not 0"
    [ "$(tr -d '\r\n' <error.txt)" = 151 ] || fail "error.txt does not say 151 after $name.cmd"
    commands=$((commands + $#))
}

tax='/20-00/D6/;P_TAX'
[ "$fault" = tax ] && tax='/30-00/'
run read "$tax" '/20-00/11/;P_PLU'
[ -s P_TAX.dat ] || fail "no tax table: P_TAX.dat is missing or empty"
[ -s P_PLU.dat ] || fail "no PLU file: P_PLU.dat is missing or empty"

old=$(plu_price P_PLU.dat 1)
[[ $old =~ ^[0-9]+$ ]] || fail "the first PLU item has no price in column price_1: '$old'"
new=$((10#$old + 500))
echo "== P_PLU.dat as a table before (code, price_1, price_2, name):"
plu_table P_PLU.dat
echo "== raising the first item's price_1: $(money "$old") becomes $(money "$new")"
[ "$fault" = edit ] || plu_price P_PLU.dat 1 "$new"
echo "== P_PLU.dat as a table after:"
plu_table P_PLU.dat
[ "$(plu_price P_PLU.dat 1)" = "$new" ] || fail "the price edit did not happen: P_PLU.dat still says $(money "$(plu_price P_PLU.dat 1)")"

upload='/10-00/;P_PLU'
[ "$fault" = upload ] && upload='/30-00/'
journal='/20-00/A0/;JOURNAL'
[ "$fault" = journal ] && journal='/30-00/'
run send "$upload" '/20-00/11/;P_PLU_NEW' "$journal"

echo "== era.log"
cat era.log
echo "== err: $(cat err)   error.txt: $(tr -d '\r\n' <error.txt)"
echo "== P_TAX.dat"
cat P_TAX.dat
echo "== P_PLU_NEW.dat (first 3 items, as the register gave them back)"
head -3 P_PLU_NEW.dat
echo "== JOURNAL.txt (first 15 lines, CP1250 shown as UTF-8)"
[ -f JOURNAL.txt ] && head -15 JOURNAL.txt | iconv -f CP1250 -t UTF-8
echo "== files in $demo"
ls "$demo"

# What the demo announced, read back from the register and the files it left.
back=$(plu_price P_PLU_NEW.dat 1)
[ "$back" = "$new" ] || fail "the register did not take the new price: it gave back $(money "$back"), not $(money "$new")"
cmp -s P_PLU.dat P_PLU_NEW.dat || fail "the PLU file read back differs from the one sent"
sections=0
[ -f JOURNAL.txt ] && sections=$(iconv -f CP1250 -t UTF-8 JOURNAL.txt | grep -c 'Přidáno ' || true)
[ "$sections" -gt 0 ] || fail "no journal: JOURNAL.txt holds no section"
logged=$(grep -c . era.log || true)
[ "$logged" = "$commands" ] || fail "era.log holds $logged lines for $commands commands"
if awk -F, '$3 != "00"' era.log | grep -q .; then fail "era.log records an error"; fi
echo "demo: OK: the register holds $(money "$new") for the first item, the journal was read," \
    "$commands commands logged error 00"
cd "$root"
