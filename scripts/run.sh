#!/usr/bin/env bash
# Builds fennelpad (Release, into build-release/) and starts it.
# On a desktop it runs there. Without any display it starts a private X display with a window manager and a
# tray, runs the program on it, saves a screenshot and keeps running until Ctrl+C.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-release"
program="$build/bin/fennelpad"

"$root/scripts/deps.sh" run
# Tests are left to scripts/test.sh, which builds the same configuration with warnings as errors in a folder
# of its own; here a warning from a newer compiler does not stop the build.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFENNELPAD_TESTS=OFF -DFENNELPAD_WERROR=OFF >/dev/null
cmake --build "$build" --target fennelpad -j"$(nproc)"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec "$program"
fi

"$root/scripts/deps.sh" display
work=$(mktemp -d -t fennelpad-run-XXXXXX)
chmod 700 "$work"
pids=()
cleanup() {
    trap - EXIT INT TERM
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server loads every cookie in its file; the client entry is added once the display number is known.
cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
: >"$work/server.auth"
: >"$work/client.auth"
xauth -q -f "$work/server.auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
Xvfb -displayfd 5 -auth "$work/server.auth" -nolisten tcp -screen 0 1280x1024x24 -dpi 96 \
    5>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
if [[ ! -s "$work/display" ]]; then
    echo "run: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
display=":$(tr -d '\n' <"$work/display")"
export DISPLAY="$display"
export XAUTHORITY="$work/client.auth"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

# openbox runs its start-up command just before it begins to handle windows.
openbox --sm-disable --startup "touch $work/openbox-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [[ -e "$work/openbox-ready" ]] && break
    sleep 0.1
done
trayer --edge top --align right --widthtype request --height 24 --transparent false \
    --SetDockType true --SetPartialStrut true >"$work/trayer.log" 2>&1 &
pids+=($!)

echo "run: no display found, so fennelpad runs on a private X display $DISPLAY (Xvfb, openbox, trayer)."
"$program" &
program_pid=$!
pids+=("$program_pid")

# Waits up to ten seconds for the command to succeed, and not at all once the program has ended.
wait_for() {
    for _ in $(seq 100); do
        "$@" && return 0
        kill -0 "$program_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
shown() { xdotool search --onlyvisible --name '^fennelpad$' >/dev/null 2>&1; }
# The window, or the icon docked in the panel: both are visible windows of the program's class.
anything_shown() { xdotool search --onlyvisible --classname '^fennelpad$' >/dev/null 2>&1; }
# A window drawn has more than one colour.
drawn() {
    local id
    id=$(xdotool search --onlyvisible --name '^fennelpad$' 2>/dev/null | head -n1) || return 1
    [[ -n "$id" && $(import -silent -window "$id" -format '%k' info: 2>/dev/null || echo 0) -gt 1 ]]
}

wait_for anything_shown || true
if ! shown; then
    # In the tray: a click on the icon shows the window.
    panel=$(xdotool search --onlyvisible --classname '^panel$' 2>/dev/null | head -n1 || true)
    if [[ -n "$panel" ]]; then
        eval "$(xdotool getwindowgeometry --shell "$panel")"
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1 || true
    fi
fi
wait_for drawn || true

if ! kill -0 "$program_pid" 2>/dev/null; then
    wait "$program_pid" && status=0 || status=$?
    echo "run: fennelpad ended at once (status $status)." >&2
    exit "$status"
fi
screenshot="$build/fennelpad-screenshot.png"
import -silent -window root "$screenshot"
echo "run: screenshot of the screen: $screenshot"
echo "run: fennelpad keeps running; press Ctrl+C to stop it and the display."
wait "$program_pid" || true
