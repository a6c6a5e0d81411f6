#!/usr/bin/env bash
# Takes the user guide's screenshot of the table editor: kaskom-gui on a virtual 1280 x 720
# display (Xvfb) with a window manager (openbox), a first start, a PLU file of a small shop
# opened through "Soubor > Otevři jako tabulku…", the prices of one department filtered.
#   scripts/table-screenshot.sh [BUILD-DIR] [OUTPUT.png]   (defaults: build, docs/table-editor.png)
# Needs xvfb, xauth, openbox, xdotool and imagemagick, as scripts/screenshot.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
output=$(realpath -m "${2:-docs/table-editor.png}")
for tool in xvfb-run import openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "table-screenshot.sh: $tool is missing (apt-get install xvfb xauth openbox xdotool imagemagick)" >&2; exit 1; }
done
[ -x "$build/kaskom-gui" ] || { echo "table-screenshot.sh: build $build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$build/kaskom-gui" "$work/kaskom-gui"
# The PLU file: code, department, flags, two prices, name, four totals, as a download writes it.
printf '11,00,0FA0,00,0000,01,00,08,08,02,08,10,00,00,00,0A,0A' >"$work/P_PLU.fds"
for _ in $(seq 70); do printf ',00' >>"$work/P_PLU.fds"; done
printf '\r\n' >>"$work/P_PLU.fds"
i=0
while IFS=';' read -r dept price name; do
    i=$((i + 1))
    printf '%016d,%02d,1,1,1,1,1,0,0,1,0,1,00,3,00,00,%08d,%08d,"%-16s",+00000000000,+0000000,+00000000000,+0000000\r\n' \
        "$i" "$dept" "$price" "$price" "$name" >>"$work/P_PLU.dat"
done <<'ITEMS'
1;390;ROHLIK
1;3990;CHLEB KMINOVY
1;1290;BAGETA
1;890;KOBLIHA
2;2490;MLEKO 1L
2;3290;JOGURT BILY
2;5990;MASLO 250G
2;4490;EIDAM 30%
3;2990;JABLKA 1KG
3;3490;BANANY 1KG
3;1990;BRAMBORY 2KG
3;2490;MRKEV 1KG
4;1990;MINERALKA 1,5L
4;3990;DZUS POMERANC
4;2490;PIVO 10 0,5L
4;15990;VINO CERVENE
5;4990;KAVA MLETA
5;2990;CAJ CERNY
5;3490;CUKR 1KG
5;1890;MOUKA HLADKA
ITEMS

mkdir -p "$(dirname "$output")"
cat >"$work/shoot.sh" <<SHOT
#!/usr/bin/env bash
cd "$work"
openbox >/dev/null 2>&1 &
wm=\$!
sleep 1
XDG_CONFIG_HOME="$work/config" ASAN_OPTIONS=detect_leaks=0 ./kaskom-gui &
gui=\$!
xdotool search --sync --name "Komunikace s ER-A280N/F" >/dev/null
sleep 1
# Soubor > Otevři jako tabulku…, then the file's name in the dialog.
xdotool key alt+s Down Down Return
sleep 1
xdotool type --delay 30 P_PLU.dat
xdotool key Return
xdotool search --sync --name "Tabulka - P_PLU.dat" >/dev/null
sleep 1
# Find (Ctrl+F) a name: the grid scrolls to the name and price columns.
xdotool key ctrl+f
xdotool type --delay 30 MLEKO
xdotool key Return
sleep 1
import -window root "$output"
kill \$gui \$wm
SHOT
chmod +x "$work/shoot.sh"
xvfb-run -a -s "-screen 0 1280x720x24" "$work/shoot.sh"
echo "table-screenshot.sh: wrote $output"
