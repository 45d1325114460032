# Sourced by scripts/test-windows.sh and scripts/bench-windows.sh: what both need to run the Windows
# program under Wine, once. The caller sets `root` and `work` (a private folder) and traps wine_session_end.

# The cross compiler, Wine and the rest (scripts/deps.sh windows), and the Japanese locale: Wine's system
# code page is 932 only when it exists.
wine_prerequisites() {
    "$root/scripts/deps.sh" windows
    if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
        echo "== generating the ja_JP.UTF-8 locale"
        localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
    fi
}

xvfb_pid=""
anchor_pid=""

# A private Xvfb display and a fresh 64-bit Wine prefix in $work, Japanese, without Mono, Gecko or menu
# entries, and with no window manager: Wine places and decorates the windows itself.
wine_session_start() {
    export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
    export WINEPREFIX="$work/prefix" WINEARCH=win64
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 3>"$work/display" &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
    [[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -1 "$work/display")"
    echo "== preparing the Wine prefix on $DISPLAY"
    mkdir -p "$WINEPREFIX"
    wineserver -p
    wine wineboot -i >"$work/wineboot.log" 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >"$work/reg.log" 2>&1
}

# The session's desktop process and services, started once and kept, so that no program waits for them
# (and none holds on to a caller's output pipe). $1: wine_session_anchor.exe.
wine_anchor_start() {
    wine "$1" >"$work/anchor.log" 2>&1 &
    anchor_pid=$!
    for _ in $(seq 600); do
        grep -q ready "$work/anchor.log" 2>/dev/null && break
        kill -0 "$anchor_pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q ready "$work/anchor.log" || { echo "the Wine session did not start" >&2; cat "$work/anchor.log" >&2; exit 1; }
}

wine_session_end() {
    [[ -n $anchor_pid ]] && kill "$anchor_pid" 2>/dev/null
    [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
}
