#!/usr/bin/env bash
# debian_packages_test.sh SOURCE-DIR BUILD-DIR VERSION
#
# scripts/package.sh builds the Debian packages (once per change: its build directory
# BUILD-DIR/deb/obj is kept, so a rerun compiles only what changed). Then:
# - lintian finds no error and no warning in any of them;
# - kaskom needs no Qt, kaskom-gui needs kaskom of the same version and Qt;
# - installed into a scratch root (dpkg -x), the desktop entry's Exec names a program that
#   is there, and that starter opens the window (Qt's offscreen platform) in the user's
#   own program directory; the installed programs answer --version (kaskom-gui naming
#   itself); the compressed manual pages are there;
# - the system service is rated 2.5 or better by systemd-analyze security (the figure is
#   printed); the package creates the user kaskom (sysusers.d) and /var/lib/kaskom
#   (tmpfiles.d) in its postinst, stops the enabled instances on removal and removes their
#   links on purge; the page that explains the units is in /usr/share/doc/kaskom.
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
arch=$(dpkg --print-architecture)
out=$build/deb

start=$(date +%s)
# nocheck: the tests of this build run in the sanitizer build that runs this test; building
# them a second time here would double the time of CI for no new finding.
DEB_BUILD_OPTIONS=nocheck KASKOM_PACKAGE_NO_DEPS=1 "$src/scripts/package.sh" "$out" \
    >"$tmp/package.log" 2>&1 || { tail -40 "$tmp/package.log" >&2; fail "scripts/package.sh failed"; }
echo "packages built in $(($(date +%s) - start)) s"

# --- the build the Debian way: dpkg-buildflags' flags only, and not one compiler warning ----
if grep -E 'warning:' "$tmp/package.log" >&2; then fail "the package build warns"; fi
flags=$(DEB_BUILD_OPTIONS=nocheck dpkg-buildflags --get CXXFLAGS | sed 's/-ffile-prefix-map=[^ ]*//')
grep -q '^CMAKE_BUILD_TYPE:[A-Z]*=None$' "$out/obj/CMakeCache.txt" || fail "the package build's CMake build type is not None"
commands=$out/obj/compile_commands.json
[ -f "$commands" ] || fail "no compile_commands.json in $out/obj"
for flag in $flags; do
    grep -q -- " $flag " "$commands" || fail "the package's compile commands lack $flag of dpkg-buildflags"
done
if grep -E -- ' -O3 | -DNDEBUG ' "$commands" >&2; then fail "the package build adds its own optimisation flags"; fi
# DEB_BUILD_OPTIONS=noopt: the same configure step (debian/rules, in a scratch directory)
# compiles with -O0 and nothing else.
(cd "$out/kaskom-$version" && DEB_BUILD_OPTIONS="noopt nocheck" KASKOM_DEB_BUILD_DIR=$tmp/noopt \
    debian/rules override_dh_auto_configure) >"$tmp/noopt.log" 2>&1 ||
    { cat "$tmp/noopt.log" >&2; fail "debian/rules override_dh_auto_configure with noopt failed"; }
grep -q -- ' -O0 ' "$tmp/noopt/compile_commands.json" || fail "noopt does not build with -O0"
if grep -E -- ' -O[123s] ' "$tmp/noopt/compile_commands.json" | head -3 >&2; then
    fail "noopt still optimises"
fi
debs=()
for package in kaskom kaskom-gui kaskom-dbgsym kaskom-gui-dbgsym; do
    deb=$out/${package}_${version}_$arch.deb
    [ -f "$deb" ] || fail "no package $(basename "$deb"): $(ls "$out")"
    debs+=("$deb")
done
kaskom=${debs[0]}
gui=${debs[1]}

# --- lintian: no error, no warning ---------------------------------------------------------
command -v lintian >/dev/null || fail "lintian is missing (Debian: lintian)"
lintian --fail-on error,warning --tag-display-limit 0 "${debs[@]}" >"$tmp/lintian.log" 2>&1 ||
    { cat "$tmp/lintian.log" >&2; fail "lintian reports errors or warnings"; }
grep '^[EW]:' "$tmp/lintian.log" && fail "lintian reports errors or warnings"

# --- what the packages need -------------------------------------------------------------------
depends=$(dpkg-deb -f "$kaskom" Depends)
if grep -qi 'qt' <<<"$depends"; then fail "the kaskom package depends on Qt: $depends"; fi
gui_depends=$(dpkg-deb -f "$gui" Depends)
grep -q "kaskom (= $version)" <<<"$gui_depends" || fail "kaskom-gui must depend on kaskom: $gui_depends"
grep -qi 'libqt6widgets' <<<"$gui_depends" || fail "kaskom-gui must depend on Qt: $gui_depends"

# --- installed into a scratch root ------------------------------------------------------------
root=$tmp/root
dpkg -x "$kaskom" "$root"
dpkg -x "$gui" "$root"
if readelf -d "$root/usr/bin/kaskom" | grep NEEDED | grep -qi 'qt'; then
    fail "the packaged kaskom links Qt"
fi
for page in kaskom kaskom-sim kaskom-gui; do
    [ -f "$root/usr/share/man/man1/$page.1.gz" ] || fail "no manual page $page.1.gz"
done
[ "$("$root/usr/bin/kaskom" --version)" = "kaskom $version" ] || fail "kaskom --version"
[ "$("$root/usr/bin/kaskom-sim" --version)" = "kaskom-sim $version" ] || fail "kaskom-sim --version"
[ "$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/kaskom-gui" --vers)" = "kaskom-gui $version" ] ||
    fail "kaskom-gui --vers"

# --- the systemd units and their user -----------------------------------------------------
service=$root/lib/systemd/system/kaskom@.service
[ -f "$service" ] || fail "no system unit kaskom@.service"
rating=$(systemd-analyze security --offline=yes --no-pager "$service" 2>&1 |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p')
[ -n "$rating" ] || fail "systemd-analyze security gave no rating"
awk -v r="$rating" 'BEGIN { exit !(r <= 2.5) }' ||
    fail "systemd-analyze security rates kaskom@.service $rating (more than 2.5)"
echo "systemd-analyze security: the packaged kaskom@.service is rated $rating"
[ -f "$root/usr/lib/sysusers.d/kaskom.conf" ] || fail "no sysusers.d/kaskom.conf"
[ -f "$root/usr/lib/tmpfiles.d/kaskom.conf" ] || fail "no tmpfiles.d/kaskom.conf"
ls "$root/usr/share/doc/kaskom/"systemd.md* >/dev/null 2>&1 || fail "no systemd.md in /usr/share/doc/kaskom"
dpkg-deb -e "$kaskom" "$tmp/control"
grep -q "systemd-sysusers.*kaskom.conf" "$tmp/control/postinst" || fail "postinst creates no user kaskom"
grep -q "systemd-tmpfiles.*kaskom.conf" "$tmp/control/postinst" || fail "postinst creates no /var/lib/kaskom"
grep -q "deb-systemd-invoke stop 'kaskom@\*.timer'" "$tmp/control/prerm" || fail "prerm stops no instances"
# The purge removes the links of enabled instances: run the postrm against a scratch /etc.
mkdir -p "$tmp/etc/systemd/system/timers.target.wants"
ln -s /lib/systemd/system/kaskom@.timer "$tmp/etc/systemd/system/timers.target.wants/kaskom@r1.timer"
ln -s /lib/systemd/system/other.timer "$tmp/etc/systemd/system/timers.target.wants/other.timer"
sed "s|/etc/systemd/system|$tmp/etc/systemd/system|g; s|/run/systemd/system|$tmp/no-systemd|g" \
    "$tmp/control/postrm" >"$tmp/postrm"
sh "$tmp/postrm" purge || fail "postrm purge failed"
[ -L "$tmp/etc/systemd/system/timers.target.wants/kaskom@r1.timer" ] &&
    fail "purge left the enabled timer's link"
[ -L "$tmp/etc/systemd/system/timers.target.wants/other.timer" ] || fail "purge removed another unit's link"

entry=$root/usr/share/applications/kaskom-gui.desktop
[ -f "$entry" ] || fail "no desktop entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
starter=${exec_line%% *}
[[ $starter = /* ]] || fail "the desktop entry's Exec is not an absolute path: $exec_line"
[ -x "$root$starter" ] || fail "the desktop entry's Exec $starter is not in the package"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon $icon is not in the package"

# The starter opens the window in $XDG_DATA_HOME/kaskom; KASKOM_GUI_QUIT_AFTER_PAINT ends
# the program once the window has painted, so only a window that really opened ends it.
# The window keeps its place in the user's config directory, nothing in the current one.
mkdir -p "$tmp/home" "$tmp/cwd"
code=0
(cd "$tmp/cwd" && env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" \
    XDG_CONFIG_HOME="$tmp/config" QT_QPA_PLATFORM=offscreen KASKOM_GUI_QUIT_AFTER_PAINT=1 \
    timeout 60 "$root$starter" >"$tmp/gui.out" 2>"$tmp/gui.err") || code=$?
[ "$code" = 0 ] || { cat "$tmp/gui.err" >&2; fail "the desktop entry's starter ended with $code"; }
grep -q "windowed mode needs" "$tmp/gui.err" && fail "the starter ran kaskom without its window"
[ -d "$tmp/data/kaskom" ] || fail "the starter made no program directory"
[ -z "$(ls -A "$tmp/cwd")" ] || fail "the window wrote into the current directory: $(ls -A "$tmp/cwd")"
[ -z "$(ls -A "$tmp/home")" ] || fail "the window wrote into the home directory: $(ls -A "$tmp/home")"
echo "lintian clean; installed and started: $(cd "$out" && ls ./*.deb | tr '\n' ' ')"
