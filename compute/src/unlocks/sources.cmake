# Unlock notices: the garbling of a notice that cannot be read yet.
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/garble.cpp)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/unlock_notice_garble_tests.cpp)
