# Progress and saves: the strict JSON reader and writer, UTC times, the settings file and the
# saved records of a profile; save versions and migrations, the save files and their writer.
find_package(ZLIB REQUIRED)

target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/json_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rfc3339.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uuid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/savable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stat_summary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/level_progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/default_code.cpp
  ${CMAKE_CURRENT_LIST_DIR}/completions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gzip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/migrate/migrate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/migrate/alpha_1_1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/migrate/alpha_1_2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/migrate/alpha_1_5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/migrate/alpha_1_6.cpp
  ${CMAKE_CURRENT_LIST_DIR}/migrate/alpha_1_7.cpp
  ${CMAKE_CURRENT_LIST_DIR}/migrate/alpha_1_10.cpp
  ${CMAKE_CURRENT_LIST_DIR}/migrate/alpha_1_11.cpp
  ${CMAKE_CURRENT_LIST_DIR}/migrate/alpha_1_12.cpp
  ${CMAKE_CURRENT_LIST_DIR}/migrate/alpha_1_13.cpp
  ${CMAKE_CURRENT_LIST_DIR}/migrate/alpha_1_16.cpp)
target_link_libraries(tessarine_compute PRIVATE ZLIB::ZLIB)
target_link_libraries(tessarine_compute_internal INTERFACE ZLIB::ZLIB)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_json_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_profiles_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_records_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_restore_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_completions_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_sync_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_migrate_steps_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_migrate_save_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_io_files_tests.cpp)
set_source_files_properties(${PROJECT_SOURCE_DIR}/compute/tests/progress_records_tests.cpp
  PROPERTIES COMPILE_DEFINITIONS
    "TESSARINE_PROGRESS_FIXTURES=\"${PROJECT_SOURCE_DIR}/compute/tests/data/progress\"")
set_source_files_properties(
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_migrate_save_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_io_files_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_save_faults_tests.cpp
  PROPERTIES COMPILE_DEFINITIONS
    "TESSARINE_SAVE_FIXTURES=\"${PROJECT_SOURCE_DIR}/compute/tests/data/saves\"")

# The save writer's tests start its thread, so they also run under ThreadSanitizer.
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_io_writer_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_sync_round_trip_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/progress_save_faults_tests.cpp)

# The fault injector that the save fault tests run with (LD_PRELOAD, set up in
# compute/CMakeLists.txt). Built without sanitizers, as a plain shared object.
if(TESSARINE_BUILD_TESTS)
  add_library(tessarine_fault_shim MODULE ${PROJECT_SOURCE_DIR}/compute/tests/fault_shim.cpp)
  tessarine_build_tool(tessarine_fault_shim)
  set_target_properties(tessarine_fault_shim PROPERTIES POSITION_INDEPENDENT_CODE ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  # Its open() must not be replaced by the checked inline one of the C library's headers.
  target_compile_options(tessarine_fault_shim PRIVATE -U_FORTIFY_SOURCE -fno-exceptions)
  target_link_libraries(tessarine_fault_shim PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
endif()
