#!/usr/bin/env bash
# The real tul opens its guide and its answer sheet with the desktop's viewer: F1, and
# «?» → «Бланк для печати» by keys, each hand xdg-open (a stand-in first on PATH that records
# what it is asked) the local-file URL of the file beside the program; with no viewer on the
# system at all, a notice says so and the window goes on.
#
# Usage: tst_documents.sh path/to/tul   (the build tree's tul: its paper/ folder beside it)
# Needs: Xvfb, openbox, xdotool, x11-utils, setpriv.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 path/to/tul" >&2
    exit 2
fi
tul=$(realpath "$1")
paper=$(dirname "$tul")/paper
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=SCRIPTDIR/../support/xdesktop.sh
source "$here/../support/xdesktop.sh"
# shellcheck source=SCRIPTDIR/../support/testlib.sh
source "$here/../support/testlib.sh"
export LC_ALL=C.UTF-8  # the title is Cyrillic

for tool in Xvfb openbox xdotool xprop xdpyinfo setpriv; do
    command -v "$tool" >/dev/null || { echo "FAIL - $tool is not installed (bash scripts/setup)"; exit 1; }
done
for file in guide-ru.html answer-sheet.pdf; do
    [ -f "$paper/$file" ] || { echo "FAIL - $paper/$file is not built"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-documents.XXXXXX")
mkdir -p "$work/cwd" "$work/bin" "$work/nothing"
tul_pid=""
stop_tul() {
    if [ -n "$tul_pid" ]; then
        kill "$tul_pid" 2>/dev/null
        wait "$tul_pid" 2>/dev/null
        tul_pid=""
    fi
}
cleanup() {
    stop_tul
    x_desktop_down
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

x_private_session "$work" || { echo "FAIL - cannot make a session in $work"; exit 1; }
# No desktop of the caller's: the toolkit then hands a document to xdg-open.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID

# The stand-in viewer: one line per argument, one file per call.
cat >"$work/bin/xdg-open" <<STANDIN
#!/bin/sh
printf '%s\n' "\$@" >"$work/opened.\$\$.part" && mv "$work/opened.\$\$.part" "$work/opened.\$\$"
STANDIN
chmod +x "$work/bin/xdg-open"

x_desktop_up "$work" 1024 768 Openbox || { cat "$x_desktop_log"; echo "FAIL - $x_desktop_error"; exit 1; }

# Starts tul with the given PATH; sets window to its main window, focused.
start_tul() {
    (cd "$work/cwd" && exec "${guard[@]}" env PATH="$1" "$tul") >"$work/tul.log" 2>&1 &
    tul_pid=$!
    window=$(timeout 20 xdotool search --sync --name "^Тест тулографии$" | head -1)
    if [ -z "$window" ]; then
        fail "no window of tul within 20 s; its output:"
        sed 's/^/#   /' "$work/tul.log"
        return 1
    fi
    xdotool windowactivate --sync "$window" 2>/dev/null
    poll 5 sh -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $window ]"
}
opened_count() { find "$work" -maxdepth 1 -name 'opened.*' ! -name '*.part' | wc -l; }
# The arguments of the latest call of the stand-in, once there are as many calls as asked.
last_opened() {
    poll 10 sh -c "[ \$(find '$work' -maxdepth 1 -name 'opened.*' ! -name '*.part' | wc -l) -ge $1 ]" || return 1
    cat "$(ls -t "$work"/opened.* | grep -v '\.part$' | head -1)"
}
url_of() { python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).resolve().as_uri())' "$1"; }

if start_tul "$work/bin:$PATH"; then
    xdotool key --clearmodifiers F1
    got=$(last_opened 1)
    want=$(url_of "$paper/guide-ru.html")
    if [ "$got" = "$want" ]; then ok "F1 hands the viewer the guide beside the program: $got"
    else fail "F1 handed the viewer «${got:-nothing within 10 s}», not $want"; fi

    # F10 opens «Тест»; Right goes on to «?», whose first item is «Руководство».
    xdotool key --clearmodifiers F10
    sleep 0.3
    xdotool key --clearmodifiers Right
    sleep 0.3
    xdotool key --clearmodifiers Down Return
    got=$(last_opened 2)
    want=$(url_of "$paper/answer-sheet.pdf")
    if [ "$got" = "$want" ]; then ok "«?» → «Бланк для печати» by keys hands the viewer the sheet: $got"
    else fail "«?» → «Бланк для печати» handed the viewer «${got:-nothing within 10 s}», not $want"; fi
    kill -0 "$tul_pid" 2>/dev/null && ok "tul goes on" || fail "tul ended"
    stop_tul
fi

# No viewer anywhere on PATH: a notice, titled as the program, comes up over the main window.
if start_tul "$work/nothing"; then
    before=$(opened_count)
    xdotool key --clearmodifiers F1
    if poll 10 sh -c "[ \$(xdotool search --name '^Тест тулографии$' 2>/dev/null | wc -l) -ge 2 ]"; then
        ok "with no viewer on the system, F1 brings up a notice"
    else
        fail "with no viewer on the system, F1 brought up no notice within 10 s"
    fi
    [ "$(opened_count)" = "$before" ] || fail "something was opened with no viewer on PATH"
    xdotool key --clearmodifiers Return
    if poll 5 sh -c "[ \$(xdotool search --name '^Тест тулографии$' 2>/dev/null | wc -l) -eq 1 ]"; then
        ok "Return closes the notice; the main window stays"
    else
        fail "the notice did not close on Return"
    fi
    stop_tul
fi

[ "$failures" -eq 0 ]
