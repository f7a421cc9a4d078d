# Writes the CTest entries of a suite's groups: one test per GoogleTest test suite (the cases of
# one fixture or one TEST name), run in a process of its own in shuffled order. Included by the
# suite's CTest include file when CTest runs and the suite program is newer than the entries.
#
# quillon_write_test_groups(<program> <name prefix> <output file> <working dir> <environment>
#                           <timeout>)
function(quillon_write_test_groups program prefix output workdir environment timeout)
  execute_process(COMMAND "${program}" --gtest_list_tests
      WORKING_DIRECTORY "${workdir}"
      OUTPUT_VARIABLE listing
      RESULT_VARIABLE status
      TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the cases of ${program} failed (${status}):\n${listing}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(entries "")
  foreach(line IN LISTS lines)
    # A suite's line starts in the first column and ends its name with a dot, then perhaps a
    # comment ("  # TypeParam = ..."); its cases follow, indented.
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_|/DISABLED_")
        continue()
      endif()
      set(test "${prefix}${suite}")
      string(APPEND entries
          "add_test([==[${test}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==] --gtest_shuffle)\n"
          "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==] "
          "ENVIRONMENT [==[${environment}]==] TIMEOUT ${timeout} LABELS group)\n")
    endif()
  endforeach()
  if(entries STREQUAL "")
    message(FATAL_ERROR "${program} lists no test suite")
  endif()
  file(WRITE "${output}" "${entries}")
endfunction()
