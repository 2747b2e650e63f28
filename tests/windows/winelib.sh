# Sourced by the scripts that run Windows programs under wine: the wine prefix, and an X server
# with a window manager of its own (Xvfb and openbox).
#
#   wine_use_prefix DIR   makes the prefix on first use (one maker at a time), exports WINEPREFIX
#   wine_desktop_up WORK  starts Xvfb and openbox, exports DISPLAY; files go to WORK
#   wine_desktop_down     stops every wine process of the prefix, then what wine_desktop_up started
#   wine_run ARGS...      runs wine in a Russian Windows (code page 1251), in the foreground
#
# Needs: wine, wine64, fonts-wine, locales, Xvfb, openbox, xprop, setpriv, flock.

for tool in wine wineserver wineboot localedef Xvfb openbox xprop setpriv flock; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (bash scripts/setup)" >&2; exit 2; }
done

export WINEDEBUG=-all
# No Mono and no Gecko: without these wine would offer to download them. No menu builder: an
# installer's Start-menu entries stay inside the prefix instead of reaching the Linux desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
# Qt Test and qDebug write to the pipes they were given, not to the debugger: with no console
# window (as under CTest) they would say nothing.
export WINEQT_FORCE_STDERR_LOGGING=1

# A Linux path as wine's drive Z: shows it.
windows_path() { local p; p=$(readlink -f "$1"); echo "Z:${p//\//\\}"; }

# poll SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds or the time is up.
poll() {
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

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

wine_xvfb_pid="" wine_openbox_pid=""
wine_desktop_up() {
    local work=$1
    local guard=(setpriv --pdeathsig TERM --)
    "${guard[@]}" Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    wine_xvfb_pid=$!
    display_written() { grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; }
    poll 10 display_written || { cat "$work/xvfb.log" >&2; echo "Xvfb reported no display" >&2; return 1; }
    export DISPLAY=":$(cat "$work/display")"
    "${guard[@]}" openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wine_openbox_pid=$!
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    poll 10 wm_running || { cat "$work/openbox.log" >&2; echo "openbox did not start" >&2; return 1; }
}

wine_desktop_down() {
    local pid
    wineserver --kill 2>/dev/null
    for pid in "$wine_openbox_pid" "$wine_xvfb_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    wine_openbox_pid="" wine_xvfb_pid=""
}

wine_run() {
    LOCPATH="$WINEPREFIX/locale" LC_ALL=ru_RU.UTF-8 wine "$@"
}
