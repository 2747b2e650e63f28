#!/usr/bin/env bash
# What the real tul hands X as its window icon (_NET_WM_ICON): the pictures at 16, 32 and 48
# pixels, each the compiled-in picture to the pixel, and no other size. The window manager shows
# the icon from there; the icon theme's larger sizes are files the package installs.
#
# Usage: tst_window_icon.sh path/to/tul DIRECTORY-OF-THE-PICTURES
# (the directory holds NxN/apps/org.example.tul.png, as the build draws them)
# Needs: Xvfb, xdotool, xprop and xdpyinfo (x11-utils), ImageMagick, python3.
set -uo pipefail

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -d "$2" ]; then
    echo "usage: $0 path/to/tul DIRECTORY-OF-THE-PICTURES" >&2
    exit 2
fi
tul=$(realpath "$1")
pictures=$(realpath "$2")
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=SCRIPTDIR/../support/xdesktop.sh
source "$here/../support/xdesktop.sh"
export LC_ALL=C.UTF-8  # the title is Cyrillic

for tool in Xvfb xdotool xprop xdpyinfo convert python3 setpriv; do
    command -v "$tool" >/dev/null || { echo "FAIL - $tool is not installed (bash scripts/setup)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-icon.XXXXXX")
mkdir -p "$work/cwd"
tul_pid=""
cleanup() {
    if [ -n "$tul_pid" ]; then
        kill "$tul_pid" 2>/dev/null
        wait "$tul_pid" 2>/dev/null
    fi
    x_desktop_down
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

x_private_session "$work" || { echo "FAIL - cannot make a session in $work"; exit 1; }

# The icon is the program's own, set when it makes its window: no window manager is needed.
x_server_up "$work" 1024 768 || { cat "$x_desktop_log"; echo "FAIL - $x_desktop_error"; exit 1; }
(cd "$work/cwd" && exec "${guard[@]}" "$tul") >"$work/tul.log" 2>&1 &
tul_pid=$!
window=$(timeout 20 xdotool search --sync --name "Тест тулографии" | head -1)
if [ -z "$window" ]; then
    echo "FAIL - no window of tul within 20 s; its output:"
    sed 's/^/#   /' "$work/tul.log"
    exit 1
fi
xprop -id "$window" -notype 32c _NET_WM_ICON >"$work/icon.txt"
for size in 16 32 48; do
    convert "$pictures/${size}x${size}/apps/org.example.tul.png" -depth 8 "RGBA:$work/$size.rgba"
done

# The property is a list of pictures, each its width, its height and then its pixels as ARGB,
# one 32-bit number each, row by row. Qt hands them over from its premultiplied pixmaps: where
# a pixel is partly transparent, its colour may differ from the file's by rounding, by a step
# or two; a pixel opaque or clear in the file is the file's exactly.
python3 - "$work" <<'EOF'
import sys
work = sys.argv[1]
text = open(f"{work}/icon.txt").read()
if "=" not in text:
    print(f"FAIL - the window has no _NET_WM_ICON: {text.strip()}")
    sys.exit(1)
values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
pictures = []
at = 0
while at + 2 <= len(values):
    w, h = values[at], values[at + 1]
    pictures.append((w, h, values[at + 2 : at + 2 + w * h]))
    at += 2 + w * h
sizes = " ".join(f"{w}x{h}" for w, h, _ in pictures)
failed = False
if sizes == "16x16 32x32 48x48":
    print(f"ok   - X is handed the icon at 16, 32 and 48 pixels and no other size ({len(values) * 4} bytes)")
else:
    print(f"FAIL - X is handed the icon at {sizes or 'no size'}, not 16x16 32x32 48x48")
    failed = True
for w, h, pixels in pictures:
    try:
        raw = open(f"{work}/{w}.rgba", "rb").read()
    except OSError:
        continue
    worst, unlike = 0, 0
    for i, argb in enumerate(pixels):
        r, g, b, a = raw[4 * i : 4 * i + 4]
        got = ((argb >> 24) & 255, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255)
        if got[0] != a or (a == 255 and got[1:] != (r, g, b)):
            unlike += 1
        elif 0 < a < 255:
            worst = max(worst, *(abs(x - y) for x, y in zip(got[1:], (r, g, b))))
    if unlike == 0 and worst <= 2:
        print(f"ok   - the {w}x{h} picture is the compiled-in one, pixel for pixel"
              + (f" (partly transparent ones within {worst})" if worst else ""))
    else:
        print(f"FAIL - the {w}x{h} picture differs from the compiled-in one: {unlike} pixels, "
              f"partly transparent ones by up to {worst}")
        failed = True
sys.exit(1 if failed else 0)
EOF
