# Facility overview: the level graph, its inbox of read company mails and the company mail screen.
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/company_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/facility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vault_screen.cpp)  # the ending mails after the final level
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/compute/tests/facility_company_screen_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/facility_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/facility_inbox_tests.cpp
  ${PROJECT_SOURCE_DIR}/compute/tests/facility_vault_screen_tests.cpp)
