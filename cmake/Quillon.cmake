# Helpers shared by the module CMake files.

include(GoogleTest)
set(QUILLON_TEST_GROUPS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestGroups.cmake)

# In a sanitized tree every test program runs through scripts/sanitized-test.sh, which runs it once
# more only when LeakSanitizer's own tracer died at its exit (and says so); CTest puts a target's
# CROSSCOMPILING_EMULATOR in front of it in every test that runs it, listing the cases included.
set(QUILLON_SANITIZED_TEST_LAUNCHER_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/sanitized-test.sh)
if(QUILLON_SANITIZE)
  set(QUILLON_TEST_LAUNCHER ${QUILLON_SANITIZED_TEST_LAUNCHER_SCRIPT})
else()
  set(QUILLON_TEST_LAUNCHER "")
endif()
function(quillon_launch_tests_through_launcher target)
  if(QUILLON_TEST_LAUNCHER)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${QUILLON_TEST_LAUNCHER})
  endif()
endfunction()

# quillon_add_test(<name> SOURCES <files...> LIBS <libraries...> [TIMEOUT <seconds>])
# One GoogleTest executable per module. The common test main (tests/support) runs every test
# headless and in a throw-away home. CTest knows each suite's cases three ways, each with a label of
# its own (one label only: the discovery script flattens a list of them), so that a run picks one:
#   group     <name>.<Suite>: the cases of one GoogleTest test suite (a fixture, or one TEST
#             name) in a process of their own, shuffled. A case that leans on another suite's
#             case fails there every time, and on an earlier case of its own suite in most
#             shuffled orders. This is what the test command runs without the sanitizers.
#   case      <name>.<Suite>.<Test>: each case alone in a process of its own, which also catches
#             leaning on an earlier case of the same suite every time, at about 0.2 s of processor
#             time per case to start the process and set up the program's folders
#             (QUILLON_TEST_CASES=each in the test command, or `ctest -L '^case$'`;
#             `-R '^app\.'` picks one suite's cases).
#   shuffled  <name>.shuffled: the whole suite in one process in shuffled order; the seed is
#             printed at its start and taken from GTEST_RANDOM_SEED when that is set.
#
# The cases and groups are listed when CTest runs (PRE_TEST), not when the suite is linked:
# listing starts no window system, and a build never runs a test program.
function(quillon_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(test_${name} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY QUILLON_TEST_PROGRAMS test_${name})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} ql_testsupport)
  quillon_launch_tests_through_launcher(test_${name})
  # GoogleTest and the common standard headers, compiled once for every suite.
  target_precompile_headers(test_${name} REUSE_FROM ql_testpch)
  # A test case that hangs is stopped after 10 minutes (the slowest take seconds), the whole
  # shuffled suite after 30 (or TIMEOUT for both).
  set(timeout 600)
  set(suite_timeout 1800)
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
    set(suite_timeout ${ARG_TIMEOUT})
  endif()
  set(data "QUILLON_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(test_${name}
      TEST_PREFIX "${name}."
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT "${data}" TIMEOUT ${timeout} LABELS case)
  set(groups_file "${CMAKE_CURRENT_BINARY_DIR}/test_${name}_groups.cmake")
  set(groups_include "${CMAKE_CURRENT_BINARY_DIR}/test_${name}_groups_include.cmake")
  set(program "$<TARGET_FILE:test_${name}>")
  file(GENERATE OUTPUT "${groups_include}" CONTENT
"if(EXISTS [==[${program}]==])
  if(NOT EXISTS [==[${groups_file}]==] OR [==[${program}]==] IS_NEWER_THAN [==[${groups_file}]==])
    include([==[${QUILLON_TEST_GROUPS_SCRIPT}]==])
    quillon_write_test_groups([==[${program}]==] [==[${name}.]==] [==[${groups_file}]==]
        [==[${CMAKE_CURRENT_BINARY_DIR}]==] [==[${data}]==] ${timeout})
  endif()
  include([==[${groups_file}]==])
else()
  add_test([==[${name}.groups_NOT_BUILT]==] [==[${name}.groups_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${groups_include}")
  add_test(NAME ${name}.shuffled COMMAND test_${name} --gtest_shuffle)
  set_tests_properties(${name}.shuffled PROPERTIES
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      ENVIRONMENT "${data}"
      TIMEOUT ${suite_timeout}
      LABELS "${name};shuffled")
endfunction()

# The properties of a benchmark program's CTest run (label "bench"): headless, in the program's
# binary folder, where relative output paths land; nothing is timed.
function(quillon_set_bench_test_properties test)
  set_tests_properties(${test} PROPERTIES
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT 600
      LABELS bench)
endfunction()

# quillon_add_bench_file_mode(<test name> <bench name> <arguments...>)
# A run of a benchmark program's file mode over small files, as a comparison script runs it
# beside a peer tool: a mode that stops working fails the test run.
function(quillon_add_bench_file_mode test bench)
  if(QUILLON_TESTS)
    add_test(NAME bench.${test} COMMAND bench_${bench} ${ARGN})
    quillon_set_bench_test_properties(bench.${test})
  endif()
endfunction()

# quillon_add_bench(<name> SOURCES <files...> LIBS <libraries...> SMALL <arguments...>)
# A Google Benchmark program. Every one takes --small: the same benchmarks over small inputs, run
# once each, so that CTest (bench.<name>, label "bench") checks that each still works without
# timing anything. SMALL gives further arguments for that run.
function(quillon_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SMALL" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} ql_benchsupport benchmark::benchmark)
  if(QUILLON_TESTS)
    add_test(NAME bench.${name} COMMAND bench_${name} --small ${ARG_SMALL})
    quillon_set_bench_test_properties(bench.${name})
  endif()
endfunction()

# quillon_without_window_system(<target>)
# A program that works from file to file without windows (the benchmark programs that the
# comparisons with peer tools run as whole processes) starts as the program does, through
# ql_program, but loads no shared library it never calls: the Qt libraries, which every module
# has on its link line through ql_platform, and the dozens they bring would cost it more at start
# than a small run's work.
function(quillon_without_window_system target)
  target_link_options(${target} PRIVATE -Wl,--as-needed)
endfunction()
