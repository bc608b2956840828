# The code editor: text entries with their editing, navigation, undo, completion and key input,
# code entries with their program runs, function summaries and stack analysis.
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/entry/edit_history.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry/text_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry/navigation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry/edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry/completion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry/key_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry/pointer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_entry_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api_summary_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry/levels_lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry/stack_analysis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry/code_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_bank.cpp
  ${CMAKE_CURRENT_LIST_DIR}/branch_select.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_inputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_inputs_update.cpp)
target_link_libraries(tessarine_compute PRIVATE ICU::uc)
target_link_libraries(tessarine_compute_internal INTERFACE ICU::uc)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_text_model_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_navigation_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_edit_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_completion_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_key_input_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_stack_analysis_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_code_entry_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_api_summary_layout_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_branch_select_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_pointer_tests.cpp)
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_code_entry_run_tests.cpp)

# The editor's side of the barrier protocol.
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pending_calls.cpp)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_pending_calls_tests.cpp)
# Real runs on their runtime threads feeding the pending calls; also run under ThreadSanitizer.
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_pending_calls_run_tests.cpp)

# The editor panel compiles the level's programs in parallel on the worker pool.
find_package(TBB REQUIRED)
target_link_libraries(tessarine_compute PRIVATE TBB::tbb)
target_link_libraries(tessarine_compute_internal INTERFACE TBB::tbb)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_code_inputs_tests.cpp)
# Real runs started on the worker pool; also run under ThreadSanitizer.
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_code_inputs_run_tests.cpp)
# The panel's turn update; the tests driving real runs also run under ThreadSanitizer.
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_code_inputs_update_tests.cpp)
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_code_inputs_update_run_tests.cpp)

# The panel's pointer input and shortcuts.
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/code_inputs_pointer.cpp)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_code_inputs_pointer_tests.cpp)
# The rate switch releasing real runs' waiting phases; also run under ThreadSanitizer.
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/codeinput_code_inputs_pointer_run_tests.cpp)
