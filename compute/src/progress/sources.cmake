# Progress and saves: the strict JSON reader and writer, UTC times, the settings file and the
# saved records of a profile.
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/json_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rfc3339.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uuid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/savable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/level_progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profiles.cpp)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_json_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_profiles_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_records_tests.cpp)
set_source_files_properties(${PROJECT_SOURCE_DIR}/compute/tests/progress_records_tests.cpp
  PROPERTIES COMPILE_DEFINITIONS
    "TESSARINE_PROGRESS_FIXTURES=\"${PROJECT_SOURCE_DIR}/compute/tests/data/progress\"")
