#!/usr/bin/env bash
# Checks scripts/sanitized-test.sh: a run is made again only when LeakSanitizer's tracer died at
# exit and nothing else went wrong; every other failure stands.
#   SanitizedLauncherTest.sh <path of sanitized-test.sh>
set -uo pipefail
launcher=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-launcher-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

tracer='Tracer caught signal 11: addr=0x0 pc=0x7f00 sp=0x7f10
==42==LeakSanitizer has encountered a fatal error.'

# A fake test program: its first run prints $1 and exits with $2, later runs print $3 and exit $4.
make_program() {
  printf '%s' "$1" >"$work/first.txt"
  printf '%s' "$3" >"$work/later.txt"
  cat >"$work/program" <<PROGRAM
#!/usr/bin/env bash
runs=\$(cat "$work/runs" 2>/dev/null || echo 0)
echo \$((runs + 1)) >"$work/runs"
if [ "\$runs" -eq 0 ]; then cat "$work/first.txt"; echo; exit $2; fi
cat "$work/later.txt"; echo; exit $4
PROGRAM
  chmod +x "$work/program"
  rm -f "$work/runs" "$work/retried"
}

# expect <case> <expected status> <expected runs> <expected lines in the retried list>
expect() {
  local status runs listed
  QUILLON_RETRIED_LOG=$work/retried "$launcher" "$work/program" >"$work/output" 2>&1
  status=$?
  runs=$(cat "$work/runs")
  listed=$(cat "$work/retried" 2>/dev/null | wc -l)
  if [ "$status" -ne "$2" ] || [ "$runs" -ne "$3" ] || [ "$listed" -ne "$4" ]; then
    echo "FAILED: $1: status $status (expected $2), runs $runs (expected $3), retries listed $listed (expected $4)"
    sed 's/^/    /' "$work/output"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}

make_program "[  PASSED  ] 3 tests." 0 "" 0
expect "a passing run is run once" 0 1 0

make_program "[  PASSED  ] 3 tests.
$tracer" 1 "[  PASSED  ] 3 tests." 0
expect "the tracer's death alone is retried, and the retry's result stands" 0 2 1
grep -q 'running the test once more' "$work/output" || { echo "FAILED: the retry is not said"; failures=$((failures + 1)); }

make_program "$tracer" 1 "$tracer" 1
expect "a second death of the tracer fails" 1 2 1

make_program "==42==ERROR: AddressSanitizer: heap-use-after-free on address 0x602
SUMMARY: AddressSanitizer: heap-use-after-free
$tracer" 1 "[  PASSED  ] 3 tests." 0
expect "a sanitizer's report fails, even with the tracer's death" 1 1 0

make_program "==42==ERROR: LeakSanitizer: detected memory leaks
$tracer" 1 "" 0
expect "a leak fails" 1 1 0

make_program "x.cpp:3:5: runtime error: signed integer overflow
$tracer" 1 "" 0
expect "undefined behaviour fails" 1 1 0

make_program "[  FAILED  ] Suite.Case
$tracer" 1 "" 0
expect "a failed case fails" 1 1 0

make_program "[  FAILED  ] Suite.Case" 1 "" 0
expect "a failure without the tracer's death is not retried" 1 1 0

exit $((failures > 0))
