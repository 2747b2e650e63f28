"""The table of bench/key_paths.sh from its raw figures: key_paths.py WORK

Latency: per path the median and 95th percentile of the time to the window's last damage (the
screen the key leads to) and to its first, each beside its floor's, with the spread of the
median and p95 over the rounds' halves (the figures of the first half of the rounds and of the
second). Instructions: callgrind's dumps, each one path's keys, less what the two Shift presses
around it cost alone, per key.
"""

import glob
import os
import re
import statistics
import subprocess
import sys

work = sys.argv[1]

PATHS = [
    # name, title, floor, floor's title
    ("ordinary", "an ordinary digit press (items 1–19)", "floor-label", "a label's new text"),
    ("twentieth", "the 20th press (scores, report step)", "floor-box", "a box of six labels shown"),
    ("next", "«Следующий испытуемый» by Return", "floor-box", "a box of six labels shown"),
    ("next-file", "the same, «Сохранять в файл…» on (a row appended and synced)", "floor-box-file",
     "the box shown after a row appended and synced"),
    ("option", "on screen: an option by the Right arrow", "floor-option",
     "the next of seven radio buttons checked and focused, «Продолжить» made usable"),
    ("item-return", "on screen: the next item by Return", "floor-item",
     "a new pair of statements, the options cleared, «Продолжить» greyed, the focus moved on"),
    ("item-space", "on screen: the next item by Space", "floor-item",
     "a new pair of statements, the options cleared, «Продолжить» greyed, the focus moved on"),
]


def read(name):
    path = os.path.join(work, "t", name)
    first, last, lost = [], [], 0
    if not os.path.exists(path):  # no rounds timed: instructions only
        return first, last, lost
    for line in open(path):
        fields = line.split()
        if not fields:
            continue
        if fields[0] == "none":
            lost += 1
            continue
        first.append(float(fields[0]) / 1000)
        last.append(float(fields[-1]) / 1000)
    return first, last, lost


def p95(values):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(0.95 * (len(values) - 1))))]


def spread(values, figure):
    """The figure over each half of the values as taken, in the order they were taken."""
    half = len(values) // 2
    if half < 2:
        return ""
    a, b = figure(values[:half]), figure(values[half:])
    return " (%.2f–%.2f)" % (min(a, b), max(a, b))


def figures(values):
    return "%.2f%s / %.2f%s" % (statistics.median(values), spread(values, statistics.median),
                                p95(values), spread(values, p95))


trip = [float(line) / 1000 for line in open(os.path.join(work, "t", "round-trip")) if line.strip()]
print("The method's own cost (XTest key to the X server's next reply, focus on no window): "
      "median %.3f ms, p95 %.3f ms over %d; times printed to 1 µs, CLOCK_MONOTONIC." % (
          statistics.median(trip), p95(trip), len(trip)))
print()
print("| Key | tul: to the last damage, median / p95 (halves) | floor | floor: median / p95 (halves) "
      "| ratio of medians | tul: to the first damage, median / p95 |")
print("|---|---|---|---|---|---|")
for name, title, floor, floor_title in PATHS:
    first, last, lost = read(name)
    _, flast, flost = read(floor)
    if not last or not flast:
        print("| %s | no figures | %s | | | |" % (title, floor_title))
        continue
    print("| %s (%d keys%s) | %s ms | %s | %s ms | %.2f | %.2f / %.2f ms |" % (
        title, len(last), ", %d without damage" % lost if lost else "", figures(last), floor_title,
        figures(flast), statistics.median(last) / statistics.median(flast), statistics.median(first), p95(first)))

_, box, _ = read("floor-box")
_, box_shm, _ = read("floor-box-shm")
if box and box_shm:
    print()
    print("The floors paint through the X connection, as tul does. The box of six labels painted "
          "through shared memory, the toolkit's default: %s ms, %.2f of the same box through the connection." % (
              figures(box_shm), statistics.median(box_shm) / statistics.median(box)))

rows_file = os.path.join(work, "t", "file-rows")
if os.path.exists(rows_file):
    print()
    print("Rows in the results file (on %s): %s, one for each «Следующий испытуемый» with the file on." % (
        subprocess.run(["df", "--output=fstype", work], capture_output=True, text=True).stdout.split()[-1],
        open(rows_file).read().strip()))

# --- instructions
paths_file = os.path.join(work, "cg", "paths")
if not os.path.exists(paths_file):
    sys.exit(0)


def total(dump):
    for line in open(dump):
        if line.startswith("summary:") or line.startswith("totals:"):
            return int(line.split()[1])
    return 0


rows = [line.split() for line in open(paths_file) if line.strip()]
by_pid = {}
for pid, path, count in rows:
    by_pid.setdefault(pid, []).append((path, int(count)))
instructions = {}
first_dump = {}
for pid, measured in by_pid.items():
    dumps = sorted(glob.glob(os.path.join(work, "cg", "%s.out.*" % pid)),
                   key=lambda name: int(name.rsplit(".", 1)[1]))
    if len(dumps) < len(measured):
        print("\n(callgrind: %d dumps of process %s for %d measures)" % (len(dumps), pid, len(measured)))
        continue
    pokes = [total(dump) for (path, _), dump in zip(measured, dumps) if path == "poke"]
    poke = min(pokes)
    for (path, count), dump in zip(measured, dumps):
        if path == "poke":
            continue
        instructions.setdefault(path, []).append((total(dump) - poke, count))
        first_dump.setdefault(path, dump)


def per_key(path):
    runs = instructions.get(path, [])
    keys = sum(count for _, count in runs)
    return sum(ir for ir, _ in runs) / keys if keys else None


print()
print("| Key | tul: instructions per key | floor: per key | ratio |")
print("|---|---|---|---|")
for name, title, floor, _ in PATHS:
    mine, theirs = per_key(name), per_key(floor)
    if mine is None or theirs is None:
        continue
    print("| %s | %.3f M | %.3f M | %.2f |" % (title, mine / 1e6, theirs / 1e6, mine / theirs))

# Where each path's instructions go: the program's own functions and the toolkit's largest,
# inclusive, from the path's first dump.
for name, title, _, _ in PATHS:
    dump = first_dump.get(name)
    if not dump:
        continue
    out = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", dump],
                         capture_output=True, text=True).stdout
    keep = os.path.join(work, "cg", "%s.annotate" % name)
    with open(keep, "w") as f:
        f.write(out)
    lines = []
    for line in out.splitlines():
        m = re.match(r"\s*([\d,]+) \(\s*([\d.]+)%\)\s+(.*)", line)
        if not m:
            continue
        fn = m.group(3)
        if fn.startswith("/"):  # the same function again, named by its file's full path
            continue
        if "tul::" in fn or "QWidgetRepaintManager::paintAndFlush" in fn or "QLabel::sizeHint" in fn \
                or "start_thread" in fn:
            lines.append("    %5s%%  %s" % (m.group(2), fn[:150]))
        if len(lines) >= 14:
            break
    print("\n%s (callgrind, inclusive, the first of its dumps):" % title)
    print("\n".join(lines))
