#!/bin/sh
# Runs every benchmark program of a build once, as CMake lists them in
# BUILD_DIR/bench/benchmarks.txt; fails when one of them fails.
# Usage: run-benchmarks.sh BUILD_DIR
set -eu
build=$1
list="$build/bench/benchmarks.txt"
if [ ! -s "$list" ]; then
    echo "$list is missing: configure and build first (make build)." >&2
    exit 1
fi
failed=""
while IFS= read -r program; do
    [ -n "$program" ] || continue
    echo "== $(basename "$program")"
    if ! "$program" </dev/null; then
        failed="$failed $(basename "$program")"
    fi
done <"$list"
if [ -n "$failed" ]; then
    echo "Failed:$failed" >&2
    exit 1
fi
