# Sourced by the scripts that run Windows programs under wine: the wine prefix, and an X server
# with a window manager of its own (Xvfb and openbox).
#
#   wine_use_prefix DIR   makes the prefix on first use (one maker at a time), exports WINEPREFIX
#   wine_desktop_up WORK  starts Xvfb and openbox, exports DISPLAY; files go to WORK
#   wine_desktop_down     stops every wine process of the prefix, then what wine_desktop_up started
#   wine_run ARGS...      runs wine in a Russian Windows (code page 1251), in the foreground
#   wine_work NAME        a directory of the script's own, $work, and the traps that at the exit
#                         run the caller's wine_work_end (if it defines one, e.g. to stop its
#                         program), stop the desktop and remove $work
#   wine_session PREFIX   wine_use_prefix PREFIX and wine_desktop_up "$work": the two every
#                         script needs before it runs a program (after wine_work)
#   wine_start_tul FOLDER CWD   FOLDER/tul.exe started in CWD in a Russian Windows, in the
#                         background, its output in $work/tul.log: sets tul_pid
#
# Needs: wine, wine64, fonts-wine, locales, Xvfb, openbox, xprop and xdpyinfo, setpriv, flock.

# shellcheck shell=bash disable=SC2034  # tul_pid and work are for the callers

for tool in wine wineserver wineboot localedef Xvfb openbox xprop xdpyinfo setpriv flock; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (bash scripts/setup)" >&2; exit 2; }
done
# poll, guard, x_desktop_up and x_desktop_down
# shellcheck source=SCRIPTDIR/../support/xdesktop.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../support/xdesktop.sh"

export WINEDEBUG=-all
# No Mono and no Gecko: without these wine would offer to download them. No menu builder: an
# installer's Start-menu entries stay inside the prefix instead of reaching the Linux desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
# Qt Test and qDebug write to the pipes they were given, not to the debugger: with no console
# window (as under CTest) they would say nothing.
export WINEQT_FORCE_STDERR_LOGGING=1

# A Linux path as wine's drive Z: shows it.
windows_path() { local p; p=$(readlink -f "$1"); echo "Z:${p//\//\\}"; }

wine_use_prefix() {
    local prefix=$1
    export WINEPREFIX="$prefix"
    mkdir -p "$(dirname "$prefix")"
    exec 8>"$prefix.lock"
    flock 8
    if [ ! -f "$prefix/.tul-ready" ]; then
        rm -rf "$prefix"
        # Qt finds wine's own faces only where Windows keeps its fonts. Wine draws the window
        # frames itself, as Windows does, rather than leaving them to the window manager: the
        # frames the program measures are then the ones on the screen, and a window shows the
        # title-bar buttons it asks for. A Russian locale of our own (LOCPATH) lets wine be a
        # Russian Windows without the system's locales.
        if ! { wineboot --init && wineserver --wait &&
            cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" &&
            wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f && wineserver --wait &&
            mkdir -p "$prefix/locale" &&
            localedef --no-archive -i ru_RU -f UTF-8 "$prefix/locale/ru_RU.UTF-8"; } >"$prefix.log" 2>&1; then
            # localedef warns with a status of 1 even when it made the locale.
            if [ ! -f "$prefix/locale/ru_RU.UTF-8/LC_CTYPE" ]; then
                echo "making the wine prefix $prefix failed:" >&2
                cat "$prefix.log" >&2
                exit 2
            fi
        fi
        touch "$prefix/.tul-ready"
    fi
    flock -u 8
}

wine_desktop_up() {
    x_desktop_up "$1" 1024 768 || { cat "$x_desktop_log" >&2; echo "$x_desktop_error" >&2; return 1; }
}

wine_desktop_down() {
    wineserver --kill 2>/dev/null
    x_desktop_down
}

wine_run() {
    LOCPATH="$WINEPREFIX/locale" LC_ALL=ru_RU.UTF-8 wine "$@"
}

wine_work_ended() {
    if declare -F wine_work_end >/dev/null; then
        wine_work_end || true
    fi
    wine_desktop_down
    rm -rf "$work"
}

wine_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap wine_work_ended EXIT
    trap 'exit 130' INT TERM HUP
}

wine_session() {
    wine_use_prefix "$1"
    wine_desktop_up "$work"
}

wine_start_tul() {
    (cd "$2" && exec env LOCPATH="$WINEPREFIX/locale" LC_ALL=ru_RU.UTF-8 wine "$1/tul.exe") >"$work/tul.log" 2>&1 &
    tul_pid=$!
}
