#!/usr/bin/env bash
# The real tul under a real X server and a real window manager (Xvfb and openbox), checked with
# the window manager's own data: the frame is 450 x 250 and centred, maximising does not stick,
# and a close through the window manager ends the program with exit code 0.
#
# Usage: tst_window_manager.sh path/to/tul
# Needs: Xvfb, openbox, xdotool, wmctrl, xwininfo/xprop/xdpyinfo (x11-utils).
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 path/to/tul" >&2
    exit 2
fi
tul=$(realpath "$1")

# The window title is Cyrillic: the X tools match it only in a UTF-8 locale, which a bare
# system (no LANG at all) does not set. C.UTF-8 comes with every Debian.
export LC_ALL=C.UTF-8

readonly screen_w=1024 screen_h=768
readonly outer_w=450 outer_h=250
readonly title="Тест тулографии"

failures=0
ok()   { echo "ok   - $*"; }
fail() { echo "FAIL - $*"; failures=$((failures + 1)); }
die()  { echo "FAIL - $*"; echo "# tul's output:"; sed 's/^/#   /' "$work/tul.log" 2>/dev/null; exit 1; }

for tool in Xvfb openbox xdotool wmctrl xwininfo xprop xdpyinfo setpriv; do
    command -v "$tool" >/dev/null || { echo "FAIL - $tool is not installed (bash scripts/setup)"; exit 1; }
done

# Everything lives in a temporary directory: the program's working directory (it may write
# report.txt there), HOME and the XDG directories, so nothing of the user's is read or touched.
work=$(mktemp -d "${TMPDIR:-/tmp}/tul-wm.XXXXXX")
mkdir -p "$work/cwd" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"

xvfb_pid="" openbox_pid="" spy_pid="" tul_pid=""
cleanup() {
    local pid
    # Only the processes this script started, by their ids.
    for pid in "$spy_pid" "$tul_pid" "$openbox_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
    for pid in "$spy_pid" "$tul_pid" "$openbox_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share"
export XAUTHORITY="$work/home/.Xauthority"
export QT_QPA_PLATFORM=xcb   # the test presets ask for offscreen; this test is about the real X server
# Keep the program off the caller's desktop session.
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME

# Children get SIGTERM should this script be killed outright, so no server outlives it.
guard=(setpriv --pdeathsig TERM --)

# poll SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds or the time is up.
poll() {
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# --- the X server: Xvfb picks a free display itself and writes its number once it accepts clients.
"${guard[@]}" Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display_written() { grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; }
poll 10 display_written || { cat "$work/xvfb.log"; die "Xvfb did not report a display within 10 s"; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY
poll 5 xdpyinfo >/dev/null 2>&1 || die "Xvfb on $DISPLAY does not answer"
screen=$(xdpyinfo | awk '/dimensions:/ {print $2; exit}')
[ "$screen" = "${screen_w}x${screen_h}" ] || die "screen is $screen, not ${screen_w}x${screen_h}"
ok "Xvfb (pid $xvfb_pid) on $DISPLAY, screen $screen"

# --- the window manager: ready once it names its check window on the root.
"${guard[@]}" openbox --sm-disable >"$work/openbox.log" 2>&1 </dev/null &
openbox_pid=$!
wm_ready() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')
    [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"'
}
poll 10 wm_ready || { cat "$work/openbox.log"; die "openbox did not come up within 10 s"; }
ok "openbox (pid $openbox_pid) manages $DISPLAY"

# --- the program
cd "$work/cwd" || die "cannot enter $work/cwd"
"${guard[@]}" "$tul" </dev/null >"$work/tul.log" 2>&1 &
tul_pid=$!

find_window() {
    client=$(xdotool search --all --onlyvisible --pid "$tul_pid" --name "^${title}\$" 2>/dev/null | head -n 1)
    [ -n "$client" ] || ! kill -0 "$tul_pid" 2>/dev/null   # no point waiting for a program that has ended
}
poll 10 find_window || die "no visible window named \"$title\" of pid $tul_pid within 10 s"
if [ -z "$client" ]; then
    wait "$tul_pid"; rc=$?; tul_pid=""
    die "tul ended with exit code $rc before showing its window"
fi
ok "tul (pid $tul_pid) shows its window $(printf '0x%x' "$client") \"$title\""

root_id=$(xwininfo -root | awk '/Window id:/ {print $4}')
parent_of() { xwininfo -id "$1" -tree 2>/dev/null | awk '/Parent window id:/ {print $4}'; }
# The frame is the window manager's window that holds the client: its ancestor just below the root.
find_frame() {
    local w=$client p
    p=$(parent_of "$w")
    while [ -n "$p" ] && [ "$((p))" -ne "$((root_id))" ]; do
        w=$p
        p=$(parent_of "$w")
    done
    [ -n "$p" ] && [ "$((w))" -ne "$((client))" ] && frame=$w
}
poll 5 find_frame || die "openbox did not reparent the window into a frame within 5 s"

# "WxH+X+Y" of a window as the X server has it: outer size including any X border.
geometry_of() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X:/ {x = $NF} /Absolute upper-left Y:/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} /Border width:/ {b = $NF}
        END { if (w != "") printf "%dx%d+%d+%d\n", w + 2 * b, h + 2 * b, x - b, y - b }'
}
# Client size plus the frame extents the window manager announces, "WxH".
size_from_extents() {
    local ext cw ch
    ext=$(xprop -id "$client" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [ -n "$ext" ] || return 1
    read -r cw ch < <(xwininfo -id "$client" | awk '/Width:/ {w = $NF} /Height:/ {h = $NF} END {print w, h}')
    IFS=, read -r l r t b <<<"$ext"
    echo "$((cw + l + r))x$((ch + t + b)) (client ${cw}x${ch}, extents left $l right $r top $t bottom $b)"
}
# Waits until the frame's geometry has stayed the same for half a second, at most SECONDS;
# leaves it in $stable. The program re-applies its outer size once the frame is known, so the
# first geometry seen need not be the last.
wait_stable() {
    local deadline=$((SECONDS + $1)) last="" same=0 g
    stable=""
    while [ "$SECONDS" -lt "$deadline" ]; do
        g=$(geometry_of "$frame")
        if [ -n "$g" ] && [ "$g" = "$last" ]; then
            same=$((same + 1))
            if [ "$same" -ge 5 ] && { [ -z "${2:-}" ] || [ "$g" = "$2" ]; }; then stable=$g; return 0; fi
        else
            same=0
        fi
        last=$g
        sleep 0.1
    done
    stable=$last
    return 1
}

# --- check: the frame is 450 x 250 and centred
left=$(((screen_w - outer_w) / 2)) top=$(((screen_h - outer_h) / 2))
expected="${outer_w}x${outer_h}+${left}+${top}"
wait_stable 5 "$expected"
if [ "$stable" = "$expected" ]; then
    ok "frame $(printf '0x%x' "$frame") is $stable: ${outer_w} x ${outer_h}, centred at $left, $top"
else
    fail "frame $(printf '0x%x' "$frame") is ${stable:-unknown}, expected $expected (${outer_w} x ${outer_h} centred)"
fi
extents=$(size_from_extents)
if [ "${extents%% *}" = "${outer_w}x${outer_h}" ]; then
    ok "client size plus _NET_FRAME_EXTENTS is $extents"
else
    fail "client size plus _NET_FRAME_EXTENTS is ${extents:-unknown}, expected ${outer_w}x${outer_h}"
fi

# --- check: the window asks for no maximise box (Motif hints: functions, then decorations).
# openbox ignores this part of the hints, which is why the next check exists.
read -r mwm_flags mwm_functions mwm_decorations < <(xprop -id "$client" _MOTIF_WM_HINTS 2>/dev/null \
    | sed -n 's/.*= *//p' | tr -d ' ' | awk -F, '{print $1, $2, $3}')
if [ -z "${mwm_flags:-}" ]; then
    fail "the window sets no _MOTIF_WM_HINTS, so nothing tells the window manager not to offer maximising"
elif (( (mwm_flags & 1) && !(mwm_functions & 0x11) && (mwm_functions & 0x28) == 0x28 \
        && (mwm_flags & 2) && !(mwm_decorations & 0x41) && (mwm_decorations & 0x20) )); then
    ok "Motif hints ask for minimise and close but no maximise (functions $mwm_functions, decorations $mwm_decorations)"
else
    fail "Motif hints $mwm_flags, $mwm_functions, $mwm_decorations: expected minimise and close without maximise"
fi

# --- check: a maximise that openbox grants anyway does not stick
# xprop -spy records every change of the state and of the frame extents (openbox drops the
# border of a maximised window), which proves the maximise happened and shows the sequence.
before=$(geometry_of "$frame")
"${guard[@]}" xprop -spy -id "$client" _NET_WM_STATE _NET_FRAME_EXTENTS >"$work/state.log" 2>&1 &
spy_pid=$!
spy_started() { [ "$(wc -l <"$work/state.log")" -ge 2 ]; }
poll 5 spy_started || die "xprop -spy did not start watching the window"
wmctrl -i -r "$client" -b add,maximized_vert,maximized_horz
maximised_seen() { grep -q '_NET_WM_STATE_MAXIMIZED_HORZ' "$work/state.log"; }
not_maximised() { ! xprop -id "$client" _NET_WM_STATE | grep -q MAXIMIZED; }
if ! poll 5 maximised_seen; then
    fail "openbox did not maximise the window within 5 s: nothing was tested"
elif poll 5 not_maximised && wait_stable 5 "$before"; then
    ok "openbox maximised the window and it went back to $stable by itself"
else
    fail "after a maximise the frame is $(geometry_of "$frame") with state" \
        "'$(xprop -id "$client" _NET_WM_STATE | sed 's/.*= *//')', expected $before unmaximised within 5 s"
    echo "# what the window went through:"
    sed 's/^/#   /' "$work/state.log"
fi
kill "$spy_pid" 2>/dev/null; wait "$spy_pid" 2>/dev/null; spy_pid=""

# --- check: a close through the window manager ends the program with exit code 0
if xprop -id "$client" WM_PROTOCOLS | grep -q WM_DELETE_WINDOW; then
    ok "the window takes WM_DELETE_WINDOW"
else
    fail "the window does not list WM_DELETE_WINDOW in WM_PROTOCOLS"
fi
start=$SECONDS
wmctrl -i -c "$client"   # _NET_CLOSE_WINDOW: openbox asks the client with WM_DELETE_WINDOW
tul_ended() { ! kill -0 "$tul_pid" 2>/dev/null; }
if poll 10 tul_ended; then
    wait "$tul_pid"
    rc=$?
    tul_pid=""
    if [ "$rc" -eq 0 ]; then
        ok "closed through openbox: tul ended within $((SECONDS - start)) s with exit code 0"
    else
        fail "closed through openbox: tul ended with exit code $rc, expected 0"
    fi
else
    fail "tul (pid $tul_pid) still runs 10 s after the window manager closed its window"
fi

if [ "$failures" -ne 0 ]; then
    echo "# tul's output:"
    sed 's/^/#   /' "$work/tul.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
