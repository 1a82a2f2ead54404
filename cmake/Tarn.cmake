# Build helpers shared by every folder: one way to declare a library, a test program
# and a fuzz target, so that the Windows build and the native build stay in step.
include_guard(GLOBAL)

set(TARN_ROOT ${CMAKE_SOURCE_DIR})
set(TARN_WARNINGS -Wall -Wextra -Werror)

if(TARN_NATIVE)
  set(TARN_SANITIZE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # Coverage instrumentation of every library, so the fuzzers are guided through the
  # code they drive and not only through their own entry file.
  add_compile_options(${TARN_SANITIZE} -fsanitize=fuzzer-no-link)
  add_link_options(${TARN_SANITIZE})
else()
  # Everything statically linked: no runtime DLL beside the program.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX STRICT
                          _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800)
endif()

# Options of the test programs. A fixture in an unnamed namespace is the tests' idiom;
# batched with other sources its tests look to GCC like types of a header deriving from it.
# The code under test keeps the optimisation of the program; the tests' own code, mostly
# GoogleTest's macros, compiles a third faster at -Og than at -O2 (and than at -O0, which
# keeps every instantiation out of line).
set(TARN_TEST_OPTIONS ${TARN_WARNINGS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND TARN_TEST_OPTIONS -Wno-subobject-linkage -Og)
endif()

# Precompiled headers, each built once by a carrier target and reused by the targets that
# compile with the same options: the Windows header for the Windows libraries and programs,
# and GoogleTest with it (or alone, for the window-free tests) for the test programs.
function(tarn_pch_carrier name)
  cmake_parse_arguments(ARG "" "" "HEADERS;OPTIONS;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${TARN_ROOT}/platform/pch/PchCarrier.cpp)
  list(TRANSFORM ARG_HEADERS PREPEND ${TARN_ROOT}/)
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
endfunction()

if(NOT TARN_NATIVE)
  tarn_pch_carrier(tarn_pch HEADERS platform/pch/WinPch.h OPTIONS ${TARN_WARNINGS})
  tarn_pch_carrier(tarn_test_pch HEADERS platform/pch/WinPch.h tests/support/TestPch.h OPTIONS ${TARN_TEST_OPTIONS} DEPENDS GTest::gtest)
  tarn_pch_carrier(tarn_free_test_pch HEADERS tests/support/TestPch.h OPTIONS ${TARN_TEST_OPTIONS} DEPENDS GTest::gtest)
else()
  # Without its time stamp Clang's precompiled header can be cached (ccache).
  tarn_pch_carrier(tarn_free_test_pch HEADERS tests/support/TestPch.h
                   OPTIONS ${TARN_TEST_OPTIONS} -Xclang -fno-pch-timestamp DEPENDS GTest::gtest)
endif()

# Sources compile in batches (unity builds, see the top CMakeLists.txt). tarn_compile_alone
# names, in the folder of their target, the sources that must compile on their own; the
# reason stands beside the call.
function(tarn_compile_alone)
  if(ARGN)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# tarn_library(<name> [WINDOW_FREE] SOURCES ... [DEPENDS ...] [SYSTEM_LIBS ...])
# A window-free library includes no <windows.h> and is also part of the native build;
# the others exist only in the Windows build.
function(tarn_library name)
  cmake_parse_arguments(ARG "WINDOW_FREE" "" "SOURCES;DEPENDS;SYSTEM_LIBS" ${ARGN})
  if(TARN_NATIVE AND NOT ARG_WINDOW_FREE)
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${TARN_ROOT})
  target_compile_options(${name} PRIVATE ${TARN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  if(NOT TARN_NATIVE)
    target_link_libraries(${name} PUBLIC ${ARG_SYSTEM_LIBS})
    if(NOT ARG_WINDOW_FREE)
      target_precompile_headers(${name} REUSE_FROM tarn_pch)
    endif()
  endif()
endfunction()

# tarn_test(<name> [WINDOW_FREE] [TIMEOUT <seconds>] SOURCES ... DEPENDS ...)
# One GoogleTest program, run by ctest as one test (under Wine in the Windows build).
function(tarn_test name)
  cmake_parse_arguments(ARG "WINDOW_FREE" "TIMEOUT" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(TARN_NATIVE AND NOT ARG_WINDOW_FREE)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TARN_TEST_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} tarn_test_support GTest::gmock)
  if(ARG_WINDOW_FREE)
    target_precompile_headers(${name} REUSE_FROM tarn_free_test_pch)
  else()
    target_precompile_headers(${name} REUSE_FROM tarn_test_pch)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  # A hung test program fails instead of stalling the whole run.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_WINDOW_FREE AND NOT TARN_NATIVE)
    # Under Wine it may share a session with the other window-free programs (tools/wine-exec).
    set_tests_properties(${name} PROPERTIES ENVIRONMENT TARN_WINE_WINDOW_FREE=1)
  endif()
endfunction()

# Runs a test's command in a loopback-only network of its own, shared with the peers the
# command starts (a box simulator); the Windows test programs get one from tools/wine-exec.
set(TARN_OWN_NETWORK ${TARN_ROOT}/tools/lib/own-network)

# tarn_fuzz(<name> SOURCES ... DEPENDS ...): a libFuzzer target of the native build.
function(tarn_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT TARN_NATIVE)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TARN_WARNINGS} -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY TARN_FUZZ_TARGETS ${name})
endfunction()

# tarn_bench(<name> SOURCES ... DEPENDS ...): a benchmark program that prints its figures.
# Run by hand (tools/bench), never by ctest, so only the target `benchmarks` builds it.
function(tarn_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(TARN_NATIVE)
    return()
  endif()
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  add_dependencies(benchmarks ${name})
  target_compile_options(${name} PRIVATE ${TARN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  target_precompile_headers(${name} REUSE_FROM tarn_pch)
endfunction()
