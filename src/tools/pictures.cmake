# The game's pictures: painted at build time by tessarine_draw_pictures from the art in
# src/tools/pictures, one LZ4-framed KTX file each in build/<preset>/pictures (with
# contact-sheet.png for review), and embedded into the library tessarine_pictures, one object
# per picture, so a program carries only the pictures it names. The tool is built optimised and
# without sanitizers in every preset, and runs again only when it changed; build trees of the
# same sources share one painting through a cache.
#   tessarine_picture_catalog  the shared table of sizes and sheet geometry (compute/catalog)
#   tessarine_pictures         picture_<name>_bytes() for each picture (embedded/picture_<name>.hpp)
#   tessarine_picture_index    picture_bytes(PictureId) over all of them, for checks and benches
find_package(PkgConfig REQUIRED)
find_package(TBB REQUIRED)
pkg_check_modules(TESSARINE_CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(TESSARINE_STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(TESSARINE_PICTURES_LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(TESSARINE_PICTURES_FREETYPE REQUIRED IMPORTED_TARGET freetype2)

set(_catalog ${PROJECT_SOURCE_DIR}/compute/catalog/picture_catalog.hpp)

# Every source of the tool's folder belongs to it: the art is added by adding files.
file(GLOB _tool_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pictures/*.cpp)
add_executable(tessarine_draw_pictures ${_tool_sources})
target_compile_definitions(tessarine_draw_pictures PRIVATE
  TESSARINE_WORDMARK_FONT="${TESSARINE_PICTURE_FONTS}")
target_link_libraries(tessarine_draw_pictures PRIVATE tessarine_picture_catalog
  PkgConfig::TESSARINE_CAIRO PkgConfig::TESSARINE_STB PkgConfig::TESSARINE_PICTURES_LZ4
  PkgConfig::TESSARINE_PICTURES_FREETYPE TBB::tbb fmt::fmt)
target_include_directories(tessarine_draw_pictures PRIVATE ${PROJECT_SOURCE_DIR}/platform/include)
tessarine_build_tool(tessarine_draw_pictures)

# Build trees share the pictures through a cache in build/picture-cache, keyed by what they are
# made of: the tool's sources, the catalog, the font, the compiler that builds the tool (another
# compiler rounds some paintings differently: the fuzz preset's clang painted 8 of 62 pictures
# apart from GCC's, off the goldens) and the libraries' versions. Any change to those sources
# configures anew, which makes a new key.
file(GLOB _picture_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/pictures/*.cpp ${CMAKE_CURRENT_LIST_DIR}/pictures/*.hpp
  ${CMAKE_CURRENT_LIST_DIR}/catalog/*.hpp)
list(APPEND _picture_sources ${_catalog})
list(SORT _picture_sources)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_picture_sources}
  ${TESSARINE_PICTURE_FONTS})
set(_picture_key "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} \
${TESSARINE_CAIRO_VERSION} ${TESSARINE_PICTURES_LZ4_VERSION} ${TBB_VERSION}")
foreach(file IN LISTS _picture_sources TESSARINE_PICTURE_FONTS)
  file(SHA256 ${file} _hash)
  string(APPEND _picture_key " ${_hash}")
endforeach()
string(SHA256 _picture_key "${_picture_key}")
set(_picture_cache ${PROJECT_SOURCE_DIR}/build/picture-cache/${_picture_key})

# The picture names, in catalog order, read from the catalog itself.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_catalog})
file(READ ${_catalog} _catalog_text)
string(REGEX MATCHALL "\n  X\\([A-Za-z0-9]+, \"[a-z0-9_]+\"" _entries "${_catalog_text}")
set(_picture_dir ${CMAKE_BINARY_DIR}/pictures)
set(_picture_files "")
set(_index_includes "")
set(_index_cases "")
foreach(entry IN LISTS _entries)
  string(REGEX MATCH "X\\(([A-Za-z0-9]+), \"([a-z0-9_]+)\"" _ "${entry}")
  list(APPEND _picture_files ${_picture_dir}/${CMAKE_MATCH_2}.ktx.lz4)
  string(APPEND _index_includes "#include \"embedded/picture_${CMAKE_MATCH_2}.hpp\"\n")
  string(APPEND _index_cases
         "    case PictureId::${CMAKE_MATCH_1}:\n      return picture_${CMAKE_MATCH_2}_bytes();\n")
endforeach()

add_custom_command(
  OUTPUT ${_picture_files} ${_picture_dir}/contact-sheet.png
  COMMAND tessarine_draw_pictures ${_picture_dir} --cache ${_picture_cache}
  DEPENDS tessarine_draw_pictures ${TESSARINE_PICTURE_FONTS}
  COMMENT "Painting the game's pictures"
  VERBATIM)

add_library(tessarine_pictures STATIC)
target_link_libraries(tessarine_pictures PUBLIC tessarine_picture_catalog)
target_include_directories(tessarine_pictures PUBLIC ${TESSARINE_EMBED_DIR})
foreach(file IN LISTS _picture_files)
  cmake_path(GET file FILENAME _file_name)
  string(REPLACE ".ktx.lz4" "" _name ${_file_name})
  tessarine_embed(tessarine_pictures NAME picture_${_name} FILE ${file} GENERATED INCBIN
                  NAMESPACE tessarine::pictures)
endforeach()

set(_index_source ${CMAKE_BINARY_DIR}/generated/picture_index.cpp)
file(CONFIGURE OUTPUT ${_index_source} CONTENT "// Every embedded picture by id. Generated from the picture catalog by src/tools/pictures.cmake.
#include \"picture_index.hpp\"

${_index_includes}
namespace tessarine::pictures {

std::span<const std::byte> picture_bytes(PictureId id) {
  switch (id) {
${_index_cases}  }
  return {};
}

}  // namespace tessarine::pictures
")
add_library(tessarine_picture_index STATIC ${_index_source})
target_link_libraries(tessarine_picture_index PUBLIC tessarine_pictures)
target_include_directories(tessarine_picture_index PUBLIC ${CMAKE_CURRENT_LIST_DIR}/catalog)
