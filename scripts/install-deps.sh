#!/usr/bin/env bash
# Installs the Debian packages that building and testing KASKOM need (skips what is there).
set -euo pipefail
# clang builds the fuzz targets, pandoc makes the manual pages, man-db checks them, dpkg-dev
# and debhelper build the Debian packages and lintian checks them, systemd's
# systemd-analyze checks the units, qt6-base-dev builds the window (kaskom-gui), whose tests
# run on Qt's offscreen platform; ser2net is the serial device server that the
# network-port tests put between kaskom and the register simulator, python3-serial the
# second one (pyserial's RFC 2217 PortManager), and time (GNU time) measures their peak
# memory; qt6-translations-l10n gives Qt's own buttons and dialogs their Czech texts; xvfb
# and xauth (xvfb-run) give the window's start-up test a real X server; nlohmann-json3-dev
# reads and writes the JSON tables of "kaskom --import/--export" (its SAX parser streams
# them) and the JSON of "kaskom --status", libsimdjson-dev reads the records of such a table
# that stand on lines of their own; jq edits such a table in the README's example.
packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
          pandoc man-db dpkg-dev debhelper lintian systemd qt6-base-dev qt6-qpa-plugins
          qt6-translations-l10n fonts-dejavu-core ser2net python3-serial time xvfb xauth
          nlohmann-json3-dev libsimdjson-dev jq)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
