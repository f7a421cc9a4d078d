# The order in which a unity build puts each target's files into batches.
#
# A file of a batch also sees what the files before it in the batch included, so a file that uses
# a header without including it still compiles there, and fails only where it is compiled on its
# own (the fuzzing build of fuzz/README.md, any build made without batches). QUILLON_UNITY_ORDER
# =reversed takes each target's files in the opposite order: a file's batch neighbours in front of
# it are then files that came after it in the other order, never the same ones. The test command
# builds its two trees in the two orders, so a header borrowed from a neighbour in one tree is
# missing in the other, unless a neighbour on each side happens to include it; the number of
# batches, and so the build's time, stays the same.
set(QUILLON_UNITY_ORDER "forward" CACHE STRING
    "Order of each target's files in the unity build's batches: forward (as listed) or reversed")
set_property(CACHE QUILLON_UNITY_ORDER PROPERTY STRINGS forward reversed)

if(QUILLON_UNITY_ORDER STREQUAL "reversed")
  function(quillon_reverse_unity_order folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      if(sources)
        list(REVERSE sources)
        set_property(TARGET ${target} PROPERTY SOURCES ${sources})
      endif()
    endforeach()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
      quillon_reverse_unity_order(${subfolder})
    endforeach()
  endfunction()
  quillon_reverse_unity_order(${PROJECT_SOURCE_DIR})
elseif(NOT QUILLON_UNITY_ORDER STREQUAL "forward")
  message(FATAL_ERROR "QUILLON_UNITY_ORDER is forward or reversed, not ${QUILLON_UNITY_ORDER}")
endif()
