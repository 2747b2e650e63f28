#!/usr/bin/env bash
# The real tul.exe under wine on a scaled Windows desktop: the display scale wine 8 takes from
# HKCU\Control Panel\Desktop\LogPixels (what winecfg writes; the machine's Software\Fonts value is
# not read once that one is there). At 96, 144 (150 %) and 192 (200 %) dots per inch the window is
# 1, 1.5 and 2 times 450 x 250, and every screen is gone through with the mouse at the places of
# the design times the factor and shot: start, about, both modes with their error box (a
# directory named report.txt) and results, and the progress window over a long report.txt (2 GiB
# of nothing, a sparse file, which takes wine some seconds).
#
# Usage: tst_scale_exe.sh PROGRAM-FOLDER WINE-PREFIX SHOTS-DIR
# The prefix is one of this test's own: its desktop's scale is changed.
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/winelib.sh"
source "$here/driver.sh"

if [ $# -ne 3 ] || [ ! -f "$1/tul.exe" ]; then
    echo "usage: $0 PROGRAM-FOLDER WINE-PREFIX SHOTS-DIR" >&2
    exit 2
fi
folder=$(readlink -f "$1")
mkdir -p "$3"
shots=$(readlink -f "$3")

tul_pid=""
wine_work_end() { [ -z "$tul_pid" ] || kill "$tul_pid" 2>/dev/null; }
wine_work tul-scale-exe
wine_session "$(readlink -f "$2")" || die "no X server with a window manager"

scale=1
# The design's place X, Y times the scale, rounded.
scaled() { awk -v v="$1" -v f="$scale" 'BEGIN { printf "%d\n", v * f + (v < 0 ? -0.5 : 0.5) }'; }
click() {
    xdotool mousemove $((client_x + $(scaled "$1"))) $((central_y + $(scaled "$2"))) click 1
    sleep 0.15
}
# menu_at X N: opens the menu whose title is at X on the menu bar and chooses its Nth item by keys.
menu_at() {
    xdotool mousemove $((client_x + $(scaled "$1"))) $((central_y - $(scaled 9))) click 1
    sleep 0.5
    local i
    for ((i = 0; i < $2; i++)); do xdotool key Down; sleep 0.1; done
    xdotool key Return
    sleep 0.6
}
# shoot_window ID NAME: the window as it is on the screen, into $shots/NAME@SCALE.png.
shoot_window() {
    local g w h x y
    sleep 0.5
    g=$(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x = $NF} /Absolute upper-left Y:/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} END {print w, h, x, y}')
    read -r w h x y <<<"$g"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$shots/$2@$scale.png" 2>/dev/null || fail "screenshot $2"
}
find_named() { found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1); [ -n "$found" ]; }

# The client area: centred between the side borders of a window 450 times the scale wide; the
# menu bar's last row found as the driver finds it, up from the empty start screen's bottom.
find_scaled_client() {
    geometry || return 1
    client_x=$((win_x + (win_w - $(scaled 450)) / 2))
    local column y ground
    mapfile -t column < <(import -window root -crop "1x${win_h}+$((win_x + win_w - 20))+${win_y}" -depth 8 txt:- \
        2>/dev/null | awk 'NR > 1 { print $3 }')
    [ "${#column[@]}" -eq "$win_h" ] || return 1
    y=$((win_h - 10)) ground=${column[$((win_h - 10))]}
    while [ "$y" -gt 0 ] && [ "${column[$((y - 1))]}" = "$ground" ]; do y=$((y - 1)); done
    central_y=$((win_y + y))
    [ "$y" -gt 20 ] && [ "$y" -lt "$(scaled 90)" ]
}

start_tul() {   # start_tul WORKING-DIRECTORY
    wine_start_tul "$folder" "$1"
    window=""
    poll 60 find_named "$title" || die "@$scale: no window \"$title\" within 60 s"
    window=$found
    sleep 1
    find_scaled_client || die "@$scale: no client area found in the main window"
}
stop_tul() {
    # By its id: the progress window has the main window's title.
    wmctrl -i -c "$window" 2>/dev/null || xdotool windowclose "$window" 2>/dev/null
    discard_results  # the sheets keyed here are in no file
    poll 20 bash -c "! kill -0 $tul_pid 2>/dev/null" || { fail "@$scale: tul.exe did not end"; kill "$tul_pid"; }
    wait "$tul_pid" 2>/dev/null
    tul_pid=""
}
# b_x, b_y, r_x and r_y, the places of the answer buttons and the options, come from driver.sh.
error_box() {   # error_box NAME: the box titled "tul" shot, then closed with Enter
    if poll 10 find_named tul; then
        shoot_window "$found" "$1"
        local bw
        bw=$(xwininfo -id "$found" | awk '/Width:/ {print $NF}')
        [ "$bw" -le 1024 ] && ok "@$scale: the error box ($1) is $bw wide, on the screen" ||
            fail "@$scale: the error box ($1) is $bw wide, wider than the screen"
        xdotool key Return
        poll 10 bash -c "! xdotool search --onlyvisible --name '^tul\$' >/dev/null 2>&1" ||
            fail "@$scale: the error box stays after Enter"
    else
        fail "@$scale: no error box for a directory named report.txt"
    fi
}

for dpi in 96 144 192; do
    scale=$(awk -v d="$dpi" 'BEGIN { print d / 96 }')
    wineserver --kill 2>/dev/null
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver --wait

    # --- blank-entry mode, the about window on the way
    cwd=$work/blank-$dpi
    mkdir -p "$cwd"
    start_tul "$cwd"
    # wine draws a frame of its own, 8 x 4 pixels at 96 dots per inch, a little more when scaled.
    want_w=$(scaled 450) want_h=$(scaled 250)
    if [ "$win_w" -ge "$want_w" ] && [ "$win_w" -le $((want_w + 14)) ] &&
       [ "$win_h" -ge "$want_h" ] && [ "$win_h" -le $((want_h + 10)) ]; then
        ok "LogPixels $dpi: the window is ${win_w}x${win_h}, $scale times 450 x 250 and wine's frame"
    else
        fail "LogPixels $dpi: the window is ${win_w}x${win_h}, expected $scale times 450 x 250 (${want_w}x${want_h}) and a frame"
    fi
    shot start@"$scale"
    menu_at 48 3   # "?", "О программе" below the guide and the sheet
    if poll 10 find_named "О программе Тест ТУЛ"; then
        shoot_window "$found" about
        wmctrl -c "О программе Тест ТУЛ" 2>/dev/null
        sleep 0.5
    else
        fail "@$scale: no about window"
    fi
    menu_at 18 2   # "Тест", "Ввод с бланков"
    for c in 7 2 4; do click "$(b_x "$c")" "$b_y"; done
    shot blank-item@"$scale"
    for i in $(seq 4 19); do click "$(b_x 1)" "$b_y"; done
    mkdir "$cwd/report.txt"
    click "$(b_x 4)" "$b_y"
    error_box error-box-blank
    rmdir "$cwd/report.txt"
    click "$(b_x 4)" "$b_y"
    shot blank-results@"$scale"
    stop_tul

    # --- on-screen mode
    cwd=$work/onscreen-$dpi
    mkdir -p "$cwd/report.txt"
    start_tul "$cwd"
    menu_at 18 1   # "Тест", "Выполнить"
    shot instruction@"$scale"
    click 225 162  # next, "Продолжить"
    click $((10 + ${r_x[6]} + 8)) "$r_y"
    shot item@"$scale"
    click 225 212
    for i in $(seq 2 20); do
        click $((10 + ${r_x[$(((i % 7) + 1))]} + 8)) "$r_y"
        click 225 212
    done
    error_box error-box-onscreen
    rmdir "$cwd/report.txt"
    click 225 212
    shot onscreen-results@"$scale"
    stop_tul

    # --- the progress window: a long report.txt (sparse, read from nothing) takes its time.
    cwd=$work/progress-$dpi
    mkdir -p "$cwd"
    truncate -s 2G "$cwd/report.txt"
    start_tul "$cwd"
    menu_at 18 2
    for i in $(seq 1 20); do click "$(b_x 4)" "$b_y"; done
    progress=""
    find_progress() {
        local w
        for w in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
            [ "$w" != "$window" ] && { progress=$w; return 0; }
        done
        return 1
    }
    if poll 10 find_progress; then
        sleep 0.5
        shoot_window "$progress" progress
        ok "@$scale: the progress window came up over a 2 GiB report.txt"
        # The main window, blocked by the progress window, takes no close meanwhile.
        progress_gone() { ! xwininfo -id "$progress" 2>/dev/null | grep -q IsViewable; }
        poll 120 progress_gone || fail "@$scale: the progress window is still up 2 minutes later"
    else
        echo "# @$scale: the 2 GiB report.txt was read before a progress window came: none shot"
    fi
    stop_tul
    rm -f "$cwd/report.txt"
done
wineserver --kill 2>/dev/null
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1

echo "# screenshots in $shots"
[ "$failures" -eq 0 ] || { echo "# $failures failed"; exit 1; }
echo "# all passed"
