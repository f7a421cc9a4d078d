#!/usr/bin/env bash
# Sets up, builds, runs or tests Quillon on Debian 12.
#   scripts/quillon.sh run [file ...]  install what is missing, build, start Quillon (needs a
#                                      display) with the files to open
#   scripts/quillon.sh test   install what is missing, build, run every test headless
#   scripts/quillon.sh build  install what is missing and build
# Idempotent: packages are installed only when missing; the build is incremental.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUILLON_BUILD_DIR:-$here/build}
action=${1:-run}

packages=(g++ cmake ninja-build ccache pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev
          fonts-dejavu-core fonts-liberation2 xvfb xauth)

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
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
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
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error \
      --parallel "$(nproc 2>/dev/null || echo 2)"
    ;;
  *)
    echo "usage: $0 run|test|build" >&2
    exit 2
    ;;
esac
