# The title screen: its profile slots, their layout and the actions they ask for.
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/title.cpp)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/title_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/title_state_tests.cpp)
