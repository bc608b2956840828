# Runs a developer tool (sim-run, level-check) and compares its exit status and standard output
# with what a case expects.
#   cmake -DTOOL=... -DARGS="a|b" -DEXPECT_EXIT=n [-DEXPECT_OUT="line|line"]
#         [-DEXPECT_MATCH=regex] [-DEXPECT_ERR=regex] [-DSAME_AS="c|d"] [-DSHOW_OUT=ON] -P check.cmake
# SAME_AS runs the tool again with those arguments, which must print the same standard output.
# SHOW_OUT prints the standard output, so the test log keeps what the run printed.
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND ${TOOL} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status STREQUAL EXPECT_EXIT)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_EXIT}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED EXPECT_OUT)
  string(REPLACE "|" "\n" expected "${EXPECT_OUT}")
  if(NOT out STREQUAL "${expected}\n")
    message(FATAL_ERROR "stdout:\n${out}\nexpected:\n${expected}\n")
  endif()
endif()
if(DEFINED EXPECT_MATCH AND NOT out MATCHES "${EXPECT_MATCH}")
  message(FATAL_ERROR "stdout:\n${out}\ndoes not match:\n${EXPECT_MATCH}")
endif()
if(DEFINED EXPECT_ERR AND NOT err MATCHES "${EXPECT_ERR}")
  message(FATAL_ERROR "stderr:\n${err}\ndoes not match:\n${EXPECT_ERR}")
endif()
if(DEFINED SAME_AS)
  string(REPLACE "|" ";" same_args "${SAME_AS}")
  execute_process(COMMAND ${TOOL} ${same_args} RESULT_VARIABLE same_status OUTPUT_VARIABLE same_out
                  ERROR_VARIABLE same_err)
  if(NOT same_status STREQUAL EXPECT_EXIT OR NOT out STREQUAL same_out)
    message(FATAL_ERROR "stdout:\n${out}\nwith ${same_args}, exit status ${same_status}, stdout:\n"
                        "${same_out}\nstderr:\n${same_err}")
  endif()
endif()
if(SHOW_OUT)
  message(STATUS "${out}")
endif()
