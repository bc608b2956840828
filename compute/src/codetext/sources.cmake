# Program text shared by the code editor and the markup's code blocks: character columns, line
# lists and positions, line constraining and syntax colouring.
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/text_columns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shared_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/constrain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/syntax_color.cpp)
target_link_libraries(tessarine_compute PRIVATE ICU::uc)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/codetext_constrain_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/codetext_syntax_color_tests.cpp)
