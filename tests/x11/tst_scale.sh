#!/usr/bin/env bash
# The real tul on a desktop scaled as desktops scale (Xvfb with openbox): an Xft.dpi of 144, which
# a desktop set to 150 % writes, draws every window 1.5 times as large, 192 twice; QT_SCALE_FACTOR
# scales by itself and, when set, wins over Xft.dpi. At 1.5 and 2 every screen is gone through
# with the mouse at the scaled places (the layout must have grown as one), and shot.
#
# Usage: tst_scale.sh path/to/tul path/to/libtul_readshim.so
# Needs: Xvfb, openbox, xrdb (x11-xserver-utils), xdotool, wmctrl, x11-utils, ImageMagick.
# The shots go to TUL_SHOTS_DIR (default: a scale-shots directory beside this script's work, which
# is removed), one file per screen and scale, named like start@1.5.png, for a person to look at.
set -uo pipefail

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -f "$2" ]; then
    echo "usage: $0 path/to/tul path/to/libtul_readshim.so" >&2
    exit 2
fi
tul=$(realpath "$1")
readshim=$(realpath "$2")
here=$(dirname "$(readlink -f "$0")")
# poll, guard, x_private_session, x_desktop_up and x_desktop_down
# shellcheck source=SCRIPTDIR/../support/xdesktop.sh
source "$here/../support/xdesktop.sh"

export LC_ALL=C.UTF-8   # the X tools match the Cyrillic titles only in a UTF-8 locale

readonly screen_w=1600 screen_h=1200
readonly outer_w=450 outer_h=250
readonly title="Тест тулографии"
readonly about_title="О программе Тест ТУЛ"
readonly error_title="tul"

# ok, fail, die
# shellcheck source=SCRIPTDIR/../support/testlib.sh
source "$here/../support/testlib.sh"
die_details() { [ -s "${work:-}/tul.log" ] && { echo "# tul's output:"; sed 's/^/#   /' "$work/tul.log"; }; }

for tool in Xvfb openbox xrdb xdotool wmctrl xwininfo xprop xdpyinfo setpriv import convert; do
    command -v "$tool" >/dev/null || { echo "FAIL - $tool is not installed (bash scripts/setup)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-scale.XXXXXX")
mkdir -p "$work/cwd"
shots_dir=${TUL_SHOTS_DIR:-$work/shots}
mkdir -p "$shots_dir"

tul_pid=""
cleanup() {
    if [ -n "$tul_pid" ]; then kill "$tul_pid" 2>/dev/null; wait "$tul_pid" 2>/dev/null; fi
    x_desktop_down
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

x_private_session "$work" || die "cannot make a session in $work"
# Only what each run sets: none of the caller's scaling either.
unset QT_SCALE_FACTOR \
    QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI QT_SCALE_FACTOR_ROUNDING_POLICY \
    QT_AUTO_SCREEN_SCALE_FACTOR QT_USE_PHYSICAL_DPI

x_desktop_up "$work" "$screen_w" "$screen_h" Openbox || { cat "$x_desktop_log"; die "$x_desktop_error"; }
root_id=$(xwininfo -root | awk '/Window id:/ {print $4}')
ok "Xvfb on $DISPLAY (${screen_w}x${screen_h}) with openbox"

windows_named() { xdotool search --all --onlyvisible --pid "$tul_pid" --name "^$1\$" 2>/dev/null; }
other_window() {   # TITLE: a visible window of tul with that title that is not the main window
    local w
    for w in $(windows_named "$1"); do [ "$w" != "$client" ] && { echo "$w"; return 0; }; done
    return 1
}
parent_of() { xwininfo -id "$1" -tree 2>/dev/null | awk '/Parent window id:/ {print $4}'; }
frame_of() {   # the window manager's frame: the window's ancestor just below the root
    local w=$1 p
    p=$(parent_of "$w")
    while [ -n "$p" ] && [ "$((p))" -ne "$((root_id))" ]; do w=$p; p=$(parent_of "$w"); done
    echo "$w"
}
geometry_of() {   # "W H X Y" of a window, its X border included
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x = $NF} /Absolute upper-left Y:/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} /Border width:/ {b = $NF}
        END { if (w != "") print w + 2 * b, h + 2 * b, x - b, y - b }'
}
settled() {   # WINDOW: the same geometry over half a second
    local first g
    first=$(geometry_of "$1")
    for _ in 1 2 3 4 5; do sleep 0.1; g=$(geometry_of "$1"); [ -n "$g" ] && [ "$g" = "$first" ] || return 1; done
}
find_main() { client=$(windows_named "$title" | head -n 1); [ -n "$client" ] || ! kill -0 "$tul_pid" 2>/dev/null; }

# desktop_dpi DPI|none: the Xft.dpi a desktop would have written into the resource database.
desktop_dpi() {
    xrdb -remove
    [ "$1" = none ] || echo "Xft.dpi: $1" | xrdb -merge
}

# start_tul [NAME=VALUE ...]: starts tul with that environment; sets tul_pid, client and frame.
start_tul() {
    (cd "$work/cwd" && exec env "$@" "${guard[@]}" "$tul" </dev/null >"$work/tul.log" 2>&1) &
    tul_pid=$!
    poll 10 find_main || die "no window \"$title\" within 10 s"
    [ -n "$client" ] || die "tul ended before it showed its window"
    frame=$(frame_of "$client")
    poll 5 settled "$frame" || die "the main window did not settle"
}
tul_ended() { ! kill -0 "$tul_pid" 2>/dev/null; }
stop_tul() {
    wmctrl -i -c "$client"
    x_discard_results "$tul_pid"  # the respondents of this run are in no file: «Не сохранять»
    if poll 10 tul_ended; then
        wait "$tul_pid" || fail "tul ended with exit code $?"
    else
        fail "tul still runs 10 s after its window was closed"
        kill "$tul_pid"; wait "$tul_pid"
    fi
    tul_pid=""
}

# "W H" of the client area and the frame extents the window manager gives: left right top bottom.
client_size() { xwininfo -id "$client" | awk '/Width:/ {w = $NF} /Height:/ {h = $NF} END {print w, h}'; }
extents() { xprop -id "$client" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ' | tr ',' ' '; }

scale=1 scale_name=1 shot_count=0
# at X Y: the place X, Y of the design (from the top-left corner of the client area) at the scale.
at() { awk -v x="$1" -v y="$2" -v f="$scale" 'BEGIN { printf "%d %d\n", x * f + 0.5, y * f + 0.5 }'; }
click() {
    local x y
    read -r x y < <(at "$1" "$2")
    xdotool mousemove --window "$client" "$x" "$y" click 1
    sleep 0.05
}
choose_menu() {   # MENU_X ITEM_X ITEM_Y
    click "$1" 10
    poll 5 x_menu_open "$tul_pid" || die "@$scale_name: the menu at $1 did not open"
    sleep 0.3
    click "$2" "$3"
    poll 5 x_menu_closed "$tul_pid" || die "@$scale_name: the menu at $1 did not close"
    sleep 0.2
}
press_answers() { local c; for c in $(echo "$1" | grep -o .); do click $((106 + 40 * (c - 1))) 111; done; }
readonly option_x=(0 108 146 184 223 261 300 338)
answer_onscreen() { local c; for c in $(echo "$1" | grep -o .); do click "${option_x[c]}" 161; click 225 229; done; }
pointer_away() { xdotool mousemove 0 $((screen_h - 1)); sleep 0.3; }
pixels() { convert "$1" rgb:- | md5sum | cut -d' ' -f1; }
# shoot WINDOW NAME: the window in its frame, with a margin, once two shots in a row agree.
shoot() {
    local w h x y i file="$shots_dir/$2@$scale_name.png"
    read -r w h x y < <(geometry_of "$(frame_of "$1")")
    x=$((x < 4 ? 0 : x - 4)) y=$((y < 4 ? 0 : y - 4)) w=$((w + 8)) h=$((h + 8))
    for i in 1 2 3 4 5 6 7 8 9 10; do
        sleep 0.2
        import -window root -crop "${w}x${h}+${x}+${y}" +repage -strip "$work/shot$((i % 2)).png"
        [ "$i" -gt 1 ] && [ "$(pixels "$work/shot0.png")" = "$(pixels "$work/shot1.png")" ] && break
    done
    cp "$work/shot$((i % 2)).png" "$file"
    shot_count=$((shot_count + 1))
}
error_box_up() { error_box=$(other_window "$error_title"); [ -n "$error_box" ]; }
error_box_gone() { ! error_box_up; }
progress_up() { progress=$(other_window "$title"); [ -n "$progress" ]; }
# A window of tul's must lie wholly on the screen.
on_screen() {   # WINDOW WHAT
    local w h x y
    read -r w h x y < <(geometry_of "$(frame_of "$1")")
    if [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ]; then
        ok "@$scale_name: $2 is ${w}x${h} at $x, $y, on the screen"
    else
        fail "@$scale_name: $2 is ${w}x${h} at $x, $y, not wholly on the ${screen_w}x${screen_h} screen"
    fi
}
report_txt() {   # none|directory
    rm -rf "$work/cwd/report.txt"
    [ "$1" = directory ] && mkdir "$work/cwd/report.txt"
    return 0
}
# results_shown: the results screen stands: the answer buttons' row is empty of buttons, which
# is seen best by the error box not coming and the window staying; shot by the caller.
dismiss_error_box() {
    xdotool key Return
    poll 5 error_box_gone || fail "@$scale_name: the error box did not close on Enter"
    sleep 0.2
}

# =================================================================================================
# The outer size at each scale: the client area grows by the factor, the window manager's frame
# (drawn by openbox, unscaled) stays as it is. Allowed: a pixel or two of rounding at each edge.
# check_size WHAT FACTOR [NAME=VALUE ...]
check_size() {
    local what=$1 cw ch l r t b want_w want_h
    scale=$2 scale_name=$2
    shift 2
    start_tul "$@"
    read -r cw ch < <(client_size)
    read -r l r t b < <(extents)
    # The outer size in the program's own pixels is 450 x 250: the client is that times the
    # factor less the frame, which the window manager draws in the screen's pixels.
    read -r want_w want_h < <(at "$outer_w" "$outer_h")
    want_w=$((want_w - l - r)) want_h=$((want_h - t - b))
    if [ "${cw}" -ge $((want_w - 3)) ] && [ "$cw" -le $((want_w + 3)) ] &&
       [ "$ch" -ge $((want_h - 3)) ] && [ "$ch" -le $((want_h + 3)) ]; then
        ok "$what: client ${cw}x${ch}, frame $l $r $t $b: $scale times 450 x 250 less the frame is ${want_w}x${want_h}"
    else
        fail "$what: client ${cw}x${ch}, frame $l $r $t $b: expected about ${want_w}x${want_h}, $scale times 450 x 250"
    fi
}
# error_box_to FILE: from the start screen, a sheet in blank-entry mode up to the error box of a
# directory named report.txt; the box is shot into FILE and closed.
error_box_to() {
    report_txt directory
    choose_menu 20 50 50
    press_answers 44444444444444444444
    if poll 5 error_box_up; then
        pointer_away
        shoot "$error_box" "$1"
        dismiss_error_box
    else
        fail "@$scale_name: no error box for a directory named report.txt"
    fi
    report_txt none
}
same_shots() { [ -f "$shots_dir/$1" ] && [ -f "$shots_dir/$2" ] && [ "$(pixels "$shots_dir/$1")" = "$(pixels "$shots_dir/$2")" ]; }

desktop_dpi none
check_size "no Xft.dpi" 1; stop_tul
desktop_dpi 96
check_size "Xft.dpi 96 (100 %)" 1; stop_tul
desktop_dpi 120
check_size "Xft.dpi 120 (125 %)" 1.25; stop_tul
desktop_dpi 144
check_size "Xft.dpi 144 (150 %)" 1.5; stop_tul
desktop_dpi 192
check_size "Xft.dpi 192 (200 %)" 2; stop_tul
# QT_SCALE_FACTOR by itself, then over a desktop scale of its own: the factor is the scale, for
# the fonts in points too (the error box's), pixel for pixel as without the desktop's.
for factor in 1 2; do
    desktop_dpi none
    check_size "QT_SCALE_FACTOR=$factor without Xft.dpi" "$factor" QT_SCALE_FACTOR="$factor"
    pointer_away; shoot "$client" "factor-start"
    error_box_to "factor-error-box"
    stop_tul
    desktop_dpi 144
    check_size "QT_SCALE_FACTOR=$factor over Xft.dpi 144: the variable wins" "$factor" QT_SCALE_FACTOR="$factor"
    pointer_away; shoot "$client" "factor-over-144-start"
    error_box_to "factor-over-144-error-box"
    stop_tul
    if same_shots "factor-start@$factor.png" "factor-over-144-start@$factor.png" &&
       same_shots "factor-error-box@$factor.png" "factor-over-144-error-box@$factor.png"; then
        ok "QT_SCALE_FACTOR=$factor over Xft.dpi 144: the start screen and the error box as without Xft.dpi, pixel for pixel"
    else
        fail "QT_SCALE_FACTOR=$factor over Xft.dpi 144: the start screen or the error box differs from that without Xft.dpi"
    fi
done

# =================================================================================================
# Every screen at 1, 1.5 and 2, reached with the mouse at the places of the design times the
# factor, each shot to its own file.
for setting in "none 1" "144 1.5" "192 2"; do
    read -r dpi scale <<<"$setting"
    scale_name=$scale
    desktop_dpi "$dpi"

    # Blank-entry mode: start, about, an item, the error box, the sheet given back, the results.
    report_txt none
    start_tul
    pointer_away
    shoot "$client" start
    choose_menu 48 100 72   # "?", the third item "О программе"
    if poll 5 eval 'about=$(other_window "$about_title"); [ -n "$about" ]'; then
        sleep 0.3
        shoot "$about" about
        on_screen "$about" "the about window"
        wmctrl -i -c "$about"
    else
        fail "@$scale_name: the about window did not come up"
    fi
    choose_menu 20 50 50    # "Тест", "Ввод с бланков"
    press_answers 724
    pointer_away
    shoot "$client" blank-item
    press_answers 1111111111111111
    report_txt directory
    press_answers 4
    if poll 5 error_box_up; then
        pointer_away
        shoot "$error_box" error-box-blank
        on_screen "$error_box" "the error box (blank-entry mode)"
        dismiss_error_box
        pointer_away
        shoot "$client" blank-given-back
        report_txt none
        press_answers 4
        pointer_away
        shoot "$client" blank-results
        if error_box_up; then fail "@$scale_name: an error box after report.txt was put right"; dismiss_error_box; fi
        # "Следующий испытуемый", then one answer of the next sheet: the button is where it was drawn.
        click 225 190
        press_answers 7
        pointer_away
        shoot "$client" blank-next-sheet
    else
        fail "@$scale_name: blank-entry mode: no error box for a directory named report.txt"
    fi
    stop_tul

    # On-screen mode: the instruction, an item, the error box, the results.
    report_txt directory
    start_tul
    choose_menu 20 50 28    # "Тест", "Выполнить"
    pointer_away
    shoot "$client" instruction
    click 225 179           # "Продолжить"
    click "${option_x[6]}" 161
    pointer_away
    shoot "$client" item
    click 225 229
    answer_onscreen 1234567123456712345
    click "${option_x[4]}" 161
    click 225 229
    if poll 5 error_box_up; then
        pointer_away
        shoot "$error_box" error-box-onscreen
        on_screen "$error_box" "the error box (on-screen mode)"
        dismiss_error_box
        report_txt none
        click 225 229
        pointer_away
        shoot "$client" onscreen-results
        if error_box_up; then fail "@$scale_name: an error box after report.txt was put right"; dismiss_error_box; fi
        click 225 192           # "Продолжить": the next respondent's instruction
        pointer_away
        shoot "$client" instruction-next
    else
        fail "@$scale_name: on-screen mode: no error box for a directory named report.txt"
    fi
    stop_tul

    # The progress window, over a slow report.txt (every read of it sleeps and gives 256 bytes).
    for i in $(seq 16); do printf '%0255d\n' 0; done >"$work/cwd/report.txt"
    start_tul LD_PRELOAD="$readshim" TUL_READSHIM_DELAY_MS=400 TUL_READSHIM_MAX_BYTES=256 \
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
    choose_menu 20 50 50
    press_answers 44444444444444444444
    if poll 5 progress_up; then
        sleep 0.5
        shoot "$progress" progress
        on_screen "$progress" "the progress window"
    else
        fail "@$scale_name: no progress window during a read of 7 s"
    fi
    stop_tul
    report_txt none
done
desktop_dpi none

ok "$shot_count screens shot to $shots_dir"
if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
