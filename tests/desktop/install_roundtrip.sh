#!/usr/bin/env bash
# The Debian package for real, on this machine: installs it with apt-get, starts the installed
# program from its desktop entry (gio launch) under Xvfb with openbox, takes a screenshot, closes
# the program through the window manager, removes the package with apt-get, and compares the
# system's files before and after. It changes the system while it runs, so it is not one of
# the tests that `bash scripts/test` runs; run it as root, by hand:
#
#     bash tests/desktop/install_roundtrip.sh build/release/tul_0.99-1_amd64.deb [SHOT.png]
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=SCRIPTDIR/../support/xdesktop.sh
source "$here/../support/xdesktop.sh"

if [ $# -lt 1 ] || [ ! -f "$1" ]; then
    echo "usage: $0 PACKAGE.deb [SCREENSHOT.png]" >&2
    exit 2
fi
[ "$(id -u)" -eq 0 ] || { echo "$0: must run as root (it installs and removes the package)" >&2; exit 2; }
deb=$(realpath "$1")
shot=$(realpath -m "${2:-installed.png}")
export LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive
readonly title="Тест тулографии"
entry=/usr/share/applications/org.example.tul.desktop

if dpkg-query -W -f='${Status}' tul 2>/dev/null | grep -q 'install ok'; then
    echo "$0: tul is installed already; remove it first" >&2
    exit 2
fi
for tool in apt-get gio Xvfb openbox xdotool wmctrl xprop xdpyinfo import; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is not installed (bash scripts/setup)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-roundtrip.XXXXXX")
cleanup() {
    x_desktop_down
    rm -rf "$work"
}
trap cleanup EXIT

# ok, fail, die
# shellcheck source=SCRIPTDIR/../support/testlib.sh
source "$here/../support/testlib.sh"

# Every file and directory of the system, leaving out what is not the system's own: the kernel's
# file systems, temporary and run-time directories, caches, logs and the home directories.
snapshot() {
    find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o -path /var/tmp \
        -o -path /var/cache -o -path /var/log -o -path /root -o -path /home -o -path /work \) -prune \
        -o -print 2>/dev/null | sort
}

snapshot >"$work/before"
echo "# $(wc -l <"$work/before") paths before"

echo "# apt-get install $deb"
if apt-get install -y --no-install-recommends "$deb" >"$work/install.log" 2>&1; then
    ok "apt-get install: $(grep -E '^(Setting up|Unpacking) tul' "$work/install.log" | tail -n 1)"
else
    cat "$work/install.log"
    echo "FAIL - apt-get install failed"
    exit 1
fi
dpkg -L tul | sort >"$work/installed"
echo "# dpkg -L tul:"
sed 's/^/#   /' "$work/installed"
[ -f "$entry" ] && ok "the desktop entry is installed at $entry" || fail "no desktop entry at $entry"

# --- the installed program, started from its desktop entry on a screen of its own
mkdir -p "$work/cwd"
x_private_session "$work" || { fail "cannot make a session in $work"; exit 1; }
unset QT_QPA_PLATFORM   # the desktop entry starts it as the desktop would
if ! x_desktop_up "$work" 1024 768 Openbox; then
    echo "FAIL - $x_desktop_error"
    sed 's/^/#   /' "$x_desktop_log"
    exit 1
fi

(cd "$work/cwd" && gio launch "$entry") >"$work/launch.log" 2>&1
window() { win=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1); [ -n "$win" ]; }
if poll 10 window; then
    pid=$(xprop -id "$win" _NET_WM_PID | awk '{print $NF}')
    ok "gio launch $entry: window $(printf '0x%x' "$win") \"$title\" of $(readlink "/proc/$pid/exe") (pid $pid)"
    sleep 1
    import -window root "$shot" && ok "screenshot: $shot"
    wmctrl -i -c "$win"
    ended() { ! kill -0 "$pid" 2>/dev/null; }
    poll 10 ended && ok "closed through the window manager, the program ended" || fail "pid $pid still runs"
else
    fail "no window \"$title\" within 10 s of gio launch"
    sed 's/^/#   /' "$work/launch.log"
fi

# --- remove it, and nothing of it is left
echo "# apt-get remove tul"
if apt-get remove -y tul >"$work/remove.log" 2>&1; then
    ok "apt-get remove: $(grep -E '^Removing tul' "$work/remove.log")"
else
    cat "$work/remove.log"
    fail "apt-get remove failed"
fi
status=$(dpkg-query -W -f='${db:Status-Status}' tul 2>/dev/null)
[ -z "$status" ] || [ "$status" = "not-installed" ] && ok "dpkg knows tul no more (status '${status:-none}')" ||
    fail "dpkg status of tul is '$status'"
left=$(while read -r path; do [ -f "$path" ] && echo "$path"; done <"$work/installed")
[ -z "$left" ] && ok "none of the package's files is left" || fail "left behind: $left"
snapshot >"$work/after"
if diff "$work/before" "$work/after" >"$work/diff"; then
    ok "the system's files before and after are the same $(wc -l <"$work/after") paths"
else
    fail "the system's files differ (< before, > after):"
    sed 's/^/#   /' "$work/diff"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
