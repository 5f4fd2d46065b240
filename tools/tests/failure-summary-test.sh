#!/usr/bin/env bash
# ctest-label: subsystem-1
# The failure summary over a small ctest log: a failed test's assertion blocks and a crashed
# test's last lines are printed under its name; passed tests are left out; a clean run prints
# nothing.
set -euo pipefail
summary="$(cd "$(dirname "$0")/.." && pwd)/failure-summary.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/Testing/Temporary"
log="$dir/Testing/Temporary/LastTest.log"
fail() { echo "FAILED: $*" >&2; exit 1; }

entry() {  # name, output, verdict
  printf '1/3 Testing: %s\n1/3 Test: %s\nCommand: "x"\nOutput:\n----------\n%s\n<end of output>\nTest time = 0.1 sec\n----------\n%s\n\n' \
    "$1" "$1" "$2" "$3"
}
{
  entry Good.One '[ RUN      ] Good.One
[       OK ] Good.One (1 ms)' 'Test Passed.'
  entry Bad.Assert '[ RUN      ] Bad.Assert
noise before
/src/a.cpp:12: Failure
Expected equality of these values:
  allocations
    Which is: 2
  0
[  FAILED  ] Bad.Assert (3 ms)' 'Test Failed.'
  entry Bad.Crash 'line one
line two
last words before the crash' 'Test Failed.'
} >"$log"

out=$("$summary" "$dir")
grep -q '^---- Bad.Assert$' <<<"$out" || fail "the failed test is not named: $out"
grep -q 'Which is: 2' <<<"$out" || fail "the assertion is not shown: $out"
grep -q 'noise before' <<<"$out" && fail "output outside the failure block is shown: $out"
grep -q 'last words before the crash' <<<"$out" || fail "a test without an assertion loses its last lines: $out"
grep -q 'Good.One' <<<"$out" && fail "a passed test is listed: $out"

entry Good.One 'fine' 'Test Passed.' >"$log"
[ -z "$("$summary" "$dir")" ] || fail "a clean run prints something"
echo "failure summary: ok"
