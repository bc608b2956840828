# The compute loop's network side: level score summaries, the score service's configuration and
# HTTPS client, the score and solution uploads, dark-fail reports and the summary fetcher with
# their threads; and the Steam layer.
find_package(CURL REQUIRED)

target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/score_summary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/score_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_threads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload_body.cpp
  ${CMAKE_CURRENT_LIST_DIR}/score_upload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solve_upload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dark_fail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/answer_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/score_summary_fetch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/friend_names.cpp)
target_link_libraries(tessarine_compute PRIVATE CURL::libcurl ICU::uc)
target_link_libraries(tessarine_compute_internal INTERFACE CURL::libcurl ICU::uc)

list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_score_summary_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_score_service_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_upload_body_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_answer_text_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_steam_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_summary_fetcher_tests.cpp)

# The network tests start upload threads and a loopback server, so they also run under
# ThreadSanitizer.
list(APPEND TESSARINE_COMPUTE_THREAD_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_http_client_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_upload_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_dark_fail_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_summary_fetch_thread_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/compute_network_threads_tests.cpp)
