#!/usr/bin/env bash
# Takes the README's screenshot of the window: kaskom-gui runs a job against the register
# simulator on a virtual 1280 x 720 display (Xvfb) with a window manager (openbox), as a
# first start on a small laptop screen, and the screen is saved while the job is running.
#   scripts/screenshot.sh [BUILD-DIR] [OUTPUT.png]      (defaults: build, docs/window.png)
# Needs xvfb, xauth, openbox and imagemagick (apt-get install xvfb xauth openbox xdotool imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
output=$(realpath -m "${2:-docs/window.png}")
for tool in xvfb-run import openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing (apt-get install xvfb xauth openbox xdotool imagemagick)" >&2; exit 1; }
done
[ -x "$build/kaskom-gui" ] && [ -x "$build/kaskom-sim" ] || { echo "screenshot.sh: build $build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "${sim_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
ln -s "$build/kaskom-gui" "$work/kaskom-gui"
printf 'zpozdeni = 300\r\ndebug = 1\r\n' >"$work/KASKOM.INI"
printf '000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n/20-00/11/;P_PLU\r\n/20-00/D0/;CLOCK\r\n' >"$work/denni.cmd"
"$build/kaskom-sim" --memory "$work/register" --link "$work/com1" --pace 4800 >"$work/sim.out" 2>/dev/null &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.1; done

mkdir -p "$(dirname "$output")"
cat >"$work/shoot.sh" <<SHOT
#!/usr/bin/env bash
cd "$work"
openbox >/dev/null 2>&1 &
wm=\$!
sleep 1
# A first start: no remembered place, so the window fits itself to the screen. Then as a
# person would: Soubor > Otevři loads the command file into the editor, Ctrl+O runs it.
XDG_CONFIG_HOME="$work/config" ASAN_OPTIONS=detect_leaks=0 KASKOM_COM1="$work/com1" ./kaskom-gui &
gui=\$!
xdotool search --sync --name "Komunikace s ER-A280N/F" >/dev/null
sleep 1
xdotool key alt+s Down Return
sleep 1
xdotool type --delay 30 denni.cmd
xdotool key Return
sleep 1
xdotool key ctrl+o
sleep 1
xdotool type --delay 30 denni.cmd
xdotool key Return
# The register answers at the pace of 4800 baud: shoot while the second command (the PLU
# file) is on its way, once the first has its log line.
for _ in \$(seq 300); do grep -q 'D6' era.log 2>/dev/null && break; sleep 0.1; done
sleep 1
import -window root "$output"
kill \$gui \$wm
SHOT
chmod +x "$work/shoot.sh"
xvfb-run -a -s "-screen 0 1280x720x24" "$work/shoot.sh"
echo "screenshot.sh: wrote $output"
