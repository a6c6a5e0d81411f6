#!/usr/bin/env bash
# installed_layout_test.sh BUILD-DIR VERSION EXPECT-MAN-PAGES
#
# `cmake --install` into a scratch root (DESTDIR) lays out a working installation: the
# installed kaskom, started by bare name, answers --version and writes nothing; each program
# reads the GNU spellings of its options and names itself in --version; the manual pages
# render without warnings and carry a date; the systemd units (system and user) pass
# `systemd-analyze verify` with the installed program in place, the system service is
# rated 2.5 or better by `systemd-analyze security`, keeps its hardening and names the
# instance unescaped (%I); the sysusers.d and tmpfiles.d files create the user kaskom and
# /var/lib/kaskom; the page that explains the units is installed.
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

# The spellings of GNU getopt_long, for each program: bundled, shortened, anywhere, "=".
programs=(kaskom kaskom-sim)
[ -x "$bin/kaskom-gui" ] && programs+=(kaskom-gui)
for program in "${programs[@]}"; do
    for spelling in "-V" "-Vh" "--vers" "--versio" "--version"; do
        answer=$(cd "$tmp/cwd" && QT_QPA_PLATFORM=offscreen "$bin/$program" $spelling)
        [ "$answer" = "$program $version" ] || fail "$program $spelling said '$answer'"
    done
    for spelling in "-hV" "--he" "--help"; do
        answer=$(cd "$tmp/cwd" && QT_QPA_PLATFORM=offscreen "$bin/$program" $spelling | head -1)
        [[ $answer = "Usage: $program "* ]] || fail "$program $spelling said '$answer'"
    done
    for wrong in "--vers=1" "--no-such-option" "-Z"; do
        code=0
        (cd "$tmp/cwd" && QT_QPA_PLATFORM=offscreen "$bin/$program" $wrong >/dev/null 2>&1) || code=$?
        [ "$code" = 2 ] || fail "$program $wrong ended with $code, not 2"
    done
done
[ -z "$(ls -A "$tmp/cwd")" ] || fail "the option checks wrote files: $(ls -A "$tmp/cwd")"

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
        grep -Eq '^\.TH "[^"]*" "1" "[A-Z][a-z]+ [0-9]{4}"' "$dir/$page.1" ||
            fail "$page.1 has no date in its .TH line: $(grep '^\.TH' "$dir/$page.1")"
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
service=$root$system_units/kaskom@.service
grep -q "^ExecStart=$prefix/bin/kaskom .* -- %I$" "$service" ||
    fail "the system service does not start $prefix/bin/kaskom with the unescaped instance"
for setting in "Wants=network-online.target" "After=network-online.target" "TimeoutStartSec=1h" \
    "User=kaskom" "SupplementaryGroups=dialout" "StateDirectoryMode=0750" "UMask=0027" \
    "CapabilityBoundingSet=" "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6" \
    "SystemCallFilter=@system-service" "DevicePolicy=closed" "DeviceAllow=char-ttyS rw" \
    "DeviceAllow=char-ttyUSB rw" "DeviceAllow=char-ttyACM rw"; do
    grep -qx "$setting" "$service" || fail "the system service lacks $setting"
done
grep -q "^DynamicUser" "$service" && fail "the system service still has a dynamic user"
grep -q "^ExecStart=.* -- %I$" "$root$user_units/kaskom@.service" ||
    fail "the user service does not pass the unescaped instance"
grep -qx "TimeoutStartSec=1h" "$root$user_units/kaskom@.service" ||
    fail "the user service has no TimeoutStartSec"

# The security rating, read from the unit file itself (no running systemd needed).
rating=$(systemd-analyze security --offline=yes --no-pager "$service" 2>&1 |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p')
[ -n "$rating" ] || fail "systemd-analyze security gave no rating: $(systemd-analyze security --offline=yes "$service" 2>&1 | tail -3)"
awk -v r="$rating" 'BEGIN { exit !(r <= 2.5) }' ||
    fail "systemd-analyze security rates the system service $rating (more than 2.5)"
echo "systemd-analyze security: kaskom@.service is rated $rating"

# The user kaskom with its group, and its directory readable by the group.
sysusers=$root$prefix/lib/sysusers.d/kaskom.conf
tmpfiles=$root$prefix/lib/tmpfiles.d/kaskom.conf
[ -f "$sysusers" ] || fail "sysusers.d/kaskom.conf not installed"
[ -f "$tmpfiles" ] || fail "tmpfiles.d/kaskom.conf not installed"
grep -Eq '^u kaskom - ' "$sysusers" || fail "sysusers.d/kaskom.conf makes no user kaskom"
grep -Eq '^d /var/lib/kaskom 0750 kaskom kaskom' "$tmpfiles" ||
    fail "tmpfiles.d/kaskom.conf makes no group-readable /var/lib/kaskom"
mkdir -p "$tmp/sysroot/etc"
: >"$tmp/sysroot/etc/passwd"
: >"$tmp/sysroot/etc/group"
systemd-sysusers --root="$tmp/sysroot" "$sysusers" >/dev/null 2>&1 ||
    fail "systemd-sysusers cannot create the user: $(systemd-sysusers --root="$tmp/sysroot" "$sysusers" 2>&1)"
grep -q '^kaskom:x:[0-9]*:[0-9]*:.*:/var/lib/kaskom:' "$tmp/sysroot/etc/passwd" ||
    fail "systemd-sysusers made no user kaskom: $(cat "$tmp/sysroot/etc/passwd")"
grep -q '^kaskom:x:' "$tmp/sysroot/etc/group" || fail "systemd-sysusers made no group kaskom"
doc=$root$prefix/share/doc/kaskom/systemd.md
[ -f "$doc" ] || fail "share/doc/kaskom/systemd.md not installed"
grep -q "systemd-escape --path" "$doc" || fail "systemd.md does not explain the escaping"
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
