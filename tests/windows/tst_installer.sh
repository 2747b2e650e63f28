#!/usr/bin/env bash
# The Windows installer under wine, as a user installs and removes it: CPack makes it from the
# build, it installs silently under Program Files with a Start-menu folder whose shortcut starts
# tul.exe with its icon in the user's Documents, beside shortcuts to the answer sheet and the
# guide in the program folder, and its uninstaller takes all of it away again:
# the files, the Start-menu folder and the entry in the list of installed programs.
#
# Usage: tst_installer.sh BUILD-DIR WINE-PREFIX SHOTS-DIR
# Needs: what winelib.sh and driver.sh need, cpack, strings (binutils).
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/winelib.sh"
source "$here/driver.sh"

if [ $# -ne 3 ] || [ ! -f "$1/CPackConfig.cmake" ]; then
    echo "usage: $0 BUILD-DIR WINE-PREFIX SHOTS-DIR" >&2
    exit 2
fi
build=$(readlink -f "$1")
mkdir -p "$3"
shots=$(readlink -f "$3")


wine_work tul-installer

# --- the installer, made from this build -----------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -G NSIS -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; die "cpack -G NSIS failed"; }
installer=$(ls "$work"/package/tul-*-win64.exe 2>/dev/null | head -1)
[ -n "$installer" ] || die "cpack made no tul-*-win64.exe"
ok "cpack makes $(basename "$installer")"
# The zip holds the same program folder, the answer sheet and the guide with it.
cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work/package" >"$work/cpack-zip.log" 2>&1 ||
    { cat "$work/cpack-zip.log"; die "cpack -G ZIP failed"; }
zip=$(ls "$work"/package/tul-*-win64.zip 2>/dev/null | head -1)
listing=$(cmake -E tar tf "$zip" 2>&1)
for f in tul.exe answer-sheet.pdf guide-ru.html; do
    grep -qE "^tul-[^/]*-win64/$f\$" <<<"$listing" && ok "$(basename "$zip") holds $f" ||
        fail "$(basename "$zip") has no $f: $(head -5 <<<"$listing" | tr '\n' ' ')"
done

wine_session "$(readlink -f "$2")" || die "no X server with a window manager"

c="$WINEPREFIX/drive_c"
program_dir="$c/Program Files/tul"
menu_dir="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/$title"
shortcut="$menu_dir/$title.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\tul'
registered() { wine_run reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | grep -q 'REG_SZ'; }

# A run that ended half-way may have left tul installed, or pieces of it: take them away first.
if [ -f "$program_dir/Uninstall.exe" ]; then
    wine_run "$program_dir/Uninstall.exe" /S
    wineserver --wait
fi
rm -rf "$program_dir" "$menu_dir"
wine_run reg delete "$uninstall_key" /f >/dev/null 2>&1
wineserver --wait

# --- install -------------------------------------------------------------------------------
wine_run "$installer" /S
status=$?
wineserver --wait
[ "$status" -eq 0 ] && ok "the installer ends with exit code 0" || fail "the installer ended with exit code $status"
for f in tul.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll \
    platforms/qwindows.dll styles/qwindowsvistastyle.dll translations/qtbase_ru.qm qt.conf answer-sheet.pdf \
    guide-ru.html Uninstall.exe; do
    [ -f "$program_dir/$f" ] || fail "the installer left out $f"
done
[ -f "$program_dir/tul.exe" ] && ok "the program folder is under Program Files\\tul"
if [ -f "$shortcut" ]; then
    ok "the Start menu has \"$title\\$title.lnk\""
    # A shell link keeps its paths as UTF-16 strings.
    link=$(strings -el "$shortcut")
    grep -qF 'C:\Program Files\tul\tul.exe' <<<"$link" &&
        ok "the shortcut starts C:\\Program Files\\tul\\tul.exe and takes its icon from it" ||
        fail "the shortcut does not lead to tul.exe: $(tr '\n' ' ' <<<"$link")"
    grep -qF '%USERPROFILE%\Documents' <<<"$link" &&
        ok "the shortcut starts the program in the user's Documents" ||
        fail "the shortcut's working directory is not the user's Documents"
else
    fail "no Start-menu shortcut: $(find "$c/ProgramData/Microsoft/Windows/Start Menu/Programs" -newer "$installer" 2>/dev/null | tr '\n' ' ')"
fi
[ -f "$menu_dir/Uninstall.lnk" ] && ok "the Start menu has the uninstaller" || fail "no uninstaller in the Start menu"
# The answer sheet and the guide: each shortcut leads to its file in the program folder, and the
# file is there. A link to a document keeps its target as a list of shell items below the drive
# (each with its long name in UTF-16), then the working directory: C:\ and the items make the path.
for entry in "Бланк для печати|answer-sheet.pdf" "Руководство|guide-ru.html"; do
    name=${entry%%|*} file=${entry#*|}
    if [ ! -f "$menu_dir/$name.lnk" ]; then
        fail "no \"$name\" in the Start menu"
        continue
    fi
    mapfile -t strings_of_link < <(strings -el -n 3 "$menu_dir/$name.lnk")
    items=("${strings_of_link[@]:0:${#strings_of_link[@]}-1}")
    target="C:\\$(IFS='\'; echo "${items[*]}")"
    if [ "$target" = "C:\Program Files\tul\\$file" ] && [ -s "$program_dir/$file" ]; then
        ok "the Start menu's \"$name\" leads to $target, which is there"
    else
        fail "\"$name\" leads to '$target' (${strings_of_link[*]}); $file in the program folder: $(ls -l "$program_dir/$file" 2>&1)"
    fi
done
registered && ok "tul is in the list of installed programs" || fail "tul is not in the list of installed programs"

# --- the shortcut starts the program where it may write ---------------------------------------
documents=$(wine_run cmd /c 'echo %USERPROFILE%\Documents' 2>/dev/null | tr -d '\r')
documents_unix=$(wine_run winepath -u "$documents" 2>/dev/null | tr -d '\r')
[ -d "$documents_unix" ] || fail "no Documents folder at $documents ($documents_unix)"
rm -f "$documents_unix/report.txt"
wine_run start "$(wine_run winepath -w "$shortcut" 2>/dev/null | tr -d '\r')" >/dev/null 2>&1 &
if wait_for_main_window; then
    ok "the shortcut starts tul.exe"
    shot 11-installed-start
    menu 2
    for i in $(seq 1 20); do click "$(b_x 4)" "$b_y"; done
    if poll 10 test -f "$documents_unix/report.txt"; then
        ok "a sheet keyed in the program the shortcut started makes report.txt in $documents"
    else
        fail "no report.txt in $documents after a sheet"
    fi
    shot 12-installed-results
    wmctrl -c "$title"
    discard_results  # the sheet keyed here is in no file
    poll 20 bash -c "! xdotool search --onlyvisible --name '^$title\$' >/dev/null 2>&1" || fail "tul did not close"
    rm -f "$documents_unix/report.txt"
else
    fail "the shortcut started no window"
fi
wineserver --wait

# --- uninstall -----------------------------------------------------------------------------
# The uninstaller copies itself away and runs from there; the wine server's wait covers that.
wine_run "$program_dir/Uninstall.exe" /S
wineserver --wait
[ ! -e "$program_dir" ] && ok "the uninstaller removes Program Files\\tul" ||
    fail "left in Program Files\\tul: $(find "$program_dir" | tr '\n' ' ')"
[ ! -e "$menu_dir" ] && ok "the uninstaller removes the Start-menu folder" || fail "the Start-menu folder stays"
registered && fail "tul is still in the list of installed programs" || ok "tul is gone from the list of installed programs"

[ "$failures" -eq 0 ] || { echo "# $failures failed"; exit 1; }
echo "# all passed"
