# Input on the compute side: the pointer and the keyboard, routed to the screen that owns them.
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mouse_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/route.cpp
  ${CMAKE_CURRENT_LIST_DIR}/world_input.cpp)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/input_pointer_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/input_key_tests.cpp)
