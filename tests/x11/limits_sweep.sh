#!/usr/bin/env bash
# The limits of a running tul lowered under it with prlimit, sheet after sheet: the open-file
# limit at every value from what the program has open down to 5, and the address-space limit at
# what it uses. Each time the last answer of a sheet brings up the error box; it must be painted
# and close on Return, and with the limit lifted the same last answer must show the sheet's
# results (the sheet was given back); or, where the program cannot go on, it must end by itself
# with one line on standard error and its own exit code, never by a signal. Prints, for each
# limit, how often each happened.
#
# Usage: limits_sweep.sh path/to/tul [TRIES [WHICH]]
#   TRIES  programs started, each taken through every limit once (default 50)
#   WHICH  nofile, as or both (default both)
# Needs what tst_limits.sh needs. Not part of the test command (50 tries take some minutes);
# tst_limits.sh runs a short sample of it.
set -uo pipefail

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 path/to/tul [TRIES [nofile|as|both]]" >&2
    exit 2
fi
tul=$(realpath "$1")
tries=${2:-50}
which=${3:-both}
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=SCRIPTDIR/../support/xdesktop.sh
source "$here/../support/xdesktop.sh"
export LC_ALL=C.UTF-8

readonly title="Тест тулографии" error_title="tul"
failures=0
fail() { echo "FAIL - $*"; failures=$((failures + 1)); }
die()  { echo "FAIL - $*"; exit 1; }

if ldd "$tul" 2>/dev/null | grep -q 'libasan\|libubsan\|libtsan'; then
    echo "SKIP - $tul is built with the sanitizers, whose runtimes need what the limits take away"
    exit 77
fi
for tool in Xvfb openbox xdotool xwininfo xprop prlimit setpriv import convert; do
    command -v "$tool" >/dev/null || die "$tool is not installed (bash scripts/setup)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-sweep.XXXXXX")
mkdir -p "$work/cwd" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
tul_pid=""
cleanup() {
    [ -n "$tul_pid" ] && kill "$tul_pid" 2>/dev/null && wait "$tul_pid" 2>/dev/null
    x_desktop_down
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XAUTHORITY="$work/home/.Xauthority"
export XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share"
export QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME

x_desktop_up "$work" 1024 768 Openbox || { cat "$x_desktop_log"; die "$x_desktop_error"; }

windows_named() { xdotool search --all --onlyvisible --pid "$tul_pid" --name "^$1\$" 2>/dev/null; }
tul_ended() { ! kill -0 "$tul_pid" 2>/dev/null; }
main_up() { client=$(windows_named "$title" | head -n 1); [ -n "$client" ]; }
error_box_up() { error_box=$(windows_named "$error_title" | head -n 1); [ -n "$error_box" ]; }
error_box_gone() { ! error_box_up; }
box_or_end() { error_box_up || tul_ended; }
results_or_box() { [ -f "$work/cwd/report.txt" ] || error_box_up || tul_ended; }
click() { xdotool mousemove --window "$client" "$1" "$2" click 1; sleep 0.05; }
shot() {
    local w h x y
    read -r w h x y < <(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x = $NF}
        /Absolute upper-left Y:/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF} END {print w, h, x, y}')
    import -window root -crop "${w}x${h}+${x}+${y}" +repage -strip "$2" 2>/dev/null
}
red_pixels() { convert "$1" -fx '(r > 0.7 && g < 0.35 && b < 0.35) ? 1 : 0' -format '%[fx:round(mean * w * h)]' info: 2>/dev/null || echo 0; }
open_files() { find "/proc/$tul_pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }

start() {
    rm -rf "$work/cwd" && mkdir -p "$work/cwd"
    (cd "$work/cwd" && exec "${guard[@]}" bash -c \
        'for fd in $(ls /proc/$$/fd); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done; exec "$0"' "$tul" \
        </dev/null >"$work/out" 2>"$work/err") &
    tul_pid=$!
    poll 10 main_up
}
# The first nineteen answers of a sheet, all "3" at the left, and the last, "0", by the digit
# keys, the window active (the answer buttons move with the window's size between sheets).
first_answers() {
    xdotool windowactivate --sync "$client" 2>/dev/null
    local i
    for i in $(seq 19); do xdotool key --clearmodifiers 1; sleep 0.05; done
    sleep 0.2
}
press_last() { xdotool key --clearmodifiers 4; }

declare -A painted ended_clean other results
# try_limit KIND VALUE: with the limit set under the running program, the last answer; what came.
# Returns 1 where the program has ended.
try_limit() {
    local kind=$1 value=$2 rc red what="$1=$2"
    [ "$kind" = as ] && what="as=used"  # at the size in use, its own each time
    rm -f "$work/cwd/report.txt"
    first_answers
    if [ "$kind" = nofile ]; then prlimit --pid "$tul_pid" --nofile="$value":"$hard_nofile"
    else prlimit --pid "$tul_pid" --as="$value":"$hard_as"; fi
    press_last
    if ! poll 5 results_or_box; then
        other[$what]=$((${other[$what]:-0} + 1)); fail "$what: neither an error box, nor results, nor an end"
        shot "$client" "/tmp/sweep-$kind-$value-window.png"
        return 1
    fi
    if ! tul_ended && ! error_box_up; then
        # The step had what it needed after all (a thread's stack kept from an earlier step).
        results[$what]=$((${results[$what]:-0} + 1))
        prlimit --pid "$tul_pid" --nofile="$hard_nofile":"$hard_nofile" --as="$hard_as":"$hard_as"
        sleep 1
        xdotool key Return; sleep 0.2
        return 0
    fi
    if tul_ended; then
        wait "$tul_pid"; rc=$?; tul_pid=""
        if [ "$rc" -lt 128 ] && [ "$rc" -ne 0 ] && [ "$(wc -l <"$work/err")" -ge 1 ]; then
            ended_clean[$what]=$((${ended_clean[$what]:-0} + 1))
            echo "#   $what: ended, exit code $rc: $(tail -n 1 "$work/err")"
        else
            other[$what]=$((${other[$what]:-0} + 1)); fail "$what: ended with $rc"; sed 's/^/#   /' "$work/err"
        fi
        return 1
    fi
    sleep 0.3
    shot "$error_box" "$work/box.png"
    red=$(red_pixels "$work/box.png")
    xdotool key Return
    if [ "$red" -lt 100 ] || ! poll 5 error_box_gone; then
        other[$what]=$((${other[$what]:-0} + 1)); fail "$what: box painted with $red red pixels, or stays up"
        cp "$work/box.png" "/tmp/sweep-$kind-$value.png" 2>/dev/null
        xdotool key Return; poll 2 error_box_gone
    fi
    prlimit --pid "$tul_pid" --nofile="$hard_nofile":"$hard_nofile" --as="$hard_as":"$hard_as"
    press_last
    poll 5 results_or_box
    if tul_ended; then
        wait "$tul_pid"; rc=$?; tul_pid=""
        other[$what]=$((${other[$what]:-0} + 1)); fail "$what: ended after the box, exit code $rc"; sed 's/^/#   /' "$work/err"
        return 1
    fi
    if error_box_up || [ ! -f "$work/cwd/report.txt" ]; then
        other[$what]=$((${other[$what]:-0} + 1)); fail "$what: the limit lifted, no results"
        xdotool key Return; poll 2 error_box_gone
    else
        painted[$what]=$((${painted[$what]:-0} + 1))
    fi
    # «Следующий испытуемый», which has the focus, once it takes keys (not at once after the
    # results, so that a digit pressed twice does not go on).
    sleep 1
    xdotool key Return
    sleep 0.2
    return 0
}

for ((try = 1; try <= tries; try++)); do
    start || { fail "try $try: no main window"; continue; }
    hard_nofile=$(prlimit --pid "$tul_pid" --nofile --noheadings --output HARD --raw)
    hard_as=$(prlimit --pid "$tul_pid" --as --noheadings --output HARD --raw)
    click 20 10; poll 5 x_menu_open "$tul_pid"; sleep 0.2; click 50 50; poll 5 x_menu_closed "$tul_pid"; sleep 0.2
    if [ "$which" != as ]; then
        open=$(open_files)
        echo "# try $try: $open files open"
        for ((n = open; n >= 5; n--)); do
            try_limit nofile "$n" || break
        done
    fi
    if [ -n "$tul_pid" ] && [ "$which" != nofile ]; then
        size=$(awk '/^VmSize:/ {print $2 * 1024}' "/proc/$tul_pid/status")
        echo "# try $try: address space in use $size bytes"
        try_limit as "$size"
    fi
    if [ -n "$tul_pid" ]; then
        xdotool key ctrl+q 2>/dev/null
        kill "$tul_pid" 2>/dev/null; wait "$tul_pid" 2>/dev/null; tul_pid=""
    fi
    echo "# try $try done"
done

echo "# limit: box painted, closed, sheet given back / results at once / ended by itself, clean / anything else"
for what in $(printf '%s\n' "${!painted[@]}" "${!results[@]}" "${!ended_clean[@]}" "${!other[@]}" | sort -t= -k1,1 -k2,2nr -u); do
    echo "$what: ${painted[$what]:-0} / ${results[$what]:-0} / ${ended_clean[$what]:-0} / ${other[$what]:-0}"
done
[ "$failures" -eq 0 ] && echo "all tries went one of the two ways" || { echo "$failures failure(s)"; exit 1; }
