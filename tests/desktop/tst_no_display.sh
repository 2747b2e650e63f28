#!/usr/bin/env bash
# The real tul started where there is no display to open: it says so in one line on standard
# error and ends with exit code 1; no abort, no core file, nothing on standard output. A platform
# that needs no display still starts.
#
# Usage: tst_no_display.sh path/to/tul
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 path/to/tul" >&2
    exit 2
fi
tul=$(realpath "$1")
here=$(dirname "$(readlink -f "$0")")

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-nodisplay.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cwd" "$work/runtime"
chmod 700 "$work/runtime"
cd "$work/cwd" || exit 1
# A crash would leave a core file here (where the system writes core files at all) and end
# with a signal's exit code; both are checked.
ulimit -c unlimited 2>/dev/null

# ok, fail
# shellcheck source=SCRIPTDIR/../support/testlib.sh
source "$here/../support/testlib.sh"

# A display number that no X server here answers to.
free=90
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done

# expect NAME EXPECTED-LINE ENV...: runs tul with the session's display variables taken away and
# ENV set, and checks its exit code, its output and the working directory afterwards.
expect() {
    local name=$1 line=$2 rc
    shift 2
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QT_QPA_PLATFORMTHEME \
        XDG_RUNTIME_DIR="$work/runtime" "$@" timeout -s KILL 20 "$tul" >"$work/out" 2>"$work/err" </dev/null
    rc=$?
    local stderr
    stderr=$(cat "$work/err")
    if [ "$rc" -ne 1 ]; then
        fail "$name: exit code $rc, expected 1"
    elif [ -s "$work/out" ]; then
        fail "$name: wrote to standard output: $(head -c 200 "$work/out")"
    elif [ "$stderr" != "$line" ] || [ "$(wc -l <"$work/err")" -ne 1 ]; then
        fail "$name: standard error is not the one line expected:"
        sed 's/^/#   /' "$work/err"
        echo "#   expected: $line"
    elif [ -n "$(ls -A)" ]; then
        fail "$name: left files behind: $(ls -A | tr '\n' ' ')"
    else
        ok "$name: exit code 1, \"$stderr\""
    fi
    rm -rf ./* ./.[!.]* 2>/dev/null
}

no_display="tul: no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set"
expect "no display, the toolkit's default platform" "$no_display"
expect "no display, the X11 platform asked for" "$no_display" QT_QPA_PLATFORM=xcb
expect "a display that does not answer" "tul: cannot connect to the display \":$free\"" \
    DISPLAY=":$free" QT_QPA_PLATFORM=xcb

# The control: a platform that needs no display starts the program, which runs until stopped.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
    timeout -s TERM 3 "$tul" >"$work/out" 2>"$work/err" </dev/null
rc=$?
if [ "$rc" -eq 124 ] && ! grep -q "display" "$work/err"; then
    ok "offscreen, which needs no display: tul ran until stopped"
else
    fail "offscreen: exit code $rc (expected 124, stopped by timeout); standard error:"
    sed 's/^/#   /' "$work/err"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
