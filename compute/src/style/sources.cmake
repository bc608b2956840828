# Style sheet: the embedded style document, its value tree and lookup rules, and the style record.
find_package(yaml-cpp REQUIRED)
tessarine_embed(tessarine_compute NAME style_document FILE assets/style.yaml)
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/yaml_value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/style_color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/style_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button_style.cpp)
target_link_libraries(tessarine_compute PRIVATE yaml-cpp)
target_link_libraries(tessarine_compute_internal INTERFACE yaml-cpp)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/style_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/style_document_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/style_values_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/style_button_style_tests.cpp)
