# Statistics: the numbers behind the statistics screen's score lines and graphs.
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/score_stats.cpp)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/stats_maths_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/graph_axis_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/score_line_tests.cpp)
