# Sourced by tst_window_manager.sh: the real tul in an X server and a window manager of its own,
# started, driven with the mouse and keys as a person drives it, and shot from the screen.
#
#   ok WHAT / fail WHAT        one line of the test's output; fail counts into $failures
#   die WHAT                   a failure that leaves nothing to test: says so, with tul's output, and exits
#   wm_session_up              Xvfb with a 1024 x 768 screen, openbox, and a working directory of
#                              its own ($work: tul's cwd, HOME, the XDG directories, the shots)
#   start_tul [ENV...] [-- ARGS...]   tul started and its window settled: tul_pid, client, frame
#   close_main / expect_end SECONDS WHAT   a close through openbox, and tul's end with exit code 0
#   choose_blank / choose_onscreen / press_answers CODES / answer_onscreen CODES   input
#   shot / shot_settled / same_pixels / keep     screenshots and their comparison
#   report_txt none|directory|slow   what "report.txt" in tul's working directory is
#   reference NAME             a screenshot every check may compare with, taken once: start
#                              (the first screen), results and results-onscreen (twenty 4s keyed)
#   describe_check NAME WHAT   check_NAME checks WHAT: its line in the output, and its place in the order
#   run_check NAME             runs check_NAME, saying what it checks and how it went
#
# shellcheck shell=bash
# Needs the caller to set tul and readshim (the paths of tul and of the read shim).

# poll, guard, x_private_session, x_desktop_up and x_desktop_down
# shellcheck source=SCRIPTDIR/../support/xdesktop.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../support/xdesktop.sh"

# The window title is Cyrillic: the X tools match it only in a UTF-8 locale, which a bare
# system (no LANG at all) does not set. C.UTF-8 comes with every Debian.
export LC_ALL=C.UTF-8

readonly screen_w=1024 screen_h=768
readonly outer_w=450 outer_h=250
readonly title="Тест тулографии"
readonly about_title="О программе Тест ТУЛ"
readonly error_title="tul"   # the program file's name, as the error box is captioned

# ok, fail, die
# shellcheck source=SCRIPTDIR/../support/testlib.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../support/testlib.sh"
die_details() { [ -s "${work:-}/tul.log" ] && { echo "# tul's output:"; sed 's/^/#   /' "$work/tul.log"; }; }

spy_pid="" tul_pid="" work=""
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
    [ -z "$work" ] || rm -rf "$work"
}

wm_session_up() {
    for tool in Xvfb openbox xdotool wmctrl xwininfo xprop xdpyinfo setpriv import convert; do
        command -v "$tool" >/dev/null || { echo "FAIL - $tool is not installed (bash scripts/setup)"; exit 1; }
    done

    # Everything lives in a temporary directory: the program's working directory (it may write
    # report.txt there), HOME and the XDG directories, so nothing of the user's is read or touched.
    work=$(mktemp -d "${TMPDIR:-/tmp}/tul-wm.XXXXXX")
    mkdir -p "$work/cwd" "$work/shots"
    shots_dir=${TUL_SHOTS_DIR:-}
    [ -n "$shots_dir" ] && mkdir -p "$shots_dir"
    trap cleanup EXIT
    trap 'exit 130' INT TERM HUP


    x_private_session "$work" || die "cannot make a session in $work"

    # The X server and the window manager, the one that calls itself "Openbox" and none other.
    x_desktop_up "$work" "$screen_w" "$screen_h" Openbox || { cat "$x_desktop_log"; die "$x_desktop_error"; }
    screen=$(xdpyinfo | awk '/dimensions:/ {print $2; exit}')
    [ "$screen" = "${screen_w}x${screen_h}" ] || die "screen is $screen, not ${screen_w}x${screen_h}"
    ok "Xvfb (pid $x_xvfb_pid) on $DISPLAY, screen $screen"
    ok "openbox (pid $x_openbox_pid) manages $DISPLAY"

    root_id=$(xwininfo -root | awk '/Window id:/ {print $4}')
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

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
    # With respondents of the run in no file, closing asks whether to save them: «Не сохранять».
    x_discard_results "$tul_pid"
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
# choose_menu MENU_X ITEM_Y: opens the menu at that place of the menu bar, waits until it is
# drawn, and clicks its item at that height.
choose_menu() {
    click "$1" 10
    poll 5 x_menu_open "$tul_pid" || { fail "the menu at $1 did not open"; shot "$client" "$work/shots/no-menu.png"; keep "$work/shots/no-menu.png" no-menu; }
    sleep 0.2
    click 50 "$2"
    poll 5 x_menu_closed "$tul_pid" || fail "the menu at $1 did not close"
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


# A slow "report.txt" for the read shim: 4 KiB, so 17 reads of 256 bytes each.
slow_report_txt() { report_txt none; for i in $(seq 16); do printf '%0255d\n' 0; done >"$work/cwd/report.txt"; }
# slow_env MILLISECONDS: the environment that makes every read of "report.txt" sleep that long
# and return 256 bytes at most.
slow_env() {
    echo "LD_PRELOAD=$readshim" "TUL_READSHIM_DELAY_MS=$1" "TUL_READSHIM_MAX_BYTES=256" \
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
}

# reference NAME: $work/shots/NAME.png, taken the first time a check asks for it.
reference() {
    [ -f "$work/shots/$1.png" ] && return 0
    report_txt none
    start_tul
    case $1 in
    start) ;;
    results) choose_blank; press_answers 44444444444444444444 ;;
    results-onscreen) choose_onscreen; click 225 179; answer_onscreen 44444444444444444444 ;;
    *) die "no reference named $1" ;;
    esac
    pointer_away
    shot_settled "$client" "$work/shots/$1.png"
    [ "$1" = results ] && keep "$work/shots/$1.png" results
    close_main
    expect_end 5 "reference $1, closed"
}

# run_check NAME: check_NAME, between a line that says what it checks (the function's
# description in $checks_described) and one that says how it went.
declare -A checks_described=()
checks_in_order=()
# describe_check NAME WHAT: check_NAME checks WHAT; the checks run in the order described.
describe_check() { checks_described[$1]=$2; checks_in_order+=("$1"); }
checks_failed=()
# The checks set globals of their own (bash's locals are seen by the functions called), hence
# the names no check uses.
run_check() {
    local run_check_name=$1 run_check_failures=$failures
    echo "# --- $run_check_name: ${checks_described[$run_check_name]}"
    "check_$run_check_name"
    report_txt none
    if [ "$failures" -eq "$run_check_failures" ]; then
        echo "# --- $run_check_name: passed"
    else
        echo "# --- $run_check_name: FAILED ($((failures - run_check_failures)) of its checks)"
        checks_failed+=("$run_check_name")
    fi
}
