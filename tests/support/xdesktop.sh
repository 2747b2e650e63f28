# Sourced by the scripts that run a program in an X server and a window manager of their own
# (Xvfb and openbox), so that all of them start and stop the two the same way.
#
#   guard                        setpriv --pdeathsig TERM --: put it before a child that must get
#                                SIGTERM should the script be killed outright, so none outlives it
#   poll SECONDS COMMAND...      runs COMMAND every 0.1 s until it succeeds or the time is up
#   x_desktop_up WORK W H [WM]   starts Xvfb with a W x H screen and openbox, exports DISPLAY and
#                                sets x_xvfb_pid and x_openbox_pid; files go to WORK. With WM,
#                                ready only once the window manager calls itself WM. On failure
#                                returns 1 with x_desktop_error (what went wrong) and
#                                x_desktop_log (the output that may say why) set.
#   x_server_up WORK W H         the same without the window manager: Xvfb alone
#   x_desktop_down               stops what x_desktop_up or x_server_up started, window manager first
#   x_discard_results PID        after a close of tul's main window: while tul PID runs, waits (up
#                                to 15 s) for its question «Сохранить результаты сеанса?», which it
#                                asks when results of the run are in no file, and answers it with
#                                «Не сохранять» (Alt+Н); returns as soon as tul has ended
#   x_menu_open PID              a menu of the program PID is open (a window of type _MENU)
#   x_menu_closed PID            none is
#   x_private_session WORK       a session of the test's own for what it starts next: HOME, the XDG
#                                directories and XAUTHORITY under WORK (made here, the runtime
#                                directory mode 0700), Qt on xcb, and none of the caller's
#                                desktop session, session bus, Wayland or platform theme
#
# Needs: Xvfb, openbox, xdpyinfo and xprop (x11-utils), setpriv. Nothing here exits or prints:
# the caller says a failure in its own words. Safe under set -e and set -u.

# shellcheck shell=bash disable=SC2034  # the variables set here are for the callers
guard=(setpriv --pdeathsig TERM --)

x_private_session() {
    mkdir -p "$1/home" "$1/runtime" && chmod 700 "$1/runtime" || return 1
    export HOME="$1/home" XDG_RUNTIME_DIR="$1/runtime" XAUTHORITY="$1/home/.Xauthority"
    export XDG_CONFIG_HOME="$1/home/.config" XDG_CACHE_HOME="$1/home/.cache" XDG_DATA_HOME="$1/home/.local/share"
    export QT_QPA_PLATFORM=xcb   # the test presets ask for offscreen; these tests are about a real X server
    unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME
}

poll() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

x_xvfb_pid="" x_openbox_pid="" x_desktop_error="" x_desktop_log=""

# Xvfb writes the display number to the file once it accepts clients.
x_display_written() { grep -q '^[0-9][0-9]*$' "$1" 2>/dev/null; }

# A window manager that follows the EWMH names a check window of its own on the root once it
# manages the screen; with a NAME, that window must also carry that _NET_WM_NAME.
x_wm_ready() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')
    [ -n "$check" ] || return 1
    [ -z "${1:-}" ] || xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -qF "\"$1\""
}

x_server_up() {
    local work=$1 width=$2 height=$3
    x_desktop_error="" x_desktop_log=""
    # Xvfb picks a free display itself (-displayfd): several servers may run at once.
    "${guard[@]}" Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    x_xvfb_pid=$!
    if ! poll 10 x_display_written "$work/display"; then
        x_desktop_error="Xvfb did not report a display within 10 s" x_desktop_log=$work/xvfb.log
        return 1
    fi
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
    if ! poll 5 xdpyinfo >/dev/null 2>&1; then
        x_desktop_error="Xvfb on $DISPLAY does not answer" x_desktop_log=$work/xvfb.log
        return 1
    fi
}

x_desktop_up() {
    local work=$1 width=$2 height=$3 wm_name=${4:-}
    x_server_up "$work" "$width" "$height" || return 1
    # No session manager: openbox would otherwise try to register with one.
    "${guard[@]}" openbox --sm-disable >"$work/openbox.log" 2>&1 </dev/null &
    x_openbox_pid=$!
    if ! poll 10 x_wm_ready "$wm_name"; then
        x_desktop_error="openbox did not come up on $DISPLAY within 10 s" x_desktop_log=$work/openbox.log
        return 1
    fi
}

x_desktop_down() {
    local pid
    # Only the processes x_desktop_up started, by their ids.
    for pid in "$x_openbox_pid" "$x_xvfb_pid"; do
        if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
    done
    x_openbox_pid="" x_xvfb_pid=""
    return 0
}

x_menu_open() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$1" --name '.*' 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_MENU' && return 0
    done
    return 1
}
x_menu_closed() { ! x_menu_open "$1"; }

# tul's question on closing with results in no file: the window with that role, if it is up.
x_close_query() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$1" --name '.*' 2>/dev/null); do
        if xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q '"closeQuery"'; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

x_discard_results() {
    local pid=$1 w pressed deadline=$((SECONDS + 15))
    while [ "$SECONDS" -le "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
        if w=$(x_close_query "$pid"); then
            xdotool windowactivate --sync "$w" 2>/dev/null
            xdotool key --clearmodifiers alt+Cyrillic_en
            # On a loaded machine the question may take the key only once it has the focus: it is
            # answered again while it stays up.
            pressed=$SECONDS
            while [ $((SECONDS - pressed)) -lt 2 ] && kill -0 "$pid" 2>/dev/null && x_close_query "$pid" >/dev/null; do
                sleep 0.1
            done
            x_close_query "$pid" >/dev/null || return 0
        fi
        sleep 0.1
    done
    return 0
}
