# The compute thread: its loop, its pace, the turn update and the snapshots it publishes.
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/turn_pace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel_runs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_update.cpp
  ${CMAKE_CURRENT_LIST_DIR}/world_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel_turn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_facts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_update.cpp
  ${CMAKE_CURRENT_LIST_DIR}/play_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compute_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compute_thread.cpp)
# The facility map, the ending mails and the credits in the turn.
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/facility_turn.cpp)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES ${PROJECT_SOURCE_DIR}/compute/tests/facility_turn_tests.cpp)
# What the title screen's actions do to the game state.
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/title_turn.cpp)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_state_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_state_update_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_state_update_turn_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_panel_turn_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_audio_update_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_play_time_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_layout_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_turn_pace_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_loop_save_retry_tests.cpp)
# The loop's tests run it turn by turn, with the save writer's thread and a compute thread.
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_loop_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_thread_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_play_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_tutorial_turn_tests.cpp)
# The play and tutorial tests read the kept reference programs of the embedded levels.
set_source_files_properties(${PROJECT_SOURCE_DIR}/compute/tests/compute_play_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_tutorial_turn_tests.cpp PROPERTIES
  COMPILE_DEFINITIONS TESSARINE_SOLUTIONS_DIR="${PROJECT_SOURCE_DIR}/assets/solutions")
