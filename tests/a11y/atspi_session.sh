#!/usr/bin/env bash
# The real tul as a screen reader and a keyboard user meet it: an X server with a window manager
# (Xvfb and openbox), a session D-Bus of its own (dbus-run-session) and the AT-SPI registry on
# it, and tul with its accessibility bridge on. The AT-SPI client atspi_client.py then reads and
# drives the running program.
#
# Usage: atspi_session.sh screen-reader|keyboard|session|folder-names|orca path/to/tul
# (orca: Orca itself reads the program; by hand, after apt-get install --no-install-recommends orca)
# Needs: Xvfb, openbox, xdotool, xdpyinfo, dbus-run-session, at-spi2-core, python3-pyatspi.
set -uo pipefail

if [ $# -ne 2 ] || [ ! -x "$2" ]; then
    echo "usage: $0 screen-reader|keyboard|session|folder-names|orca path/to/tul" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
tul=$(realpath "$2")
# poll, guard, x_desktop_up and x_desktop_down
# shellcheck source=SCRIPTDIR/../support/xdesktop.sh
source "$here/../support/xdesktop.sh"

# The window title and the spoken names are Cyrillic; C.UTF-8 comes with every Debian.
export LC_ALL=C.UTF-8 PYTHONIOENCODING=utf-8

launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb openbox xdotool xdpyinfo dbus-run-session setpriv "$launcher"; do
    command -v "$tool" >/dev/null || { echo "FAIL - $tool is not installed (bash scripts/setup)"; exit 1; }
done
# The client needs Debian's Python with pyatspi, not whichever python3 comes first on PATH.
python=""
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import pyatspi' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "FAIL - no python3 can import pyatspi (python3-pyatspi; bash scripts/setup)"; exit 1; }
# Orca is for the by-hand run only: the set-up leaves its sixty-odd packages out of every test run.
if [ "$1" = orca ] && ! command -v orca >/dev/null; then
    echo "FAIL - orca is not installed (apt-get install --no-install-recommends orca)"
    exit 1
fi

# First pass: into a session bus of our own, which ends with this script.
if [ -z "${TUL_A11Y_SESSION:-}" ]; then
    export HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
    work=$(mktemp -d "${TMPDIR:-/tmp}/tul-a11y.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/home" "$work/runtime"
    chmod 700 "$work/runtime"
    HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
    XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache XDG_DATA_HOME=$work/home/.local/share
    # Nothing of the caller's desktop: its buses, its display, its accessibility settings.
    unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY SESSION_MANAGER QT_QPA_PLATFORMTHEME
    TUL_A11Y_SESSION=$work setpriv --pdeathsig TERM -- dbus-run-session -- bash "$0" "$@"
    exit $?
fi
work=$TUL_A11Y_SESSION

launcher_pid=""
cleanup() {
    # Only the processes this script started, by their ids; the accessibility bus goes with its launcher.
    if [ -n "$launcher_pid" ]; then
        kill "$launcher_pid" 2>/dev/null
        wait "$launcher_pid" 2>/dev/null
    fi
    x_desktop_down
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

export XAUTHORITY="$work/home/.Xauthority"
x_desktop_up "$work" 1024 768 || { cat "$x_desktop_log"; echo "FAIL - $x_desktop_error"; exit 1; }

# The accessibility bus on the session bus; the registry starts on it when first asked for.
"${guard[@]}" "$launcher" --launch-immediately >"$work/atspi.log" 2>&1 </dev/null &
launcher_pid=$!
# Asked whether the name has an owner, the session bus starts no second launcher of its own.
a11y_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
poll 10 a11y_bus || { cat "$work/atspi.log"; echo "FAIL - the AT-SPI bus did not come up"; exit 1; }
echo "ok   - Xvfb on $DISPLAY, openbox, session bus $DBUS_SESSION_BUS_ADDRESS, AT-SPI bus launcher (pid $launcher_pid)"

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$python" "$here/atspi_client.py" "$1" "$tul"
status=$?
[ "$status" -eq 0 ] || { echo "# the AT-SPI bus said:"; sed 's/^/#   /' "$work/atspi.log"; }
exit "$status"
