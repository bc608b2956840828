# The world module: tiles, stages, best scores, unlock queries and their hashes.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TESSARINE_LIBB2 REQUIRED IMPORTED_TARGET libb2)
pkg_check_modules(TESSARINE_LIBXXHASH REQUIRED IMPORTED_TARGET libxxhash)

target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/unicode_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hashing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/level_stage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/best_scores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/level.cpp
  ${CMAKE_CURRENT_LIST_DIR}/level_unlock.cpp)
target_link_libraries(tessarine_compute PUBLIC PkgConfig::TESSARINE_LIBB2 PkgConfig::TESSARINE_LIBXXHASH)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/world_hashing_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_tile_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_level_stage_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_best_scores_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_level_unlock_tests.cpp)
