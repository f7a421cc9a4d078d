#!/usr/bin/env bash
# Checks that scripts/quillon.sh makes the sanitized tree's unity batches take each target's files
# in the reverse of the plain tree's order (cmake/UnityOrder.cmake), in a tree it makes and in one
# made before, and leaves a tree that is already reversed, or not built in batches, as it is.
#   UnityOrderTest.sh <source folder>
# The script runs against stand-ins for cmake, ctest and dpkg-query that note what they were asked
# (nothing is installed or built); the options it gave each tree are then given to the real cmake
# over a small project that takes its batch order as the source folder's CMakeLists.txt does.
set -uo pipefail
source_dir=$1
real_cmake=$(command -v cmake)
work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-unity-order-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The stand-ins. cmake notes each call's arguments, a line each, in calls/<n>; a configure call
# makes the tree's build.ninja and adds its -D options to the tree's cache untyped, as the real
# cmake keeps a value the project never declares.
mkdir -p "$work/bin" "$work/calls"
cat >"$work/bin/cmake" <<'STANDIN'
#!/usr/bin/env bash
n=$(ls "$QUILLON_TEST_CALLS" | wc -l)
printf '%s\n' "$@" >"$QUILLON_TEST_CALLS/$((n + 1))"
tree=
previous=
for a in "$@"; do
  if [ "$previous" = -B ]; then tree=$a; fi
  previous=$a
done
[ -n "$tree" ] || exit 0
mkdir -p "$tree" && touch "$tree/build.ninja"
for a in "$@"; do
  case "$a" in
    -D*=*) name=${a#-D}; name=${name%%=*}; name=${name%%:*}
           grep -v "^$name[:=]" "$tree/CMakeCache.txt" >"$tree/cache.new" 2>/dev/null
           echo "$name:UNINITIALIZED=${a#*=}" >>"$tree/cache.new"
           mv "$tree/cache.new" "$tree/CMakeCache.txt" ;;
  esac
done
STANDIN
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/bin/ctest"
printf '#!/usr/bin/env bash\nprintf "install ok installed"\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/"*

# run_script <action>: quillon.sh with the stand-ins, its trees under $work.
run_script() {
  rm -f "$work/calls/"*
  PATH="$work/bin:$PATH" QUILLON_TEST_CALLS=$work/calls QUILLON_BUILD_DIR=$work/plain \
    QUILLON_SANITIZE_BUILD_DIR=$work/sanitized bash "$source_dir/scripts/quillon.sh" "$1" >"$work/output" 2>&1 ||
    { fail "quillon.sh $1 failed"; sed 's/^/    /' "$work/output"; }
}

# The configure calls of the last run that set the given tree up (their arguments, a line each).
configure_calls_for() {
  local call
  for call in "$work/calls/"*; do
    [ -e "$call" ] || continue
    grep -qx -- '--build' "$call" && continue
    grep -qx -- "$1" "$call" && cat "$call"
  done
}

# An earlier sanitized tree with the given cache, which the sanitize action is to set to the
# reversed order or not.
# expect_reordered <case> <cache lines> <yes|no>
expect_reordered() {
  rm -rf "$work/sanitized"
  mkdir -p "$work/sanitized"
  touch "$work/sanitized/build.ninja"
  printf '%s\n' "$2" >"$work/sanitized/CMakeCache.txt"
  run_script sanitize
  local got=no
  configure_calls_for "$work/sanitized" | grep -qx -- '-DQUILLON_UNITY_ORDER=reversed' && got=yes
  if [ "$got" != "$3" ]; then fail "$1: set to the reversed order: $got (expected $3)"; else echo "ok: $1"; fi
}

expect_reordered "a tree the script made, its unity switch untyped, is set to the reversed order" \
  "CMAKE_UNITY_BUILD:UNINITIALIZED=ON
QUILLON_SANITIZE:UNINITIALIZED=ON" yes
expect_reordered "a tree made by hand with a typed unity switch is set to the reversed order" \
  "CMAKE_UNITY_BUILD:BOOL=TRUE" yes
expect_reordered "a tree already in the reversed order is left as it is" \
  "CMAKE_UNITY_BUILD:UNINITIALIZED=ON
QUILLON_UNITY_ORDER:STRING=reversed" no
expect_reordered "a tree not built in batches is left as it is" "CMAKE_UNITY_BUILD:BOOL=OFF" no

# New trees: the options the script gives the plain tree and the sanitized tree, given to the real
# cmake over three files of one target; the files of the sanitized tree's batch come in the
# reverse order of the plain tree's.
rm -rf "$work/plain" "$work/sanitized"
run_script build
configure_calls_for "$work/plain" >"$work/plain-options"
run_script sanitize
configure_calls_for "$work/sanitized" >"$work/sanitized-options"
mkdir -p "$work/project"
cat >"$work/project/CMakeLists.txt" <<PROJECT
cmake_minimum_required(VERSION 3.25)
project(order CXX)
add_library(batched STATIC first.cpp second.cpp third.cpp)
if(CMAKE_UNITY_BUILD)
  include([==[$source_dir/cmake/UnityOrder.cmake]==])
endif()
PROJECT
for f in first second third; do echo "int $f() { return 0; }" >"$work/project/$f.cpp"; done
# batch_order <options file> <tree>: the files of the target's first batch, in order.
batch_order() {
  local options=()
  mapfile -t options < <(grep -E '^-D(CMAKE_UNITY_BUILD|QUILLON_UNITY_ORDER)' "$1")
  "$real_cmake" -S "$work/project" -B "$work/$2" -G Ninja "${options[@]}" >"$work/$2.log" 2>&1 ||
    { fail "the $2 project did not configure"; sed 's/^/    /' "$work/$2.log"; return; }
  grep -ho '[a-z]*\.cpp' "$work/$2/CMakeFiles/batched.dir/Unity/unity_0_cxx.cxx" 2>/dev/null | tr '\n' ' '
}
plain_order=$(batch_order "$work/plain-options" plain-order)
sanitized_order=$(batch_order "$work/sanitized-options" sanitized-order)
if [ "$plain_order" != "first.cpp second.cpp third.cpp " ] ||
   [ "$sanitized_order" != "third.cpp second.cpp first.cpp " ]; then
  fail "a new tree's batch: plain tree '$plain_order' (expected 'first.cpp second.cpp third.cpp'), sanitized tree '$sanitized_order' (expected the reverse)"
else
  echo "ok: new trees batch the files in the two orders"
fi

exit $((failures > 0))
