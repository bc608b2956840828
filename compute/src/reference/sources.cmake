# The reference panel's pages: document order, section and code block maps, scroll maths; the
# level information panel; the live demos both run.
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/reference_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_demo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/info_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unlock_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo_scene.cpp)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/reference_pages_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/reference_unlock_panel_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/reference_demo_scene_tests.cpp)
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/reference_demo_run_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/reference_panel_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/reference_info_panel_tests.cpp)
