#!/usr/bin/env bash
# Results out of the real tul under Xvfb and openbox, keyed as an operator keys them (xdotool):
#  - a run of SHEETS sheets into a CSV file chosen with Ctrl+S: the file, read back by
#    LibreOffice Calc, holds every sheet with every cell as worked out from the keys sent
#    (results_check.py), the Cyrillic header intact, numbers as numbers;
#  - Ctrl+C on the results screen and in «Результаты сеанса»: the clipboard as another program
#    reads it (xclip), text/plain and text/html;
#  - sheets keyed twice («Двойной ввод») with slips in either pass, settled to the paper: the file
#    holds the paper's answers and scores, and says each was checked and how many items settled;
#  - KILLS runs killed with SIGKILL at random moments: the file holds every row recorded before
#    the kill, whole, and no part of a line.
#
# Usage: tst_results_out.sh path/to/tul [SHEETS [KILLS]]   (defaults 30 and 6; the test command
#        keeps them small, a 500-sheet run by hand: tst_results_out.sh build/default/src/app/tul 500 40)
# Needs: Xvfb, openbox, xdotool, wmctrl, x11-utils, xclip, ImageMagick, LibreOffice Calc, python3.
set -uo pipefail

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 path/to/tul [SHEETS [KILLS]]" >&2
    exit 2
fi
tul=$(realpath "$1")
sheets=${2:-30}
kills=${3:-6}
here=$(dirname "$(readlink -f "$0")")
check="$here/results_check.py"
# shellcheck source=SCRIPTDIR/../support/xdesktop.sh
source "$here/../support/xdesktop.sh"
export LC_ALL=C.UTF-8

readonly title="Тест тулографии"
failures=0
ok()   { echo "ok   - $*"; }
fail() { echo "FAIL - $*"; failures=$((failures + 1)); }
die()  { echo "FAIL - $*"; exit 1; }

for tool in Xvfb openbox xdotool wmctrl xwininfo xprop xclip setpriv import python3; do
    command -v "$tool" >/dev/null || die "$tool is not installed (bash scripts/setup)"
done
soffice=$(command -v soffice || command -v libreoffice || true)
[ -n "$soffice" ] || die "LibreOffice Calc is not installed (bash scripts/setup)"

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-out.XXXXXX")
mkdir -p "$work/cwd" "$work/home" "$work/runtime" "$work/out" "$work/lo"
chmod 700 "$work/runtime"
shots_dir=${TUL_SHOTS_DIR:-}
[ -n "$shots_dir" ] && mkdir -p "$shots_dir"
tul_pid=""
cleanup() {
    [ -n "$tul_pid" ] && kill -9 "$tul_pid" 2>/dev/null && wait "$tul_pid" 2>/dev/null
    x_desktop_down
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XAUTHORITY="$work/home/.Xauthority"
export XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share"
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME

x_desktop_up "$work" 1024 768 Openbox || { cat "$x_desktop_log"; die "$x_desktop_error"; }
ok "Xvfb and openbox on $DISPLAY"

client=""
# --all: a window of tul's with that name (xdotool's search takes any one of its criteria by default).
find_window() { client=$(xdotool search --all --onlyvisible --pid "$tul_pid" --name "^$title\$" 2>/dev/null | head -n 1); [ -n "$client" ]; }
window_named() { xdotool search --all --onlyvisible --pid "$tul_pid" --name "^$1\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_named "$1")" ]; }
tul_ended() { ! kill -0 "$tul_pid" 2>/dev/null; }
click() { xdotool mousemove --window "$client" "$1" "$2" click 1; }
shot() {
    [ -n "$shots_dir" ] || return 0
    local w h x y
    read -r w h x y < <(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x = $NF}
        /Absolute upper-left Y:/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF} END {print w, h, x, y}')
    import -window root -crop "${w}x${h}+${x}+${y}" +repage -strip "$shots_dir/$2"
}
file_lines() { [ -f "$1" ] && tr -cd '\n' <"$1" | wc -c || echo 0; }
has_lines() { [ "$(file_lines "$1")" -ge "$2" ]; }

# Starts tul, chooses the run's file with Ctrl+S (the name typed into the dialog), closes the
# table of the run that comes up with it, and chooses blank-entry mode from the menu. Returns 1
# if any step does not come about.
start_run() {
    local csv=$1
    rm -rf "$work/home/.config" "$work/home/.cache"  # each run as a first one: no dialog state kept
    (cd "$work/cwd" && exec "${guard[@]}" "$tul" >"$work/tul.log" 2>&1) &
    tul_pid=$!
    poll 15 find_window || { echo "no window"; return 1; }
    sleep 0.3
    xdotool windowactivate --sync "$client" 2>/dev/null
    # A real key press (not one sent to the window), so that the dialog it opens is the window
    # the user last worked in, which the window manager gives the focus.
    xdotool key ctrl+s
    poll 10 has_window "Сохранять результаты сеанса в файл" || { echo "no file dialog"; return 1; }
    sleep 0.3
    # The keys go to the dialog only once it is the active window: on a busy machine it may be
    # mapped well before.
    local dialog
    for dialog in $(xdotool search --all --onlyvisible --pid "$tul_pid" --name "^Сохранять результаты сеанса в файл\$" 2>/dev/null); do
        xdotool windowactivate "$dialog" 2>/dev/null
    done
    poll 5 eval '[ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "Сохранять результаты сеанса в файл" ]' ||
        {
            echo "the file dialog is not the active window: $(xdotool getactivewindow getwindowname 2>&1)"
            local w
            for w in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
                echo "  window $w pid $(xdotool getwindowpid "$w" 2>/dev/null) (tul $tul_pid): $(xdotool getwindowname "$w" 2>/dev/null)"
            done
            echo "  active $(xdotool getactivewindow 2>/dev/null)"
            [ -n "$shots_dir" ] && import -window root -strip "$shots_dir/no-dialog-$(basename "$csv").png"
            return 1
        }
    # The dialog opens in the working folder with its name field focused: the name alone will do.
    xdotool key --delay 20 ctrl+a
    xdotool type --delay 20 "$(basename "$csv")"
    xdotool key Return
    poll 10 has_lines "$csv" 1 || {
        echo "no header written"
        [ -n "$shots_dir" ] && import -window root -strip "$shots_dir/no-header-$(basename "$csv").png"
        return 1
    }
    # The table of the run comes up with what the choice wrote; closed, the keying begins.
    poll 5 has_window "Результаты сеанса" || { echo "the table of the run did not come up"; return 1; }
    wmctrl -i -c "$(window_named "Результаты сеанса")"
    poll 5 eval '! has_window "Результаты сеанса"' || { echo "the table of the run did not close"; return 1; }
    poll 5 has_window "$title" || return 1
    sleep 0.2
    click 20 10; poll 5 x_menu_open "$tul_pid" || { echo "no menu"; return 1; }; sleep 0.2
    click 50 50; poll 5 x_menu_closed "$tul_pid"; sleep 0.2
}

# One sheet: the twenty digits typed (a key every 10 ms, so that two presses of one key are two
# presses), the results screen left with a click on «Следующий испытуемый».
key_sheet() { xdotool type --delay 10 "$1"; }
next_sheet() { click 225 191; }

stop_run() {
    [ -n "$tul_pid" ] || return 0
    wmctrl -i -c "$client" 2>/dev/null
    poll 10 tul_ended || { kill -9 "$tul_pid" 2>/dev/null; echo "tul did not end on closing"; }
    wait "$tul_pid" 2>/dev/null
    tul_pid=""
}

# --- Sheets keyed twice, their differences settled ---------------------------------------------
python3 "$check" double 6 25 >"$work/double"
python3 "$check" keys "$work/double" >"$work/double-keys"
csv="$work/cwd/double.csv"
if start_run "$csv"; then
    # «Выполнить» is gone from the menu now and «Ввод с бланков» greyed in its place: the item
    # below it, where «Ввод с бланков» was, is «Двойной ввод».
    click 20 10; poll 5 x_menu_open "$tul_pid"; sleep 0.2
    click 50 50; poll 5 x_menu_closed "$tul_pid"; sleep 0.2
    n=0
    total=$(wc -l <"$work/double")
    while read -r keys; do
        n=$((n + 1))
        key_sheet "$keys"
        if [ "$n" -eq 2 ]; then
            sleep 0.4
            xclip -selection clipboard -i /dev/null
            xdotool key ctrl+c
            sleep 0.3
            xclip -o -selection clipboard -t text/plain >"$work/clip2.txt" 2>/dev/null
            if out=$(python3 "$check" tsv "$work/clip2.txt" "$work/double" 2); then ok "Ctrl+C on a settled sheet: $out"
            else fail "Ctrl+C on a settled sheet: $out ($(head -c 300 "$work/clip2.txt"))"; fi
        fi
        sleep 0.05
        next_sheet
        sleep 0.05
    done <"$work/double-keys"
    poll 10 has_lines "$csv" $((total + 1))
    stop_run
    if out=$(python3 "$check" file "$csv" "$work/double"); then
        ok "double entry: the file holds the $out sheets as the paper has them, each checked, the items settled counted"
    else fail "double entry, the file: $out"; fi
else
    fail "the double-entry run could not be started; tul said: $(cat "$work/tul.log"); in its folder: $(ls "$work/cwd")"
    stop_run
fi

# --- A keyed run, the clipboard, and LibreOffice reading the file --------------------------------
python3 "$check" sheets "$sheets" 24 >"$work/sheets"
csv="$work/cwd/run.csv"
if start_run "$csv"; then
    ok "the run's file chosen with Ctrl+S: its header is written at once"
    n=0
    while read -r sheet; do
        n=$((n + 1))
        key_sheet "$sheet"
        if [ "$n" -eq 1 ]; then
            sleep 0.4
            shot "$client" results-number.png
            xclip -selection clipboard -i /dev/null
            xdotool key ctrl+c
            sleep 0.3
            xclip -o -selection clipboard -t text/plain >"$work/clip.txt" 2>/dev/null
            if out=$(python3 "$check" tsv "$work/clip.txt" "$work/sheets" 1); then ok "Ctrl+C on the results: text/plain, $out"
            else fail "Ctrl+C on the results, text/plain: $out ($(head -c 300 "$work/clip.txt"))"; fi
            xclip -o -selection clipboard -t text/html >"$work/clip.html" 2>/dev/null
            if grep -q "<td>1</td>" "$work/clip.html" && grep -q "<td>бланк</td>" "$work/clip.html" &&
                [ "$(grep -o '<td>' "$work/clip.html" | wc -l)" -eq 31 ]; then
                ok "Ctrl+C on the results: text/html, one table row of 31 cells"
            else fail "Ctrl+C on the results, text/html: $(head -c 300 "$work/clip.html")"; fi
        fi
        if [ "$n" -lt "$sheets" ]; then
            sleep 0.05
            next_sheet
            sleep 0.05
        fi
    done <"$work/sheets"
    sleep 0.4
    # The last sheet is on its results screen: not in the file until the operator goes on.
    [ "$(file_lines "$csv")" -eq "$sheets" ] && ok "the last sheet, on its results screen, is not in the file yet" ||
        fail "$(file_lines "$csv") lines in the file with the last sheet on its results screen, $sheets expected"
    xdotool windowactivate --sync "$client" 2>/dev/null; xdotool key ctrl+r
    if poll 10 has_window "Результаты сеанса"; then
        session=$(window_named "Результаты сеанса")
        sleep 0.5
        [ -n "$shots_dir" ] && import -window root -crop 900x420+0+0 +repage -strip "$shots_dir/session-window.png"
        xclip -selection clipboard -i /dev/null
        xdotool key --window "$session" ctrl+c
        sleep 0.3
        xclip -o -selection clipboard -t text/plain >"$work/all.txt" 2>/dev/null
        lines=$(tr -cd '\n' <"$work/all.txt" | wc -c)
        if [ "$lines" -eq "$sheets" ] && head -1 "$work/all.txt" | grep -q "^№	Дата	Время	Режим	1	"; then
            ok "Ctrl+C in «Результаты сеанса»: the header and the $((sheets - 1)) rows recorded"
        else fail "Ctrl+C in «Результаты сеанса»: $lines lines: $(head -c 200 "$work/all.txt")"; fi
        wmctrl -i -c "$session"
    else fail "Ctrl+R opened no «Результаты сеанса»"; fi
    stop_run
    ok "closed: nothing asked, as every row is in the file"
    if out=$(python3 "$check" file "$csv" "$work/sheets"); then ok "the file holds the $out sheets, every cell as worked out"
    else fail "the file: $out"; fi
    if HOME="$work/lo" timeout 120 "$soffice" --headless --infilter="CSV:59,34,76,1,,1049,false,true,true" \
        --convert-to fods --outdir "$work/lo" "$csv" >"$work/lo.log" 2>&1 && [ -f "$work/lo/run.fods" ]; then
        if out=$(python3 "$check" calc "$work/lo/run.fods" "$work/sheets"); then ok "LibreOffice Calc reads it: $out"
        else fail "LibreOffice Calc: $out"; fi
        if [ -n "$shots_dir" ]; then
            HOME="$work/lo" timeout 120 "$soffice" --headless --infilter="CSV:59,34,76,1,,1049,false,true,true" \
                --convert-to png --outdir "$shots_dir" "$csv" >/dev/null 2>&1
        fi
    else fail "LibreOffice did not convert the file: $(cat "$work/lo.log")"; fi
else
    fail "the run could not be started: see $(cat "$work/tul.log")"
    stop_run
fi

# --- SIGKILL at random moments ----------------------------------------------------------------
RANDOM=$$
for ((k = 1; k <= kills; k++)); do
    csv="$work/cwd/kill-$k.csv"
    python3 "$check" sheets 12 "$k" >"$work/kill-sheets"
    if ! start_run "$csv"; then fail "kill run $k could not be started"; stop_run; continue; fi
    last=$((RANDOM % 10 + 1))   # the sheet in which the kill comes
    confirmed=0
    n=0
    while read -r sheet; do
        n=$((n + 1))
        if [ "$n" -eq "$last" ]; then
            case $((RANDOM % 3)) in
                0) xdotool type --delay 10 "${sheet:0:$((RANDOM % 20))}" ;;  # in the middle of a sheet
                1) key_sheet "$sheet"; next_sheet ;;                           # as its row is written
                2) key_sheet "$sheet"; next_sheet; sleep "0.0$((RANDOM % 10))" ;;
            esac
            kill -9 "$tul_pid"
            wait "$tul_pid" 2>/dev/null
            tul_pid=""
            break
        fi
        key_sheet "$sheet"
        next_sheet
        sleep 0.3   # long enough for the row to be in: it counts as recorded before the kill
        confirmed=$n
    done <"$work/kill-sheets"
    if out=$(python3 "$check" file "$csv" "$work/kill-sheets" --prefix) && [ "$out" -ge "$confirmed" ]; then
        ok "killed in sheet $last: $out whole rows, every row recorded before ($confirmed) among them"
    else fail "killed in sheet $last: $out (rows recorded before the kill: $confirmed)"; fi
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
