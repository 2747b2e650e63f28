# Sourced by the shell tests: one line per check, as every one of them writes it, and a count of
# the failures for the exit code.
#
#   ok WHAT...     a check that held: "ok   - WHAT"
#   fail WHAT...   a check that did not: "FAIL - WHAT", counted in $failures
#   die WHAT...    a failure that leaves nothing more to test: "FAIL - WHAT", then what the
#                  caller's die_details prints (if it defines one, such as the program's own
#                  output), then exit 1
#
# A script ends with `[ "$failures" -eq 0 ]` or its own summary of $failures.

# shellcheck shell=bash
failures=0
ok()   { echo "ok   - $*"; }
fail() { echo "FAIL - $*"; failures=$((failures + 1)); }
die() {
    echo "FAIL - $*"
    if declare -F die_details >/dev/null; then
        die_details || true
    fi
    exit 1
}
