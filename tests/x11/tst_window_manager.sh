#!/usr/bin/env bash
# The real tul under a real X server and a real window manager (Xvfb and openbox), checked with
# the window manager's own data and the screen's pixels: the frame is 450 x 250 and centred,
# maximising (also in one direction only) does not stick, the results screen is 450 x 250 after
# the user resized the frame, the toolkit's own command-line options do nothing, a slow
# "report.txt" leaves the window painting, swallows clicks and keys and shows a progress window,
# and a close through the window manager ends the program with exit code 0 whatever is open.
#
# Usage: tst_window_manager.sh path/to/tul path/to/libtul_readshim.so
# Needs: Xvfb, openbox, xdotool, wmctrl, xwininfo/xprop/xdpyinfo (x11-utils), ImageMagick.
# With TUL_SHOTS_DIR set, the screenshots the checks take are kept there.
set -uo pipefail

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -f "$2" ]; then
    echo "usage: $0 path/to/tul path/to/libtul_readshim.so" >&2
    exit 2
fi
tul=$(realpath "$1")
readshim=$(realpath "$2")
here=$(dirname "$(readlink -f "$0")")
# poll, guard, x_desktop_up and x_desktop_down
# shellcheck source=SCRIPTDIR/../support/xdesktop.sh
source "$here/../support/xdesktop.sh"

# The window title is Cyrillic: the X tools match it only in a UTF-8 locale, which a bare
# system (no LANG at all) does not set. C.UTF-8 comes with every Debian.
export LC_ALL=C.UTF-8

readonly screen_w=1024 screen_h=768
readonly outer_w=450 outer_h=250
readonly title="Тест тулографии"
readonly about_title="О программе Тест ТУЛ"
readonly error_title="tul"   # the program file's name, as the error box is captioned

failures=0
ok()   { echo "ok   - $*"; }
fail() { echo "FAIL - $*"; failures=$((failures + 1)); }
die()  { echo "FAIL - $*"; echo "# tul's output:"; sed 's/^/#   /' "$work/tul.log" 2>/dev/null; exit 1; }

for tool in Xvfb openbox xdotool wmctrl xwininfo xprop xdpyinfo setpriv import convert; do
    command -v "$tool" >/dev/null || { echo "FAIL - $tool is not installed (bash scripts/setup)"; exit 1; }
done

# Everything lives in a temporary directory: the program's working directory (it may write
# report.txt there), HOME and the XDG directories, so nothing of the user's is read or touched.
work=$(mktemp -d "${TMPDIR:-/tmp}/tul-wm.XXXXXX")
mkdir -p "$work/cwd" "$work/home" "$work/runtime" "$work/shots"
chmod 700 "$work/runtime"
shots_dir=${TUL_SHOTS_DIR:-}
[ -n "$shots_dir" ] && mkdir -p "$shots_dir"

spy_pid="" tul_pid=""
cleanup() {
    local pid
    # Only the processes this script started, by their ids.
    for pid in "$spy_pid" "$tul_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
    for pid in "$spy_pid" "$tul_pid"; do
        [ -n "$pid" ] && wait "$pid" 2>/dev/null
    done
    x_desktop_down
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

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# --- the X server and the window manager, the one that calls itself "Openbox" and none other.
x_desktop_up "$work" "$screen_w" "$screen_h" Openbox || { cat "$x_desktop_log"; die "$x_desktop_error"; }
screen=$(xdpyinfo | awk '/dimensions:/ {print $2; exit}')
[ "$screen" = "${screen_w}x${screen_h}" ] || die "screen is $screen, not ${screen_w}x${screen_h}"
ok "Xvfb (pid $x_xvfb_pid) on $DISPLAY, screen $screen"
ok "openbox (pid $x_openbox_pid) manages $DISPLAY"

root_id=$(xwininfo -root | awk '/Window id:/ {print $4}')

# --- tul's windows
# windows_named TITLE: tul's visible windows of that title, one id a line.
windows_named() { xdotool search --all --onlyvisible --pid "$tul_pid" --name "^$1\$" 2>/dev/null; }
find_window() {
    client=$(windows_named "$title" | head -n 1)
    [ -n "$client" ] || ! kill -0 "$tul_pid" 2>/dev/null   # no point waiting for a program that has ended
}
parent_of() { xwininfo -id "$1" -tree 2>/dev/null | awk '/Parent window id:/ {print $4}'; }
# frame_of WINDOW: the window manager's window that holds it, its ancestor just below the root.
frame_of() {
    local w=$1 p
    p=$(parent_of "$w")
    while [ -n "$p" ] && [ "$((p))" -ne "$((root_id))" ]; do
        w=$p
        p=$(parent_of "$w")
    done
    [ -n "$p" ] && [ "$((w))" -ne "$(($1))" ] && echo "$w"
}
find_frame() { frame=$(frame_of "$client"); [ -n "$frame" ]; }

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
# wait_stable SECONDS [EXPECTED]: waits until the frame's geometry has stayed the same for half a
# second (and is EXPECTED, if given), at most SECONDS; leaves it in $stable. The program re-applies
# its outer size once the frame is known, so the first geometry seen need not be the last.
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

left=$(((screen_w - outer_w) / 2)) top=$(((screen_h - outer_h) / 2))
centred="${outer_w}x${outer_h}+${left}+${top}"

# start_tul [NAME=VALUE ...] [-- ARGUMENTS ...]: starts tul in $work/cwd with that environment and
# those arguments and waits for its main window to settle; sets tul_pid, client and frame.
start_tul() {
    local envs=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do envs+=("$1"); shift; done
    [ "${1:-}" = "--" ] && shift
    (cd "$work/cwd" && exec env "${envs[@]}" "${guard[@]}" "$tul" "$@" </dev/null >"$work/tul.log" 2>&1) &
    tul_pid=$!
    poll 10 find_window || die "no visible window named \"$title\" of pid $tul_pid within 10 s"
    if [ -z "$client" ]; then
        wait "$tul_pid"; local rc=$?; tul_pid=""
        die "tul ended with exit code $rc before showing its window"
    fi
    poll 5 find_frame || die "openbox did not reparent the window into a frame within 5 s"
    wait_stable 5 "$centred" || true
}
tul_ended() { ! kill -0 "$tul_pid" 2>/dev/null; }
# expect_end SECONDS WHAT: tul must end within SECONDS with exit code 0.
expect_end() {
    local start=$SECONDS rc
    if poll "$1" tul_ended; then
        wait "$tul_pid"; rc=$?; tul_pid=""
        if [ "$rc" -eq 0 ]; then
            ok "$2: tul ended within $((SECONDS - start)) s with exit code 0"
        else
            fail "$2: tul ended with exit code $rc, expected 0"
            sed 's/^/#   /' "$work/tul.log"
        fi
        if grep -q 'AddressSanitizer\|runtime error:\|QObject::\|QThread: Destroyed' "$work/tul.log"; then
            fail "$2: tul said something at its end"
            sed 's/^/#   /' "$work/tul.log"
        fi
    else
        fail "$2: tul (pid $tul_pid) still runs $1 s later"
        kill "$tul_pid" 2>/dev/null; wait "$tul_pid" 2>/dev/null; tul_pid=""
    fi
}
close_main() { wmctrl -i -c "$client"; }   # _NET_CLOSE_WINDOW: openbox asks the client with WM_DELETE_WINDOW

# Input as a person gives it, at a place measured from the top-left corner of the main window's
# client area, where the menu bar is.
click() { xdotool mousemove --window "$client" "$1" "$2" click 1; sleep 0.05; }
# A menu of tul's that is open: a mapped window of the menu kind.
menu_open() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$tul_pid" --name '.*' 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_MENU' && return 0
    done
    return 1
}
menu_closed() { ! menu_open; }
# choose_menu MENU_X ITEM_Y: opens the menu at that place of the menu bar, waits until it is
# drawn, and clicks its item at that height.
choose_menu() {
    click "$1" 10
    poll 5 menu_open || { fail "the menu at $1 did not open"; shot "$client" "$work/shots/no-menu.png"; keep "$work/shots/no-menu.png" no-menu; }
    sleep 0.2
    click 50 "$2"
    poll 5 menu_closed || fail "the menu at $1 did not close"
    sleep 0.2
}
choose_blank() { choose_menu 20 50; }      # "Тест", "Ввод с бланков"
choose_onscreen() { choose_menu 20 28; }   # "Тест", "Выполнить"
# press_answers CODES: blank-entry answer button k for each digit k.
press_answers() { local c; for c in $(echo "$1" | grep -o .); do click $((106 + 40 * (c - 1))) 111; done; }
# answer_onscreen CODES: for each digit k the option k, then "Продолжить".
readonly option_x=(0 108 146 184 223 261 300 338)
answer_onscreen() { local c; for c in $(echo "$1" | grep -o .); do click "${option_x[c]}" 161; click 225 229; done; }
pointer_away() { xdotool mousemove 0 $((screen_h - 1)); sleep 0.3; }   # no hover highlight on what is shot

# shot WINDOW FILE: the window's area of the screen as it is shown, whatever lies over it.
shot() {
    local g w h x y
    g=$(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x = $NF} /Absolute upper-left Y:/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} END {print w, h, x, y}')
    read -r w h x y <<<"$g"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage -strip "$2"
}
# keep FILE NAME: the shot goes to TUL_SHOTS_DIR too, if that is set.
keep() { [ -n "$shots_dir" ] && cp "$1" "$shots_dir/$2.png"; return 0; }
pixels() { convert "$1" rgb:- | md5sum | cut -d' ' -f1; }
same_pixels() { [ "$(pixels "$1")" = "$(pixels "$2")" ]; }
# shot_settled WINDOW FILE: shoots until two shots in a row agree, so the window has finished painting.
shot_settled() {
    local i next="${2%.png}.next.png"
    shot "$1" "$2"
    for i in 1 2 3 4 5 6 7 8 9 10; do
        sleep 0.2
        shot "$1" "$next"
        same_pixels "$2" "$next" && { rm -f "$next"; return 0; }
        mv "$next" "$2"
    done
    return 1
}
# report_txt none|directory: what "report.txt" in tul's working directory is.
report_txt() {
    rm -rf "$work/cwd/report.txt"
    [ "$1" = directory ] && mkdir "$work/cwd/report.txt"
    return 0
}
# other_window TITLE: a visible window of tul with that title that is not the main window.
other_window() {
    local w
    for w in $(windows_named "$1"); do [ "$w" != "$client" ] && { echo "$w"; return 0; }; done
    return 1
}
progress_up() { progress=$(other_window "$title"); [ -n "$progress" ]; }
progress_gone() { ! other_window "$title" >/dev/null; }
error_box_up() { error_box=$(other_window "$error_title"); [ -n "$error_box" ]; }
error_box_gone() { ! error_box_up; }
# dismiss_error_box: Enter, as a person presses it: the modal box has the keyboard focus.
dismiss_error_box() {
    sleep 0.3
    xdotool key Return
    poll 5 error_box_gone || fail "the error box did not close on Enter"
}

# =================================================================================================
# The frame: 450 x 250, centred, no maximise box; maximising does not stick; a close ends it.
start_tul
ok "tul (pid $tul_pid) shows its window $(printf '0x%x' "$client") \"$title\""

if [ "$stable" = "$centred" ]; then
    ok "frame $(printf '0x%x' "$frame") is $stable: ${outer_w} x ${outer_h}, centred at $left, $top"
else
    fail "frame $(printf '0x%x' "$frame") is ${stable:-unknown}, expected $centred (${outer_w} x ${outer_h} centred)"
fi
extents=$(size_from_extents)
if [ "${extents%% *}" = "${outer_w}x${outer_h}" ]; then
    ok "client size plus _NET_FRAME_EXTENTS is $extents"
else
    fail "client size plus _NET_FRAME_EXTENTS is ${extents:-unknown}, expected ${outer_w}x${outer_h}"
fi
pointer_away
shot_settled "$client" "$work/shots/start.png"

# --- check: the window asks for no maximise box (Motif hints: functions, then decorations).
# openbox ignores this part of the hints, which is why the next checks exist.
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

# --- check: a maximise that openbox grants anyway does not stick, in both directions or in one
# (openbox's middle and right click on its maximise button). xprop -spy records every change of
# the state, which proves the maximise happened and shows the sequence.
not_maximised() { ! xprop -id "$client" _NET_WM_STATE | grep -q MAXIMIZED; }
for how in "maximized_vert,maximized_horz:both directions" "maximized_vert:vertically only" \
           "maximized_horz:horizontally only"; do
    states=${how%%:*} what=${how#*:}
    before=$(geometry_of "$frame")
    "${guard[@]}" xprop -spy -id "$client" _NET_WM_STATE _NET_FRAME_EXTENTS >"$work/state.log" 2>&1 &
    spy_pid=$!
    spy_started() { [ "$(wc -l <"$work/state.log")" -ge 2 ]; }
    poll 5 spy_started || die "xprop -spy did not start watching the window"
    wmctrl -i -r "$client" -b "add,$states"
    wanted=$(echo "$states" | tr a-z A-Z | sed 's/,/ /')
    # The state reverts so fast that xprop may read it only once it is clear again: two changes
    # of it (set, then cleared) prove the maximise as well as its atoms do.
    maximised_seen() {
        [ "$(grep -c '^_NET_WM_STATE(ATOM)' "$work/state.log")" -ge 3 ] && return 0
        local s; for s in $wanted; do grep -q "_NET_WM_STATE_${s}" "$work/state.log" || return 1; done
    }
    if ! poll 5 maximised_seen; then
        fail "maximised $what: openbox did not maximise the window within 5 s: nothing was tested"
    elif poll 5 not_maximised && wait_stable 5 "$before"; then
        ok "maximised $what, the window went back to $stable by itself"
    else
        fail "maximised $what, the frame is $(geometry_of "$frame") with state" \
            "'$(xprop -id "$client" _NET_WM_STATE | sed 's/.*= *//')', expected $before unmaximised within 5 s"
        echo "# what the window went through:"
        sed 's/^/#   /' "$work/state.log"
    fi
    kill "$spy_pid" 2>/dev/null; wait "$spy_pid" 2>/dev/null; spy_pid=""
done

# --- check: a close through the window manager ends the program with exit code 0
if xprop -id "$client" WM_PROTOCOLS | grep -q WM_DELETE_WINDOW; then
    ok "the window takes WM_DELETE_WINDOW"
else
    fail "the window does not list WM_DELETE_WINDOW in WM_PROTOCOLS"
fi
close_main
expect_end 10 "closed through openbox"

# =================================================================================================
# No command-line arguments: the toolkit's own options do nothing; its environment still works.
start_tul -- -reverse -style windows -qwindowgeometry 300x200+0+0 -platform offscreen -title other
pointer_away
shot_settled "$client" "$work/shots/with-options.png"
if [ "$stable" = "$centred" ] && same_pixels "$work/shots/start.png" "$work/shots/with-options.png"; then
    ok "started with -reverse -style -qwindowgeometry -platform -title: shown on X, $stable, pixel for pixel as without"
else
    fail "started with the toolkit's options: frame $stable, the same pixels as without:" \
        "$(same_pixels "$work/shots/start.png" "$work/shots/with-options.png" && echo yes || echo no)"
    keep "$work/shots/with-options.png" with-options
fi
close_main
expect_end 10 "with options, closed"

read -r plain_w plain_h < <(convert "$work/shots/start.png" -format '%w %h' info:)
start_tul QT_SCALE_FACTOR=2
read -r scaled_w scaled_h < <(xwininfo -id "$client" | awk '/Width:/ {w = $NF} /Height:/ {h = $NF} END {print w, h}')
if [ $((scaled_w * 10)) -ge $((plain_w * 19)) ] && [ $((scaled_h * 10)) -ge $((plain_h * 19)) ]; then
    ok "QT_SCALE_FACTOR=2 still scales the window: client ${scaled_w}x${scaled_h} against ${plain_w}x${plain_h}"
else
    fail "QT_SCALE_FACTOR=2: client ${scaled_w}x${scaled_h}, expected about twice ${plain_w}x${plain_h}"
fi
close_main
expect_end 10 "scaled, closed"

# =================================================================================================
# The results screen is 450 x 250 whatever the user did to the frame before the last answer.
for how in "drag" "maximized_vert" "maximized_horz"; do
    start_tul
    choose_blank
    press_answers 4444444444444444444
    placed=$(geometry_of "$frame")
    if [ "$how" = drag ]; then
        # The frame's bottom-right corner, dragged 150 to the right and 100 down.
        read -r fw fh fx fy < <(echo "$placed" | tr 'x+' '  ')
        xdotool mousemove $((fx + fw - 2)) $((fy + fh - 2)) mousedown 1 sleep 0.2 \
            mousemove $((fx + fw + 60)) $((fy + fh + 40)) sleep 0.2 \
            mousemove $((fx + fw + 148)) $((fy + fh + 98)) sleep 0.2 mouseup 1
        wait_stable 5 || true
        what="dragged to $stable"
        [ "$stable" != "$placed" ] || fail "the drag did not resize the frame: nothing was tested"
    else
        wmctrl -i -r "$client" -b "add,$how"
        what="maximised by $how"
        sleep 0.3
    fi
    press_answers 4
    expected="${outer_w}x${outer_h}+${placed#*+}"
    if wait_stable 5 "$expected"; then
        ok "results after the frame was $what: $stable, its top-left corner kept"
    else
        fail "results after the frame was $what: $stable, expected $expected"
    fi
    close_main
    expect_end 10 "results after $how, closed"
done

# =================================================================================================
# Closing the main window ends the program with exit code 0 whatever is open.
start_tul
click 48 10; poll 5 menu_open; sleep 0.2; click 100 28   # "?", "О программе"
if poll 5 eval 'about=$(other_window "$about_title"); [ -n "$about" ]'; then
    close_main
    expect_end 5 "closed with the about window open"
else
    fail "the about window did not come up"
    close_main; expect_end 5 "closed"
fi

# =================================================================================================
# The about window: a single fixed frame with the system menu and a close box only. Its hints say
# so (Motif: no minimise, no maximise); openbox 3.6 draws its minimise and maximise buttons for
# every normal or dialog window whatever the hints say (only menus and toolbars lose them), so
# what is checked is what openbox allows and what a minimise or maximise through it does: nothing.
start_tul
click 48 10; poll 5 menu_open; sleep 0.2; click 100 28   # "?", "О программе"
if poll 5 eval 'about=$(other_window "$about_title"); [ -n "$about" ]'; then
    read -r mwm_flags mwm_functions mwm_decorations < <(xprop -id "$about" _MOTIF_WM_HINTS 2>/dev/null \
        | sed -n 's/.*= *//p' | tr -d ' ' | awk -F, '{print $1, $2, $3}')
    if (( (${mwm_flags:-0} & 1) && !(mwm_functions & 0x19) && (mwm_functions & 0x20) \
            && (mwm_flags & 2) && !(mwm_decorations & 0x61) )); then
        ok "about window: Motif hints ask for a close box without minimise or maximise (functions $mwm_functions, decorations $mwm_decorations)"
    else
        fail "about window: Motif hints ${mwm_flags:-none}, ${mwm_functions:-}, ${mwm_decorations:-}: expected close without minimise or maximise"
    fi
    actions=$(xprop -id "$about" _NET_WM_ALLOWED_ACTIONS | sed 's/.*= *//')
    if [[ $actions == *_NET_WM_ACTION_CLOSE* && $actions != *RESIZE* && $actions != *MAXIMIZE* ]]; then
        ok "about window: openbox allows close but neither resizing nor maximising: $actions"
    else
        fail "about window: openbox allows $actions"
    fi
    main_actions=$(xprop -id "$client" _NET_WM_ALLOWED_ACTIONS | sed 's/.*= *//')
    if [[ $main_actions == *MINIMIZE* && $main_actions == *RESIZE* && $main_actions == *CLOSE* ]]; then
        ok "main window: openbox allows minimising, resizing and closing"
    else
        fail "main window: openbox allows $main_actions"
    fi
    about_frame=$(frame_of "$about")
    sleep 0.3
    shot "${about_frame:-$about}" "$work/shots/about-frame.png"
    keep "$work/shots/about-frame.png" about-frame
    about_place=$(geometry_of "$about")
    about_shown() { xwininfo -id "$about" 2>/dev/null | grep -q IsViewable && ! xprop -id "$about" _NET_WM_STATE | grep -q HIDDEN; }
    about_hidden() { ! about_shown; }
    # xprop -spy records every change of the ICCCM state: the minimise shows there even when the
    # window is back before a poll could see it gone.
    "${guard[@]}" xprop -spy -id "$about" WM_STATE >"$work/about-state.log" 2>&1 &
    spy_pid=$!
    poll 5 eval '[ -s "$work/about-state.log" ]'
    xdotool windowminimize "$about"
    iconic_seen() { grep -q 'Iconic' "$work/about-state.log"; }
    if ! poll 3 iconic_seen; then
        fail "about window: openbox did not minimise it: nothing was tested"
    elif poll 5 about_shown && [ "$(geometry_of "$about")" = "$about_place" ]; then
        ok "about window: minimised through openbox, it came back by itself at $about_place"
    else
        fail "about window: minimised through openbox, it stays minimised"
    fi
    kill "$spy_pid" 2>/dev/null; wait "$spy_pid" 2>/dev/null; spy_pid=""
    wmctrl -i -r "$about" -b add,maximized_vert,maximized_horz
    sleep 0.5
    if [ "$(geometry_of "$about")" = "$about_place" ] && ! xprop -id "$about" _NET_WM_STATE | grep -q MAXIMIZED; then
        ok "about window: a maximise through openbox leaves it at $about_place"
    else
        fail "about window: maximised through openbox, it is $(geometry_of "$about")"
    fi
    close_main
    expect_end 5 "closed with the about window open"
else
    fail "the about window did not come up"
    close_main; expect_end 5 "closed"
fi

report_txt directory
start_tul
choose_blank
press_answers 44444444444444444444
if poll 5 error_box_up; then
    shot_settled "$client" "$work/shots/error-box.png"
    close_main
    expect_end 5 "closed with the error box open"
else
    fail "no error box came up for a directory named report.txt"
    close_main; expect_end 5 "closed"
fi

# =================================================================================================
# A failed report step in each mode: the screen it leaves, in screenshots, and in blank-entry mode
# the sheet given back, through the real buttons, until the cause is gone.
report_txt none
start_tul
choose_blank
press_answers 4444444444444444444
pointer_away
shot_settled "$client" "$work/shots/item20.png"
report_txt directory
press_answers 4
if poll 5 error_box_up; then
    keep "$work/shots/error-box.png" failure-error-box
    dismiss_error_box
    pointer_away
    shot_settled "$client" "$work/shots/failure-blank.png"
    keep "$work/shots/failure-blank.png" failure-blank
    if same_pixels "$work/shots/item20.png" "$work/shots/failure-blank.png"; then
        ok "blank-entry mode: after the failed report step the screen is item 20's, pixel for pixel"
    else
        fail "blank-entry mode: after the failed report step the screen is not item 20's as it was"
        keep "$work/shots/item20.png" item20
    fi
    report_txt none
    press_answers 4
    pointer_away
    shot_settled "$client" "$work/shots/retried.png"
else
    fail "blank-entry mode: no error box for a directory named report.txt"
fi
close_main
expect_end 5 "after the retry, closed"

# The reference: the same sheet keyed with nothing in the way.
report_txt none
start_tul
choose_blank
press_answers 44444444444444444444
pointer_away
shot_settled "$client" "$work/shots/results.png"
keep "$work/shots/results.png" results
close_main
expect_end 5 "reference results, closed"
if [ -f "$work/shots/retried.png" ] && same_pixels "$work/shots/results.png" "$work/shots/retried.png"; then
    ok "blank-entry mode: the twentieth answer pressed again once report.txt could be read shows the sheet's results"
else
    fail "blank-entry mode: the retried sheet's screen differs from its results"
    [ -f "$work/shots/retried.png" ] && keep "$work/shots/retried.png" retried
fi

report_txt directory
start_tul
choose_onscreen
click 225 179   # "Продолжить" on the instruction
answer_onscreen 4444444444444444444
click "${option_x[4]}" 161
click 225 229
if poll 5 error_box_up; then
    dismiss_error_box
    pointer_away
    shot_settled "$client" "$work/shots/failure-onscreen.png"
    keep "$work/shots/failure-onscreen.png" failure-onscreen
    ok "on-screen mode: the screen after the failed report step is in failure-onscreen.png"
else
    fail "on-screen mode: no error box for a directory named report.txt"
fi
close_main
expect_end 5 "on-screen failure, closed"
report_txt none

# =================================================================================================
# A slow "report.txt" (the read shim preloaded: every read of it sleeps and returns 256 bytes).
# The window must go on painting, let no click or key through, show the progress window after
# half a second and close it by itself; a close during the read ends the program at once.
for i in $(seq 16); do printf '%0255d\n' 0; done >"$work/cwd/report.txt"   # 4 KiB: 17 reads
slow_env() {
    echo "LD_PRELOAD=$readshim" "TUL_READSHIM_DELAY_MS=$1" "TUL_READSHIM_MAX_BYTES=256" \
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
}
# The on-screen reference: the same answers with nothing in the way.
report_txt none
start_tul
choose_onscreen
click 225 179
answer_onscreen 44444444444444444444
pointer_away
shot_settled "$client" "$work/shots/results-onscreen.png"
close_main
expect_end 5 "on-screen reference results, closed"
for i in $(seq 16); do printf '%0255d\n' 0; done >"$work/cwd/report.txt"

# slow_run MODE: keys a whole sheet in that mode with every read of report.txt slow, and tries
# the window while the file is read: first at once, before the progress window (which blocks the
# main window by itself) comes, then with it up.
slow_run() {
    local mode=$1 reference
    # shellcheck disable=SC2046  # the words on purpose
    start_tul $(slow_env 250)
    if [ "$mode" = blank ]; then
        choose_blank
        press_answers 4444444444444444444
        reference=$work/shots/results.png
    else
        choose_onscreen
        click 225 179
        answer_onscreen 4444444444444444444
        click "${option_x[4]}" 161
        reference=$work/shots/results-onscreen.png
    fi
    # The pointer rests where the last press will be before the screen is shot, so that the
    # press itself changes nothing on screen that is painted before the read begins.
    local press_x=226 press_y=111
    [ "$mode" = blank ] || { press_x=225; press_y=229; }
    xdotool mousemove --window "$client" "$press_x" "$press_y"
    sleep 0.3
    shot_settled "$client" "$work/shots/slow-item20.png"
    pressed_at=$(now_ms)
    xdotool click 1
    sleep 0.1
    shot "$client" "$work/shots/slow-reading.png"
    local early_ms=$(($(now_ms) - pressed_at))
    progress_gone && early="no progress window yet" || early="the progress window already up"
    # At once: "Продолжить" of the item again (still shown in on-screen mode), another option,
    # the menu "?" and its item, the space bar.
    click 225 229; click "${option_x[7]}" 161
    click 48 10; click 100 28
    xdotool key space
    echo "#   $mode: the first input $((early_ms + 20)) ms, the last $(($(now_ms) - pressed_at)) ms after the press"
    if ! same_pixels "$work/shots/slow-item20.png" "$work/shots/slow-reading.png" && [ "$early" = "no progress window yet" ]; then
        ok "$mode: ${early_ms} ms into the read the window shows the results box: it painted after the press"
    else
        fail "$mode: ${early_ms} ms into the read the window shows what it showed before the press ($early)"
    fi
    if poll 3 progress_up; then
        appeared=$(($(now_ms) - pressed_at))
        ok "$mode: the progress window $(printf '0x%x' "$progress") came up ${appeared} ms after the press (0.1 s polls)"
        progress_frame=$(frame_of "$progress")
        sleep 0.3
        if [ "$mode" = blank ]; then
            shot "${progress_frame:-$progress}" "$work/shots/progress.png"
            keep "$work/shots/progress.png" progress
        fi
        # Where "Следующий испытуемый" will be, where the answer buttons were, keys.
        click 225 189; click 146 111
        xdotool key space Return 4
        # Moving the progress window off the main window exposes what it covered: the window must
        # paint it again, as it was before the progress window came.
        local pw ph px py cx cy
        read -r pw ph px py < <(geometry_of "${progress_frame:-$progress}" | tr 'x+' '  ')
        read -r _ _ cx cy < <(geometry_of "$client" | tr 'x+' '  ')
        if [ "$py" -ge $((cy + 190)) ] || [ $((py + ph)) -le "$cy" ] || [ "$px" -ge $((cx + 448)) ] || [ $((px + pw)) -le "$cx" ]; then
            fail "$mode: the progress window ($pw x $ph at $px, $py) does not cover the window's upper part: the next check tests nothing"
        fi
        xdotool windowmove "${progress_frame:-$progress}" 10 10
        xdotool mousemove --window "$client" "$press_x" "$press_y"
        sleep 0.4
        shot "$client" "$work/shots/slow-exposed.png"
        # Compared above the buttons, whose hover look follows the pointer: the part the
        # progress window covered.
        convert "$work/shots/slow-reading.png" -crop 448x190+0+0 +repage "$work/shots/slow-reading-top.png"
        convert "$work/shots/slow-exposed.png" -crop 448x190+0+0 +repage "$work/shots/slow-exposed-top.png"
        if progress_up && same_pixels "$work/shots/slow-reading-top.png" "$work/shots/slow-exposed-top.png"; then
            ok "$mode: the part of the window that the progress window had covered was painted again during the read"
        else
            fail "$mode: after the progress window moved away the main window is not as it was (still reading: $(progress_up && echo yes || echo no))"
            keep "$work/shots/slow-reading.png" "slow-reading-$mode"
            keep "$work/shots/slow-exposed.png" "slow-exposed-$mode"
        fi
        if poll 10 progress_gone; then
            ok "$mode: the progress window closed by itself $(($(now_ms) - pressed_at)) ms after the press"
        else
            fail "$mode: the progress window is still up 10 s later"
        fi
    else
        fail "$mode: no progress window within 3 s of a read that takes 4 s"
    fi
    pointer_away
    shot_settled "$client" "$work/shots/slow-results.png"
    if same_pixels "$reference" "$work/shots/slow-results.png"; then
        ok "$mode: after the slow read the screen is the sheet's results, pixel for pixel: the clicks and keys did nothing"
    else
        fail "$mode: after the slow read the screen is not the sheet's results"
        keep "$work/shots/slow-results.png" "slow-results-$mode"
    fi
    if other_window "$about_title" >/dev/null; then
        fail "$mode: the about window opened from a click made during the read"
    fi
    close_main
    expect_end 5 "$mode: after the slow read, closed"
}
slow_run blank
slow_run onscreen

# shellcheck disable=SC2046
start_tul $(slow_env 5000)
choose_blank
press_answers 44444444444444444444
if poll 3 progress_up; then
    closed_at=$(now_ms)
    close_main
    expect_end 3 "closed during a read that blocks for 85 s"
    echo "#   it ended $(($(now_ms) - closed_at)) ms after the close"
else
    fail "no progress window during a blocking read"
    close_main; expect_end 5 "closed"
fi

if [ "$failures" -ne 0 ]; then
    echo "# tul's output:"
    sed 's/^/#   /' "$work/tul.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
