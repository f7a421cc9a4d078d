# Runs a benchmark program (PROGRAM, with the arguments in ARGS, a ;-list) with $XDG_CONFIG_HOME
# naming an empty folder (HOME) and no $QUILLON_BENCH_HOME, as a person who runs it by hand may,
# and fails when the program fails or when it left anything in that folder: a benchmark's data
# folders and installed files are its own, never the user's.
file(REMOVE_RECURSE "${HOME}")
file(MAKE_DIRECTORY "${HOME}")
set(ENV{XDG_CONFIG_HOME} "${HOME}")
unset(ENV{QUILLON_BENCH_HOME})
execute_process(COMMAND "${PROGRAM}" ${ARGS} RESULT_VARIABLE result)
file(GLOB left "${HOME}/*")
file(REMOVE_RECURSE "${HOME}")
if(left)
  message(FATAL_ERROR "the benchmark wrote into the user's settings folder: ${left}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the benchmark failed (${result})")
endif()
