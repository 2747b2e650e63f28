#!/usr/bin/env bash
# The keys of blank entry, timed from outside on the real tul in an X server of its own (Xvfb,
# no window manager), each beside its floor in a minimal Qt program, rounds taking turns:
#   an ordinary digit press (items 1 to 19)   against a label's new text
#   the twentieth press (scores, report step) against a box of six labels shown
#   «Следующий испытуемый» by Return          against a box of six labels shown
# Each key's latency is taken by bench_key_latency (XTest press and release, XDamage, both on
# CLOCK_MONOTONIC): to the window's first damage, and to its last before it falls quiet.
#
#   key_paths.sh TUL FLOOR LATENCY ROUNDS
set -euo pipefail
tul=$(realpath "$1") floor=$(realpath "$2") latency=$(realpath "$3") rounds=${4:-10}
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=SCRIPTDIR/../tests/support/xdesktop.sh
source "$here/../tests/support/xdesktop.sh"
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_QPA_PLATFORMTHEME

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-keys.XXXXXX")
pids=()
done_() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
    x_desktop_down
    [ -n "${TUL_KEEP:-}" ] && cp -r "$work" "$TUL_KEEP"; rm -rf "$work"
}
trap done_ EXIT
x_server_up "$work" 1024 768 || { cat "$x_desktop_log" >&2; echo "$x_desktop_error" >&2; exit 1; }
xset r off  # one press each; the latency tool's keys are never held

window_of() { xdotool search --sync --all --onlyvisible --pid "$1" --name "$2" | head -n 1; }
mkdir -p "$work/cwd"
(cd "$work/cwd" && exec "$tul") & pids+=($!)
tul_window=$(window_of "${pids[-1]}" "^Тест тулографии\$")
"$floor" label & pids+=($!)
label_window=$(window_of "${pids[-1]}" "^key floor\$")
"$floor" box & pids+=($!)
box_window=$(window_of "${pids[-1]}" "^key floor\$")
sleep 0.5

focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; sleep 0.05; }
# Blank entry through the menu, by keys.
focus "$tul_window"
xdotool key F10 Down Down Return
sleep 0.3

readonly digit=13 enter=36  # the top row's "4", and Return, on X11's key codes
: >"$work/ordinary" >"$work/twentieth" >"$work/next" >"$work/floor-label" >"$work/floor-box"
for ((round = 0; round < rounds; round++)); do
    focus "$tul_window"
    "$latency" "$tul_window" $digit 19 >>"$work/ordinary"
    "$latency" "$tul_window" $digit 1 >>"$work/twentieth"
    sleep 0.6  # the results take no key for their first half second
    "$latency" "$tul_window" $enter 1 >>"$work/next"
    focus "$label_window"
    "$latency" "$label_window" $digit 19 >>"$work/floor-label"
    focus "$box_window"
    "$latency" "$box_window" $digit 2 >"$work/box-pair"  # shown, then hidden again
    head -n 1 "$work/box-pair" >>"$work/floor-box"
done

python3 - "$work" <<'PY'
import statistics, sys
work = sys.argv[1]
def read(name):
    rows = [line.split() for line in open(f"{work}/{name}") if line.strip() and line.strip() != "none"]
    lost = sum(1 for line in open(f"{work}/{name}") if line.strip() == "none")
    return [float(r[0]) / 1000 for r in rows], [float(r[1]) / 1000 for r in rows], lost
def p95(values):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(0.95 * (len(values) - 1))))]
def figures(values):
    return "%.2f / %.2f ms" % (statistics.median(values), p95(values))
floors = {"floor-label": read("floor-label"), "floor-box": read("floor-box")}
print("| Key | tul, first damage: median / p95 | tul, last damage: median / p95 | floor | floor: median / p95 | ratio of medians (last) |")
print("|---|---|---|---|---|---|")
for name, title, floor in (("ordinary", "an ordinary digit press", "floor-label"),
                           ("twentieth", "the 20th press", "floor-box"),
                           ("next", "«Следующий испытуемый» by Return", "floor-box")):
    first, last, lost = read(name)
    ffirst, flast, _ = floors[floor]
    print("| %s (%d keys%s) | %s | %s | %s | %s | %.2f |" % (
        title, len(first), ", %d without damage" % lost if lost else "", figures(first), figures(last),
        "a label's text" if floor == "floor-label" else "six labels shown", figures(flast),
        statistics.median(last) / statistics.median(flast)))
PY
