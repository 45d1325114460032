#!/usr/bin/env bash
# Measures fennelpad against its floors, all in one run: builds a Release tree in build-bench/ with the
# benchmark program, runs it (Qt offscreen), then measures start-up, memory, processor time when idle, the memory
# over 10,000 quick saves and the open of a 100 MB file on a private X display, with FeatherPad and Mousepad beside
# it. Prints one table and writes docs/performance.md.
# The figures are not tests: nothing here fails on a missed target.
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

packages=(
    g++ cmake make qt6-base-dev qt6-translations-l10n fonts-ipafont-gothic libbenchmark-dev
    xvfb openbox trayer xdotool x11-utils x11-apps xauth python3
    # the peers, installed for this script only
    featherpad mousepad
)
missing=()
for package in "${packages[@]}"; do
    if [[ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)" != installed ]]; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    sudo=()
    ((EUID == 0)) || sudo=(sudo)
    echo "bench: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    # No recommends: they would bring a GTK platform theme for Qt, whose native dialog xdotool cannot drive.
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The benchmark is built by the top-level project when it knows FENNELPAD_BENCH; until then through a small
# wrapper project that adds bench/ beside it.
source_dir="$root"
if ! grep -q FENNELPAD_BENCH "$root/CMakeLists.txt"; then
    source_dir="$build/wrapper"
    mkdir -p "$source_dir"
    cat >"$source_dir/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(fennelpad_bench_wrapper LANGUAGES CXX)
add_subdirectory("$root" fennelpad)
add_subdirectory("$root/bench" bench)
EOF
fi
echo "bench: building in ${build#"$root"/}"
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFENNELPAD_BENCH=ON -DFENNELPAD_TESTS=OFF \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log" >&2; exit 1; }
rm -f "$build.configure.log"
cmake --build "$build" -j"$(nproc)" --target fennelpad fennelpad_bench floor_tray floor_text \
    tray_never_docks tray_watch >/dev/null

bench_dir="$build/bench"
program=$(find "$build" -path '*/bin/fennelpad' -type f | head -n1)
memo="$build/data/memo-100MB.txt"
mkdir -p "$build/data"
if [[ ! -s "$memo" ]]; then
    "$bench_dir/fennelpad_bench" --make-file "$memo"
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
echo "bench: the benchmark program (Qt offscreen); this takes a few minutes"
run_bench -quick_saves_10000_memory "$build/bench.json"

echo "bench: start-up, memory, idle time and the peers on a private X display"
python3 "$root/bench/desktop_bench.py" --fennelpad "$program" --floor-tray "$bench_dir/floor_tray" \
    --floor-text "$bench_dir/floor_text" --file "$memo" --runs "$runs" --peers \
    --tray-never-docks "$bench_dir/tray_never_docks" --bench "$bench_dir/fennelpad_bench" \
    --tray-watch "$bench_dir/tray_watch" >"$build/desktop.json"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
printf '%s\n%s\n' "$load_before" "$load_after" >"$build/load.txt"

python3 "$root/bench/report.py" --bench "$build/bench.json" --desktop "$build/desktop.json" \
    --out "$root/docs/performance.md" --load-before "$load_before" --load-after "$load_after" \
    --notes "$root/bench/findings.md"
echo "bench: written to docs/performance.md"
