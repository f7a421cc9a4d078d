#!/usr/bin/env bash
# Sets up, builds, runs or tests Quillon on Debian 12.
#   scripts/quillon.sh run [file ...]  install what is missing, build, start Quillon (needs a
#                                      display) with the files to open
#   scripts/quillon.sh test   install what is missing, build, run every test headless: each test
#                             case on its own, each suite once more in shuffled order (the seed
#                             is printed; QUILLON_TEST_SEED=N repeats an order), and each
#                             benchmark once over small inputs
#   scripts/quillon.sh build  install what is missing and build
#   scripts/quillon.sh sanitize [ctest options]
#                             build in build-asan with AddressSanitizer, LeakSanitizer and UBSan
#                             (optimised with -O1, without the benchmarks) and run every test
#                             (and the build-time tools) that way; a fault stops the program that
#                             meets it, so the run fails
# Idempotent: packages are installed only when missing; the build is incremental.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUILLON_BUILD_DIR:-$here/build}
action=${1:-run}

packages=(g++ cmake ninja-build ccache pkg-config qt6-base-dev qt6-multimedia-dev libgl-dev libgtest-dev
          libgmock-dev libbenchmark-dev libssl-dev fonts-dejavu-core fonts-liberation2 xvfb xauth espeak-ng)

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

configure_and_build() {
  # The benchmarks are part of every build (a build directory made before they were is set up
  # again).
  if [ ! -f "$build/build.ninja" ] || ! grep -q '^QUILLON_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_BENCH=ON "$@"
  fi
  build_with_every_core
}

build_with_every_core() {
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake --build "$build" --parallel "$jobs"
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
    configure_and_build
    cd "$build"
    # The shuffled runs of the whole suites take their order from this seed.
    seed=${QUILLON_TEST_SEED:-$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))}
    echo "Suites run shuffled with seed $seed (QUILLON_TEST_SEED=$seed $0 test repeats the order)"
    QT_QPA_PLATFORM=offscreen GTEST_RANDOM_SEED=$seed ctest --output-on-failure --no-tests=error \
      --parallel "$(nproc 2>/dev/null || echo 2)"
    ;;
  sanitize)
    install_missing
    build=${QUILLON_SANITIZE_BUILD_DIR:-$here/build-asan}
    # The same options hold for the tools the build runs and for the tests.
    export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:abort_on_error=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$here/scripts/lsan-suppressions.txt:print_suppressions=0
    # A tree of its own, made for finding faults rather than for speed: no benchmarks (nothing is
    # timed under the sanitizers), -O1 (the sanitizers' advice: fast enough, and half the compile
    # time of -O2) and line tables only (-g1: every report's stack names file and line, at a
    # fraction of the full debug information's size and link time). A tree configured otherwise
    # by hand is kept as it is.
    if [ ! -f "$build/build.ninja" ]; then
      cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_SANITIZE=ON \
        -DQUILLON_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
    fi
    build_with_every_core
    shift || true
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error \
      --parallel "$(nproc 2>/dev/null || echo 2)" "$@"
    ;;
  *)
    echo "usage: $0 run|test|build|sanitize" >&2
    exit 2
    ;;
esac
