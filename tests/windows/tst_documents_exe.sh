#!/usr/bin/env bash
# The real tul.exe under wine, from its program folder: F1 and «?» → «Бланк для печати» hand the
# desktop's viewer (a stand-in registered for .html and .pdf, which records what it is asked to
# open) the guide and the sheet beside tul.exe in the program folder.
#
# Usage: tst_documents_exe.sh PROGRAM-FOLDER WINE-PREFIX
# Needs: what winelib.sh and driver.sh need.
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/winelib.sh"
source "$here/driver.sh"

if [ $# -ne 2 ] || [ ! -f "$1/tul.exe" ]; then
    echo "usage: $0 PROGRAM-FOLDER WINE-PREFIX" >&2
    exit 2
fi
folder=$(readlink -f "$1")

tul_pid=""
# The prefix the tests make has no viewer for either type: the keys are the test's own, and go
# again at its end.
classes=('HKCR\.html' 'HKCR\.pdf' 'HKCR\tul.standin')
forget_standin() {
    local key
    for key in "${classes[@]}"; do wine_run reg delete "$key" /f >/dev/null 2>&1; done
}
wine_work_end() {
    [ -z "$tul_pid" ] || kill "$tul_pid" 2>/dev/null
    forget_standin
}
wine_work tul-documents
wine_session "$(readlink -f "$2")" || die "no X server with a window manager"

# The stand-in viewer: the shell's own echo, appending the path it is given to a file.
record=$(windows_path "$work")\\opened.txt
wine_run reg add 'HKCR\.html' /ve /d tul.standin /f >/dev/null 2>&1 &&
    wine_run reg add 'HKCR\.pdf' /ve /d tul.standin /f >/dev/null 2>&1 &&
    wine_run reg add 'HKCR\tul.standin\shell\open\command' /ve \
        /d "cmd.exe /c echo %1>>$record" /f >/dev/null 2>&1 ||
    die "cannot register the stand-in viewer"

mkdir -p "$work/cwd"
wine_start_tul "$folder" "$work/cwd"
wait_for_main_window || die "no window \"$title\" within 60 s"
xdotool windowactivate --sync "$window" 2>/dev/null

# The path the stand-in was given the Nth time, once it has been.
opened() {
    poll 20 bash -c "[ \$(cat '$work/opened.txt' 2>/dev/null | grep -c .) -ge $1 ]" || return 1
    sed -n "$1p" "$work/opened.txt" | tr -d '\r' | sed 's/ *$//'
}

xdotool key --clearmodifiers F1
got=$(opened 1)
want=$(windows_path "$folder/guide-ru.html")
if [ "${got,,}" = "${want,,}" ]; then ok "F1 hands the viewer the guide in the program folder: $got"
else fail "F1 handed the viewer «${got:-nothing within 20 s}», not $want"; fi

# «?» is the menu bar's second title, right of «Тест»; «Бланк для печати» its second item.
xdotool mousemove $((client_x + 48)) $((central_y - 9)) click 1
sleep 0.5
xdotool key Down Down Return
got=$(opened 2)
want=$(windows_path "$folder/answer-sheet.pdf")
if [ "${got,,}" = "${want,,}" ]; then ok "«?» → «Бланк для печати» hands the viewer the sheet: $got"
else fail "«?» → «Бланк для печати» handed the viewer «${got:-nothing within 20 s}», not $want"; fi

kill -0 "$tul_pid" 2>/dev/null && ok "tul.exe goes on" || fail "tul.exe ended"
[ "$failures" -eq 0 ]
