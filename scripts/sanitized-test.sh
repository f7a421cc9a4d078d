#!/usr/bin/env bash
# Runs one test program of the sanitized tree; CTest puts it in front of every test there.
#
# LeakSanitizer checks for leaks at a program's exit from a tracer of its own, and on a loaded
# machine that tracer now and then dies ("Tracer caught signal 11") after every case has passed:
# the leak check did not happen, and the failure says nothing of the program. Such a run, and only
# such a run, is made once more, and the retry is said in the test's output and listed in
# $QUILLON_RETRIED_LOG (when set) for the test command's summary. Any other failure (a failed case,
# a report of AddressSanitizer, LeakSanitizer's leaks or UBSan) is the test's result as it stands:
# a fault that shows in one run and not in the next must fail the run that saw it.
#
#   scripts/sanitized-test.sh <program> [arguments ...]
set -uo pipefail

output=$(mktemp "${TMPDIR:-/tmp}/quillon-sanitized-test.XXXXXX") || exit 1
trap 'rm -f "$output"' EXIT

run() {
  "$@" 2>&1 | tee "$output"
  return "${PIPESTATUS[0]}"
}

# True when the run failed only because LeakSanitizer's tracer died: it says so, and nothing in the
# output reports a fault or a failed case.
only_the_tracer_died() {
  grep -q 'Tracer caught signal' "$output" || return 1
  ! grep -Eq 'ERROR: AddressSanitizer|ERROR: LeakSanitizer: detected|runtime error:|^SUMMARY: |^\[  FAILED  \]' "$output"
}

run "$@"
status=$?
if [ "$status" -ne 0 ] && only_the_tracer_died; then
  echo "sanitized-test: LeakSanitizer's tracer died at the program's exit (\"Tracer caught signal\"), so its leak check did not run; running the test once more: $*"
  if [ -n "${QUILLON_RETRIED_LOG:-}" ]; then
    echo "$*" >>"$QUILLON_RETRIED_LOG"
  fi
  run "$@"
  status=$?
fi
exit "$status"
