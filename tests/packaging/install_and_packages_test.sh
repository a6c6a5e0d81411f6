#!/usr/bin/env bash
# install_and_packages_test.sh BUILD-DIR VERSION EXPECT-MAN-PAGES
#
# The installed layout works: the installed kaskom, started by bare name, answers
# --version; the manual pages render without warnings. The Debian packages hold what they
# should, and the kaskom package (and its program) needs no Qt library.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
expect_man=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# --- cmake --install into a temporary root -------------------------------------------------
root=$tmp/root
cmake --install "$build" --prefix "$root/usr" >/dev/null
[ -x "$root/usr/bin/kaskom" ] || fail "bin/kaskom not installed"
[ -x "$root/usr/bin/kaskom-sim" ] || fail "bin/kaskom-sim not installed"
mkdir "$tmp/cwd"
answer=$(cd "$tmp/cwd" && env PATH="$root/usr/bin:/usr/bin:/bin" kaskom --version)
[ "$answer" = "kaskom $version" ] || fail "installed kaskom --version said '$answer'"
[ -z "$(ls -A "$tmp/cwd")" ] || fail "kaskom --version wrote files: $(ls -A "$tmp/cwd")"

if [ "$expect_man" = 1 ]; then
    for page in kaskom kaskom-sim; do
        dir=$root/usr/share/man/man1
        [ -f "$dir/$page.1" ] || fail "man page $page.1 not installed"
        warnings=$(cd "$dir" && MANWIDTH=80 man --warnings "./$page.1" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man ./$page.1 warns: $warnings"
        text=$(cd "$dir" && MANWIDTH=80 man "./$page.1" 2>/dev/null)
        grep -q "EXIT STATUS\|FAULTS" <<<"$text" || fail "$page.1 renders empty"
    done
else
    echo "pandoc was not found at configure time: no manual pages to check"
fi

# --- cpack: Debian packages --------------------------------------------------------------
(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) ||
    { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/pkg/kaskom_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = kaskom ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
if grep -qi 'qt' <<<"$depends"; then fail "the kaskom package depends on Qt: $depends"; fi
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/kaskom ./usr/bin/kaskom-sim; do
    grep -q " $file\$" <<<"$contents" || fail "$file missing from the kaskom package"
done
if [ "$expect_man" = 1 ]; then
    grep -q ' ./usr/share/man/man1/kaskom.1' <<<"$contents" || fail "kaskom.1 not packaged"
fi
if grep -q 'kaskom-gui' <<<"$contents"; then fail "kaskom-gui inside the kaskom package"; fi
dpkg-deb -x "$deb" "$tmp/extracted"
if readelf -d "$tmp/extracted/usr/bin/kaskom" | grep NEEDED | grep -qi 'qt'; then
    fail "the packaged kaskom links Qt"
fi

gui=$(ls "$tmp"/pkg/kaskom-gui_*.deb 2>/dev/null || true)
if [ -x "$build/kaskom-gui" ]; then
    [ -n "$gui" ] || fail "kaskom-gui is built but not packaged"
    gui_depends=$(dpkg-deb -f "$gui" Depends)
    grep -q "kaskom (= $version)" <<<"$gui_depends" || fail "kaskom-gui must depend on kaskom: $gui_depends"
    grep -qi 'libqt6widgets' <<<"$gui_depends" || fail "kaskom-gui must depend on Qt: $gui_depends"
    gui_contents=$(dpkg-deb -c "$gui")
    for file in ./usr/bin/kaskom-gui ./usr/share/applications/kaskom-gui.desktop \
        ./usr/share/icons/hicolor/scalable/apps/kaskom.svg ./usr/libexec/kaskom/kaskom-gui-start; do
        grep -q " $file\$" <<<"$gui_contents" || fail "$file missing from the kaskom-gui package"
    done
else
    [ -z "$gui" ] || fail "a kaskom-gui package without kaskom-gui"
fi
echo "installed and packaged: $(cd "$tmp/pkg" && ls ./*.deb | tr '\n' ' ')"
