# Sound: the audio state (cues, the music pairs and their fades) over our own mixer, and the
# music and cues that the sound generator (src/tools/make_sounds*.cpp) makes once per build tree,
# embedded as they come out of it.
set(_sounds_dir ${CMAKE_BINARY_DIR}/sounds)
set(_sound_names music_01 music_02 music_03 music_04 music_05 music_06 music_07 music_08
    music_09 music_10 music_11 music_12 cue_chime cue_error cue_facility cue_launch cue_sparkle
    cue_finale cue_vault cue_preview cue_info_panel cue_mail)
set(_sound_files "")
foreach(_name IN LISTS _sound_names)
  list(APPEND _sound_files ${_sounds_dir}/${_name}.ogg)
endforeach()
# The generator is rebuilt (and so run again) only when its sources change.
add_custom_command(
  OUTPUT ${_sound_files} ${_sounds_dir}/listen.ogg
  COMMAND tessarine_make_sounds ${_sounds_dir}
  DEPENDS tessarine_make_sounds
  COMMENT "Making the music and cues"
  VERBATIM)
foreach(_name IN LISTS _sound_names)
  tessarine_embed(tessarine_compute NAME sound_${_name} FILE ${_sounds_dir}/${_name}.ogg
                  GENERATED INCBIN)
endforeach()
set(TESSARINE_SOUNDS_DIR ${_sounds_dir} CACHE INTERNAL "Where the generated sounds are")

target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cue_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_assets.cpp)
target_link_libraries(tessarine_compute PUBLIC tessarine_audio)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/sound_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/sound_assets_tests.cpp)
# The render side's requests cross from the drawing thread to the compute thread.
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/sound_requests_thread_tests.cpp)
