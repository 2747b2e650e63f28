#!/usr/bin/env bash
# Input made in the last instant of the report step does not reach the results screen. The real
# tul under Xvfb and openbox, with the read shim preloaded: the read of report.txt that finds its
# end holds the window's thread where it waits for events; meanwhile keys and a click go through
# the X server (one xdotool connection, ended by a round trip, so the server has taken them all
# before the read is let go), to tul's queue, which nothing fetches until the step has ended. The
# screen must then be the sheet's results, pixel for pixel as with nothing in the way.
#
# Usage: tst_input_flush.sh path/to/tul path/to/libtul_readshim.so
# Needs: Xvfb, openbox, xdotool, wmctrl, x11-utils, ImageMagick.
set -uo pipefail

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -f "$2" ]; then
    echo "usage: $0 path/to/tul path/to/libtul_readshim.so" >&2
    exit 2
fi
tul=$(realpath "$1")
readshim=$(realpath "$2")
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=SCRIPTDIR/../support/xdesktop.sh
source "$here/../support/xdesktop.sh"
export LC_ALL=C.UTF-8

readonly title="Тест тулографии"
# ok, fail, die
# shellcheck source=SCRIPTDIR/../support/testlib.sh
source "$here/../support/testlib.sh"

for tool in Xvfb openbox xdotool wmctrl xwininfo xprop setpriv import convert; do
    command -v "$tool" >/dev/null || die "$tool is not installed (bash scripts/setup)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-flush.XXXXXX")
mkdir -p "$work/cwd" "$work/hold"
shots_dir=${TUL_SHOTS_DIR:-}
[ -n "$shots_dir" ] && mkdir -p "$shots_dir"
tul_pid=""
cleanup() {
    [ -n "$tul_pid" ] && touch "$work/hold/go" && kill "$tul_pid" 2>/dev/null && wait "$tul_pid" 2>/dev/null
    x_desktop_down
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

x_private_session "$work" || die "cannot make a session in $work"

x_desktop_up "$work" 1024 768 Openbox || { cat "$x_desktop_log"; die "$x_desktop_error"; }
ok "Xvfb and openbox on $DISPLAY"

find_window() { client=$(xdotool search --onlyvisible --pid "$tul_pid" --name "^$title\$" 2>/dev/null | head -n 1); [ -n "$client" ]; }
tul_ended() { ! kill -0 "$tul_pid" 2>/dev/null; }
click() { xdotool mousemove --window "$client" "$1" "$2" click 1; sleep 0.05; }
choose_blank() { click 20 10; poll 5 x_menu_open "$tul_pid"; sleep 0.2; click 50 50; poll 5 x_menu_closed "$tul_pid"; sleep 0.2; }
first_answers() { xdotool mousemove --window "$client" 106 111 click --repeat 19 --delay 40 1; sleep 0.3; }
pointer_away() { xdotool mousemove 0 767; sleep 0.3; }
shot() {
    local w h x y
    read -r w h x y < <(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x = $NF}
        /Absolute upper-left Y:/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF} END {print w, h, x, y}')
    import -window root -crop "${w}x${h}+${x}+${y}" +repage -strip "$2"
}
pixels() { convert "$1" rgb:- | md5sum | cut -d' ' -f1; }
shot_settled() {
    local i next="${2%.png}.next.png"
    shot "$1" "$2"
    for i in 1 2 3 4 5 6 7 8 9 10; do
        sleep 0.2; shot "$1" "$next"
        [ "$(pixels "$2")" = "$(pixels "$next")" ] && { rm -f "$next"; return 0; }
        mv "$next" "$2"
    done
}
start_tul() {
    (cd "$work/cwd" && exec env "$@" "${guard[@]}" "$tul" </dev/null >"$work/tul.log" 2>&1) &
    tul_pid=$!
    poll 10 find_window || die "no window of tul within 10 s"
    sleep 0.5
}
close_tul() {
    local rc
    wmctrl -i -c "$client"
    x_discard_results "$tul_pid"  # the sheets of this run are in no file: «Не сохранять»
    if poll 5 tul_ended; then
        wait "$tul_pid"; rc=$?; tul_pid=""
        [ "$rc" -eq 0 ] && ok "$1: closed, exit code 0" || fail "$1: closed, exit code $rc"
    else
        fail "$1: still runs 5 s after the close"
        kill "$tul_pid"; wait "$tul_pid" 2>/dev/null; tul_pid=""
    fi
}

# The reference: a sheet of answers "3" at the left, with nothing in the way.
start_tul
choose_blank
first_answers
click 106 111
pointer_away
shot_settled "$client" "$work/results.png"
close_tul "the reference sheet"

# The same sheet with the last read held while input is made.
rm -f "$work/cwd/report.txt"
printf 'line\n' >"$work/cwd/report.txt"
asan=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
start_tul LD_PRELOAD="$readshim" TUL_READSHIM_HOLD_DIR="$work/hold" ASAN_OPTIONS="$asan"
choose_blank
first_answers
click 106 111   # the twentieth answer: the report step begins
held() { [ -e "$work/hold/held" ]; }
if poll 5 held; then
    # Where "Следующий испытуемый" comes, a press of the space bar and of Return for the button
    # that will have the focus, and the seven answer keys; then a round trip on the same
    # connection (the pointer's place is asked for), so that the server has taken all of it.
    xdotool mousemove --window "$client" 225 189 click 1 key space Return 1 2 3 4 5 6 7 \
        getmouselocation >/dev/null
    # And from another connection, a round trip of its own.
    xprop -root _NET_ACTIVE_WINDOW >/dev/null
    sleep 0.05   # the worker has long since ended the step; the window's thread is still held
    touch "$work/hold/go"
    ok "the last read was held; a click and nine keys were given meanwhile"
else
    touch "$work/hold/go"
    fail "the read shim did not hold the last read of report.txt within 5 s: nothing was tested"
fi
pointer_away
shot_settled "$client" "$work/held-results.png"
if [ "$(pixels "$work/results.png")" = "$(pixels "$work/held-results.png")" ]; then
    ok "the screen is the sheet's results, pixel for pixel: none of the input reached it"
else
    fail "the screen is not the sheet's results: input made while the step ended reached it"
    [ -n "$shots_dir" ] && cp "$work/held-results.png" "$shots_dir/flush-held-results.png" &&
        cp "$work/results.png" "$shots_dir/flush-results.png"
fi
close_tul "after the held read"

if [ "$failures" -ne 0 ]; then
    echo "# tul's output:"
    sed 's/^/#   /' "$work/tul.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
