# Markup documents: the inline grammar, the block grammar and its layout, demo blocks, and the
# documents of the current language with their placeholders expanded.
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/markup_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/markup_element.cpp
  ${CMAKE_CURRENT_LIST_DIR}/markup_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo_camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/translation_ext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/markup_text_block.cpp)
# The layout measures the pictures a document may show by the picture catalogue's sizes.
target_link_libraries(tessarine_compute PRIVATE tessarine_picture_catalog)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/markup_text_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/markup_layout_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/markup_demo_block_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/markup_translation_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/markup_text_block_tests.cpp)
