#!/usr/bin/env bash
# installed_layout_test.sh BUILD-DIR VERSION EXPECT-MAN-PAGES
#
# `cmake --install` into a scratch root (DESTDIR) lays out a working installation: the
# installed kaskom, started by bare name, answers --version and writes nothing; the manual
# pages render without warnings; the systemd units (system and user) pass
# `systemd-analyze verify` with the installed program in place.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
expect_man=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

root=$tmp/root
DESTDIR=$root cmake --install "$build" >/dev/null
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
bin=$root$prefix/bin
[ -x "$bin/kaskom" ] || fail "bin/kaskom not installed"
[ -x "$bin/kaskom-sim" ] || fail "bin/kaskom-sim not installed"
mkdir "$tmp/cwd"
answer=$(cd "$tmp/cwd" && env PATH="$bin:/usr/bin:/bin" kaskom --version)
[ "$answer" = "kaskom $version" ] || fail "installed kaskom --version said '$answer'"
answer=$(env PATH="$bin:/usr/bin:/bin" kaskom-sim --version)
[ "$answer" = "kaskom-sim $version" ] || fail "installed kaskom-sim --version said '$answer'"
[ -z "$(ls -A "$tmp/cwd")" ] || fail "kaskom --version wrote files: $(ls -A "$tmp/cwd")"

if [ "$expect_man" = 1 ]; then
    pages=(kaskom kaskom-sim)
    [ -x "$bin/kaskom-gui" ] && pages+=(kaskom-gui)
    for page in "${pages[@]}"; do
        dir=$root$prefix/share/man/man1
        [ -f "$dir/$page.1" ] || fail "man page $page.1 not installed"
        warnings=$(cd "$dir" && MANWIDTH=80 man --warnings "./$page.1" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man ./$page.1 warns: $warnings"
        text=$(cd "$dir" && MANWIDTH=80 man "./$page.1" 2>/dev/null)
        grep -q "EXIT STATUS\|FAULTS" <<<"$text" || fail "$page.1 renders empty"
    done
else
    echo "pandoc was not found at configure time: no manual pages to check"
fi

# --- systemd units -------------------------------------------------------------------------
command -v systemd-analyze >/dev/null || fail "systemd-analyze is missing (Debian: systemd)"
system_units=$(sed -n 's/^KASKOM_SYSTEMD_SYSTEM_UNIT_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
user_units=$(sed -n 's/^KASKOM_SYSTEMD_USER_UNIT_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
[[ $system_units = /* ]] || system_units=$prefix/$system_units
[[ $user_units = /* ]] || user_units=$prefix/$user_units
for unit in kaskom@.service kaskom@.timer; do
    [ -f "$root$system_units/$unit" ] || fail "system unit $unit not installed"
    [ -f "$root$user_units/$unit" ] || fail "user unit $unit not installed"
done
grep -q "^ExecStart=$prefix/bin/kaskom " "$root$system_units/kaskom@.service" ||
    fail "the system service does not start $prefix/bin/kaskom"
# The system units, checked inside the scratch root beside the machine's own units (the
# targets they name). verify also checks that ExecStart's program exists there.
mkdir -p "$root/lib/systemd/system"
cp -rn /lib/systemd/system/. "$root/lib/systemd/system/"
[ "$system_units" = /lib/systemd/system ] || cp "$root$system_units"/kaskom@.* "$root/lib/systemd/system/"
out=$(systemd-analyze verify --man=no --root="$root" kaskom@register1.service kaskom@register1.timer 2>&1) ||
    fail "systemd-analyze verify (system units): $out"
[ -z "$out" ] || fail "systemd-analyze verify (system units) warns: $out"
# The user units: verify has no root for them, so their program is named inside the root.
mkdir -p "$tmp/user-units" "$tmp/run"
chmod 700 "$tmp/run"
sed "s|^ExecStart=/|ExecStart=$root/|" "$root$user_units/kaskom@.service" >"$tmp/user-units/kaskom@.service"
cp "$root$user_units/kaskom@.timer" "$tmp/user-units/"
out=$(XDG_RUNTIME_DIR=$tmp/run SYSTEMD_UNIT_PATH=$tmp/user-units: \
    systemd-analyze --user verify --man=no kaskom@register1.service kaskom@register1.timer 2>&1) ||
    fail "systemd-analyze verify (user units): $out"
[ -z "$out" ] || fail "systemd-analyze verify (user units) warns: $out"
echo "installed layout under $prefix: programs, manual pages and systemd units work"
