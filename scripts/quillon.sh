#!/usr/bin/env bash
# Sets up, builds, runs or tests Quillon on Debian 12.
#   scripts/quillon.sh run [file ...]  install what is missing, build, start Quillon (needs a
#                                      display) with the files to open
#   scripts/quillon.sh test   install what is missing, build, and run every test headless: the
#                             cases of each GoogleTest test suite in a process of their own,
#                             shuffled, and each benchmark once over small inputs; then every
#                             suite once more, whole and shuffled in another order, built with
#                             AddressSanitizer, LeakSanitizer and UBSan (in build-asan, built
#                             alongside the plain tree, its unity batches in the reverse order),
#                             with the fuzz targets' replays and the
#                             installation check. Both seeds are printed; QUILLON_TEST_SEED=N
#                             repeats both orders. QUILLON_SANITIZED_TESTS=off leaves the
#                             sanitized part out and runs the shuffled suites in the plain tree;
#                             QUILLON_TEST_CASES=each runs each case alone in a process of its
#                             own in place of the suites' groups
#   scripts/quillon.sh build  install what is missing and build
#   scripts/quillon.sh sanitize [ctest options]
#                             only the sanitized part: build build-asan and run every suite there,
#                             whole, and the fuzz targets over their seeds and reproducers; a fault
#                             stops the program that meets it, so the run fails (a run is retried
#                             only when LeakSanitizer's tracer died at exit, and that is said)
# Idempotent: packages are installed only when missing; the build is incremental.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUILLON_BUILD_DIR:-$here/build}
action=${1:-run}

packages=(g++ cmake ninja-build ccache mold pkg-config qt6-base-dev qt6-multimedia-dev libgl-dev libgtest-dev
          libgmock-dev libbenchmark-dev libssl-dev libicu-dev fonts-dejavu-core fonts-liberation2 xvfb xauth espeak-ng)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# A tree made here compiles each target's files in batches (a unity build): a first build takes
# well under half the time, which is what CI and a fresh clone pay. A tree configured otherwise by
# hand is kept as it is.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)

# Line tables only (-g1): a debugger and every crash's stack still name file and line, and the
# objects are a fraction of the size that full debug information makes them, which the compiler,
# the assembler and every link pay for.
configure() {
  # The benchmarks are part of every build (a build directory made before they were is set up
  # again).
  if [ ! -f "$build/build.ninja" ] || ! grep -q '^QUILLON_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_BENCH=ON \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "${unity[@]}"
  fi
}

configure_and_build() {
  configure
  cmake --build "$build" --parallel "$(job_count)"
}

job_count() {
  nproc 2>/dev/null || echo 2
}

sanitized=${QUILLON_SANITIZE_BUILD_DIR:-$here/build-asan}

# The options of every sanitized program, the tools the build runs included.
sanitizer_environment() {
  export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$here/scripts/lsan-suppressions.txt:print_suppressions=0
}

# A tree of its own, made for finding faults rather than for speed: no benchmarks (nothing is
# timed under the sanitizers), no libFuzzer programs (only the plain replay of their inputs), -O1
# (the sanitizers' advice: fast enough, and half the compile time of -O2) and line tables only
# (-g1: every report's stack names file and line, at a fraction of the full debug information's
# size and link time).
# Its batches take each target's files in the reverse of the plain tree's order
# (cmake/UnityOrder.cmake): a file that uses a header only a batch neighbour before it includes
# compiles in one tree and fails in the other, as it fails in a build that compiles file by file
# (the fuzzing build of fuzz/README.md). A sanitized unity tree made before is set to that order:
# one this script made holds the unity switch untyped, as the command line set it
# (CMAKE_UNITY_BUILD:UNINITIALIZED=ON), one made by hand may hold it typed and with any of
# CMake's words for true.
configure_sanitized() {
  if [ ! -f "$sanitized/build.ninja" ]; then
    cmake -S "$here" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_SANITIZE=ON \
      -DQUILLON_BENCH=OFF -DQUILLON_FUZZ=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "${unity[@]}" \
      -DQUILLON_UNITY_ORDER=reversed
  elif grep -Eiq '^CMAKE_UNITY_BUILD(:[A-Z]+)?=(ON|1|TRUE|YES|Y)$' "$sanitized/CMakeCache.txt" &&
       ! grep -Eq '^QUILLON_UNITY_ORDER(:[A-Z]+)?=reversed$' "$sanitized/CMakeCache.txt"; then
    cmake -S "$here" -B "$sanitized" -DQUILLON_UNITY_ORDER=reversed
  fi
}

# Only what the sanitized run uses: the suites, the fuzz replay driver and the program (its
# installation is checked there too), not the fuzz seed writer.
build_sanitized() {
  (sanitizer_environment &&
     cmake --build "$sanitized" --parallel "$(job_count)" --target quillon_test_programs)
}

# Every suite of the sanitized tree once, whole, in one process (the groups and single cases are
# left out: a process each costs more under the sanitizers than the cases do), the fuzz targets'
# replays and the installation check. Any failure fails the run, with one exception: LeakSanitizer's
# own tracer now and then dies at a process's exit on a loaded machine ("Tracer caught signal 11")
# after every case has passed, and only such a run is made once more, by the launcher every test
# of the tree runs through (scripts/sanitized-test.sh); the tests so retried are listed at the end.
test_sanitized() {
  (sanitizer_environment && cd "$sanitized" &&
     export QUILLON_RETRIED_LOG=$sanitized/retried-tests.log && rm -f "$QUILLON_RETRIED_LOG" &&
     status=0 &&
     { QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error --label-exclude '^(case|group)$' \
         --parallel "$(job_count)" "$@" || status=$?; } &&
     if [ -s "$QUILLON_RETRIED_LOG" ]; then
       echo "Run once more after LeakSanitizer's tracer died at their exit (their first output is in the log above only if the retry failed):"
       sed 's/^/  /' "$QUILLON_RETRIED_LOG"
     fi &&
     exit "$status")
}

case "$action" in
  build)
    install_missing
    configure_and_build
    ;;
  run)
    install_missing
    configure_and_build
    shift || true
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
      echo "Quillon needs a display: run it in a desktop session, or under xvfb-run." >&2
      exit 1
    fi
    exec "$build/main/quillon" "$@"
    ;;
  test)
    install_missing
    configure
    with_sanitized=${QUILLON_SANITIZED_TESTS:-on}
    if [ "$with_sanitized" = off ]; then
      cmake --build "$build" --parallel "$(job_count)"
    else
      configure_sanitized
      # Both trees build at once, each with a job per core, so that neither's links and slow
      # files leave a core idle. The sanitized tree's output goes to its log, shown if it fails.
      log=$sanitized/quillon-build.log
      build_sanitized >"$log" 2>&1 &
      sanitized_build=$!
      plain_status=0
      cmake --build "$build" --parallel "$(job_count)" || plain_status=$?
      sanitized_status=0
      wait "$sanitized_build" || sanitized_status=$?
      if [ "$sanitized_status" -ne 0 ]; then
        cat "$log"
        echo "The sanitized build failed (log: $log)." >&2
      fi
      if [ "$plain_status" -ne 0 ] || [ "$sanitized_status" -ne 0 ]; then
        exit 1
      fi
    fi
    # The shuffled runs take their orders from two seeds, one for the plain tree and one for the
    # sanitized run, so that the cases of each suite run in two orders: a case that leans on an
    # earlier case of its own suite is caught more often than by one order. Both come from one
    # number, which repeats both orders.
    seed=${QUILLON_TEST_SEED:-$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))}
    plain_seed=$seed
    sanitized_seed=$(( seed % 99999 + 1 ))
    echo "Suites run shuffled with seed $plain_seed in the plain tree and $sanitized_seed in the sanitized one (QUILLON_TEST_SEED=$seed $0 test repeats both orders)"
    # The plain tree runs each suite's cases in groups, a process per GoogleTest test suite
    # (label "group"), or each case alone (label "case") when asked. The sanitized run below runs
    # every suite whole and shuffled, so the plain tree then leaves its own shuffled whole suites
    # out: a second shuffled run of the same suites without the sanitizers would find little that
    # the sanitized one does not.
    left_out=case
    if [ "${QUILLON_TEST_CASES:-groups}" = each ]; then
      left_out=group
    fi
    if [ "$with_sanitized" != off ]; then
      left_out="$left_out|shuffled"
    fi
    (cd "$build" && GTEST_RANDOM_SEED=$plain_seed QT_QPA_PLATFORM=offscreen ctest --output-on-failure \
       --no-tests=error --parallel "$(job_count)" --label-exclude "^($left_out)\$")
    if [ "$with_sanitized" != off ]; then
      echo "Every suite once more, whole, under AddressSanitizer, LeakSanitizer and UBSan (seed $sanitized_seed):"
      GTEST_RANDOM_SEED=$sanitized_seed test_sanitized
    fi
    ;;
  sanitize)
    install_missing
    configure_sanitized
    build_sanitized
    shift || true
    test_sanitized "$@"
    ;;
  *)
    echo "usage: $0 run|test|build|sanitize" >&2
    exit 2
    ;;
esac
