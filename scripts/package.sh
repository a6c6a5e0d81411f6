#!/usr/bin/env bash
# Builds the Debian packages of KASKOM with debhelper (debian/): "kaskom" (the program and
# the register simulator, no Qt), "kaskom-gui" (the window) and their -dbgsym packages.
#
#   scripts/package.sh [OUT-DIR]          (default build-deb)
#   sudo apt install ./build-deb/kaskom_*.deb ./build-deb/kaskom-gui_*.deb
#
# The source is copied to OUT-DIR/kaskom-VERSION (build directories left out) and built
# there by `dpkg-buildpackage -us -uc -b`, so the checkout stays clean and the packages land
# in OUT-DIR. The CMake build directory OUT-DIR/obj survives between calls: a second call
# compiles only what changed (and ccache serves what another checkout compiled).
# The build is Debian's: dpkg-buildflags' compiler flags, and DEB_BUILD_OPTIONS as given
# (nocheck: the tests are neither built nor run; noopt: -O0; parallel=N).
# KASKOM_PACKAGE_NO_DEPS=1 skips installing the build dependencies (the tests set it).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out=${1:-build-deb}
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ "${KASKOM_PACKAGE_NO_DEPS:-0}" = 1 ] || scripts/install-deps.sh
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
src=$out/kaskom-$version
rm -rf "$src" "$out"/kaskom*_"$version"_*.*deb "$out"/kaskom*_"$version"_*.changes \
    "$out"/kaskom*_"$version"_*.buildinfo
mkdir "$src"
# Everything but build directories (OUT-DIR's among them), version control and caches;
# cp -a keeps the times, so the kept build directory sees only real changes.
inside=${out#"$top"/}
find . -mindepth 1 -maxdepth 1 ! -name 'build*' ! -name '.git' ! -name '.cache' \
    ! -name 'obj-*' ! -name "${inside%%/*}" -exec cp -a {} "$src/" \;
cd "$src"
# -nc: no "debian/rules clean" first, which would remove the kept build directory.
KASKOM_DEB_BUILD_DIR=$out/obj dpkg-buildpackage -us -uc -b -nc
cd "$out"
ls -1 "$out"/kaskom*_"$version"_*.deb
