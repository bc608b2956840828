# Runs the sound generator for a build tree, or copies what an earlier run with the same key
# made. Arguments: TOOL (the generator), OUT (the tree's sounds folder), CACHE (the key's folder
# in build/sound-cache), FILES (the file names it writes, comma-separated).
#
# A run fills the cache beside its place and moves it there whole, so that trees building at the
# same time never see a half-filled cache; the tree that loses the race leaves its copy. Other
# keys' folders are stale (the generator's sources changed since) and go; only folders that hold
# the "complete" mark are removed.
string(REPLACE "," ";" files "${FILES}")
if(EXISTS ${CACHE}/complete)
  file(MAKE_DIRECTORY ${OUT})
  foreach(name IN LISTS files)
    file(COPY_FILE ${CACHE}/${name} ${OUT}/${name} ONLY_IF_DIFFERENT)
  endforeach()
  list(LENGTH files count)
  message(STATUS "${count} sound files copied from ${CACHE}")
  return()
endif()

execute_process(COMMAND ${TOOL} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the sound generator failed: ${status}")
endif()

string(RANDOM LENGTH 12 suffix)
set(staging ${CACHE}.partial-${suffix})
file(MAKE_DIRECTORY ${staging})
foreach(name IN LISTS files)
  file(COPY_FILE ${OUT}/${name} ${staging}/${name})
endforeach()
file(TOUCH ${staging}/complete)
file(RENAME ${staging} ${CACHE} RESULT moved)
if(NOT moved EQUAL 0)
  file(REMOVE_RECURSE ${staging})
endif()
cmake_path(GET CACHE PARENT_PATH caches)
file(GLOB others LIST_DIRECTORIES true ${caches}/*)
foreach(other IN LISTS others)
  if(NOT other STREQUAL CACHE AND NOT other MATCHES "\\.partial-" AND EXISTS ${other}/complete)
    file(REMOVE_RECURSE ${other})
  endif()
endforeach()
