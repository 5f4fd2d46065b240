#!/usr/bin/env bash
# failure-summary.sh BUILD_DIR: what each failed test of the last ctest run said, at the end of the
# output. ctest prints a failed test's output where it finished, among a thousand others; a reader
# of the log's tail (CI shows little more) sees only the names. Here each failed test gets its
# assertion messages (GoogleTest's "Failure" blocks) or, when it died without one, its last lines.
set -euo pipefail
log="${1:?usage: failure-summary.sh BUILD_DIR}/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  function flush() {
    if (name != "" && failed) {
      print "---- " name
      if (nfail > 0) { for (i = 1; i <= nfail && i <= 40; ++i) print "  " fail[i] }
      else { start = nout > 15 ? nout - 14 : 1; for (i = start; i <= nout; ++i) print "  " out[i] }
    }
    name = ""; failed = 0; nfail = 0; nout = 0; taking = 0; inOutput = 0
  }
  /^[0-9]+\/[0-9]+ Test: / { flush(); name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
  /^Output:$/ { inOutput = 1; next }
  /^<end of output>$/ { inOutput = 0; next }
  /^Test Failed\.|^Test Timeout|^Test Exception|^Test \*\*\*/ { failed = 1 }
  inOutput {
    out[++nout] = $0
    if ($0 ~ /: Failure$/ || $0 ~ /^\[  FAILED  \]/) taking = 8
    else if ($0 ~ /^\[ *(RUN|OK) *\]/) taking = 0
    if (taking > 0) { fail[++nfail] = $0; --taking }
  }
  END { flush() }
' "$log" | sed -n '1,400p' | {
  if IFS= read -r first; then
    echo
    echo "What the failed tests said:"
    echo "$first"
    cat
  fi
}
