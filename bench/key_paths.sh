#!/usr/bin/env bash
# The keys of both modes, timed from outside on the real tul in an X server of its own (Xvfb, no
# window manager), each beside its floor in a minimal Qt program (bench_key_floor), rounds
# taking turns between tul and the floors:
#   blank entry: an ordinary digit press (items 1 to 19)  against a label's new text
#                the twentieth press (scores, report step) against a box of six labels shown
#                «Следующий испытуемый» by Return           against a box of six labels shown
#                the same with «Сохранять в файл…» on, each sheet's row appended to a CSV file in
#                $TMPDIR and flushed to the disk before the screen changes (timed only)
#                                                           against the box shown after a row appended and synced
#   on screen:   an option changed by the Right arrow       against the next of seven radio buttons checked and
#                                                           focused, «Продолжить» made usable
#                the next item by Return on «Продолжить»    against a new pair of statements, options cleared,
#                                                           «Продолжить» greyed and the focus moved on
#                the next item by Space on «Продолжить»     against the same
# Each key's latency is taken by bench_key_latency (XTest press and release, XDamage, both on
# CLOCK_MONOTONIC): to the window's first damage, and to its last before it falls quiet. Then,
# with valgrind on the program, the instructions of each path (callgrind, zeroed before the keys
# and dumped after them), the same for the floors.
#
#   key_paths.sh TUL FLOOR LATENCY ROUNDS [CALLGRIND-SHEETS]
#
# ROUNDS rounds of timing (each a sheet of each mode); CALLGRIND-SHEETS sheets under callgrind
# (3 unless told; 0 for none). TUL_KEEP=DIR keeps the raw figures and callgrind's files there.
set -euo pipefail
tul=$(realpath "$1") floor=$(realpath "$2") latency=$(realpath "$3") rounds=${4:-10} cg_sheets=${5:-3}
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=SCRIPTDIR/../tests/support/xdesktop.sh
source "$here/../tests/support/xdesktop.sh"
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_QPA_PLATFORMTHEME

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-keys.XXXXXX")
pids=()
stop_all() {
    local pid
    for pid in "${pids[@]}"; do
        if kill "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
    done
    pids=()
}
done_() {
    stop_all
    x_desktop_down
    if [ -n "${TUL_KEEP:-}" ]; then mkdir -p "$TUL_KEEP" && cp -r "$work"/. "$TUL_KEEP"; fi
    rm -rf "$work"
}
trap done_ EXIT
x_server_up "$work" 1024 768 || { cat "$x_desktop_log" >&2; echo "$x_desktop_error" >&2; exit 1; }
xset r off  # one press each; the latency tool's keys are never held

# X11 key codes: the top row's "4", Return, Space, Tab, the Right arrow.
readonly digit=13 enter=36 space=65 tab=23 right=114

window_of() { xdotool search --sync --all --onlyvisible --pid "$1" --name "$2" | head -n 1; }
# On top, where all of it is drawn (windows overlap, and an X server draws no part that another
# window hides), and with the keyboard; the pointer at rest over the window, in its bottom right
# corner, where no control is. Where the pointer has been over a window, the toolkit asks the X
# server where it is whenever a child widget shows (a round trip): a box shown pays it in tul and
# in its floor alike.
focus() {
    xdotool windowraise "$1" windowfocus --sync "$1"
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --window "$1" $((WIDTH - 4)) $((HEIGHT - 4))
    sleep 0.1
}
# A key whose latency is not one of the paths: pressed and let settle all the same.
key() { "$latency" "$1" "$2" 1 >/dev/null; }
# The results take no key for their first half second.
results_hold() { sleep 0.6; }

# Starts tul (in a folder of its own, where its report.txt is written) or a floor: its process
# in $started_pid, its window in $started.
start() {  # start NAME [WRAPPER...] PROGRAM ARGS...
    local name=$1 title
    shift
    mkdir -p "$work/$name"
    if [[ $name != *floor* ]]; then title="^Тест тулографии\$"; else title="^key floor\$"; fi
    # tul paints its windows through the X connection, not through shared memory (a window's
    # shared memory comes as a descriptor, and the error box must paint with none left): the
    # floors paint the same way, but for one, which shows what that way costs.
    local paint=()
    if [[ $name == *floor* && $name != *-shm ]]; then paint=(env QT_XCB_NO_MITSHM=1); fi
    (cd "$work/$name" && exec "${paint[@]}" "$@" >"$work/$name.log" 2>&1) &
    started_pid=$! pids+=($!)
    started=$(window_of "$started_pid" "$title")
}
# Blank entry and the on-screen test, each from the menu «Тест» by keys.
to_blank() { focus "$1"; xdotool key F10 Down Down Return; sleep 0.3; }
# The run's results file chosen by Ctrl+S, its name typed into the file dialog, which opens in
# the program's folder; waits for the file's header line.
choose_file() {  # WINDOW PID FILE
    local dialog
    focus "$1"
    xdotool key ctrl+s
    dialog=$(window_of "$2" "^Сохранять результаты сеанса в файл\$")
    focus "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 20 "$(basename "$3")"
    xdotool key Return
    for ((i = 0; i < 50; i++)); do [ -s "$3" ] && break; sleep 0.1; done
    [ -s "$3" ] || { echo "no results file $3" >&2; exit 1; }
    # «Результаты сеанса» comes up with what went into the file, the focus on its table: closed by
    # keys, Tab to «Закрыть» and Space, with a window manager or without one.
    local table
    table=$(window_of "$2" "^Результаты сеанса\$")
    focus "$table"
    xdotool key Tab Tab Tab Tab space
    for ((i = 0; i < 50; i++)); do
        [ -z "$(xdotool search --all --onlyvisible --pid "$2" --name "^Результаты сеанса\$")" ] && break
        sleep 0.1
    done
    sleep 0.3
}
to_onscreen() { focus "$1"; xdotool key F10 Down Return; sleep 0.3; xdotool key Return; sleep 0.3; }

# One blank sheet: 19 ordinary presses, the 20th, then «Следующий испытуемый».
blank_sheet() {  # WINDOW OUT-PREFIX
    focus "$1"
    "$latency" "$1" $digit 19 >>"$2ordinary"
    "$latency" "$1" $digit 1 >>"$2twentieth"
    results_hold
    "$latency" "$1" $enter 1 >>"$2next"
}
# One on-screen respondent: on each item an option by Right, Tab to «Продолжить», and Return or
# Space by turns; the twentieth item's leads to the results, whose «Продолжить» leads to the
# instruction and on to item 1.
onscreen_sheet() {  # WINDOW OUT-PREFIX
    local item
    focus "$1"
    for ((item = 1; item <= 20; item++)); do
        "$latency" "$1" $right 1 >>"$2option"
        key "$1" $tab
        if [ $item = 20 ]; then
            key "$1" $enter
        elif ((item % 2)); then
            "$latency" "$1" $enter 1 >>"$2item-return"
        else
            "$latency" "$1" $space 1 >>"$2item-space"
        fi
    done
    results_hold
    key "$1" $enter
    key "$1" $enter
}

# --- timing
start blank "$tul" && blank_window=$started
start blank-file "$tul" && file_window=$started file_pid=$started_pid
start onscreen "$tul" && onscreen_window=$started
start floor-label "$floor" label && label_window=$started
start floor-box "$floor" box && box_window=$started
start floor-box-shm "$floor" box && box_shm_window=$started
start floor-box-file "$floor" box-file && box_file_window=$started
start floor-option "$floor" option && option_window=$started
start floor-item "$floor" item && item_window=$started
sleep 0.5
to_blank "$blank_window"
results_file=$work/blank-file/results.csv
choose_file "$file_window" "$file_pid" "$results_file"
to_blank "$file_window"
to_onscreen "$onscreen_window"
mkdir -p "$work/t"
"$latency" --round-trip 200 >"$work/t/round-trip"
for ((round = 0; round < rounds; round++)); do
    blank_sheet "$blank_window" "$work/t/"
    focus "$file_window"
    "$latency" "$file_window" $digit 20 >/dev/null
    results_hold
    "$latency" "$file_window" $enter 1 >>"$work/t/next-file"
    focus "$label_window"
    "$latency" "$label_window" $digit 19 >>"$work/t/floor-label"
    focus "$box_window"
    for ((i = 0; i < 2; i++)); do
        "$latency" "$box_window" $digit 1 >>"$work/t/floor-box"  # shown
        key "$box_window" $digit                                  # hidden again
    done
    focus "$box_file_window"
    for ((i = 0; i < 2; i++)); do
        "$latency" "$box_file_window" $digit 1 >>"$work/t/floor-box-file"
        key "$box_file_window" $digit
    done
    focus "$box_shm_window"
    for ((i = 0; i < 2; i++)); do
        "$latency" "$box_shm_window" $digit 1 >>"$work/t/floor-box-shm"
        key "$box_shm_window" $digit
    done
    onscreen_sheet "$onscreen_window" "$work/t/"
    focus "$option_window"
    for ((item = 1; item <= 20; item++)); do
        "$latency" "$option_window" $digit 1 >>"$work/t/floor-option"
        key "$option_window" $digit  # the next item: the options cleared, «Продолжить» greyed
    done
    focus "$item_window"
    for ((item = 1; item < 20; item++)); do
        key "$item_window" $digit; key "$item_window" $digit  # an option checked; the focus to «Продолжить»
        "$latency" "$item_window" $digit 1 >>"$work/t/floor-item"
    done
done
stop_all
# Each row in the file: the header and one line for each sheet gone on from.
echo "$(($(wc -l <"$results_file") - 1))" >"$work/t/file-rows"

# --- instructions: callgrind zeroed, the keys, callgrind dumped. Callgrind takes its commands
# only while the program runs, so each is followed by a Shift press, which changes nothing on
# screen; what two of them cost alone is measured and taken off.
mkdir -p "$work/cg"
cg_run() {  # ID COMMAND ARGS...
    local id=$1
    shift
    start "$id" valgrind --tool=callgrind --callgrind-out-file="$work/cg/%p.out" "$@"
}
cg_command() {  # PID WINDOW -z|-d
    callgrind_control "$3" "$1" >/dev/null 2>&1 &
    local control=$!
    sleep 0.3
    xdotool key --window "$2" Shift_L 2>/dev/null || true
    wait "$control" || true
    sleep 0.2
}
cg_measure() {  # PID WINDOW PATH COUNT KEYCODE: COUNT presses of one path, as one dump
    cg_command "$1" "$2" -z
    "$latency" "$2" "$5" "$4" 20 >/dev/null
    cg_command "$1" "$2" -d
    echo "$1 $3 $4" >>"$work/cg/paths"
}
# What the Shift presses around a dump cost alone, three times over.
cg_pokes() {
    local i
    for ((i = 0; i < 3; i++)); do
        cg_command "$p" "$w" -z; cg_command "$p" "$w" -d; echo "$p poke 1" >>"$work/cg/paths"
    done
}
if [ "$cg_sheets" -gt 0 ]; then
    : >"$work/cg/paths"
    cg_run cg-blank "$tul"; w=$started p=$started_pid
    sleep 1; to_blank "$w"
    focus "$w"
    cg_pokes
    for ((s = 0; s < cg_sheets; s++)); do
        cg_measure "$p" "$w" ordinary 19 $digit
        cg_measure "$p" "$w" twentieth 1 $digit
        results_hold
        cg_measure "$p" "$w" next 1 $enter
    done
    stop_all
    cg_run cg-onscreen "$tul"; w=$started p=$started_pid
    sleep 1; to_onscreen "$w"
    focus "$w"
    cg_pokes
    for ((s = 0; s < cg_sheets; s++)); do
        for ((item = 1; item <= 20; item++)); do
            cg_measure "$p" "$w" option 1 $right
            key "$w" $tab
            if [ $item = 20 ]; then key "$w" $enter
            elif ((item % 2)); then cg_measure "$p" "$w" item-return 1 $enter
            else cg_measure "$p" "$w" item-space 1 $space; fi
        done
        results_hold; key "$w" $enter; key "$w" $enter
    done
    stop_all
    for mode in label box option item; do
        cg_run "cg-floor-$mode" "$floor" "$mode"; w=$started p=$started_pid
        sleep 1; focus "$w"
        cg_pokes
        if [ $mode = box ]; then
            for ((s = 0; s < 3 * cg_sheets; s++)); do cg_measure "$p" "$w" floor-box 1 $digit; key "$w" $digit; done
        elif [ $mode = option ]; then
            for ((s = 0; s < 20 * cg_sheets; s++)); do cg_measure "$p" "$w" floor-option 1 $digit; key "$w" $digit; done
        elif [ $mode = item ]; then
            for ((s = 0; s < 19 * cg_sheets; s++)); do
                key "$w" $digit; key "$w" $digit
                cg_measure "$p" "$w" floor-item 1 $digit
            done
        else
            cg_measure "$p" "$w" "floor-$mode" $((19 * cg_sheets)) $digit
        fi
        stop_all
    done
fi

python3 "$here/key_paths.py" "$work"
