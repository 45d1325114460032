#!/usr/bin/env bash
# Measures fennelpad against its floors, all in one run: builds a Release tree in build-bench/ with the
# benchmark program, runs it (Qt offscreen), then on a private X display start-up, the restores from the tray,
# Alt+K against a click, memory and processor time with the window shown, the open of a 100 MB file, 1,000 opens
# of a small file, and the memory over 10,000 quick saves, with FeatherPad, Mousepad and gedit beside it. Prints
# one table and writes docs/performance.md.
# The figures are not tests: nothing here fails on a missed target.
#
# FENNELPAD_BENCH_DISPLAYS=FROM-TO (default 400-499) are the X displays the benchmark's servers may take, so that
# it can run beside the test suite, whose servers take the lowest free ones.
# FENNELPAD_BENCH_RUNS (default 5) sets the rounds on the desktop: (RUNS + 1) / 2 rounds of every program in turn.
#
# FENNELPAD_BENCH_FILTER=REGEX runs only the benchmarks of fennelpad_bench whose names match (a row and its
# floors: 'quick_save_100MB|name_search'), in one run, and writes the record again from the last full run
# with their figures in place of that run's; the desktop part is not run.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-bench"
runs=${FENNELPAD_BENCH_RUNS:-5}
filter=${FENNELPAD_BENCH_FILTER:-}
if [[ -n "$filter" && ! (-s "$build/bench.json" && -s "$build/desktop.json" && -s "$build/load.txt") ]]; then
    echo "bench: FENNELPAD_BENCH_FILTER needs a full run first (build-bench/bench.json, desktop.json, load.txt)" >&2
    exit 1
fi

# What building and measuring need, the peers included (scripts/deps.sh bench).
"$root/scripts/deps.sh" bench

echo "bench: building in ${build#"$root"/}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFENNELPAD_BENCH=ON -DFENNELPAD_TESTS=OFF \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log" >&2; exit 1; }
rm -f "$build.configure.log"
cmake --build "$build" -j"$(nproc)" --target fennelpad fennelpad_bench floor_tray floor_text \
    tray_never_docks tray_watch >/dev/null
# The desktop's own helpers, a project of their own beside the program's.
tools="$build/desktop-tools"
cmake -S "$root/bench/desktop" -B "$tools" -DCMAKE_BUILD_TYPE=Release >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log" >&2; exit 1; }
rm -f "$build.configure.log"
cmake --build "$tools" -j"$(nproc)" >/dev/null

bench_dir="$build/bench"
program=$(find "$build" -path '*/bin/fennelpad' -type f | head -n1)
memo="$build/data/memo-100MB.txt"
mkdir -p "$build/data"
if [[ ! -s "$memo" ]]; then
    "$bench_dir/fennelpad_bench" --make-file "$memo"
fi
small="$build/data/memo-4KB.txt"
if [[ ! -s "$small" ]]; then
    "$bench_dir/fennelpad_bench" --make-file "$small" 4000
fi

runtime=$(mktemp -d -t fennelpad-bench-XXXXXX)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
# The benchmark program (Qt offscreen) with the given filter, its results to the given file.
run_bench() {
    FENNELPAD_BENCH_FILE="$memo" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" TMPDIR="$runtime" \
        "$bench_dir/fennelpad_bench" --benchmark_filter="$1" \
        --benchmark_out="$2" --benchmark_out_format=json \
        >"$build/bench.txt" 2>&1 || { cat "$build/bench.txt" >&2; exit 1; }
}

mkdir -p "$root/docs"
if [[ -n "$filter" ]]; then
    load_before=$(cut -d' ' -f1-3 /proc/loadavg)
    echo "bench: the benchmarks matching '$filter' (Qt offscreen)"
    run_bench "$filter" "$build/bench-rerun.json"
    load_after=$(cut -d' ' -f1-3 /proc/loadavg)
    printf '%s\n%s\n' "$load_before" "$load_after" >"$build/load-rerun.txt"
    { read -r full_before; read -r full_after; } <"$build/load.txt"
    python3 "$root/bench/report.py" --bench "$build/bench.json" --desktop "$build/desktop.json" \
        --rerun "$build/bench-rerun.json" --rerun-load-before "$load_before" --rerun-load-after "$load_after" \
        --out "$root/docs/performance.md" --load-before "$full_before" --load-after "$full_after" \
        --notes "$root/bench/findings.md"
    echo "bench: written to docs/performance.md"
    exit 0
fi

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "bench: load average before the run $load_before"
echo "bench: the benchmark program (Qt offscreen); this takes a few minutes"
run_bench -quick_saves_10000_memory "$build/bench.json"

echo "bench: start-up, restores, memory, idle time, opens and the peers on a private X display"
python3 "$root/bench/desktop_bench.py" --fennelpad "$program" --floor-tray "$bench_dir/floor_tray" \
    --floor-text "$bench_dir/floor_text" --floor-open "$tools/floor_open" --paint-watch "$tools/paint_watch" \
    --file "$memo" --small-file "$small" --runs $(((runs + 1) / 2)) --peers \
    --tray-never-docks "$bench_dir/tray_never_docks" --bench "$bench_dir/fennelpad_bench" \
    --tray-watch "$bench_dir/tray_watch" >"$build/desktop.json" 2>"$build/desktop.log" ||
    { tail -n 40 "$build/desktop.log" >&2; exit 1; }
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
echo "bench: load average after the run $load_after"
printf '%s\n%s\n' "$load_before" "$load_after" >"$build/load.txt"

python3 "$root/bench/report.py" --bench "$build/bench.json" --desktop "$build/desktop.json" \
    --out "$root/docs/performance.md" --load-before "$load_before" --load-after "$load_after" \
    --notes "$root/bench/findings.md"
echo "bench: written to docs/performance.md"
