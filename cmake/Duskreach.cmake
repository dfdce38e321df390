# Helpers that keep every subsystem's build file to a few lines.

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
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# dkr_tests(NAME [DEPS libs...] [COST seconds] [ALONE files...]): one test program from
# every *.cpp of the current tests folder, registered with CTest (DKR_TEST_CASES: each of
# its cases). COST, about how long the program runs, lets a fresh `ctest -j` start the
# long ones first instead of finishing on one of them alone. ALONE names the files kept
# out of the batched build because their helpers clash with another file's.
function(dkr_tests name)
  cmake_parse_arguments(ARG "" "COST" "DEPS;ALONE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  if(ARG_ALONE)
    list(TRANSFORM ARG_ALONE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_source_files_properties(${ARG_ALONE} TARGET_DIRECTORY ${name}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} dkr_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # GoogleTest, GoogleMock and the standard headers every test file reads are parsed
  # once per test program.
  target_precompile_headers(${name} PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <algorithm> <cstdint> <filesystem> <functional> <map>
    <memory> <sstream> <string> <vector>)
  # The OpenGL driver is loaded with dlopen and keeps blocks of dynamic thread-local
  # storage; the address sanitizer's leak checker tracks them through __tls_get_addr and,
  # with the C library in use here, can come to read one with bogus bounds and crash at
  # exit ("Tracer caught signal 11") on nothing more than the memory layout. Every test,
  # and every program a test starts (the tools, the game), leaves that tracking out; the
  # leak check itself stays on. What the programs cache (compiled shaders) goes to the
  # build folder, not the user's cache folder.
  set(environment ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::intercept_tls_get_addr=0"
                  ENVIRONMENT "XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/test-cache")
  # A test program runs whole by default: starting a sanitized program costs a good
  # part of a second, more than most test cases take.
  if(DKR_TEST_CASES)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${environment})
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ${environment})
    if(ARG_COST)
      set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
    endif()
  endif()
endfunction()
