# The game-function table and the game state; the compute library also takes the localised-text
# ids from here.
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/robo_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state.cpp)
target_link_libraries(tessarine_compute PUBLIC tessarine_translation tessarine_compute_font)
if(TARGET tessarine_compute_common)
  target_link_libraries(tessarine_compute PUBLIC tessarine_compute_common)
endif()
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES ${PROJECT_SOURCE_DIR}/compute/tests/robo_api_tests.cpp)
# The function-table tests read the sources that name game functions by signature.
set_source_files_properties(${PROJECT_SOURCE_DIR}/compute/tests/robo_api_tests.cpp
  PROPERTIES COMPILE_DEFINITIONS "TESSARINE_SOURCE_ROOT=\"${PROJECT_SOURCE_DIR}\"")
