#!/usr/bin/env bash
# Builds the Debian package the way `bash scripts/package` does (the release preset, CPack's DEB
# generator), in a temporary directory, and checks it without installing it: its name, its
# control fields, its dependencies (and that apt can satisfy them and install it here, whatever
# version of it is installed), its files, their modes
# and owners, a binary without RUNPATH, and the desktop entry, the AppStream metadata and the
# icons as installed, and their names and the window's title against the README; the
# documentation (copyright, changelog, manual pages, the answer sheet and the guide); and
# Debian's own checker, lintian, which must report no error and no warning.
# Nothing outside the temporary directory is changed.
#
# Usage: tst_debian_package.sh SOURCE-DIRECTORY VERSION
set -uo pipefail

if [ $# -ne 2 ] || [ ! -f "$1/CMakePresets.json" ]; then
    echo "usage: $0 SOURCE-DIRECTORY VERSION" >&2
    exit 2
fi
source_dir=$(realpath "$1")
version=$2

# ok, fail, die
# shellcheck source=SCRIPTDIR/../support/testlib.sh
source "$source_dir/tests/support/testlib.sh"

for tool in cmake cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file readelf apt-get desktop-file-validate \
    appstreamcli lintian man pdfinfo python3 Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || die "$tool is not installed (bash scripts/setup)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- build it: the release preset's settings, into a directory of this test's own
cd "$source_dir" || die "cannot enter $source_dir"
if ! { cmake --preset release -B "$work/build" &&
       cmake --build "$work/build" -j6 &&
       cpack --config "$work/build/CPackConfig.cmake" -B "$work/out"; } >"$work/build.log" 2>&1; then
    tail -n 40 "$work/build.log"
    die "the package could not be built"
fi
arch=$(dpkg --print-architecture)
# The package's own revision: 1 for the first package of a version.
revision=1
deb=$work/out/tul_${version}-${revision}_${arch}.deb
mapfile -t debs < <(find "$work/out" -maxdepth 1 -name '*.deb' -printf '%f\n')
if [ "${#debs[@]}" -eq 1 ] && [ -f "$deb" ]; then
    ok "built ${deb##*/}"
else
    die "expected exactly tul_${version}-${revision}_${arch}.deb, found: ${debs[*]:-nothing}"
fi
echo "# dpkg-deb -I ${deb##*/}"
dpkg-deb -I "$deb" | sed 's/^/#  /'

# --- control fields
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {   # NAME EXTENDED-REGEX
    local value
    value=$(field "$1")
    if [[ $value =~ $2 ]]; then ok "$1: $value"; else fail "$1 is '$value', expected to match /$2/"; fi
}
expect_field Package '^tul$'
expect_field Version "^${version//./\\.}-${revision}$"
expect_field Architecture "^${arch}$"
expect_field Maintainer '^[^<>]+ <[^@ ]+@[^@ ]+>$'
expect_field Section '^science$'
expect_field Priority '^optional$'
expect_field Homepage '^https?://'
# A one-line summary, then a description of its own that is more than the summary again.
description=$(field Description)
summary=${description%%$'\n'*}
if [ -n "$summary" ] && [ "${#summary}" -le 80 ] && [ "$(wc -l <<<"$description")" -ge 3 ]; then
    ok "Description: '$summary' and $(($(wc -l <<<"$description") - 1)) more lines"
else
    fail "Description is not a summary line with a longer description below: '$description'"
fi

# --- dependencies: the libraries the binary links (dpkg-shlibdeps, with versions) and the
# packages the program needs without linking them
depends=$(field Depends)
IFS=, read -ra items <<<"$depends"
names=()
for item in "${items[@]}"; do
    item=${item# }
    names+=("${item%% *}")
done
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    if [[ ", $depends," =~ ", $needed (>= "[^\)]+")," ]]; then ok "depends on $needed, with its version"
    else fail "Depends lacks $needed with a version: $depends"; fi
done
for needed in fonts-liberation2 fonts-dejavu-core qt6-translations-l10n; do
    if printf '%s\n' "${names[@]}" | grep -qx "$needed"; then ok "depends on $needed"
    else fail "Depends lacks $needed: $depends"; fi
done
dupes=$(printf '%s\n' "${names[@]}" | sort | uniq -d)
[ -z "$dupes" ] && ok "no package named twice in Depends" || fail "named twice in Depends: $dupes"
# apt can satisfy every dependency on this system, and install the package over whatever tul is
# installed here, if any: as the system is, and as it would be with this same version installed
# and with an older and a newer one (dpkg's list of installed packages copied, with this package
# put in at that version as dpkg would list it, and handed to apt). --simulate installs nothing.
dpkg_status=$(apt-config shell status Dir::State::status/f | sed -n "s/^status='\(.*\)'$/\1/p")
[ -f "$dpkg_status" ] || dpkg_status=/var/lib/dpkg/status
status_with_tul() {   # VERSION: dpkg's list with tul at VERSION installed, instead of any tul it has
    # What dpkg writes for a package it has installed: its control fields, with its state.
    awk -v RS= -v ORS='\n\n' '$0 !~ /^Package: tul\n/' "$dpkg_status"
    dpkg-deb -f "$deb" | sed -e '/^Package:/a Status: install ok installed' -e "s/^Version: .*/Version: $1/"
}
installed_here=$(dpkg-query -W -f='${Status} ${Version}' tul 2>/dev/null | sed -n 's/^install ok installed //p')
for installed in "" "${version}-${revision}" "0.1-1" "99.0-1"; do
    apt_options=()
    if [ -z "$installed" ]; then
        if [ -n "$installed_here" ]; then state="on this system as it is (tul $installed_here installed)"
        else state="on this system as it is (no tul installed)"; fi
    else
        state="with tul $installed installed"
        status_with_tul "$installed" >"$work/status-$installed"
        apt_options=(-o "Dir::State::status=$work/status-$installed")
    fi
    if apt-get "${apt_options[@]}" satisfy --simulate "$depends" >"$work/apt.log" 2>&1; then
        ok "apt-get satisfy --simulate: every dependency can be installed $state"
    else
        fail "apt-get satisfy --simulate: the dependencies cannot be installed $state:"
        sed 's/^/#   /' "$work/apt.log"
    fi
    if apt-get "${apt_options[@]}" install --simulate --reinstall --no-install-recommends "$deb" >"$work/apt.log" 2>&1 &&
        grep -q "^Inst tul .*(${version//./\\.}-${revision} " "$work/apt.log"; then
        ok "apt-get install --simulate would install it $state: $(grep '^Inst tul ' "$work/apt.log")"
    else
        fail "apt-get install --simulate would not install it $state:"
        sed 's/^/#   /' "$work/apt.log"
    fi
done

# --- contents: exactly these files, root's, with these modes
expected_files="-rwxr-xr-x ./usr/bin/tul
-rw-r--r-- ./usr/share/applications/org.example.tul.desktop
-rw-r--r-- ./usr/share/metainfo/org.example.tul.metainfo.xml
-rw-r--r-- ./usr/share/doc/tul/copyright
-rw-r--r-- ./usr/share/doc/tul/changelog.Debian.gz
-rw-r--r-- ./usr/share/doc/tul/answer-sheet.pdf
-rw-r--r-- ./usr/share/doc/tul/guide-ru.html
-rw-r--r-- ./usr/share/doc-base/tul-guide-ru
-rw-r--r-- ./usr/share/doc-base/tul-answer-sheet
-rw-r--r-- ./usr/share/lintian/overrides/tul
-rw-r--r-- ./usr/share/man/man1/tul.1.gz
-rw-r--r-- ./usr/share/man/ru/man1/tul.1.gz"
for size in 16 32 48 64 128 256; do
    expected_files+=$'\n'"-rw-r--r-- ./usr/share/icons/hicolor/${size}x${size}/apps/org.example.tul.png"
done
dpkg-deb -c "$deb" >"$work/contents"
files=$(awk '$1 !~ /^d/ {print $1, $6}' "$work/contents" | sort)
if [ "$files" = "$(sort <<<"$expected_files")" ]; then
    ok "contents: the $(wc -l <<<"$files") files expected, with their modes"
else
    fail "contents differ from those expected (< found, > expected):"
    diff <(echo "$files") <(sort <<<"$expected_files") | grep '^[<>]' | sed 's/^/#   /'
fi
owners=$(awk '{print $2}' "$work/contents" | sort -u)
[ "$owners" = "root/root" ] && ok "every entry belongs to root/root" || fail "owners: $owners"
dirs=$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print $1, $6}' "$work/contents")
[ -z "$dirs" ] && ok "every directory is drwxr-xr-x" || fail "directories with other modes: $dirs"
if dpkg-deb -I "$deb" md5sums >/dev/null 2>&1; then ok "md5sums present"; else fail "no md5sums"; fi

# --- what it installs, unpacked without installing
root=$work/root
dpkg-deb -x "$deb" "$root"
binary=$root/usr/bin/tul
if readelf -d "$binary" | grep -qE '\((RUNPATH|RPATH)\)'; then
    fail "the binary carries a search path: $(readelf -d "$binary" | grep -E 'RUNPATH|RPATH')"
else
    ok "the binary has neither RUNPATH nor RPATH"
fi
sections=$(readelf -SW "$binary")
if grep -qE '\.(debug_info|symtab|comment) ' <<<"$sections"; then
    fail "the binary is not stripped as Debian strips: $(grep -oE '\.(debug_[a-z]+|symtab|comment) ' <<<"$sections" | tr '\n' ' ')"
else
    ok "the binary is stripped (no debugging information, symbol table or .comment): $(stat -c %s "$binary") bytes"
fi

desktop=$root/usr/share/applications/org.example.tul.desktop
metainfo=$root/usr/share/metainfo/org.example.tul.metainfo.xml
out=$(desktop-file-validate "$desktop" 2>&1)
[ -z "$out" ] && ok "desktop-file-validate prints nothing" || fail "desktop-file-validate: $out"
out=$(appstreamcli validate-tree --no-net --pedantic --format=yaml "$root" 2>&1)
[ -z "$out" ] && ok "appstreamcli validate-tree --pedantic prints nothing" || fail "appstreamcli validate-tree: $out"
# The entry starts the installed binary and names the installed icon; the metadata knows both.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$root/usr/bin/${exec_line%% *}" ] && ok "Exec=$exec_line is the installed binary" || fail "Exec=$exec_line is not in usr/bin"
icon=$(sed -n 's/^Icon=//p' "$desktop")
missing=""
for size in 16 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
    file "$png" 2>/dev/null | grep -q "PNG image data, $size x $size," || missing+=" ${size}x${size}"
done
[ -z "$missing" ] && ok "Icon=$icon is a PNG of its size at each of the six sizes" ||
    fail "Icon=$icon has no PNG of its size at$missing"
grep -q "<release version=\"$version\"" "$metainfo" && ok "the metadata's release is $version" ||
    fail "the metadata names no release $version"

# --- the names: the desktop entry, the AppStream metadata and the window's title against the
# README's table (Text | Russian | Other languages)
readme_cell() {   # ROW COLUMN (2: Russian, 3: other languages)
    awk -F' [|] ' -v row="$1" -v col="$2" '$1 == "| " row {sub(/ [|]$/, "", $col); print $col; exit}' \
        "$source_dir/README.md"
}
entry_key() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
# metainfo TAG LANG: the text of the component's TAG in LANG ("" for the untranslated one).
metainfo() {
    python3 - "$metainfo" "$1" "$2" <<'PY'
import sys, xml.etree.ElementTree as ET
lang_key = "{http://www.w3.org/XML/1998/namespace}lang"
for element in ET.parse(sys.argv[1]).getroot().findall(sys.argv[2]):
    if element.get(lang_key, "") == sys.argv[3]:
        print(element.text.strip())
        break
PY
}
# same WHAT EXPECTED ACTUAL
same() {
    if [ -n "$2" ] && [ "$2" = "$3" ]; then ok "$1: \"$3\""
    else fail "$1 is \"$3\", the README says \"$2\""; fi
}
readme_name_ru=$(readme_cell Name 2) readme_name=$(readme_cell Name 3)
readme_comment_ru=$(readme_cell Description 2) readme_comment=$(readme_cell Description 3)
readme_summary_ru=$(readme_cell Summary 2) readme_summary=$(readme_cell Summary 3)
[ -n "$readme_name_ru" ] && [ -n "$readme_summary" ] || fail "the README has no table of the names"
same "Name[ru]" "$readme_name_ru" "$(entry_key 'Name\[ru\]')"
same "Name" "$readme_name" "$(entry_key Name)"
same "Comment[ru]" "$readme_comment_ru" "$(entry_key 'Comment\[ru\]')"
same "Comment" "$readme_comment" "$(entry_key Comment)"
same "AppStream name (ru)" "$readme_name_ru" "$(metainfo name ru)"
same "AppStream name" "$readme_name" "$(metainfo name '')"
same "AppStream summary (ru)" "$readme_summary_ru" "$(metainfo summary ru)"
same "AppStream summary" "$readme_summary" "$(metainfo summary '')"

# The installed binary's main window, on an X server of its own, is titled with the Russian name.
# shellcheck source=SCRIPTDIR/../support/xdesktop.sh
source "$source_dir/tests/support/xdesktop.sh"
mkdir -p "$work/x" "$work/x/runtime" && chmod 700 "$work/x/runtime"
title=""
if x_desktop_up "$work/x" 640 480; then
    (cd "$work/x" && exec env LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/x/runtime" \
        HOME="$work/x" "${guard[@]}" "$binary" </dev/null >"$work/x/tul.log" 2>&1) &
    tul_pid=$!
    shown() { title=$(xdotool search --onlyvisible --pid "$tul_pid" --name . getwindowname 2>/dev/null | head -n 1); [ -n "$title" ]; }
    LC_ALL=C.UTF-8 poll 10 shown
    kill "$tul_pid" 2>/dev/null; wait "$tul_pid" 2>/dev/null
    x_desktop_down
    same "the window's title" "$readme_name_ru" "$title"
else
    fail "no X server for the window's title: $x_desktop_error"
fi

# --- the documentation
doc=$root/usr/share/doc/tul
if head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
   grep -q '^Files: \*$' "$doc/copyright" && grep -q '^License: ' "$doc/copyright"; then
    ok "copyright is in the machine-readable format, with a Files: * paragraph and its licence"
else
    fail "copyright is not a machine-readable copyright file"
fi
zcat "$doc/changelog.Debian.gz" >"$work/changelog"
top=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>/dev/null)
[ "$top" = "$version-$revision" ] && ok "changelog.Debian.gz starts with the package's version $top" ||
    fail "changelog.Debian.gz starts with '$top', the package is $version-$revision: add an entry"
# Compressed as Debian compresses: best, no file name, no time.
for gz in "$doc/changelog.Debian.gz" "$root/usr/share/man/man1/tul.1.gz" "$root/usr/share/man/ru/man1/tul.1.gz"; do
    header=$(od -An -tx1 -N10 "$gz" | tr -d ' \n')
    [[ $header == 1f8b0800000000000203 ]] && ok "${gz#"$root"} is gzip -9n" || fail "${gz#"$root"} has the gzip header $header"
done
# Each manual page renders without a warning, says that the program takes no arguments, and
# names the sheet and the guide where the package puts them.
for page in "man1/tul.1.gz|takes no arguments" "ru/man1/tul.1.gz|не принимает аргументов"; do
    file=$root/usr/share/man/${page%%|*}
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -E UTF-8 -l "$file" 2>"$work/man.err" | col -b)
    if [ -s "$work/man.err" ]; then fail "${page%%|*} renders with warnings: $(cat "$work/man.err")"; fi
    grep -qF "${page#*|}" <<<"$text" && ok "${page%%|*} says \"${page#*|}\"" ||
        fail "${page%%|*} does not say \"${page#*|}\""
    for named in /usr/share/doc/tul/answer-sheet.pdf /usr/share/doc/tul/guide-ru.html; do
        grep -qF "$named" <<<"$text" && [ -f "$root$named" ] || fail "${page%%|*} does not name $named, or it is not installed"
    done
done
pages=$(pdfinfo "$doc/answer-sheet.pdf" 2>/dev/null | sed -n 's/^Pages: *//p')
[[ $pages =~ ^[12]$ ]] && ok "answer-sheet.pdf is a PDF of $pages page(s)" || fail "answer-sheet.pdf is no PDF of one or two pages"
grep -q '<html lang="ru">' "$doc/guide-ru.html" && ! grep -q 'src="screenshots/' "$doc/guide-ru.html" &&
    ok "guide-ru.html is one HTML page with its pictures inside" || fail "guide-ru.html is not the self-contained guide"

# --- Debian's own checker: no error and no warning, pedantic hints included. Every other tag
# that it may report is listed here with the reason it stays; a tag not listed fails too.
#   hardening-no-bindnow: Debian 12's default build flags do not bind every symbol at start-up
#     either (relro without "now"); the program is held to a start-up time limit, and binding the
#     toolkit's thousands of symbols before the first window costs it.
explained="hardening-no-bindnow"
# Its exit status counts overridden tags too when it shows them: the status comes from a run
# that does not show them, the log from one that does.
lintian --pedantic --display-info --display-experimental --fail-on error,warning "$deb" >/dev/null 2>&1
status=$?
lintian --pedantic --display-info --display-experimental --show-overrides "$deb" >"$work/lintian.log" 2>&1
echo "# lintian --pedantic --display-info --display-experimental --show-overrides ${deb##*/}"
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/#   /'
serious=$(grep -E '^[EW]: ' "$work/lintian.log")
if [ "$status" -eq 0 ] && [ -z "$serious" ]; then ok "lintian reports no error and no warning"
else fail "lintian ended with status $status: $serious"; fi
# The override shows that lintian read the package through to its changelog.
grep -qx 'O: tul: initial-upload-closes-no-bugs \[usr/share/doc/tul/changelog.Debian.gz:1\]' "$work/lintian.log" &&
    ok "lintian takes the package's one override" || fail "lintian did not report the package's override"
unexplained=$(grep -E '^[IPX]: ' "$work/lintian.log" | awk '{print $3}' | grep -vxF -f <(tr ' ' '\n' <<<"$explained"))
[ -z "$unexplained" ] && ok "every other tag of lintian is explained here" || fail "lintian tags without a reason here: $unexplained"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
