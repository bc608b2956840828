# Shared build settings: warnings, sanitizers and the helpers that every library uses.

set(TESSARINE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wimplicit-fallthrough)
option(TESSARINE_WERROR "Treat warnings in our own code as errors (the test presets)" OFF)
if(TESSARINE_WERROR)
  list(APPEND TESSARINE_WARNINGS -Werror)
endif()
# GCC's flow analysis under ThreadSanitizer's instrumentation reports variant and optional
# members as maybe unset where every path sets them; the other builds keep the warning.
if(TESSARINE_SANITIZE STREQUAL "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND TESSARINE_WARNINGS -Wno-maybe-uninitialized)
endif()

if(TESSARINE_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${TESSARINE_SANITIZE}")
  set(_flags -fsanitize=${TESSARINE_SANITIZE} -fno-omit-frame-pointer)
  if("undefined" IN_LIST _sanitizers)
    list(APPEND _flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_flags})
  add_link_options(-fsanitize=${TESSARINE_SANITIZE})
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
  add_library(${name}_internal INTERFACE)
  target_include_directories(${name}_internal INTERFACE ${ARG_PRIVATE_ROOT})
  target_link_libraries(${name}_internal INTERFACE ${name} ${ARG_PRIVATE_DEPS})
endfunction()

# The test executables labelled "threads", built alone for the ThreadSanitizer run.
add_custom_target(threaded_tests)

# One GoogleTest executable per library, its tests registered with ctest.
function(tessarine_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT TESSARINE_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TESSARINE_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(_environment "")
  if(TESSARINE_SANITIZE STREQUAL "thread")
    # Libraries built without the sanitizer (the worker pool) report false races.
    set(_environment ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${ARG_LABELS}" ${_environment}
    DISCOVERY_TIMEOUT 60)
  if("threads" IN_LIST ARG_LABELS)
    add_dependencies(threaded_tests ${name})
  endif()
endfunction()
