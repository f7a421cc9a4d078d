# Helpers shared by the module CMake files.

include(GoogleTest)

# quillon_add_test(<name> SOURCES <files...> LIBS <libraries...> [TIMEOUT <seconds>])
# One GoogleTest executable per module. The common test main (tests/support) runs every test
# headless and in a throw-away home. CTest sees each test case on its own (<name>.<Suite>.<Test>,
# each run in a process of its own, so a test that leans on another one's set-up fails there), and
# the whole suite once more in one process in shuffled order (<name>.shuffled): the seed is
# printed at its start and taken from GTEST_RANDOM_SEED when that is set. The single cases carry
# the label "case" (one label only: the discovery script flattens a list of them), so that a run
# can leave them out and run each suite whole only once (the sanitized run does: a process per
# case costs more there than the cases themselves); `-R '^app\.'` picks one suite's cases.
#
# The test cases are listed when CTest runs (PRE_TEST), not when the suite is linked: listing
# starts no window system, and a build never runs a test program.
function(quillon_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(test_${name} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY QUILLON_TEST_PROGRAMS test_${name})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} ql_testsupport)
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
