# Fonts: the twelve embedded fonts (Debian font packages, LZ4-framed at build time), their loader,
# text layout over FreeType metrics and ICU line breaking, and the candidate lists of garbling.
find_package(Freetype REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TESSARINE_LZ4 REQUIRED IMPORTED_TARGET liblz4)
find_program(TESSARINE_LZ4_TOOL lz4 REQUIRED)

# name | installed file (scripts/packages.txt installs its package) | stored as
set(_tessarine_fonts
  "font_dejavu_sans_mono|/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf|lz4"
  "font_dejavu_sans_mono_oblique|/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf|lz4"
  "font_font_awesome|/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf|lz4"
  "font_roboto_bold|/usr/share/fonts/truetype/roboto-fontface/roboto/Roboto-Bold.ttf|lz4"
  "font_roboto_bold_italic|/usr/share/fonts/truetype/roboto-fontface/roboto/Roboto-BoldItalic.ttf|lz4"
  "font_roboto_light|/usr/share/fonts/truetype/roboto-fontface/roboto/Roboto-Light.ttf|lz4"
  "font_urw_gothic_demi|/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf|lz4"
  "font_urw_gothic_demi_oblique|/usr/share/fonts/opentype/urw-base35/URWGothic-DemiOblique.otf|lz4"
  "font_open_sans_light|/usr/share/fonts/truetype/open-sans/OpenSans-Light.ttf|lz4"
  "font_open_sans_light_italic|/usr/share/fonts/truetype/open-sans/OpenSans-LightItalic.ttf|lz4"
  "font_humor_sans|/usr/share/fonts/truetype/humor-sans/Humor-Sans.ttf|plain"
  "font_wenquanyi_micro_hei|/usr/share/fonts/truetype/wqy/wqy-microhei.ttc|lz4")

set(_font_frames_dir ${CMAKE_BINARY_DIR}/generated/fonts)
file(MAKE_DIRECTORY ${_font_frames_dir})
foreach(_font IN LISTS _tessarine_fonts)
  string(REPLACE "|" ";" _font "${_font}")
  list(GET _font 0 _name)
  list(GET _font 1 _file)
  list(GET _font 2 _storage)
  if(NOT EXISTS ${_file})
    message(FATAL_ERROR "Font ${_file} is missing: run scripts/install-deps")
  endif()
  if(_storage STREQUAL "plain")
    tessarine_embed(tessarine_compute NAME ${_name} FILE ${_file}
                    NAMESPACE tessarine::compute::font::embedded)
  else()
    get_filename_component(_file_name ${_file} NAME)
    set(_frame ${_font_frames_dir}/${_file_name}.lz4)
    # -9: the frames are made once per build tree and read on every start; checksums stay on.
    add_custom_command(
      OUTPUT ${_frame}
      COMMAND ${TESSARINE_LZ4_TOOL} -9 -f -q ${_file} ${_frame}
      DEPENDS ${_file}
      COMMENT "Compressing ${_file_name}"
      VERBATIM)
    tessarine_embed(tessarine_compute NAME ${_name} FILE ${_frame} GENERATED INCBIN
                    NAMESPACE tessarine::compute::font::embedded)
  endif()
endforeach()

target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_breaks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glyph_calculator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/language_fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/candidate_list.cpp)
target_link_libraries(tessarine_compute PRIVATE Freetype::Freetype PkgConfig::TESSARINE_LZ4 ICU::uc)
target_link_libraries(tessarine_compute_internal INTERFACE Freetype::Freetype
                      PkgConfig::TESSARINE_LZ4 ICU::uc)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/font_load_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/font_layout_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/font_candidate_list_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/font_coverage_tests.cpp)
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/font_threads_tests.cpp)
