#!/usr/bin/env bash
# Runs one Windows test program under Wine for ctest. On a loaded machine Wine now and then fails on its
# own: it ends at once, with a failure status and without a word, before the program has run (a test
# program always prints something), or the Linux loader stops Wine at its exit with an "Inconsistency
# detected by ld.so" assertion. Such a run, and only such a run, is made again, at most twice, and said so
# on stderr; a program that ran and failed by itself is never run again. Its stderr follows its stdout.
set -uo pipefail

out=$(mktemp)
err=$(mktemp)
finish() {
    cat "$err" >&2
    rm -f "$out" "$err"
}
trap finish EXIT

wine_failed() {
    [[ ! -s $out && ! -s $err ]] || grep -q "^Inconsistency detected by ld.so" "$out" "$err"
}

for attempt in 1 2 3; do
    wine "$@" 2>"$err" | tee "$out"
    status=${PIPESTATUS[0]}
    if ((status == 0)) || ! wine_failed || ((attempt == 3)); then
        exit "$status"
    fi
    cat "$err" >&2
    echo "wine-test: Wine failed before or after $1 ran (status $status); running it again" >&2
done
