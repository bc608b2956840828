# Unlock notices: the garbling of a notice that cannot be read yet, the notice's layout and the
# frame the panel draws around it.
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/garble.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notice.cpp ${CMAKE_CURRENT_LIST_DIR}/notice_frame.cpp)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/unlock_notice_garble_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/unlock_notice_layout_tests.cpp)
