#!/usr/bin/env bash
# The real tul under a real X server and a real window manager (Xvfb and openbox), checked with
# the window manager's own data and the screen's pixels. One function a check, each run in a tul
# of its own and printing what it checked (wm_session.sh starts, drives and shoots tul). Each
# check is a function check_NAME below, with the line `describe_check NAME "what it checks"` just
# before it; they run in that order, and --list prints them.
#
# Usage: tst_window_manager.sh path/to/tul path/to/libtul_readshim.so [--list | CHECK...]
# With CHECKs named, only those run (bash tests/x11/tst_window_manager.sh TUL SHIM frame slow_report_blank).
# Needs: Xvfb, openbox, xdotool, wmctrl, xwininfo/xprop/xdpyinfo (x11-utils), ImageMagick.
# With TUL_SHOTS_DIR set, the screenshots the checks take are kept there.
set -uo pipefail
# shellcheck disable=SC2317  # the checks, and the conditions they poll, are called by name

if [ $# -lt 2 ] || [ ! -x "$1" ] || [ ! -f "$2" ]; then
    echo "usage: $0 path/to/tul path/to/libtul_readshim.so [--list | CHECK...]" >&2
    exit 2
fi
tul=$(realpath "$1")
readshim=$(realpath "$2")
shift 2
# shellcheck source=SCRIPTDIR/wm_session.sh
source "$(dirname "$(readlink -f "$0")")/wm_session.sh"

describe_check frame "the frame is 450 x 250 and centred, by its geometry and by the frame extents"
check_frame() {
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
    close_main
    expect_end 10 "closed"
}

describe_check no_maximise_box "the window asks the window manager for no maximise box"
check_no_maximise_box() {
    start_tul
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
    close_main
    expect_end 10 "closed"
}

describe_check maximise_does_not_stick "a maximise that openbox grants anyway does not stick, in both directions or in one"
check_maximise_does_not_stick() {
    start_tul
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
    close_main
    expect_end 10 "closed"
}

describe_check close_through_the_window_manager "a close through the window manager ends the program with exit code 0"
check_close_through_the_window_manager() {
    start_tul
    # --- check: a close through the window manager ends the program with exit code 0
    if xprop -id "$client" WM_PROTOCOLS | grep -q WM_DELETE_WINDOW; then
        ok "the window takes WM_DELETE_WINDOW"
    else
        fail "the window does not list WM_DELETE_WINDOW in WM_PROTOCOLS"
    fi
    close_main
    expect_end 10 "closed through openbox"
}

describe_check toolkit_options_do_nothing "the toolkit's own command-line options do nothing"
check_toolkit_options_do_nothing() {
    reference start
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
}

describe_check scale_factor_still_works "the toolkit's environment still works: QT_SCALE_FACTOR=2 scales the window"
check_scale_factor_still_works() {
    reference start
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
}

describe_check results_size_after_a_resize "the results screen is 450 x 250 whatever the user did to the frame before the last answer"
check_results_size_after_a_resize() {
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
}

describe_check close_with_the_about_window_open "closing the main window with the about window open ends the program"
check_close_with_the_about_window_open() {
    start_tul
    click 48 10; poll 5 x_menu_open "$tul_pid"; sleep 0.2; click 100 72   # "?", the third item "О программе"
    if poll 5 eval 'about=$(other_window "$about_title"); [ -n "$about" ]'; then
        close_main
        expect_end 5 "closed with the about window open"
    else
        fail "the about window did not come up"
        close_main; expect_end 5 "closed"
    fi
}

# «Результаты сеанса» opens over the main window wherever the user has put it, whole on the
# screen; openbox left to itself puts a window with no place of its own in the top-left corner.
describe_check session_window_over_the_main_window "«Результаты сеанса» (Ctrl+R) opens over the main window, moved to a corner of the screen, whole on the screen, at a scale of 1 and 1.5"
check_session_window_over_the_main_window() {
    start_tul
    local corner_x=$((screen_w - outer_w - 4)) corner_y=$((screen_h - outer_h - 4))
    xdotool windowmove "$frame" "$corner_x" "$corner_y"
    wait_stable 5 "${outer_w}x${outer_h}+${corner_x}+${corner_y}" || true
    xdotool windowactivate --sync "$client" 2>/dev/null; xdotool key ctrl+r
    local session="" session_frame="" g
    if ! poll 10 eval 'session=$(other_window "Результаты сеанса"); [ -n "$session" ]'; then
        fail "Ctrl+R opened no «Результаты сеанса»"
        close_main; expect_end 5 "closed"; return
    fi
    poll 5 eval 'session_frame=$(frame_of "$session"); [ -n "$session_frame" ]' || true
    sleep 0.5
    g=$(geometry_of "${session_frame:-$session}")
    local w h x y
    IFS='x+' read -r w h x y <<<"$g"
    local main_cx=$((corner_x + outer_w / 2)) main_cy=$((corner_y + outer_h / 2))
    if [ -n "$g" ] && [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ]; then
        ok "«Результаты сеанса» is whole on the screen: $g"
    else
        fail "«Результаты сеанса» is not whole on the ${screen_w}x${screen_h} screen: ${g:-no geometry}"
    fi
    if [ -n "$g" ] && [ "$main_cx" -ge "$x" ] && [ "$main_cx" -lt $((x + w)) ] && [ "$main_cy" -ge "$y" ] && [ "$main_cy" -lt $((y + h)) ]; then
        ok "it lies over the middle of the main window ($main_cx, $main_cy), moved to ${corner_x}, ${corner_y}"
    else
        fail "it is at $g, not over the middle of the main window ($main_cx, $main_cy) moved to ${corner_x}, ${corner_y}"
    fi
    close_main
    expect_end 5 "closed with «Результаты сеанса» open and no row recorded"

    # At a desktop scale of 1.5 the window is wider than this screen: it is made to fit.
    start_tul QT_SCALE_FACTOR=1.5
    xdotool windowactivate --sync "$client" 2>/dev/null; xdotool key ctrl+r
    if poll 10 eval 'session=$(other_window "Результаты сеанса"); [ -n "$session" ]'; then
        poll 5 eval 'session_frame=$(frame_of "$session"); [ -n "$session_frame" ]' || true
        sleep 0.5
        g=$(geometry_of "${session_frame:-$session}")
        IFS='x+' read -r w h x y <<<"$g"
        if [ -n "$g" ] && [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ]; then
            ok "at a scale of 1.5, «Результаты сеанса» is whole on the screen: $g"
        else
            fail "at a scale of 1.5, «Результаты сеанса» is not whole on the ${screen_w}x${screen_h} screen: ${g:-no geometry}"
        fi
    else
        fail "at a scale of 1.5, Ctrl+R opened no «Результаты сеанса»"
    fi
    close_main
    expect_end 5 "at a scale of 1.5, closed with «Результаты сеанса» open"
}

# The about window: a single fixed frame with the system menu and a close box only. Its hints say
# so (Motif: no minimise, no maximise); openbox 3.6 draws minimise and maximise buttons for every
# normal or dialog window whatever the hints say (only menus and toolbars lose them), so what is
# checked is what openbox allows and what a minimise or maximise through it does: nothing.
describe_check about_window_frame "the about window asks for a close box only; a minimise or maximise through openbox does nothing"
check_about_window_frame() {
    start_tul
    click 48 10; poll 5 x_menu_open "$tul_pid"; sleep 0.2; click 100 72   # "?", the third item "О программе"
    if ! poll 5 eval 'about=$(other_window "$about_title"); [ -n "$about" ]'; then
        fail "the about window did not come up"
        close_main; expect_end 5 "closed"
        return
    fi
    local mwm_flags mwm_functions mwm_decorations actions main_actions about_frame about_place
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
    # xprop -spy records every change of the ICCCM state: the minimise shows there even when the
    # window is back before a poll could see it gone.
    "${guard[@]}" xprop -spy -id "$about" WM_STATE >"$work/about-state.log" 2>&1 &
    spy_pid=$!
    poll 5 eval '[ -s "$work/about-state.log" ]'
    iconic_seen() { grep -q 'Iconic' "$work/about-state.log"; }
    # xprop asks for the property events only after its first print, and the program may undo the
    # minimise before then on a busy machine: ask again, at most three times, until it shows.
    for _ in 1 2 3; do
        xdotool windowminimize "$about"
        ! poll 2 iconic_seen || break
    done
    if ! iconic_seen; then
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
}

describe_check close_with_the_error_box_open "closing the main window with the error box open ends the program"
check_close_with_the_error_box_open() {
    report_txt directory
    start_tul
    choose_blank
    press_answers 44444444444444444444
    if poll 5 error_box_up; then
        shot_settled "$client" "$work/shots/error-box.png"
        keep "$work/shots/error-box.png" failure-error-box
        close_main
        expect_end 5 "closed with the error box open"
    else
        fail "no error box came up for a directory named report.txt"
        close_main; expect_end 5 "closed"
    fi
}

describe_check failed_report_step_blank "blank-entry mode: a failed report step gives the sheet back, and a press once the cause is gone shows its results"
check_failed_report_step_blank() {
    reference results
    report_txt none
    start_tul
    choose_blank
    press_answers 4444444444444444444
    pointer_away
    shot_settled "$client" "$work/shots/item20.png"
    report_txt directory
    press_answers 4
    if poll 5 error_box_up; then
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

    if [ -f "$work/shots/retried.png" ] && same_pixels "$work/shots/results.png" "$work/shots/retried.png"; then
        ok "blank-entry mode: the twentieth answer pressed again once report.txt could be read shows the sheet's results"
    else
        fail "blank-entry mode: the retried sheet's screen differs from its results"
        [ -f "$work/shots/retried.png" ] && keep "$work/shots/retried.png" retried
    fi
}

describe_check failed_report_step_onscreen "on-screen mode: the screen a failed report step leaves, in a screenshot"
check_failed_report_step_onscreen() {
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
}

# slow_run MODE: keys a whole sheet in that mode with every read of report.txt slow, and tries
# the window while the file is read: first at once, before the progress window (which blocks the
# main window by itself) comes, then with it up.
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

describe_check slow_report_blank "blank-entry mode, a slow report.txt: the window paints, swallows clicks and keys, shows a progress window and closes it by itself"
check_slow_report_blank() {
    reference results
    slow_report_txt
    slow_run blank
}

describe_check slow_report_onscreen "on-screen mode, the same with a slow report.txt"
check_slow_report_onscreen() {
    reference results-onscreen
    slow_report_txt
    slow_run onscreen
}

describe_check close_during_a_blocking_read "a close during a read that blocks ends the program at once"
check_close_during_a_blocking_read() {
    slow_report_txt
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
}

# stop_progress HOW: stops the report step from the progress window as a person does: its button
# «Прервать» clicked, Esc, its close box clicked, a close through openbox (wmctrl -c), Alt+F4.
stop_progress() {
    local pw ph px py
    case $1 in
    button)
        # The button stands at the bottom right of the window's client area.
        read -r pw ph < <(xwininfo -id "$progress" | awk '/Width:/ {w = $NF} /Height:/ {h = $NF} END {print w, h}')
        xdotool mousemove --window "$progress" $((pw - 50)) $((ph - 22)) click 1 ;;
    escape) xdotool key Escape ;;
    close-box)
        # openbox's close box: the last button at the right end of the frame's title bar.
        read -r pw ph px py < <(geometry_of "$(frame_of "$progress")" | tr 'x+' '  ')
        xdotool mousemove $((px + pw - 11)) $((py + 10)) click 1 ;;
    wmctrl) wmctrl -i -c "$progress" ;;
    alt-f4) xdotool key alt+F4 ;;
    esac
}

# stopped_at_once HOW WHAT: the report step started by the last press is stopped with HOW once its
# progress window is up; the window must go at once, with no error box after it.
stopped_at_once() {
    local stopped_at
    if ! poll 3 progress_up; then
        fail "$2: no progress window within 3 s of a read that takes 34 s"
        return 1
    fi
    sleep 0.3   # the window manager has mapped and focused it
    [ "$1" = button ] && { shot "$(frame_of "$progress")" "$work/shots/progress-stop.png"; keep "$work/shots/progress-stop.png" progress-stop; }
    stopped_at=$(now_ms)
    stop_progress "$1"
    if poll 2 progress_gone; then
        echo "#   $2: the progress window went $(($(now_ms) - stopped_at)) ms after the stop"
    else
        fail "$2: the progress window is still up 2 s after the stop ($1)"
        return 1
    fi
    sleep 0.5
    if error_box_up; then
        fail "$2: an error box came up after the stop"
        dismiss_error_box
        return 1
    fi
}

describe_check stop_report_step_blank "blank-entry mode: «Прервать», Esc, the close box, wmctrl -c and Alt+F4 on the progress window each give the sheet back at once, without an error box; the next press scores it"
check_stop_report_step_blank() {
    reference results
    report_txt none
    # shellcheck disable=SC2046  # every read of report.txt takes 2 s: 34 s for the whole file
    start_tul $(slow_env 2000)
    choose_blank
    press_answers 4444444444444444444
    pointer_away
    shot_settled "$client" "$work/shots/stop-item20.png"
    local how
    for how in button escape close-box wmctrl alt-f4; do
        slow_report_txt
        press_answers 4
        stopped_at_once "$how" "blank-entry mode, $how" || continue
        pointer_away
        shot_settled "$client" "$work/shots/stopped-blank.png"
        if same_pixels "$work/shots/stop-item20.png" "$work/shots/stopped-blank.png"; then
            ok "blank-entry mode, $how: the step stopped, and the screen is item 20's again, pixel for pixel"
        else
            fail "blank-entry mode, $how: after the stop the screen is not item 20's as it was"
            keep "$work/shots/stopped-blank.png" "stopped-blank-$how"
        fi
    done
    # An empty report.txt is read without a single read: the next press is not slow.
    report_txt none
    press_answers 4
    pointer_away
    shot_settled "$client" "$work/shots/stop-retried.png"
    if same_pixels "$work/shots/results.png" "$work/shots/stop-retried.png"; then
        ok "blank-entry mode: after five stops the twentieth answer pressed again shows the sheet's results"
    else
        fail "blank-entry mode: after the stops the retried sheet's screen differs from its results"
        keep "$work/shots/stop-retried.png" stop-retried
    fi
    close_main
    expect_end 5 "blank-entry mode, after the stops, closed"
}

describe_check stop_report_step_onscreen "on-screen mode: a stopped report step leaves the screen a failed one leaves; the next \"Продолжить\" scores it"
check_stop_report_step_onscreen() {
    reference results-onscreen
    report_txt directory
    # shellcheck disable=SC2046
    start_tul $(slow_env 2000)
    choose_onscreen
    click 225 179
    answer_onscreen 4444444444444444444
    click "${option_x[4]}" 161
    click 225 229
    if poll 5 error_box_up; then
        dismiss_error_box
    else
        fail "on-screen mode: no error box for a directory named report.txt"
    fi
    pointer_away
    shot_settled "$client" "$work/shots/stop-failed-onscreen.png"
    slow_report_txt
    click 225 229
    if stopped_at_once escape "on-screen mode, escape"; then
        pointer_away
        shot_settled "$client" "$work/shots/stopped-onscreen.png"
        keep "$work/shots/stopped-onscreen.png" stopped-onscreen
        if same_pixels "$work/shots/stop-failed-onscreen.png" "$work/shots/stopped-onscreen.png"; then
            ok "on-screen mode: after the stop the screen is the one a failed report step leaves, pixel for pixel"
        else
            fail "on-screen mode: after the stop the screen differs from the one a failed report step leaves"
            keep "$work/shots/stop-failed-onscreen.png" stop-failed-onscreen
        fi
    fi
    report_txt none
    click 225 229
    pointer_away
    shot_settled "$client" "$work/shots/stop-retried-onscreen.png"
    if same_pixels "$work/shots/results-onscreen.png" "$work/shots/stop-retried-onscreen.png"; then
        ok "on-screen mode: \"Продолжить\" pressed again after the stop shows the respondent's results"
    else
        fail "on-screen mode: after the stop the retried respondent's screen differs from the results"
        keep "$work/shots/stop-retried-onscreen.png" stop-retried-onscreen
    fi
    close_main
    expect_end 5 "on-screen mode, after the stop, closed"
}

if [ "${1:-}" = "--list" ]; then
    for wm_check in "${checks_in_order[@]}"; do
        printf '%-34s %s\n' "$wm_check" "${checks_described[$wm_check]}"
    done
    exit 0
fi
[ $# -gt 0 ] || set -- "${checks_in_order[@]}"
for wm_check in "$@"; do
    declare -F "check_$wm_check" >/dev/null || die "no check named $wm_check"
done
wm_session_up
for wm_check in "$@"; do
    run_check "$wm_check"
done

if [ "$failures" -ne 0 ]; then
    echo "# tul's output:"
    sed 's/^/#   /' "$work/tul.log"
    echo "$failures check(s) failed, in: ${checks_failed[*]}"
    exit 1
fi
echo "all checks passed: $*"
