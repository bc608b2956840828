# The headless level runner: plays a level's stages with real programs on their runtime threads,
# through the editor's call bookkeeping and the world, as the game does (sim-run, the kept
# solutions' checks, the relay benchmark); and the knowledge check of its traces (level-check).
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/level_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/knowledge_check.cpp)

# The level runner plays real programs on their runtime threads; also run under ThreadSanitizer.
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/world_level_runner_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_knowledge_check_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/world_default_code_tests.cpp)
