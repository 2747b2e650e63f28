#!/usr/bin/env bash
# The real tul.exe under wine, from its program folder as it is deployed (no DLL from anywhere
# else), driven with the mouse and keys as a person drives it, in an X server with openbox:
#  - one blank-entry sheet: twenty presses of the answer buttons, the results, the next sheet;
#    report.txt appears, empty, with the twentieth press and not before;
#  - one sheet keyed with the digit keys (top row and keypad, US and AZERTY layouts) and
#    Backspace: report.txt appears with the twentieth answer and not before;
#  - one sheet keyed twice with «Двойной ввод», a slip in the first pass settled by the paper's
#    answer: the results only then, and their scores those of the paper;
#  - three sheets keyed with no delay between the keys, equal neighbours within a millisecond,
#    and a digit held for a second: every press counts, the held digit once;
#  - one on-screen respondent: the instruction, twenty items answered with the options and
#    "Продолжить", the results;
#  - the error box when a directory is named report.txt;
#  - the close box and the menu item "Выход" end the program with exit code 0.
# A screenshot of every screen goes to SHOTS-DIR.
#
# Usage: tst_tul_exe.sh PROGRAM-FOLDER WINE-PREFIX SHOTS-DIR
# Needs: what winelib.sh needs, and xdotool, xwininfo, setxkbmap and ImageMagick's import and convert.
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/winelib.sh"
source "$here/driver.sh"

if [ $# -ne 3 ] || [ ! -f "$1/tul.exe" ]; then
    echo "usage: $0 PROGRAM-FOLDER WINE-PREFIX SHOTS-DIR" >&2
    exit 2
fi
folder=$(readlink -f "$1")
shots=$3
mkdir -p "$shots"
shots=$(readlink -f "$shots")



tul_pid=""
wine_work_end() { [ -z "$tul_pid" ] || kill "$tul_pid" 2>/dev/null; }
wine_work tul-exe
wine_session "$(readlink -m "$2")" || die "no X server with a window manager"

start_tul() {   # start_tul WORKING-DIRECTORY
    wine_start_tul "$folder" "$1"
    wait_for_main_window || die "no window \"$title\" within 60 s, or no client area in it"
}

# ends_with_zero HOW: waits for the program to end after HOW, and checks its exit code.
ends_with_zero() {
    local status
    discard_results  # the sheets keyed here are in no file
    if ! poll 20 bash -c "! kill -0 $tul_pid 2>/dev/null"; then
        fail "$1 did not end the program within 20 s"
        return
    fi
    wait "$tul_pid"
    status=$?
    tul_pid=""
    [ "$status" -eq 0 ] && ok "$1 ends the program with exit code 0" ||
        fail "$1 ended the program with exit code $status"
}

# --- one blank-entry sheet ------------------------------------------------------------------
mkdir -p "$work/blank"
start_tul "$work/blank"
ok "tul.exe starts from its program folder and shows \"$title\""
shot 01-start
menu 2
shot 02-blank-item-1
sheet=(4 1 7 2 6 3 5 4 4 1 7 2 6 3 5 4 1 2 3 5)
early=""
for i in $(seq 0 19); do
    [ "$i" -eq 19 ] && shot 03-blank-item-20
    click "$(b_x "${sheet[$i]}")" "$b_y"
    [ "$i" -lt 19 ] && [ -e "$work/blank/report.txt" ] && early="${early:-$((i + 1))}"
done
[ -z "$early" ] && ok "no report.txt while the sheet is keyed" || fail "report.txt appeared after press $early"
if poll 10 test -f "$work/blank/report.txt"; then
    size=$(stat -c %s "$work/blank/report.txt")
    [ "$size" -eq 0 ] && ok "the twentieth press shows the results: report.txt made, empty" ||
        fail "report.txt has $size bytes"
else
    fail "no report.txt after twenty presses"
fi
shot 04-blank-results
click 225 172  # next1, "Следующий испытуемый"
shot 05-blank-next-sheet
wmctrl -c "$title" 2>/dev/null || xdotool windowclose "$window" 2>/dev/null
ends_with_zero "the close box"

# --- a sheet keyed with the digit keys and Backspace ----------------------------------------
# The top row and the keypad on a US layout, then the top row's keys by their place on a French
# (AZERTY) one, where they type & é " ' ( - è. report.txt is made by the twentieth answer: not
# after nineteen answers, one taken back and keyed again, and at once after one more.
mkdir -p "$work/digits"
start_tul "$work/digits"
menu 2
press_keys() { local key; for key in "$@"; do xdotool key "$key"; sleep 0.15; done; }
press_keys 1 2 3 4 5 6 7 1 2 3 KP_4 KP_5 KP_6 KP_7 KP_1 KP_2
setxkbmap fr && sleep 1
press_keys 12 13 14 BackSpace 15  # items 17 to 19 by place ("3", "4", "5"), 19 taken back, keyed as "6"
sleep 1
[ ! -e "$work/digits/report.txt" ] && ok "nineteen answers by digit keys, one taken back with Backspace: no results yet" ||
    fail "report.txt appeared before the twentieth answer by digit keys"
shot 11-digits-item-20
press_keys 16  # item 20: "7" by place
if poll 10 test -f "$work/digits/report.txt"; then
    ok "the twentieth answer by digit keys shows the results: report.txt made"
else
    fail "no report.txt after twenty answers by digit keys"
fi
setxkbmap us
shot 12-digits-results
wmctrl -c "$title" 2>/dev/null || xdotool windowclose "$window" 2>/dev/null
ends_with_zero "the close box after a sheet keyed by digits"

# --- one sheet keyed twice, with a difference ----------------------------------------------
# «Двойной ввод» on: the first pass has a slip on item 9, the second is right; no results after
# either pass, the difference comes up and is settled by the paper's answer, and then the
# results come. Their scores are checked against the same paper keyed once, and the slipped pass
# keyed once, in the same window: pixel for pixel the paper's, and not the slip's.
mkdir -p "$work/double"
start_tul "$work/double"
menu 2  # «Ввод с бланков»
menu 2  # «Двойной ввод», below the greyed «Ввод с бланков» (which the arrows reach on Windows)
paper=(5 2 6 3 4 1 7 2 5 3 6 4 2 5 1 7 3 6 2 4)
slipped=("${paper[@]}")
slipped[8]=7
scores_shot() {  # the six scores of the results screen, left of the lines beside them
    sleep 0.8
    import -window root -crop "200x110+$((client_x + 45))+$((central_y + 30))" +repage "$work/$1.png" 2>/dev/null
}
press_keys "${slipped[@]}"
sleep 1
shot 13-double-second-pass
[ ! -e "$work/double/report.txt" ] && ok "double entry: after the first pass no results, the sheet is keyed again" ||
    fail "double entry: report.txt appeared after the first pass"
press_keys "${paper[@]}"
sleep 1
shot 14-double-difference
[ ! -e "$work/double/report.txt" ] && ok "double entry: the passes differ, no results before the difference is settled" ||
    fail "double entry: report.txt appeared before the difference was settled"
press_keys "${paper[8]}"
if poll 10 test -f "$work/double/report.txt"; then
    ok "double entry: the difference settled by the paper's answer shows the results"
else
    fail "double entry: no results after the difference was settled"
fi
scores_shot settled
shot 15-double-results
menu 2        # «Двойной ввод» off again
click 225 172 # «Следующий испытуемый»
press_keys "${paper[@]}"
scores_shot paper
click 225 172
press_keys "${slipped[@]}"
scores_shot slip
pixels() { convert "$work/$1.png" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
if [ "$(pixels settled)" = "$(pixels paper)" ] && [ "$(pixels paper)" != "$(pixels slip)" ]; then
    ok "double entry: the settled sheet scores as the paper keyed once, not as the slipped pass"
else
    fail "double entry: the settled sheet's scores ($(pixels settled)) are not the paper's ($(pixels paper)), or the slip's ($(pixels slip)) do not differ"
    cp "$work/settled.png" "$shots/double-scores-settled.png"
    cp "$work/paper.png" "$shots/double-scores-paper.png"
    cp "$work/slip.png" "$shots/double-scores-slip.png"
fi
wmctrl -c "$title" 2>/dev/null || xdotool windowclose "$window" 2>/dev/null
ends_with_zero "the close box after a sheet keyed twice"

# --- keys with no delay between them, and a held key ----------------------------------------
# Windows marks a held key's repeats itself, and the program counts every press it does not
# mark. Three sheets of runs of equal answers keyed by xdotool with no delay, on one connection,
# so that equal neighbours come within the same millisecond: each scores pixel for pixel as the
# same sheet keyed a key at a time (a key lost leaves the sheet unfinished, a key counted twice
# ends it early). Then, with the X server repeating held keys, a digit held for a second and
# nineteen more keys a key at a time: the same scores as the sheet keyed a key at a time, so the
# held digit keyed one answer.
mkdir -p "$work/fast"
start_tul "$work/fast"
menu 2
fast_sheets=(11552266667777222222 33337711144446655552 22111666111655552231)
for s in 0 1 2; do
    digits=$(sed 's/./& /g' <<<"${fast_sheets[$s]}")
    # shellcheck disable=SC2086  # one key a word
    xdotool key --delay 0 $digits
    scores_shot "fast-$s"
    click 225 172  # «Следующий испытуемый»
    # shellcheck disable=SC2086
    press_keys $digits
    scores_shot "slow-$s"
    click 225 172
    if [ "$(pixels "fast-$s")" = "$(pixels "slow-$s")" ]; then
        ok "sheet ${fast_sheets[$s]} keyed with no delay scores as keyed a key at a time: no key lost"
    else
        fail "sheet ${fast_sheets[$s]} keyed with no delay does not score as keyed a key at a time"
        cp "$work/fast-$s.png" "$work/slow-$s.png" "$shots/"
    fi
done
xset r on
xset q | grep -q "auto repeat:  on" && ok "the X server repeats held keys" ||
    fail "the X server does not repeat held keys: $(xset q | grep "auto repeat")"
held=(3 1 7 2 6 3 5 4 4 1 7 2 6 3 5 4 1 2 3 5)
xdotool keydown 3
sleep 1
xdotool keyup 3
sleep 0.3
press_keys "${held[@]:1}"
scores_shot held
click 225 172
press_keys "${held[@]}"
scores_shot held-slow
if [ "$(pixels held)" = "$(pixels held-slow)" ]; then
    ok "a digit held for a second keys one answer"
else
    fail "a digit held for a second does not key one answer"
    cp "$work/held.png" "$work/held-slow.png" "$shots/"
fi
wmctrl -c "$title" 2>/dev/null || xdotool windowclose "$window" 2>/dev/null
ends_with_zero "the close box after keys with no delay"

# --- one on-screen respondent ---------------------------------------------------------------
mkdir -p "$work/onscreen"
start_tul "$work/onscreen"
menu 1
shot 06-instruction
# The toolkit's own texts come in Russian from the program folder (qt.conf, translations/).
xdotool mousemove $((client_x + 225)) $((central_y + 50)) click 3
sleep 0.6
import -window root -crop "$((win_w + 200))x$((win_h + 100))+${win_x}+${win_y}" "$shots/06-instruction-context-menu.png" 2>/dev/null
xdotool key Escape
sleep 0.3
click 225 162  # next, "Продолжить"
shot 07-item-1
answers=(7 1 7 7 1 1 1 7 7 1 7 7 1 1 1 7 7 1 1 1)
for i in $(seq 0 19); do
    click $((10 + ${r_x[${answers[$i]}]} + 8)) "$r_y"
    [ "$i" -eq 19 ] && shot 08-item-20-answered
    click 225 212  # next3, "Продолжить"
done
if poll 10 test -f "$work/onscreen/report.txt"; then
    ok "the twentieth item leads to the results: report.txt made"
else
    fail "no report.txt after twenty items"
fi
shot 09-onscreen-results
menu 4  # "Выход": "Выполнить" stays in the menu, disabled (on Windows the arrows stop on it too), "Ввод с бланков" and "Двойной ввод" are hidden, "Результаты сеанса" and "Сохранять в файл…" come before it
ends_with_zero "the menu item \"Выход\""

# --- the error box: a directory named report.txt ---------------------------------------------
mkdir -p "$work/denied/report.txt"
start_tul "$work/denied"
menu 2
for i in $(seq 1 20); do click "$(b_x 4)" "$b_y"; done
box=""
find_box() { box=$(xdotool search --onlyvisible --name '^tul$' 2>/dev/null | head -1); [ -n "$box" ]; }
if poll 10 find_box; then
    ok "an error box titled \"tul\" opens"
    sleep 0.5
    import -window root "$shots/10-error-box.png" 2>/dev/null
    xdotool key Return
    poll 10 bash -c "! xdotool search --onlyvisible --name '^tul\$' >/dev/null 2>&1" &&
        ok "OK closes the error box" || fail "the error box stays after OK"
else
    fail "no error box for a directory named report.txt"
fi
[ -d "$work/denied/report.txt" ] && ok "the directory named report.txt is left as it was" ||
    fail "the directory named report.txt is gone"
wmctrl -c "$title" 2>/dev/null || xdotool windowclose "$window" 2>/dev/null
ends_with_zero "the close box after an error"

echo "# screenshots in $shots"
[ "$failures" -eq 0 ] || { echo "# $failures failed"; exit 1; }
echo "# all passed"
