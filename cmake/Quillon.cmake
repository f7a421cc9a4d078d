# Helpers shared by the module CMake files.

# quillon_add_test(<name> SOURCES <files...> LIBS <libraries...>)
# One GoogleTest executable per module, registered as one CTest test. The common test main
# (tests/support) runs every test headless and in a throw-away home.
function(quillon_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(test_${name} ${ARG_SOURCES})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} ql_testsupport)
  add_test(NAME ${name} COMMAND test_${name})
  set_tests_properties(${name} PROPERTIES
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      ENVIRONMENT "QUILLON_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
      TIMEOUT 1800)
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()

# quillon_add_bench(<name> <files...> LIBS <libraries...>)
function(quillon_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
