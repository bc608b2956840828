# The check that the texts a player reads name only the game functions the player has where they
# show (text-check, scripts/check-levels).
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/function_names.cpp)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/textcheck_function_names_tests.cpp)
