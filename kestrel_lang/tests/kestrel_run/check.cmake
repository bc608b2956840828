# Runs kestrel-run and compares its exit status and standard output with what a case expects.
#   cmake -DTOOL=... -DARGS="a|b" -DEXPECT_EXIT=n [-DEXPECT_MATCH=regex] -P check.cmake
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND ${TOOL} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status STREQUAL EXPECT_EXIT)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_EXIT}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED EXPECT_MATCH AND NOT out MATCHES "${EXPECT_MATCH}")
  message(FATAL_ERROR "stdout:\n${out}\ndoes not match:\n${EXPECT_MATCH}")
endif()
