# The reference panel's pages: document order, section and code block maps, scroll maths.
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/reference_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_demo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference.cpp)

# Compiled on their own, outside the library's unity batches, so that their private helper
# names never meet another file's.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/reference_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_demo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/reference_pages_tests.cpp)
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/reference_demo_run_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/reference_panel_tests.cpp)
