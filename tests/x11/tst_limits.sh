#!/usr/bin/env bash
# The real tul under Xvfb and openbox at the edge of its resources, set with prlimit: an
# open-file limit from 6 up, an address-space limit from 90 MB up, and a worker thread that
# cannot be started. At each the program either refuses to start with one line on standard error
# and exit code 1, or works: a keyed sheet shows its results, or an error box that is painted,
# closes on Return and comes back painted on the next try; closing the main window then ends the
# program with exit code 0. It never runs on without a window, never crashes.
#
# Usage: tst_limits.sh path/to/tul
# Needs: Xvfb, openbox, xdotool, wmctrl, x11-utils, ImageMagick, prlimit (util-linux).
# With TUL_SHOTS_DIR set, the error boxes' screenshots are kept there.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 path/to/tul" >&2
    exit 2
fi
tul=$(realpath "$1")
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=SCRIPTDIR/../support/xdesktop.sh
source "$here/../support/xdesktop.sh"
export LC_ALL=C.UTF-8

readonly title="Тест тулографии" error_title="tul"
# ok, fail, die
# shellcheck source=SCRIPTDIR/../support/testlib.sh
source "$here/../support/testlib.sh"

# The sanitizers' runtimes need descriptors and address space of their own (the undefined-
# behaviour checks open a pipe to test memory, AddressSanitizer maps terabytes of shadow): under
# these limits they, not the program, would fail. Exit code 77 is a skip to ctest.
if ldd "$tul" 2>/dev/null | grep -q 'libasan\|libubsan\|libtsan'; then
    echo "SKIP - $tul is built with the sanitizers, whose runtimes need what the limits take away"
    exit 77
fi

for tool in Xvfb openbox xdotool wmctrl xwininfo xprop prlimit setpriv import convert; do
    command -v "$tool" >/dev/null || die "$tool is not installed (bash scripts/setup)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-limits.XXXXXX")
mkdir -p "$work/cwd"
shots_dir=${TUL_SHOTS_DIR:-}
[ -n "$shots_dir" ] && mkdir -p "$shots_dir"
tul_pid=""
cleanup() {
    [ -n "$tul_pid" ] && kill "$tul_pid" 2>/dev/null && wait "$tul_pid" 2>/dev/null
    x_desktop_down
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

x_private_session "$work" || die "cannot make a session in $work"

x_desktop_up "$work" 1024 768 Openbox || { cat "$x_desktop_log"; die "$x_desktop_error"; }
ok "Xvfb and openbox on $DISPLAY"

windows_named() { xdotool search --all --onlyvisible --pid "$tul_pid" --name "^$1\$" 2>/dev/null; }
tul_ended() { ! kill -0 "$tul_pid" 2>/dev/null; }
window_or_end() { client=$(windows_named "$title" | head -n 1); [ -n "$client" ] || tul_ended; }
error_box_up() { error_box=$(windows_named "$error_title" | head -n 1); [ -n "$error_box" ]; }
error_box_gone() { ! error_box_up; }
click() { xdotool mousemove --window "$client" "$1" "$2" click 1; sleep 0.05; }
choose_blank() {
    click 20 10; poll 5 x_menu_open "$tul_pid"; sleep 0.2
    click 50 50; poll 5 x_menu_closed "$tul_pid"; sleep 0.2
}
press_last() { click 226 111; }   # the fourth answer button, "0"
# The first nineteen answers, all "3" at the left: one press after another at one place.
first_answers() { xdotool mousemove --window "$client" 106 111 click --repeat 19 --delay 40 1; sleep 0.2; }
shot() {
    local w h x y
    read -r w h x y < <(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x = $NF}
        /Absolute upper-left Y:/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF} END {print w, h, x, y}')
    import -window root -crop "${w}x${h}+${x}+${y}" +repage -strip "$2"
}
# The error box is painted: its critical icon's red is there (an unpainted box shows what lay
# beneath it: the main window's grey and the answer buttons), and so is its OK button's frame.
red_pixels() { convert "$1" -fx '(r > 0.7 && g < 0.35 && b < 0.35) ? 1 : 0' -format '%[fx:round(mean * w * h)]' info:; }

# start LIMITS...: tul in $work/cwd under prlimit with those limits and no descriptor but 0, 1 and
# 2 (the caller's others would count against the limit); waits for its window or its end.
start() {
    rm -rf "$work/cwd" && mkdir -p "$work/cwd"
    (cd "$work/cwd" && exec "${guard[@]}" prlimit "$@" -- bash -c \
        'for fd in $(ls /proc/$$/fd); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done; exec "$0"' "$tul" \
        </dev/null >"$work/out" 2>"$work/err") &
    tul_pid=$!
    client=""
    poll 10 window_or_end
}
# refused WHAT: tul ended on its own, with exit code 1, nothing on standard output and one line
# on standard error.
refused() {
    local rc
    wait "$tul_pid"; rc=$?; tul_pid=""
    if [ "$rc" -eq 1 ] && [ ! -s "$work/out" ] && [ "$(wc -l <"$work/err")" -eq 1 ]; then
        ok "$1: refuses to start, exit code 1: $(cat "$work/err")"
        return 0
    fi
    fail "$1: ended with exit code $rc before its window, saying:"
    sed 's/^/#   /' "$work/out" "$work/err"
    return 1
}
expect_end() {
    local rc
    x_discard_results "$tul_pid"  # the sheets of this run are in no file: «Не сохранять»
    if poll 5 tul_ended; then
        wait "$tul_pid"; rc=$?; tul_pid=""
        [ "$rc" -eq 0 ] && ok "$1: closed, exit code 0" || { fail "$1: closed, exit code $rc"; sed 's/^/#   /' "$work/err"; }
    else
        fail "$1: still runs 5 s after its main window was closed"
        kill "$tul_pid"; wait "$tul_pid" 2>/dev/null; tul_pid=""
    fi
}
# error_box_painted WHAT NAME: the box is up and painted; Return closes it.
error_box_painted() {
    sleep 0.3
    shot "$error_box" "$work/box.png"
    [ -n "$shots_dir" ] && cp "$work/box.png" "$shots_dir/$2.png"
    local red
    red=$(red_pixels "$work/box.png")
    if [ "$red" -ge 100 ]; then ok "$1: the error box is painted ($red pixels of its icon's red)"
    else fail "$1: the error box is not painted ($red pixels of its icon's red)"; fi
    xdotool key Return
    poll 5 error_box_gone && ok "$1: Return closes the error box" || fail "$1: the error box stays up after Return"
}
# sheet WHAT NAME: keys a blank-entry sheet; its results, or a painted error box, twice.
outcome=""
sheet() {
    choose_blank
    first_answers
    press_last
    if poll 5 error_box_up; then
        outcome=error
        error_box_painted "$1" "$2"
        press_last   # the sheet was given back: its last answer again
        if poll 5 error_box_up; then
            error_box_painted "$1, once more" "$2-again"
        elif [ -f "$work/cwd/report.txt" ]; then
            ok "$1: the last answer pressed again shows the results"
        else
            fail "$1: the last answer pressed again shows neither results nor an error box"
        fi
    elif [ -f "$work/cwd/report.txt" ]; then
        outcome=results
        ok "$1: the sheet's results, report.txt made"
    else
        outcome=none
        fail "$1: after the last answer neither results nor an error box"
        shot "$client" "$work/nothing.png"; [ -n "$shots_dir" ] && cp "$work/nothing.png" "$shots_dir/$2-nothing.png"
    fi
    if tul_ended; then
        fail "$1: tul ended by itself"; sed 's/^/#   /' "$work/err"; wait "$tul_pid"; tul_pid=""; return
    fi
    wmctrl -i -c "$client"
    expect_end "$1"
}

# run WHAT NAME LIMITS...: one start under those limits, with what follows from it.
seen_refused=0 seen_error=0 seen_results=0
run() {
    local what=$1 name=$2
    shift 2
    start "$@"
    if [ -z "$client" ] && ! tul_ended; then
        fail "$what: runs on without a window 10 s after its start"
        kill "$tul_pid"; wait "$tul_pid" 2>/dev/null; tul_pid=""
    elif [ -z "$client" ]; then
        refused "$what" && seen_refused=$((seen_refused + 1))
    elif ! kill -0 "$tul_pid" 2>/dev/null; then
        fail "$what: the window came and the program ended"
    else
        sheet "$what" "$name"
        case $outcome in error) seen_error=$((seen_error + 1)) ;; results) seen_results=$((seen_results + 1)) ;; esac
    fi
}

# =================================================================================================
# The open-file limit: from where the toolkit cannot start at all to where everything fits.
for n in 7 8 9 10 11; do
    run "--nofile=$n" "nofile-$n" --nofile="$n"
done
if [ "$seen_refused" -gt 0 ] && [ "$seen_error" -gt 0 ] && [ "$seen_results" -gt 0 ]; then
    ok "open-file limits: $seen_refused refused, $seen_error with the error box, $seen_results with results"
else
    fail "open-file limits: $seen_refused refused, $seen_error with the error box, $seen_results with results:" \
        "each should have been met at least once"
fi

# =================================================================================================
# The address-space limit, in MB: where the toolkit would hang in its start, crash on a window's
# memory, or could not start the worker, up to where it all fits.
seen_refused=0 seen_error=0 seen_results=0
for mb in 95 105 115 160; do
    run "--as=${mb}MB" "as-$mb" --as=$((mb * 1000 * 1000))
done
if [ "$seen_refused" -gt 0 ] && [ "$seen_results" -gt 0 ]; then
    ok "address-space limits: $seen_refused refused, $seen_error with the error box, $seen_results with results"
else
    fail "address-space limits: $seen_refused refused, $seen_results with results: each should have been met"
fi

# =================================================================================================
# A worker that cannot be started: the running program's address space is capped just above what
# it uses, so that no thread stack fits. The step fails with the system's error number, the box
# paints, and with the cap lifted the same sheet's last answer shows its results.
start
if [ -n "$client" ] && kill -0 "$tul_pid" 2>/dev/null; then
    choose_blank
    first_answers
    sleep 0.3
    # The C library keeps the stacks of ended threads; this program has had none yet but its own.
    size_kib=$(awk '/^VmSize:/ {print $2}' "/proc/$tul_pid/status")
    hard=$(prlimit --pid "$tul_pid" --as --noheadings --output HARD --raw)
    prlimit --pid "$tul_pid" --as=$(((size_kib + 3072) * 1024)):"$hard"
    press_last
    if poll 5 error_box_up; then
        error_box_painted "no room for a thread" "no-thread"
        prlimit --pid "$tul_pid" --as="$hard":"$hard"
        press_last
        if poll 5 error_box_up; then fail "no room for a thread: with the cap lifted, an error box again"; xdotool key Return
        elif [ -f "$work/cwd/report.txt" ]; then ok "no room for a thread: with the cap lifted the sheet's results"
        else fail "no room for a thread: with the cap lifted neither results nor an error box"; fi
    else
        fail "no room for a thread: no error box"
    fi
    wmctrl -i -c "$client"
    expect_end "no room for a thread"
else
    fail "tul did not start without limits"
fi

# =================================================================================================
# Limits lowered under the running program, a short sample of tests/x11/limits_sweep.sh: the
# open-file limit at what the program has open and at 5, the address space at what it uses. Each
# time the box is painted and closes (or, with the address space, the step had all it needed and
# the results came), and with the limit lifted the same sheet's last answer shows its results.
start
if [ -n "$client" ] && kill -0 "$tul_pid" 2>/dev/null; then
    choose_blank
    hard_nofile=$(prlimit --pid "$tul_pid" --nofile --noheadings --output HARD --raw)
    hard_as=$(prlimit --pid "$tul_pid" --as --noheadings --output HARD --raw)
    for kind in nofile-open nofile-5 as-used; do
        rm -f "$work/cwd/report.txt"
        first_answers
        case $kind in
        nofile-open) prlimit --pid "$tul_pid" --nofile="$(find "/proc/$tul_pid/fd" -mindepth 1 -maxdepth 1 | wc -l)": ;;
        nofile-5) prlimit --pid "$tul_pid" --nofile=5: ;;
        as-used) prlimit --pid "$tul_pid" --as="$(awk '/^VmSize:/ {print $2 * 1024}' "/proc/$tul_pid/status")": ;;
        esac
        press_last
        what="$kind under the running program"
        if poll 5 error_box_up; then
            error_box_painted "$what" "running-$kind"
            prlimit --pid "$tul_pid" --nofile="$hard_nofile":"$hard_nofile" --as="$hard_as":"$hard_as"
            press_last
            sleep 0.5
        elif tul_ended; then
            fail "$what: tul ended"; sed 's/^/#   /' "$work/err"; wait "$tul_pid"; tul_pid=""; break
        fi
        prlimit --pid "$tul_pid" --nofile="$hard_nofile":"$hard_nofile" --as="$hard_as":"$hard_as"
        if poll 5 error_box_up; then fail "$what: with the limit lifted, an error box again"; xdotool key Return
        elif [ -f "$work/cwd/report.txt" ]; then ok "$what: the sheet's results"
        else fail "$what: neither results nor an error box"; fi
        xdotool key Return  # «Следующий испытуемый», which has the focus
        sleep 0.3
    done
    if [ -n "$tul_pid" ]; then
        wmctrl -i -c "$client"
        expect_end "limits under the running program"
    fi
else
    fail "tul did not start without limits"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
