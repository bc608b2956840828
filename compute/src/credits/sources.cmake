# Credits: the embedded credits text and the roll's timing.
tessarine_embed(tessarine_compute NAME credits_template FILE assets/credits/credits.txt)
tessarine_embed(tessarine_compute NAME credits_translators FILE assets/credits/translators.txt)
tessarine_embed(tessarine_compute NAME credits_maker FILE assets/credits/maker.txt)
target_sources(tessarine_compute PRIVATE ${CMAKE_CURRENT_LIST_DIR}/credits.cpp)
list(APPEND TESSARINE_COMPUTE_TEST_SOURCES ${PROJECT_SOURCE_DIR}/compute/tests/credits_tests.cpp)
