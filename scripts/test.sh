#!/usr/bin/env bash
# Builds fennelpad and runs every test: build/ (RelWithDebInfo) with the end-to-end scenarios, the Release
# program and the benchmark in build-release-werror/ (built only), build-asan/
# (AddressSanitizer and UndefinedBehaviorSanitizer) without them, the settings-file fuzz test (clang), and
# the native Windows program under Wine (scripts/test-windows.sh). Our own code is built with warnings as
# errors, and the sources are checked against .clang-format and .clang-tidy (scripts/lint.sh). Exits
# non-zero when a build, a check or any test fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

"$root/scripts/deps.sh" test

build_tree() {
    local dir=$1
    shift
    echo "== configure and build ${dir#"$root"/}"
    cmake -S "$root" -B "$dir" -DFENNELPAD_TESTS=ON -DFENNELPAD_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
}

failed=0
run_tests() {
    local dir=$1
    shift
    echo "== test ${dir#"$root"/}"
    if ! ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@"; then
        failed=1
    fi
}

build_tree "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENNELPAD_SANITIZE=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
run_tests "$root/build"

# The sources keep one layout (.clang-format) and functions stay small (.clang-tidy).
if ! "$root/scripts/lint.sh" "$root/build"; then
    echo "== lint failed" >&2
    failed=1
fi

# The program as scripts/run.sh builds it (Release, whose optimiser warns where others do not), and the
# benchmark, so that neither breaks unseen; both with warnings as errors.
echo "== configure and build build-release-werror"
cmake -S "$root" -B "$root/build-release-werror" -DCMAKE_BUILD_TYPE=Release -DFENNELPAD_TESTS=OFF \
    -DFENNELPAD_WERROR=ON -DFENNELPAD_BENCH=ON >/dev/null
cmake --build "$root/build-release-werror" -j"$jobs"

# The end-to-end scenarios drive the same code as build/ through a real display; under the sanitizers they
# would only be slower.
build_tree "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DFENNELPAD_SANITIZE=ON
run_tests "$root/build-asan" -LE e2e

# The settings file read from any bytes, for a bounded time, under libFuzzer with the sanitizers (clang).
echo "== configure and build build-fuzz"
CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=Debug -DFENNELPAD_SANITIZE=ON \
    -DFENNELPAD_QT=OFF -DFENNELPAD_FUZZ=ON -DFENNELPAD_FUZZ_SECONDS=60 -DFENNELPAD_WERROR=ON >/dev/null
cmake --build "$root/build-fuzz" -j"$jobs" --target load_settings_fuzz
run_tests "$root/build-fuzz" -R '^fuzz\.'

# The native Windows program and its tests, cross-built with MinGW-w64 and run under Wine.
echo "== Windows build under Wine"
if ! "$root/scripts/test-windows.sh"; then
    failed=1
fi

if ((failed)); then
    echo "== some tests failed" >&2
    exit 1
fi
echo "== all tests passed"
