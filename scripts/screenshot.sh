#!/usr/bin/env bash
# Takes the README's screenshot of the window: kaskom-gui runs a job against the register
# simulator on a virtual display (Xvfb) and the screen is saved once the job has ended.
#   scripts/screenshot.sh [BUILD-DIR] [OUTPUT.png]      (defaults: build, docs/window.png)
# Needs xvfb, xauth and imagemagick (apt-get install xvfb xauth imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
output=$(realpath -m "${2:-docs/window.png}")
for tool in xvfb-run import; do
    command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing (apt-get install xvfb xauth imagemagick)" >&2; exit 1; }
done
[ -x "$build/kaskom-gui" ] && [ -x "$build/kaskom-sim" ] || { echo "screenshot.sh: build $build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "${sim_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
ln -s "$build/kaskom-gui" "$work/kaskom-gui"
printf 'zpozdeni = 300\r\ndebug = 1\r\n' >"$work/KASKOM.INI"
printf '000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n/20-00/11/;P_PLU\r\n/20-00/D0/;CLOCK\r\n' >"$work/denni.cmd"
"$build/kaskom-sim" --memory "$work/register" --link "$work/com1" >"$work/sim.out" 2>/dev/null &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.1; done

mkdir -p "$(dirname "$output")"
cat >"$work/shoot.sh" <<SHOT
#!/usr/bin/env bash
cd "$work"
KASKOM_COM1="$work/com1" ./kaskom-gui denni /window &
gui=\$!
# The job ends with its box "Komunikace uspesne ukoncena.": wait for the log line of the last command.
for _ in \$(seq 200); do grep -q 'D0' era.log 2>/dev/null && break; sleep 0.1; done
sleep 1.5
import -window root "$output"
kill \$gui
SHOT
chmod +x "$work/shoot.sh"
xvfb-run -a -s "-screen 0 1024x1000x24" "$work/shoot.sh"
echo "screenshot.sh: wrote $output"
