# Menus: the table of the screens' entries, the menus' record, the menus' turn, the saved
# settings and the mute toggle (a screen's record with its focus, presses and layout is in the
# common library, beside the buttons).
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/menu_entries.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/menus.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/menu.cpp)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES ${PROJECT_SOURCE_DIR}/compute/tests/menu_entries_tests.cpp
     ${PROJECT_SOURCE_DIR}/compute/tests/menu_tests.cpp)
