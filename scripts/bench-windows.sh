#!/usr/bin/env bash
# Measures the Windows program under Wine against bare floors, on a private Xvfb display in a private Wine
# prefix: the edit menu's opening on a right click, the open and the quick save of a 10 MB memo, each beside
# win32_floor_bench (a bare window with one rich edit control of the memo's size, font and styles doing the
# same), and リセット and the open of 1, 10 and 100 MB memos. Builds the Windows tree first (preset
# "windows", in FENNELPAD_WINDOWS_BUILD or build-windows/). Each list of steps runs in a fresh process: Wine's
# rich edit control fills slowly after a large one was destroyed in the same process (docs/performance.md).
# Prints one Markdown section of medians and writes it to FENNELPAD_BENCH_OUT (default: bench-windows.md in
# the build folder).
#   FENNELPAD_BENCH_RUNS       processes of each list (default 5)
#   FENNELPAD_BENCH_RUNS_100MB processes of the 100 MB open and reset (default 1: each takes many minutes).
#                              They run only where the memory allows: Wine's control takes about ten times
#                              for 100 MB what it took for the 10 MB open measured before, and a process
#                              that takes all the memory is ended by the system, which may end others first.
#                              FENNELPAD_BENCH_100MB=always runs them even so.
#   FENNELPAD_BENCH_TIMEOUT    seconds a process may take before it is ended and its rows left empty
#                              (default 3600)
# The figures are not tests: nothing here fails on a missed target.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${FENNELPAD_WINDOWS_BUILD:-$root/build-windows}"
runs=${FENNELPAD_BENCH_RUNS:-5}
runs_100=${FENNELPAD_BENCH_RUNS_100MB:-1}
timeout=${FENNELPAD_BENCH_TIMEOUT:-3600}
out="${FENNELPAD_BENCH_OUT:-$build/bench-windows.md}"

# shellcheck source=scripts/wine-session.sh
source "$root/scripts/wine-session.sh"
wine_prerequisites

echo "bench-windows: building in $build"
cmake --preset windows -S "$root" -B "$build" >"$build.configure.log" 2>&1 || { cat "$build.configure.log" >&2; exit 1; }
rm -f "$build.configure.log"
# The whole tree: a lone target misses the resource object that its executables link.
cmake --build "$build" -j"$(nproc)" >/dev/null
tests="$build/platform/win32/tests"

# --- a private Wine prefix on a private display, as scripts/test-windows.sh has them ----------------
work=$(mktemp -d /tmp/fennelpad-bench-windows-XXXXXX)
cleanup() {
    set +e
    wine_session_end
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
wine_session_start >/dev/null
# The session's desktop process, kept for the whole run so that no program waits for it to start.
start_session() { wine_anchor_start "$tests/wine_session_anchor.exe"; }
start_session

# --- the memos: lines of Japanese and ASCII in code page 932, made once --------------------------------
data="$build/bench-data"
mkdir -p "$data"
for mb in 1 10 100; do
    [[ -s $data/memo-${mb}MB.txt ]] || wine "$tests/win32_command_bench.exe" --make-file "$(winepath -w "$data/memo-${mb}MB.txt")" "$mb"
done

# --- the runs: every line a program prints, "STEP MS", kept under the list's name ----------------------
results="$work/results.txt"
: >"$results"
measure() {
    local name=$1 program=$2 file=$3 times=$4
    shift 4
    for _ in $(seq "$times"); do
        local status=0
        timeout "$timeout" wine "$tests/$program" "$(winepath -w "$file")" "$@" 2>>"$work/stderr.log" |
            tr -d '\r' | sed "s/^/$name /" >>"$results" || status=$?
        if ((status == 124)); then
            # The program goes on inside the Wine session: the session goes with it, and a new one starts.
            echo "$name timeout $timeout" >>"$results"
            wineserver -k 2>/dev/null || true
            wait "$anchor_pid" 2>/dev/null || true
            start_session
        fi
    done
}
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "bench-windows: a 10 MB memo, $runs processes each of the program and its floor"
measure program10 win32_command_bench.exe "$data/memo-10MB.txt" "$runs" open menu menu menu save save save reset
measure floor10 win32_floor_bench.exe "$data/memo-10MB.txt" "$runs" open menu menu menu save save save
echo "bench-windows: open and リセット of 1 MB ($runs processes each)"
measure program1 win32_command_bench.exe "$data/memo-1MB.txt" "$runs" open reset
measure floor1 win32_floor_bench.exe "$data/memo-1MB.txt" "$runs" open
# Emptying the bare control of 1 MB takes minutes (why the program puts a new control in its place): once.
echo "bench-windows: the floor's emptying of 1 MB (1 process)"
measure floor1empty win32_floor_bench.exe "$data/memo-1MB.txt" 1 open reset
# What the program's memory check weighs for each memo; the 100 MB one runs only if ten times what the
# 10 MB opens took fits.
for mb in 1 10 100; do
    wine "$tests/win32_command_bench.exe" --cost "$(winepath -w "$data/memo-${mb}MB.txt")" 2>>"$work/stderr.log" |
        tr -d '\r' | sed "s/^/program$mb /" >>"$results" || true
done
taken_10=$(awk '$1 == "program10" && $2 == "open-memory" { print $3 }' "$results" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print 0 }')
need_100=$((taken_10 * 10))
free_mib=$(($(awk '$1 == "MemAvailable:" { print $2 }' /proc/meminfo) / 1024))
echo "program100 need $need_100" >>"$results"
echo "program100 free $free_mib" >>"$results"
if ((need_100 * 10 < free_mib * 8)) || [[ ${FENNELPAD_BENCH_100MB:-} == always ]]; then
    echo "bench-windows: open and リセット of 100 MB ($runs_100 processes)"
    measure program100 win32_command_bench.exe "$data/memo-100MB.txt" "$runs_100" open reset
else
    echo "bench-windows: not opening 100 MB: it would take about $need_100 MiB, $free_mib MiB are free"
    echo "program100 skipped $need_100 $free_mib" >>"$results"
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

wine_version=$(wine --version 2>/dev/null || echo unknown)
cpu=$(sed -n 's/^model name\s*:\s*//p' /proc/cpuinfo | head -1)
python3 - "$results" "$out" "$runs" "$runs_100" "$load_before" "$load_after" "$wine_version" "$cpu" "$(nproc)" \
    "$data" <<'EOF'
import os
import statistics
import sys
import time

results, out, runs, runs_100, load_before, load_after, wine, cpu, processors, data = sys.argv[1:]
steps = {}  # (list, step) -> [ms, ...] in the order measured within each process
missing = {}
for line in open(results, encoding="utf-8"):
    fields = line.split(" ", 2)
    if len(fields) < 3:
        continue
    name, step, value = fields[0], fields[1], fields[2].strip()
    if step == "skipped":
        need, free = value.split()
        for what in ("open", "reset"):
            missing.setdefault((name, what), f"not run: it would take about {int(need) / 1024:.0f} GiB, "
                                             f"{int(free) / 1024:.0f} GiB were free")
    elif step == "timeout":
        for what in ("open", "reset", "menu", "save"):
            missing.setdefault((name, what), f"not done within {value} s")
    elif value.startswith("-"):
        missing.setdefault((name, step), value[1:].strip())
    else:
        steps.setdefault((name, step), []).append(float(value))


def per_process(name, step, count):
    """The step's readings split by their place in each process's list of `count` such steps."""
    values = steps.get((name, step), [])
    return [values[i::count] for i in range(count)]


def median(values):
    return statistics.median(values) if values else None


def ms(value):
    if value is None:
        return "—"
    return f"{value / 1000:,.2f} s" if value >= 10000 else f"{value:,.1f} ms"


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "—"


def why(name, step):
    return f" ({missing[(name, step)]})" if (name, step) in missing else ""


first_menu = [median(per_process(n, "menu", 3)[0]) for n in ("program10", "floor10")]
later_menu = [median(sum(per_process(n, "menu", 3)[1:], [])) for n in ("program10", "floor10")]
rows = [
    ("the edit menu on the first right click into a 10 MB memo (the program builds frmMenu's window then)",
     *first_menu),
    ("the edit menu on a right click into a 10 MB memo, the next ones", *later_menu),
    ("open of a 10 MB file (開く, the dialog answered)", median(steps.get(("program10", "open"), [])),
     median(steps.get(("floor10", "open"), []))),
    ("quick save of a 10 MB memo (簡単保存, the box answered)", median(steps.get(("program10", "save"), [])),
     median(steps.get(("floor10", "save"), []))),
]
sizes = {mb: os.path.getsize(os.path.join(data, f"memo-{mb}MB.txt")) for mb in (1, 10, 100)}


def single(name, step):
    values = steps.get((name, step), [])
    return values[0] if values else None
lines = [
    "### The Windows program under Wine, beside a bare rich edit program",
    "",
    f"Measured by `scripts/bench-windows.sh` on {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}: "
    f"{processors} processors ({cpu}), {wine}, Xvfb. Load average before the runs {load_before}, after them "
    f"{load_after}. Medians of {runs} processes (the 100 MB rows: {runs_100}); each process opens its memo "
    "first. The memos are lines of mixed Japanese and ASCII (about 50 characters each) in code page 932 with "
    f"CR LF: {sizes[1]:,}, {sizes[10]:,} and {sizes[100]:,} bytes.",
    "",
    "| work | fennelpad | floor | ratio |",
    "|---|---|---|---|",
]
for label, program, floor in rows:
    lines.append(f"| {label} | {ms(program)} | {ms(floor)} | {ratio(program, floor)} |")
lines += ["", "| memo | open (開く) | memory the open took | the memory check's estimate | リセット | "
          "floor: open | floor: empty the control |", "|---|---|---|---|---|---|---|"]


def mib(value):
    return "—" if value is None else (f"{value / 1024:.1f} GiB" if value >= 1024 else f"{value:.0f} MiB")


for mb, name, floor in ((1, "program1", "floor1"), (10, "program10", "floor10"), (100, "program100", None)):
    program_open = median(steps.get((name, "open"), []))
    program_reset = median(steps.get((name, "reset"), []))
    taken = median(steps.get((name, "open-memory"), []))
    estimate = single(name, "estimate")
    floor_open = median(steps.get((floor, "open"), [])) if floor else None
    floor_reset = median(steps.get((floor + "empty", "reset"), [])) if floor else None
    lines.append(f"| {mb} MB | {ms(program_open)}{why(name, 'open')} | {mib(taken)} | {mib(estimate)} | "
                 f"{ms(program_reset)}{why(name, 'reset')} | {ms(floor_open) if floor else 'not measured'} | "
                 f"{ms(floor_reset) if floor == 'floor1' else 'not measured'}"
                 f"{' (1 process)' if floor == 'floor1' and floor_reset is not None else ''} |")
lines += [
    "",
    "- fennelpad: `win32_command_bench`, the real core (`App`) on the real Windows adapter, its main window shown "
    "as after a click on the tray icon. Only the modal parts are answered without a window: the open dialog "
    "gives the file, the quick save's box OK. Each step is timed until the window has drawn its result.",
    "- The floor: `win32_floor_bench`, a bare window with one rich edit control of the memo's size, font and "
    "styles. Open: the file read whole, `MultiByteToWideChar` (932), `SetWindowTextW`. Quick save: "
    "`EM_GETTEXTEX` with CR LF, `WideCharToMultiByte` (932), a new file written with a final CR LF, flushed "
    "and closed, as the program's save flushes its file. Empty: `SetWindowTextW` of nothing.",
    "- Right click: a press and a release of the right button posted to the control, until a popup menu "
    "window has painted itself (a hook on the thread's window procedures), the menu then closed unused. "
    "The program reads the clipboard, the selection and the text's length and sets its five items; the floor "
    "asks the same three things the cheapest way (`IsClipboardFormatAvailable`, `EM_EXGETSEL`, "
    "`EM_GETTEXTLENGTHEX`). The clipboard is empty.",
]
text = "\n".join(lines) + "\n"
with open(out, "w", encoding="utf-8") as f:
    f.write(text)
print(text)
EOF
echo "bench-windows: written to $out"
