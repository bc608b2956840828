# Shared build settings: warnings, sanitizers and the helpers that every library uses.

set(TESSARINE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wimplicit-fallthrough)
option(TESSARINE_WERROR "Treat warnings in our own code as errors (the test presets)" OFF)
if(TESSARINE_WERROR)
  list(APPEND TESSARINE_WARNINGS -Werror)
endif()
# GCC's flow analysis under ThreadSanitizer's instrumentation, and under AddressSanitizer's alone
# (the tests below), reports variant and optional members as maybe unset where every path sets
# them, and copies of short strings as out of bounds or overflowing; the other builds keep these
# warnings.
set(TESSARINE_FALSE_FLOW_WARNINGS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(TESSARINE_FALSE_FLOW_WARNINGS -Wno-maybe-uninitialized -Wno-array-bounds
      -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
endif()
if(TESSARINE_SANITIZE STREQUAL "thread")
  list(APPEND TESSARINE_WARNINGS ${TESSARINE_FALSE_FLOW_WARNINGS})
endif()

if(TESSARINE_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${TESSARINE_SANITIZE}")
  set(_flags -fsanitize=${TESSARINE_SANITIZE} -fno-omit-frame-pointer)
  if("undefined" IN_LIST _sanitizers)
    list(APPEND _flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_flags})
  add_link_options(-fsanitize=${TESSARINE_SANITIZE})
  # Sanitized programs carry a pointer to static check data for every instrumented site; as
  # position-independent executables each of those (about two million in a test program) is
  # relocated at every start, which made starting a test cost more than running it.
  add_link_options(-no-pie)
endif()

# libstdc++ 12 hides <expected> from clang 16, which implements what it needs but reports an
# older __cpp_concepts; clang builds (the fuzz preset) raise the macro when that is the only
# obstacle. GCC builds are untouched.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  include(CheckCXXSourceCompiles)
  set(_expected_probe "#include <expected>\nint main() { std::expected<int, int> e = 1; return *e - 1; }")
  set(CMAKE_REQUIRED_FLAGS "-std=c++2b")
  check_cxx_source_compiles("${_expected_probe}" TESSARINE_HAS_EXPECTED)
  if(NOT TESSARINE_HAS_EXPECTED)
    set(CMAKE_REQUIRED_FLAGS "-std=c++2b -U__cpp_concepts -D__cpp_concepts=202002L")
    check_cxx_source_compiles("${_expected_probe}" TESSARINE_HAS_EXPECTED_WITH_CONCEPTS_MACRO)
    if(NOT TESSARINE_HAS_EXPECTED_WITH_CONCEPTS_MACRO)
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} cannot use std::expected")
    endif()
    add_compile_options(-U__cpp_concepts -D__cpp_concepts=202002L)
  endif()
  unset(CMAKE_REQUIRED_FLAGS)
endif()

# Build speed. CI builds every test twice (ThreadSanitizer, then Address + Undefined) on
# machines that may have two cores, so the heavy headers are compiled once per preset
# (precompiled headers shared by every target), test and library sources are compiled in
# batches of 16 (unity builds: a two-core build from scratch takes about a fifth less time than
# in batches of 8, at twice the time to rebuild one changed batch), and programs are linked with
# mold when it is there.
option(TESSARINE_UNITY "Compile each target's sources in batches" ON)
set(TESSARINE_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")
option(TESSARINE_PCH "Precompile the heavy headers once per preset" ON)
find_program(TESSARINE_MOLD mold)
if(TESSARINE_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Test sources are compiled without UndefinedBehaviorSanitizer's checks, which doubled their
# compile time: the code under test keeps them (the libraries are built with every sanitizer the
# preset names, and the tests link the sanitizer runtimes), AddressSanitizer watches the test
# code too.
set(TESSARINE_TEST_COMPILE_OPTIONS "")
if(TESSARINE_SANITIZE AND "undefined" IN_LIST _sanitizers)
  set(TESSARINE_TEST_COMPILE_OPTIONS -fno-sanitize=undefined ${TESSARINE_FALSE_FLOW_WARNINGS})
endif()
# AddressSanitizer's use-after-scope poisoning of every block's locals took a quarter of an
# unoptimised test source's compile time (the test macros open a block per check). The test
# sources keep the rest of its checks (heap, stack and globals out of bounds, use after free); the
# libraries keep use-after-scope too.
if(TESSARINE_SANITIZE AND "address" IN_LIST _sanitizers)
  list(APPEND TESSARINE_TEST_COMPILE_OPTIONS -fno-sanitize-address-use-after-scope)
endif()
# In the sanitizer presets the test sources are compiled unoptimised, too: their own code is
# mostly calls into the libraries, which keep the preset's -O1 and every sanitizer, and -O0
# compiles them in about two thirds of the time (a fifth of the test preset's whole build) for
# the same test time. The few test sources whose own code does the heavy work of a test keep
# -O1 (`tessarine_optimised_test_sources`).
set(TESSARINE_OPTIMISED_TEST_OPTIONS "")
if(TESSARINE_SANITIZE)
  list(APPEND TESSARINE_TEST_COMPILE_OPTIONS -O0)
  set(TESSARINE_OPTIMISED_TEST_OPTIONS -O1)
endif()

# The headers nearly every source includes; precompiled once for the libraries and once, with
# the test frameworks, for the tests.
set(TESSARINE_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <expected> <functional>
  <limits> <map> <memory> <mutex> <optional> <set> <span> <string> <string_view> <thread>
  <utility> <variant> <vector> <fmt/format.h> <spdlog/logger.h>)
set(TESSARINE_TEST_PCH_HEADERS ${TESSARINE_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# Applies the shared build-speed settings to one of our targets. PCH is "library", "test" or
# "none".
function(tessarine_speed_up target pch)
  if(pch STREQUAL "test")
    target_compile_options(${target} PRIVATE ${TESSARINE_TEST_COMPILE_OPTIONS})
  endif()
  if(TESSARINE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${TESSARINE_UNITY_BATCH})
  endif()
  if(NOT TESSARINE_PCH OR pch STREQUAL "none")
    return()
  endif()
  if(pch STREQUAL "test")
    set(host tessarine_test_pch)
    set(headers ${TESSARINE_TEST_PCH_HEADERS})
  else()
    set(host tessarine_pch)
    set(headers ${TESSARINE_PCH_HEADERS})
  endif()
  if(NOT TARGET ${host})
    # An empty library whose only job is to compile the shared header once, with the same flags
    # and definitions as the targets that reuse it.
    file(WRITE ${CMAKE_BINARY_DIR}/${host}.cpp "// Compiles the precompiled header only.\n")
    add_library(${host} STATIC ${CMAKE_BINARY_DIR}/${host}.cpp)
    target_compile_options(${host} PRIVATE ${TESSARINE_WARNINGS})
    target_link_libraries(${host} PRIVATE fmt::fmt spdlog::spdlog Threads::Threads)
    if(pch STREQUAL "test")
      target_compile_options(${host} PRIVATE ${TESSARINE_TEST_COMPILE_OPTIONS})
      target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
    endif()
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# Test sources (of a test program defined in the calling directory) whose own code does the
# heavy work of a test, decoding and measuring every sound or picture: they keep the preset's
# optimisation, each compiled alone and without the tests' precompiled header, which is built
# unoptimised.
function(tessarine_optimised_test_sources)
  if(TESSARINE_OPTIMISED_TEST_OPTIONS)
    set_source_files_properties(${ARGN} PROPERTIES
      COMPILE_OPTIONS "${TESSARINE_OPTIMISED_TEST_OPTIONS}"
      SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# A build-time generator of ours (icon, texts, pictures, sounds): built optimised and without
# sanitizers in every preset, since it runs once per build tree on our own sources and only
# its output ships.
function(tessarine_build_tool target)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "sanitize")
      set_target_properties(${target} PROPERTIES ${property} "${options}")
    endif()
  endforeach()
  target_compile_options(${target} PRIVATE ${TESSARINE_WARNINGS} -O2 -fno-sanitize=all)
  target_link_options(${target} PRIVATE -fno-sanitize=all)
endfunction()

# A static library of our own. Headers that other libraries may use live in
# <dir>/include/<name>/ (named "<name>/x.hpp"); everything else stays in <dir>/src/ and is
# visible to the library alone, so an include across that boundary fails to compile.
# DEPS are our own libraries whose headers the public headers use (linked PUBLIC);
# PRIVATE_DEPS are everything the sources alone need.
# <name>_internal is for the library's own tests, tools, fuzz targets and benchmarks: it adds
# the src/ folder to the include path. PRIVATE_ROOT names another folder for the private
# sources (the game, whose own folder is src/, keeps them at its top).
function(tessarine_library name)
  cmake_parse_arguments(ARG "" "PRIVATE_ROOT" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_PRIVATE_ROOT)
    set(ARG_PRIVATE_ROOT ${CMAKE_CURRENT_SOURCE_DIR}/src)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${ARG_PRIVATE_ROOT})
  target_compile_options(${name} PRIVATE ${TESSARINE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  tessarine_speed_up(${name} library)
  add_library(${name}_internal INTERFACE)
  target_include_directories(${name}_internal INTERFACE ${ARG_PRIVATE_ROOT})
  target_link_libraries(${name}_internal INTERFACE ${name} ${ARG_PRIVATE_DEPS})
endfunction()

# The test executables labelled "threads", built alone for the ThreadSanitizer run.
add_custom_target(threaded_tests)

# Registers the GoogleTest cases of executable `target` with ctest, one ctest test per test
# source file: the test is named after the file ("compute_state_update_tests") and runs the
# suites that file defines (plain, fixture and parameterised) in one process. A sanitizer
# build spends most of a short test's time starting its process, so one process per case
# would cost far more than the cases; a file keeps failures easy to place and gives ctest
# enough tests to spread over the cores. A last test, <target>_rest, runs whatever the file
# scan missed, so no case is left out.
#   tessarine_register_tests(<target> SOURCES <files> [LABELS ...] [ARGS ...]
#                            [PROPERTIES <ctest properties>...])
function(tessarine_register_tests target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LABELS;ARGS;PROPERTIES" ${ARGN})
  set(environment "")
  if(TESSARINE_SANITIZE STREQUAL "thread")
    # Libraries built without the sanitizer (the worker pool) report false races.
    list(APPEND environment "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp")
  endif()
  set(all_suites "")
  foreach(source IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    file(STRINGS ${source} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P)\\([ \t]*[A-Za-z0-9_]+[ \t]*,")
    set(suites "")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*(TEST|TEST_F|TEST_P)\\([ \t]*([A-Za-z0-9_]+).*" "\\2" suite "${line}")
      list(APPEND suites ${suite})
    endforeach()
    list(REMOVE_DUPLICATES suites)
    if(NOT suites)
      continue()
    endif()
    set(filter "")
    foreach(suite IN LISTS suites)
      # The plain and fixture cases, and the instances of parameterised ones ("Prefix/Suite").
      list(APPEND filter "${suite}.*" "*/${suite}.*")
    endforeach()
    list(APPEND all_suites ${filter})
    list(JOIN filter ":" filter)
    cmake_path(GET source STEM test_name)
    add_test(NAME ${test_name} COMMAND ${target} ${ARG_ARGS} --gtest_filter=${filter}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${test_name} PROPERTIES LABELS "${ARG_LABELS}" ${ARG_PROPERTIES})
    if(environment)
      set_tests_properties(${test_name} PROPERTIES ENVIRONMENT "${environment}")
    endif()
  endforeach()
  if(all_suites)
    list(JOIN all_suites ":" rest_filter)
    set(rest_filter "-${rest_filter}")
  else()
    set(rest_filter "*")
  endif()
  add_test(NAME ${target}_rest COMMAND ${target} ${ARG_ARGS} --gtest_filter=${rest_filter}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${target}_rest PROPERTIES LABELS "${ARG_LABELS}" ${ARG_PROPERTIES})
  if(environment)
    set_tests_properties(${target}_rest PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# One GoogleTest executable per library, its tests registered with ctest.
function(tessarine_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT TESSARINE_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TESSARINE_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  tessarine_speed_up(${name} test)
  tessarine_register_tests(${name} SOURCES ${ARG_SOURCES} LABELS ${ARG_LABELS})
  if("threads" IN_LIST ARG_LABELS)
    add_dependencies(threaded_tests ${name})
  endif()
endfunction()
