#!/usr/bin/env bash
# Runs the report-step fuzz target for a fixed time from the committed seed corpus, and prints
# libFuzzer's figures at the end (executions, coverage, peak memory).
#
# Usage: run_fuzz.sh FUZZER SECONDS [MAX_LEN [LIBFUZZER_FLAGS...]]
#   FUZZER   the fuzz_report_step binary (build/default/tests/fuzz/target/fuzz_report_step)
#   SECONDS  how long to run
#   MAX_LEN  the longest input to try, in bytes (default 16384)
#   LIBFUZZER_FLAGS  passed on, e.g. -len_control=0 to try long inputs from the start
#
# New inputs go to a fresh temporary directory, so the committed corpus is never written; a
# failing input is kept in the current directory as crash-*, leak-*, timeout-* or oom-*.
set -uo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 FUZZER SECONDS [MAX_LEN]" >&2
    exit 2
fi
fuzzer=$(realpath "$1")
seconds=$2
max_len=${3:-16384}
shift $(($# < 3 ? $# : 3))
seeds=$(realpath "$(dirname "$0")/corpus")

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/new"

# Paths absolute: the target works in a private directory of its own. A step of a few KiB takes
# well under a millisecond; one that takes 10 s has hung.
TMPDIR="$work" "$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=512 \
    -print_final_stats=1 -artifact_prefix="$(pwd)/" "$@" "$work/new" "$seeds" 2>&1 | tee "$work/log.txt" \
    | grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::|==[0-9]+==|fuzz_report_step:|Done|SUMMARY|artifact_prefix|Test unit written)'
rc=${PIPESTATUS[0]}
if [ "$rc" -ne 0 ]; then
    echo "FAIL - the fuzzer stopped with exit code $rc:"
    tail -n 60 "$work/log.txt"
    exit 1
fi
echo "ok   - $(grep -Eo 'number_of_executed_units: *[0-9]+' "$work/log.txt" | grep -Eo '[0-9]+$') inputs in $seconds s, no failure"
