# Runs the block-storage benchmark over small inputs with $QUILLON_BENCH_DIR naming FOLDER, from
# WORKDIR, and fails when the benchmark fails or when a command hidden in the folder's name ran
# (it would make the file "injected" in WORKDIR).
file(REMOVE "${WORKDIR}/injected")
file(MAKE_DIRECTORY "${FOLDER}")
set(ENV{QUILLON_BENCH_DIR} "${FOLDER}")
execute_process(COMMAND "${PROGRAM}" --small WORKING_DIRECTORY "${WORKDIR}" RESULT_VARIABLE result)
file(REMOVE_RECURSE "${FOLDER}")
if(EXISTS "${WORKDIR}/injected")
  file(REMOVE "${WORKDIR}/injected")
  message(FATAL_ERROR "a command in the folder's name was run")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the benchmark failed in the folder \"${FOLDER}\" (${result})")
endif()
