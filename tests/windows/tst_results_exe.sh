#!/usr/bin/env bash
# Results out of the real tul.exe under wine, as a spreadsheet program on Windows meets them:
#  - Ctrl+C on a sheet's results and in «Результаты сеанса»: the clipboard read from the Windows
#    side by another Windows program (CF_UNICODETEXT and "HTML Format", what Excel reads) and from
#    the X side through wine's bridge (xclip: UTF8_STRING and text/html), every cell as worked out
#    from the keys sent (../x11/results_check.py), the Cyrillic whole;
#  - the run's file held by another Windows program with no sharing, as a spreadsheet holds a CSV
#    file it has open: when it is chosen in «Сохранять в файл…», and as a row is written to it.
#    Each time the error box with its Russian line, the row kept and counted as in no file, the
#    file's bytes as they were; and once the other program lets go, choosing the file again, the
#    next sheet or «Сохранить…» writes the rows waiting, and the file holds every sheet exactly
#    once, whole.
#
# Usage: tst_results_exe.sh PROGRAM-FOLDER OTHER-PROGRAM WINE-PREFIX
#   OTHER-PROGRAM  other_program.exe, the tests' own Windows program (other_program.cpp)
# Needs: what winelib.sh and driver.sh need, xclip and python3.
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/winelib.sh"
source "$here/driver.sh"
check="$here/../x11/results_check.py"

if [ $# -ne 3 ] || [ ! -f "$1/tul.exe" ] || [ ! -f "$2" ]; then
    echo "usage: $0 PROGRAM-FOLDER OTHER-PROGRAM WINE-PREFIX" >&2
    exit 2
fi
for tool in xclip python3; do
    command -v "$tool" >/dev/null || die "$tool is not installed (bash scripts/setup)"
done
folder=$(readlink -f "$1")
other_exe=$(readlink -f "$2")

tul_pid="" holder_pid=""
wine_work_end() {
    [ -z "$holder_pid" ] || kill "$holder_pid" 2>/dev/null
    [ -z "$tul_pid" ] || kill "$tul_pid" 2>/dev/null
}
wine_work results-exe
wine_session "$(readlink -m "$3")" || die "no X server with a window manager"

# --- the other Windows program ----------------------------------------------------------------
other() { wine_run "$other_exe" "$@" 2>>"$work/other.log"; }
# copy KEYS...: the clipboard emptied by another program, then the keys pressed, so that what is
# read next is what they copied.
copy() { other clear || fail "the other program could not empty the clipboard"; xdotool key "$@"; }
# clipboard FORMAT OUT: the clipboard as a Windows program reads it ("text" or "html"), once the
# format is there.
clipboard() { rm -f "$2" && other "$1" "$(windows_path "$(dirname "$2")")\\$(basename "$2")" && [ -f "$2" ]; }
# hold FILE: another program holds FILE with no sharing, from when this returns until release.
hold() {
    rm -f "$work/held" "$work/let-go"
    other hold "$(windows_path "$1")" "$(windows_path "$work")\\held" "$(windows_path "$work")\\let-go" &
    holder_pid=$!
    poll 20 test -f "$work/held"
}
release() {
    touch "$work/let-go"
    poll 10 bash -c "! kill -0 $holder_pid 2>/dev/null"
    wait "$holder_pid"
    holder_pid=""
}

# --- tul's windows ----------------------------------------------------------------------------
# A window of tul other than the main window with this title, if one is up.
other_window() {
    local w
    for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        [ "$w" = "$window" ] || { echo "$w"; return 0; }
    done
    return 1
}
has_window() { other_window "$1" >/dev/null; }
no_window() { ! has_window "$1"; }
# box_text TITLE OUT: what a message box up with that title says, as Windows copies it (Ctrl+C),
# the invisible marks that keep a path on one line left out.
box_text() {
    local box
    box=$(other_window "$1") || return 1
    xdotool windowactivate --sync "$box" 2>/dev/null
    sleep 0.3
    copy ctrl+c
    clipboard text "$2.raw" &&
        python3 -c 'import sys, unicodedata
text = open(sys.argv[1], encoding="utf-8").read()
open(sys.argv[2], "w", encoding="utf-8").write("".join(c for c in text if unicodedata.category(c) != "Cf"))' "$2.raw" "$2"
}
is_active() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; }
# table_came_up WHAT: a file chosen in «Сохранять в файл…» from the menu brings «Результаты
# сеанса» up with what went into it; closed, the main window has the keys again.
table_came_up() {
    local session
    if poll 10 has_window "Результаты сеанса"; then
        session=$(other_window "Результаты сеанса")
        ok "$1: «Результаты сеанса» comes up with it"
        wmctrl -i -c "$session"
        poll 5 no_window "Результаты сеанса" || fail "$1: «Результаты сеанса» stays after closing"
    else fail "$1: no «Результаты сеанса» comes up"; fi
}
# choose_file TITLE NAME: in the file dialog of that title, the name typed and Return.
choose_file() {
    local dialog
    poll 10 has_window "$1" || { echo "no file dialog «$1»"; return 1; }
    dialog=$(other_window "$1")
    xdotool windowactivate --sync "$dialog" 2>/dev/null
    poll 5 is_active "$1" ||
        { echo "the file dialog is not the active window"; return 1; }
    sleep 0.3
    xdotool key End shift+Home
    xdotool type --delay 30 "$2"
    xdotool key Return
    poll 10 no_window "$1" || { echo "the file dialog stays"; return 1; }
    sleep 0.5
}
main_window_keys() { xdotool windowactivate --sync "$window" 2>/dev/null; sleep 0.2; xdotool key "$@"; }
key_sheet() {
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool type --delay 100 "$1"
    sleep 0.8  # the results are up for longer than the moment a key typed ahead is kept off
}
next_sheet() { click 225 172; sleep 0.5; }   # «Следующий испытуемый»

# file_holds N: the run's file holds the first N sheets, each once, every cell as worked out.
file_holds() {
    head -n "$1" "$work/sheets" >"$work/sheets-$1"
    local out
    if out=$(python3 "$check" file "$csv" "$work/sheets-$1") && [ "$out" -eq "$1" ]; then
        ok "$2: the file holds sheets 1 to $1, each once and whole, every cell as worked out"
    else
        fail "$2: the file is not sheets 1 to $1: $out"
    fi
}
# same_text FILE EXPECTED WHAT
same_text() {
    if [ "$(cat "$1")" = "$2" ]; then ok "$3"; else
        fail "$3: the box says"
        sed 's/^/#   /' "$1"
        echo "# expected"
        sed 's/^/#   /' <<<"$2"
    fi
}

python3 "$check" sheets 5 2024 >"$work/sheets"
mapfile -t sheet <"$work/sheets"
mkdir -p "$work/run"
csv="$work/run/результаты.csv"
csv_windows=$(windows_path "$work/run")\\результаты.csv
python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import results_check as r
open(sys.argv[2], "wb").write(b"\xef\xbb\xbf" + (";".join(r.HEADER) + "\r\n").encode())' "$(dirname "$check")" "$csv"

wine_start_tul "$folder" "$work/run"
wait_for_main_window || die "no window \"$title\" within 60 s, or no client area in it"
menu 2  # «Ввод с бланков»

# --- the clipboard ------------------------------------------------------------------------------
key_sheet "${sheet[0]}"
xdotool windowactivate --sync "$window" 2>/dev/null
copy ctrl+c
if clipboard text "$work/row.txt" && out=$(python3 "$check" tsv "$work/row.txt" "$work/sheets" 1); then
    ok "Ctrl+C on the results, CF_UNICODETEXT read by a Windows program: $out"
else fail "Ctrl+C on the results, CF_UNICODETEXT: ${out:-$(tail -3 "$work/other.log")}"; fi
out=""
if clipboard html "$work/row.html" && out=$(python3 "$check" html "$work/row.html" "$work/sheets" 1 --cf-html); then
    ok "Ctrl+C on the results, \"HTML Format\" read by a Windows program: $out"
else fail "Ctrl+C on the results, \"HTML Format\": ${out:-$(tail -3 "$work/other.log")}"; fi
# An X program, through wine's bridge, which takes the X selection once the Windows clipboard changed.
x_clipboard() { xclip -o -selection clipboard -t "$1" >"$2" 2>/dev/null && [ -s "$2" ]; }
poll 5 x_clipboard UTF8_STRING "$work/row-x.txt"
if out=$(python3 "$check" tsv "$work/row-x.txt" "$work/sheets" 1 --lf); then
    ok "Ctrl+C on the results, UTF8_STRING read by an X program through wine: $out"
else fail "Ctrl+C on the results, UTF8_STRING through wine: $out"; fi
poll 5 x_clipboard text/html "$work/row-x.html"
if out=$(python3 "$check" html "$work/row-x.html" "$work/sheets" 1); then
    ok "Ctrl+C on the results, text/html read by an X program through wine: $out"
else fail "Ctrl+C on the results, text/html through wine: $out"; fi
next_sheet

# --- a file held when it is chosen --------------------------------------------------------------
cp "$csv" "$work/before"
hold "$csv" || die "the other program could not hold $csv: $(cat "$work/other.log")"
main_window_keys ctrl+s
choose_file "Сохранять результаты сеанса в файл" "результаты.csv" || fail "choosing the held file"
if poll 10 has_window tul && box_text tul "$work/box1"; then
    same_text "$work/box1" "---------------------------
tul
---------------------------
I/O error 32.
---------------------------
Не удалось открыть файл результатов $csv_windows: файл занят другой программой. Результаты сеанса не потеряны: они в окне «Результаты сеанса». Устраните причину и выберите этот файл ещё раз или выберите другой.
---------------------------
ОК   
---------------------------" "a file held by another program when it is chosen: the error box says so, and that it is not taken"
    xdotool key Return
    poll 10 no_window tul || fail "the error box stays after OK"
else fail "no error box for a file held by another program when it is chosen"; fi
cmp -s "$work/before" "$csv" && ok "the held file's bytes are as they were" || fail "the held file changed"
release
main_window_keys ctrl+s
choose_file "Сохранять результаты сеанса в файл" "результаты.csv" || fail "choosing the file again"
no_window tul || fail "an error box on choosing the file let go"
table_came_up "the file chosen again once the other program let go"
file_holds 1 "the file chosen again once the other program let go"

# --- a file held as a row is written to it ------------------------------------------------------
key_sheet "${sheet[1]}"
next_sheet
file_holds 2 "the second sheet"
cp "$csv" "$work/before"
hold "$csv" || die "the other program could not hold $csv: $(cat "$work/other.log")"
key_sheet "${sheet[2]}"
next_sheet
write_box="---------------------------
tul
---------------------------
I/O error 32.
---------------------------
Не удалось открыть файл результатов $csv_windows: файл занят другой программой. Результаты сеанса не потеряны: они в окне «Результаты сеанса». Устраните причину: строки будут записаны вместе со следующим испытуемым, или запишите их сейчас кнопкой «Сохранить…» в том окне.
---------------------------
ОК   
---------------------------"
if poll 10 has_window tul && box_text tul "$work/box2"; then
    same_text "$work/box2" "$write_box" "the run's file held as a row is written: the error box says so, and how the row goes in"
    xdotool key Return
    poll 10 no_window tul || fail "the error box stays after OK"
else fail "no error box for the run's file held by another program"; fi
cmp -s "$work/before" "$csv" && ok "the held file's bytes are as they were" || fail "the held file changed"
# The row in memory, in no file: «Результаты сеанса» copies it, and closing asks about it.
main_window_keys ctrl+r
if poll 10 has_window "Результаты сеанса"; then
    session=$(other_window "Результаты сеанса")
    xdotool windowactivate --sync "$session" 2>/dev/null
    sleep 0.5
    copy ctrl+c
    if clipboard text "$work/all.txt" && out=$(python3 "$check" tsv "$work/all.txt" "$work/sheets" 3 --header); then
        ok "«Результаты сеанса», Ctrl+C, CF_UNICODETEXT: the row not written is there: $out"
    else fail "«Результаты сеанса», Ctrl+C, CF_UNICODETEXT: ${out:-$(tail -3 "$work/other.log")}"; fi
    out=""
    if clipboard html "$work/all.html" && out=$(python3 "$check" html "$work/all.html" "$work/sheets" 3 --header --cf-html); then
        ok "«Результаты сеанса», Ctrl+C, \"HTML Format\": $out"
    else fail "«Результаты сеанса», Ctrl+C, \"HTML Format\": ${out:-$(tail -3 "$work/other.log")}"; fi
    wmctrl -i -c "$session"
    poll 5 no_window "Результаты сеанса"
else fail "Ctrl+R opened no «Результаты сеанса»"; fi
wmctrl -i -c "$window"
if poll 10 has_window tul && box_text tul "$work/box3"; then
    same_text "$work/box3" "$write_box" "closing with the run's file held: the error box first"
    xdotool key Return
else fail "closing with the run's file held: no error box"; fi
if poll 10 has_window "$title" && box_text "$title" "$work/question"; then
    same_text "$work/question" "---------------------------
$title
---------------------------
Сохранить результаты сеанса?
---------------------------
Не записаны ни в один файл: 1 из 3 испытуемых сеанса. Без сохранения они будут потеряны.
---------------------------
&Сохранить…   &Отмена   &Не сохранять   
---------------------------" "then the question on closing, the row not written counted"
    xdotool key Escape  # «Отмена»
    poll 5 no_window "$title" || fail "«Отмена» leaves the question up"
else fail "closing with the run's file held: no question"; fi
sleep 0.5
kill -0 "$tul_pid" 2>/dev/null && ok "«Отмена» keeps the program" || fail "the program ended on «Отмена»"
cmp -s "$work/before" "$csv" && ok "the held file's bytes are still as they were" || fail "the held file changed"
release

# «Сохранить…» in «Результаты сеанса», the run's file chosen: the row waiting goes in.
main_window_keys ctrl+r
if poll 10 has_window "Результаты сеанса"; then
    session=$(other_window "Результаты сеанса")
    xdotool windowactivate --sync "$session" 2>/dev/null
    read -r sx sy sh < <(xwininfo -id "$session" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
        /Height:/{h=$2} END{print x, y, h}')
    xdotool mousemove $((sx + 133)) $((sy + sh - 27)) click 1  # «Сохранить…», second of the buttons below
    choose_file "Сохранить результаты в файл" "результаты.csv" || fail "«Сохранить…» into the run's file"
    file_holds 3 "«Сохранить…» once the other program let go"
    wmctrl -i -c "$session"
    poll 5 no_window "Результаты сеанса"
else fail "Ctrl+R opened no «Результаты сеанса»"; fi
key_sheet "${sheet[3]}"
next_sheet
file_holds 4 "the next sheet after «Сохранить…»"

# Once more held as a row is written; then, let go, the file chosen again with «Сохранять в файл…».
hold "$csv" || die "the other program could not hold $csv: $(cat "$work/other.log")"
key_sheet "${sheet[4]}"
next_sheet
if poll 10 has_window tul; then xdotool key Return; poll 10 no_window tul; else fail "no error box, the file held once more"; fi
release
main_window_keys ctrl+s
choose_file "Сохранять результаты сеанса в файл" "результаты.csv" || fail "choosing the run's file again"
file_holds 5 "the run's file chosen again once the other program let go"
table_came_up "the run's file chosen again"

wmctrl -i -c "$window"
if poll 20 bash -c "! kill -0 $tul_pid 2>/dev/null"; then
    wait "$tul_pid"
    status=$?
    [ "$status" -eq 0 ] && ok "every row in the file: closing asks nothing, exit code 0" || fail "exit code $status"
    tul_pid=""
else
    fail "the program did not end on closing with every row in the file"
    has_window "$title" && box_text "$title" "$work/question" && sed 's/^/#   /' "$work/question"
fi
file_holds 5 "after closing"

[ "$failures" -eq 0 ] || { echo "# $failures failed"; exit 1; }
echo "# all passed"
