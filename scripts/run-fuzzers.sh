#!/bin/sh
# Runs every libFuzzer program of a fuzz build for a set time, all at once.
# Usage: run-fuzzers.sh BUILD_DIR SECONDS_EACH JOBS
# New inputs go to BUILD_DIR/fuzz-corpus/<target>; the committed corpus under
# fuzz/<target>/corpus is only read. An input that fails a check or trips a
# sanitizer is written to BUILD_DIR/fuzz-findings/<target>/ and the run fails:
# add it to the committed corpus, with a regular test and the fix.
set -eu
build=$1
seconds=$2
jobs=$3
root="$(cd "$(dirname "$0")/.." && pwd)"

symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"

targets=""
for dir in "$root"/fuzz/*/; do
    t=$(basename "$dir")
    [ -x "$build/fuzz/$t/fuzz_$t" ] || { echo "fuzz_$t is not built in $build"; exit 1; }
    targets="$targets $t"
done

run_one() {
    t=$1
    mkdir -p "$build/fuzz-corpus/$t" "$build/fuzz-findings/$t"
    if "$build/fuzz/$t/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-findings/$t/" \
        "$build/fuzz-corpus/$t" "$root/fuzz/$t/corpus" > "$build/fuzz-findings/$t.log" 2>&1; then
        echo "fuzz_$t: $(grep -m1 '^stat::number_of_executed_units' "$build/fuzz-findings/$t.log" | awk '{print $2}') runs in ${seconds} s, nothing found"
    else
        echo "fuzz_$t: FAILED, see $build/fuzz-findings/$t.log"
        grep -E 'check failed|ERROR: |runtime error|Test unit written' "$build/fuzz-findings/$t.log" | head -5
        return 1
    fi
}

failed=0
running=0
pids=""
for t in $targets; do
    run_one "$t" &
    pids="$pids $!"
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        for p in $pids; do wait "$p" || failed=1; done
        pids=""
        running=0
    fi
done
for p in $pids; do wait "$p" || failed=1; done
exit "$failed"
