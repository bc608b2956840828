# The headless level runner: plays a level's stages with real programs on their runtime threads,
# through the editor's call bookkeeping and the world, as the game does (sim-run, the kept
# solutions' checks, the relay benchmark); and the knowledge check of its traces (level-check).
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/level_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/knowledge_check.cpp)
# The profile player: levels solved through the turn update as a player solves them, their notices
# read (solved-profile).
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/profile_player.cpp)

# The level runner plays real programs on their runtime threads; also run under ThreadSanitizer.
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/world_level_runner_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_knowledge_check_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_default_code_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/runner_profile_player_tests.cpp)
# The profile player's test plays the kept reference programs of the embedded levels.
set_source_files_properties(${PROJECT_SOURCE_DIR}/compute/tests/runner_profile_player_tests.cpp
  PROPERTIES COMPILE_DEFINITIONS
  TESSARINE_SOLUTIONS_DIR="${PROJECT_SOURCE_DIR}/assets/solutions")
