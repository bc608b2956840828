# Tutorial overlays: the hints' rows, which hint the first levels show and when the player has
# done it.
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tutorial_hints.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/tutorial_overlay.cpp)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/overlay_tutorial_tests.cpp)
