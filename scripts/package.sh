#!/usr/bin/env bash
# Builds the Debian packages of KASKOM: "kaskom" (the program and the register simulator,
# no Qt) and, when Qt 6 is installed, "kaskom-gui" (the window; depends on kaskom and Qt).
# A Release build goes to build-release/ (or the directory given); the packages are left in
# that directory and listed at the end.
#
#   scripts/package.sh [BUILD-DIR]
#   sudo apt install ./build-release/kaskom_*.deb ./build-release/kaskom-gui_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKASKOM_TESTS=OFF -DKASKOM_WERROR=OFF >/dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB)
ls -1 "$build"/*.deb
