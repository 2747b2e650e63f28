#!/usr/bin/env bash
# Runs a Qt Test program under valgrind's memcheck and fails on any memory error that comes
# from the program's own code: an invalid read or write, a jump on an uninitialised value, a
# bad free, or a leak (definite, indirect or possible).
#
# memcheck exits with --error-exitcode when it saw any error not in the suppression file; the
# errors are then sorted by their stacks (the error's own, and where the memory was allocated,
# freed or left uninitialised). One with a frame of the program (a function of namespace tul,
# the test fixtures in tul::testsupport and the test's own driver not counted) fails the run. One
# entirely inside the toolkit or the system is printed with its suppression, for a person to
# judge and add to the suppression file with a reason, but does not fail: it is not ours.
#
# Usage: run_memcheck.sh VALGRIND SUPPRESSIONS PROGRAM [ARGUMENTS...]
set -uo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 VALGRIND SUPPRESSIONS PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi
valgrind=$1 suppressions=$2
shift 2

work=$(mktemp -d "${TMPDIR:-/tmp}/tul-memcheck.XXXXXX")
trap 'rm -rf "$work"' EXIT
readonly found_errors=99

"$valgrind" --tool=memcheck --error-exitcode=$found_errors --suppressions="$suppressions" \
    --num-callers=50 --track-origins=yes --leak-check=full \
    --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
    --gen-suppressions=all --log-file="$work/memcheck.log" "$@" >"$work/output.txt" 2>&1
rc=$?
cat "$work/output.txt"

# The test program's own verdict: memcheck's exit code stands in for it when there were errors.
if ! grep -Eq '^Totals: [0-9]+ passed, 0 failed' "$work/output.txt"; then
    echo "FAIL - the test program did not pass under memcheck (exit code $rc)"
    sed 's/^/#   /' "$work/memcheck.log"
    exit 1
fi
if [ "$rc" -ne 0 ] && [ "$rc" -ne $found_errors ]; then
    echo "FAIL - memcheck ended with exit code $rc"
    sed 's/^/#   /' "$work/memcheck.log"
    exit 1
fi

# Each error is a block of the log between lines that hold nothing but the "==pid==" prefix; the
# suppression memcheck proposes for it follows in braces, without the prefix.
awk -v program_out="$work/program.txt" -v toolkit_out="$work/toolkit.txt" '
    function flush() {
        if (frames > 0) {
            last_out = ours ? program_out : toolkit_out
            printf "%s", block >> last_out
            if (ours) program++; else toolkit++
        } else {
            last_out = ""
        }
        block = ""; frames = 0; ours = 0
    }
    /^==[0-9]+== *$/ { flush(); next }
    /^==[0-9]+== / {
        line = $0; sub(/^==[0-9]+== /, "", line)
        if (line ~ /^ +(at|by) 0x[0-9A-Fa-f]+: /) {
            frames++
            if (line ~ /tul::/ && line !~ /tul::testsupport::/) ours = 1
        }
        block = block line "\n"
        next
    }
    last_out != "" { print >> last_out }
    END { flush(); printf "%d %d\n", program, toolkit }
' "$work/memcheck.log" >"$work/counts.txt"
read -r program toolkit <"$work/counts.txt"

grep -E '^==[0-9]+== ERROR SUMMARY' "$work/memcheck.log" | sed 's/^==[0-9]*== /memcheck: /'
if [ "$toolkit" -gt 0 ]; then
    echo "note - $toolkit error(s) entirely inside the toolkit or the system, not counted:"
    sed 's/^/#   /' "$work/toolkit.txt"
fi
if [ "$program" -gt 0 ]; then
    echo "FAIL - $program error(s) in the program's own code:"
    sed 's/^/#   /' "$work/program.txt"
    exit 1
fi
if [ "$rc" -eq $found_errors ] && [ "$toolkit" -eq 0 ]; then
    echo "FAIL - memcheck reported errors that this script could not read:"
    sed 's/^/#   /' "$work/memcheck.log"
    exit 1
fi
echo "ok   - no memory error in the program's own code"
