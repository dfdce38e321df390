# Helpers that keep every subsystem's build file to a few lines.

# The standard headers most library and tool files read. The libraries parse them once
# into a precompiled header of theirs, the tools (tools/) into one of their own: a
# precompiled header serves only units compiled with its options, and only the libraries
# carry the fuzzer's coverage hooks. The test programs and the fuzz targets have headers
# of their own.
set(DKR_PCH_STANDARD_HEADERS
    <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring> <functional> <limits> <map> <memory>
    <optional> <span> <stdexcept> <string> <string_view> <utility> <vector>)
# The libraries and tools use it only when they are built in batches (where a batch
# already shares its headers between its files): a build of one file at a time, such as
# the release build's, is what shows a file that misses a standard header of its own.
if(CMAKE_UNITY_BUILD)
  set(DKR_PCH_STANDARD ON)
else()
  set(DKR_PCH_STANDARD OFF)
endif()

# dkr_shared_pch(TARGET PCH HEADERS headers... [LINK libs...] [OPTIONS options...])
# TARGET reuses the precompiled header PCH, made (the first time it is named) from
# HEADERS, with the include folders of LINK and the compile OPTIONS its users share.
# A file compiled with options of its own (an optimised one) sets
# SKIP_PRECOMPILE_HEADERS: the header would not match it.
function(dkr_shared_pch target pch)
  cmake_parse_arguments(ARG "" "" "HEADERS;LINK;OPTIONS" ${ARGN})
  if(NOT TARGET ${pch})
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/${pch}.cpp
         CONTENT "// The unit that builds the precompiled header ${pch}.\n")
    add_library(${pch} OBJECT ${PROJECT_BINARY_DIR}/${pch}.cpp)
    if(ARG_LINK)
      target_link_libraries(${pch} PRIVATE ${ARG_LINK})
    endif()
    if(ARG_OPTIONS)
      target_compile_options(${pch} PRIVATE ${ARG_OPTIONS})
    endif()
    target_precompile_headers(${pch} PRIVATE ${ARG_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# dkr_library(NAME folder-relative-to-src [DEPS libs...])
# One static library per subsystem folder, built from every source file in it
# (sub-folders that are libraries of their own are skipped by listing them in EXCLUDE).
function(dkr_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(DKR_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(DKR_PCH_STANDARD)
    dkr_shared_pch(${name} dkr_librarypch HEADERS ${DKR_PCH_STANDARD_HEADERS}
                   OPTIONS $<$<BOOL:${DKR_FUZZ}>:-fsanitize=fuzzer-no-link>)
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# What every test program runs with, in any build folder (the presets add nothing).
# Sound goes to OpenAL Soft's null device, so that no test waits on, or prints the
# complaints of, a sound card the machine may lack. llvmpipe draws with two threads of
# its own: ctest runs many GL programs side by side, and a pool as wide as the machine in
# each only makes them wait for one another (the pictures are the same with any number).
# The sanitizers stop at the first fault, leaks included (the programs that load the GL
# driver carry the options and leak suppressions it needs themselves); ThreadSanitizer
# leaves out the races it cannot judge inside uninstrumented libraries
# (tests/tsan-suppressions.txt). Options a person sets come after these and win. What
# the programs cache (compiled shaders) goes to the build folder, not the user's cache
# folder. Numbers shown as the user's regional settings write them (the experience
# tooltip) are read in one locale whatever the person running the tests uses.
set(DKR_TEST_ENVIRONMENT
    "ALSOFT_DRIVERS=set:null"
    "LC_ALL=set:C.UTF-8"
    "LP_NUM_THREADS=set:2"
    "ASAN_OPTIONS=string_prepend:detect_leaks=1:abort_on_error=0:"
    "UBSAN_OPTIONS=string_prepend:print_stacktrace=1:halt_on_error=1:"
    "TSAN_OPTIONS=string_prepend:halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan-suppressions.txt:"
    "XDG_CACHE_HOME=set:${PROJECT_BINARY_DIR}/test-cache")

# dkr_tests(NAME [DEPS libs...] [COST seconds]): one test program from
# every *.cpp of the current tests folder, registered with CTest (DKR_TEST_CASES: each of
# its cases). COST, about how long the program runs, lets a fresh `ctest -j` start the
# long ones first instead of finishing on one of them alone.
function(dkr_tests name)
  cmake_parse_arguments(ARG "" "COST" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} dkr_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # GoogleTest, GoogleMock and the standard headers every test file reads are parsed
  # once for all the test programs (made once per program, they cost about a fifth of
  # the test files' compiling).
  dkr_shared_pch(${name} dkr_testpch
    HEADERS <gtest/gtest.h> <gmock/gmock.h> <algorithm> <cstdint> <filesystem> <functional> <map>
            <memory> <sstream> <string> <vector>
    LINK GTest::gtest GTest::gmock)
  # A test program runs whole by default: starting a sanitized program costs a good
  # part of a second, more than most test cases take. Its environment comes with it, so
  # that `ctest` in any build folder runs the programs as the presets do.
  if(DKR_TEST_CASES)
    string(REPLACE ";" "\\;" environment "${DKR_TEST_ENVIRONMENT}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 ENVIRONMENT_MODIFICATION "${environment}")
  else()
    add_test(NAME ${name} COMMAND ${name})
    # The limit only ends a program that hangs: a loaded machine may take long.
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800 ENVIRONMENT_MODIFICATION "${DKR_TEST_ENVIRONMENT}")
    if(ARG_COST)
      set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
    endif()
  endif()
endfunction()
