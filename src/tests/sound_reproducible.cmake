# Runs the sound generator again for every cue and the first pair of music tracks and checks that
# it writes the same bytes as the build's own run. Arguments: TOOL, BUILT (the build's sounds
# folder), AGAIN (a scratch folder), CUES (the cues' stream names, comma-separated).
string(REPLACE "," ";" names "${CUES}")
list(APPEND names music_01 music_02)
string(REPLACE ";" "," only "${names}")
file(REMOVE_RECURSE ${AGAIN})
execute_process(COMMAND ${TOOL} ${AGAIN} --only ${only} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the sound generator failed: ${status}")
endif()
foreach(name IN LISTS names)
  file(SHA256 ${BUILT}/${name}.ogg built)
  file(SHA256 ${AGAIN}/${name}.ogg again)
  if(NOT built STREQUAL again)
    message(FATAL_ERROR "${name}.ogg differs between two runs of the sound generator")
  endif()
endforeach()
file(REMOVE_RECURSE ${AGAIN})
