# The world module: tiles, stages, levels and the level document, the robot and the probe, best
# scores, unlock queries and their hashes.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TESSARINE_LIBB2 REQUIRED IMPORTED_TARGET libb2)
pkg_check_modules(TESSARINE_LIBXXHASH REQUIRED IMPORTED_TARGET libxxhash)

target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/hashing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/level_stage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/best_scores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/score_summary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/external_call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codeable/unit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codeable/robot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codeable/robot_turn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codeable/launcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codeable/probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codeable/probe_turn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/level.cpp
  ${CMAKE_CURRENT_LIST_DIR}/level_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/level_validation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/level_mirror.cpp
  ${CMAKE_CURRENT_LIST_DIR}/level_unlock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/world.cpp
  ${CMAKE_CURRENT_LIST_DIR}/world_step.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vault_reveal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/achievements.cpp)
target_link_libraries(tessarine_compute PRIVATE PkgConfig::TESSARINE_LIBB2 PkgConfig::TESSARINE_LIBXXHASH)
target_link_libraries(tessarine_compute_internal INTERFACE PkgConfig::TESSARINE_LIBB2
                      PkgConfig::TESSARINE_LIBXXHASH)
tessarine_embed(tessarine_compute NAME level_document FILE assets/levels.txt)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/world_hashing_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_tile_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_level_stage_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_best_scores_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_level_unlock_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_level_model_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_level_document_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_level_validation_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_level_mirror_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_robot_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_launcher_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_probe_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_external_call_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_robot_walk_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_model_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_views_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_step_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_camera_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_achievements_tests.cpp)
set_source_files_properties(${PROJECT_SOURCE_DIR}/compute/tests/world_level_document_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_robot_walk_tests.cpp
  PROPERTIES COMPILE_DEFINITIONS
    "TESSARINE_LEVEL_FIXTURES=\"${PROJECT_SOURCE_DIR}/compute/tests/data/levels\"")
set_source_files_properties(${PROJECT_SOURCE_DIR}/compute/tests/world_default_code_tests.cpp
  PROPERTIES COMPILE_DEFINITIONS
    "TESSARINE_DEFAULT_CODE_DIR=\"${PROJECT_SOURCE_DIR}/compute/tests/data/default_code\"")
