# Sourced by the scripts that drive the real tul.exe under wine: their checks, finding the main
# window and pressing its controls with the mouse and keys, as a person does, and screenshots.
# Needs: xdotool, xwininfo, wmctrl, ImageMagick's import.

for tool in xdotool xwininfo wmctrl import; do
    command -v "$tool" >/dev/null || { echo "FAIL - $tool is not installed (bash scripts/setup)"; exit 1; }
done

# One line a check, as the other test scripts write them; the script ends with 1 if any failed.
# ok, fail, die
# shellcheck source=SCRIPTDIR/../support/testlib.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../support/testlib.sh"

# The window title is Cyrillic: the X tools match it only in a UTF-8 locale.
export LC_ALL=C.UTF-8
readonly title="Тест тулографии"

window=""   # the X window of the main window
win_x=0 win_y=0 win_w=0 win_h=0
client_x=0 central_y=0   # where the controls' coordinates start: the client area below the menu bar

geometry() {
    local info
    info=$(xwininfo -id "$window" 2>/dev/null) || return 1
    win_x=$(awk '/Absolute upper-left X/{print $4}' <<<"$info")
    win_y=$(awk '/Absolute upper-left Y/{print $4}' <<<"$info")
    win_w=$(awk '/Width:/{print $2}' <<<"$info")
    win_h=$(awk '/Height:/{print $2}' <<<"$info")
}

# The client area of a window 450 pixels wide lies centred between the side borders. The central
# widget starts below the menu bar: up from the empty start screen's bottom, the first pixel of
# another colour is the menu bar's last row.
find_client() {
    geometry || return 1
    client_x=$((win_x + (win_w - 450) / 2))
    local column
    mapfile -t column < <(import -window root -crop "1x${win_h}+$((win_x + win_w - 20))+${win_y}" -depth 8 txt:- \
        2>/dev/null | awk 'NR > 1 { print $3 }')
    [ "${#column[@]}" -eq "$win_h" ] || return 1
    local y=$((win_h - 10))
    local ground=${column[$y]}
    while [ "$y" -gt 0 ] && [ "${column[$((y - 1))]}" = "$ground" ]; do
        y=$((y - 1))
    done
    central_y=$((win_y + y))
    [ "$y" -gt 30 ] && [ "$y" -lt 60 ]
}

# click X Y: a mouse click at a point of the central widget.
click() {
    xdotool mousemove $((client_x + $1)) $((central_y + $2)) click 1
    sleep 0.15
}

# menu N: chooses the Nth item (1, 2, ...) of the menu "Тест", with the mouse on the menu's
# title and the arrow keys in the menu, as its items move when the modes hide them.
menu() {
    xdotool mousemove $((client_x + 18)) $((central_y - 9)) click 1
    sleep 0.4
    local i
    for ((i = 0; i < $1; i++)); do
        xdotool key Down
        sleep 0.1
    done
    xdotool key Return
    sleep 0.5
}

# shot NAME: the main window as it is now, into $shots/NAME.png.
shot() {
    geometry
    sleep 0.4  # the last repaint
    import -window root -crop "${win_w}x${win_h}+${win_x}+${win_y}" "$shots/$1.png" 2>/dev/null ||
        fail "screenshot $1"
}

# wait_for_main_window: waits for the main window and finds its client area.
# tul's question on closing with respondents in no file («Сохранить результаты сеанса?»), a box
# with the main window's title: answered «Не сохранять» (Alt+Н) as soon as it comes up. Returns
# at once when the program ends without asking, as it does with nothing unsaved (no window with
# that title left; tul_pid, where the script started tul.exe itself, ended).
discard_results() {
    local w up pressed deadline=$((SECONDS + 15))
    while [ "$SECONDS" -le "$deadline" ]; do
        [ -z "${tul_pid:-}" ] || kill -0 "$tul_pid" 2>/dev/null || return 0
        up=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null) || return 0
        for w in $up; do
            [ "$w" = "$window" ] && continue
            xdotool windowactivate --sync "$w" 2>/dev/null
            xdotool key --clearmodifiers alt+Cyrillic_en
            # On a loaded machine the question may take the key only once it has the focus: it
            # is answered again while it stays up.
            pressed=$SECONDS
            while [ $((SECONDS - pressed)) -lt 2 ] && xwininfo -id "$w" 2>/dev/null | grep -q IsViewable; do
                sleep 0.1
            done
            xwininfo -id "$w" 2>/dev/null | grep -q IsViewable || return 0
        done
        sleep 0.2
    done
    return 0
}

wait_for_main_window() {
    window=""
    find_window() { window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1); [ -n "$window" ]; }
    poll 60 find_window || return 1
    sleep 1
    find_client
}

# Places of the controls, from the design: the answer buttons B1 to B7 in Box2 at 65, 20; the
# options R1 to R7 in Box1 at 10, 25; next1, next and next3 where the screens put them.
b_x() { echo $((65 + 24 + 40 * ($1 - 1) + 17)); }
readonly b_y=$((20 + 56 + 17))
readonly r_x=(0 90 128 166 205 243 282 320)
readonly r_y=$((25 + 110 + 8))

