# Menus: the menus' turn, the saved settings and the mute toggle (the screens' entries are in
# the common library, beside the buttons).
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/menu.cpp)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES ${PROJECT_SOURCE_DIR}/compute/tests/menu_tests.cpp)
