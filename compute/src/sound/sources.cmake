# Sound: the audio state (cues, the music pairs and their fades) over our own mixer, and the
# music and cues that the sound generator (src/tools/make_sounds*.cpp) makes once per build tree,
# embedded as they come out of it.
set(_sounds_dir ${CMAKE_BINARY_DIR}/sounds)

# The cue files, in table order, read from the cue table itself: each row's enumerator and file
# name sit on one line.
set(_cue_table ${PROJECT_SOURCE_DIR}/compute/include/tessarine_compute/sound/cue_table.hpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_cue_table})
file(READ ${_cue_table} _cue_table_text)
string(REGEX MATCHALL "\\{Cue::[A-Za-z0-9]+, \"[a-z0-9_]+\"" _cue_rows "${_cue_table_text}")
if(NOT _cue_rows)
  message(FATAL_ERROR "no cue rows found in ${_cue_table}")
endif()
set(_cue_names "")
set(_cue_includes "")
set(_cue_entries "")
foreach(_row IN LISTS _cue_rows)
  string(REGEX MATCH "\"([a-z0-9_]+)\"" _ "${_row}")
  list(APPEND _cue_names cue_${CMAKE_MATCH_1})
  string(APPEND _cue_includes "#include \"embedded/sound_cue_${CMAKE_MATCH_1}.hpp\"\n")
  string(APPEND _cue_entries
         "    {\"${CMAKE_MATCH_1}\", assets::sound_cue_${CMAKE_MATCH_1}_bytes},\n")
endforeach()

list(LENGTH _cue_names _cue_count)
set(_sound_names music_01 music_02 music_03 music_04 music_05 music_06 music_07 music_08
    music_09 music_10 music_11 music_12 ${_cue_names})
set(_sound_files "")
foreach(_name IN LISTS _sound_names)
  list(APPEND _sound_files ${_sounds_dir}/${_name}.ogg)
endforeach()
# The generator is rebuilt (and so run again) only when its sources change. Build trees share
# what it makes through a cache in build/sound-cache, keyed by what the sounds are made of: the
# generator's sources and the headers it reads, the compiler and the flags a tool is built with,
# and the libraries' versions. Any change to those sources configures anew, which makes a new key.
file(GLOB _sound_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/tools/make_sounds*.cpp
  ${PROJECT_SOURCE_DIR}/src/tools/make_sounds*.hpp)
list(APPEND _sound_sources ${_cue_table} ${PROJECT_SOURCE_DIR}/platform/include/platform/loudness.hpp
  ${PROJECT_SOURCE_DIR}/platform/include/platform/uninitialised_allocator.hpp)
list(SORT _sound_sources)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_sound_sources})
find_package(TBB REQUIRED)
pkg_check_modules(_SOUND_KEY_VORBIS REQUIRED QUIET vorbisenc vorbis ogg)
string(TOUPPER "${CMAKE_BUILD_TYPE}" _build_type)
set(_sound_key "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} ${CMAKE_CXX_FLAGS} \
${CMAKE_CXX_FLAGS_${_build_type}} ${_SOUND_KEY_VORBIS_vorbisenc_VERSION} \
${_SOUND_KEY_VORBIS_ogg_VERSION} ${TBB_VERSION}")
foreach(_file IN LISTS _sound_sources)
  file(SHA256 ${_file} _hash)
  string(APPEND _sound_key " ${_hash}")
endforeach()
string(SHA256 _sound_key "${_sound_key}")
list(TRANSFORM _sound_names APPEND ".ogg" OUTPUT_VARIABLE _sound_file_names)
list(APPEND _sound_file_names listen.ogg)
string(JOIN "," _sound_file_names ${_sound_file_names})
add_custom_command(
  OUTPUT ${_sound_files} ${_sounds_dir}/listen.ogg
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:tessarine_make_sounds> -DOUT=${_sounds_dir}
          -DCACHE=${PROJECT_SOURCE_DIR}/build/sound-cache/${_sound_key}
          -DFILES=${_sound_file_names}
          -P ${PROJECT_SOURCE_DIR}/src/tools/make_sounds_cached.cmake
  DEPENDS tessarine_make_sounds ${PROJECT_SOURCE_DIR}/src/tools/make_sounds_cached.cmake
  COMMENT "Making the music and cues"
  VERBATIM)
foreach(_name IN LISTS _sound_names)
  tessarine_embed(tessarine_compute NAME sound_${_name} FILE ${_sounds_dir}/${_name}.ogg
                  GENERATED INCBIN)
endforeach()
set(TESSARINE_SOUNDS_DIR ${_sounds_dir} CACHE INTERNAL "Where the generated sounds are")
set(TESSARINE_SOUND_CUE_NAMES "${_cue_names}" CACHE INTERNAL "The generated cues' names")

# The embedded cues by file name, so the sound state finds a cue's stream from its table row.
set(_cue_files_source ${TESSARINE_EMBED_DIR}/sound_cue_files.cpp)
file(CONFIGURE OUTPUT ${_cue_files_source} CONTENT "// The embedded cues by their file names. Generated from the cue table by
// compute/src/sound/sources.cmake. Any thread.
#include <array>
#include <string_view>

${_cue_includes}#include \"tessarine_compute/sound/sound.hpp\"

namespace tessarine::compute::sound {
namespace {

struct EmbeddedCue {
  std::string_view file;
  std::span<const std::byte> (*bytes)() noexcept;
};

constexpr std::array<EmbeddedCue, ${_cue_count}> k_embedded_cues{{
${_cue_entries}}};

}  // namespace

std::span<const std::byte> embedded_cue_bytes(std::string_view file) {
  for (const EmbeddedCue& cue : k_embedded_cues) {
    if (cue.file == file) return cue.bytes();
  }
  return {};
}

}  // namespace tessarine::compute::sound
")

target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cue_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_assets.cpp
  ${_cue_files_source})
target_link_libraries(tessarine_compute PUBLIC tessarine_audio)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/sound_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/sound_assets_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/cue_table_tests.cpp)
# The render side's requests cross from the drawing thread to the compute thread.
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/sound_requests_thread_tests.cpp)
