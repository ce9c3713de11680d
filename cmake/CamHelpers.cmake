# Shared build helpers. Each room of the plug-in is an OBJECT library (its own
# CMakeLists.txt lists its sources); the plug-in links all of them, a unit test or a fuzz
# target the few it needs (COMPONENTS), with target_link_libraries either way.

# Processes each unit test program runs as, each one shard of its tests, where runs are
# slow (under emulation or a sanitizer): the few long tests of a program then run beside
# each other instead of one after the other. Still one test per program for ctest. The
# host test programs and the inspector's end-to-end test are sharded the same way.
set(CAM_TEST_SHARDS 1 CACHE STRING "Processes each unit test program runs as (1: one)")

# The test that runs GoogleTest program `target`, in CAM_TEST_SHARDS shards.
function(cam_program_test target)
  if(CAM_TEST_SHARDS GREATER 1)
    add_test(NAME ${target}
             COMMAND ${PROJECT_SOURCE_DIR}/cmake/run_shards.sh ${CAM_TEST_SHARDS} ${CMAKE_CROSSCOMPILING_EMULATOR}
                     $<TARGET_FILE:${target}>)
  else()
    add_test(NAME ${target} COMMAND ${target})
  endif()
endfunction()

# cam_unit_test(NAME name SOURCES a.cpp ... COMPONENTS bounded_memory ...)
# A GoogleTest program that links the library's objects statically. The HiLog and
# FFRT functions come from the capture in tests/support, so log lines can be checked.
function(cam_unit_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;COMPONENTS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_COMPONENTS} cam_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_link_options(${T_NAME} PRIVATE -Wl,--build-id=sha1)
  cam_program_test(${T_NAME})
endfunction()

# cam_host_test(NAME name SOURCES a.cpp ...)
# A GoogleTest program that loads the built plug-in with dlopen, as the camera host
# does. It defines the platform functions itself (exported with -rdynamic) so every
# HiLog call of the plug-in lands in the capture.
function(cam_host_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE cam_headers cam_test_support GTest::gtest GTest::gmock GTest::gtest_main ${CMAKE_DL_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE CAM_PLUGIN_PATH="$<TARGET_FILE:cam_plugin>")
  set_target_properties(${T_NAME} PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(${T_NAME} cam_plugin)
  cam_program_test(${T_NAME})
endfunction()

# Seconds of every fuzz smoke run instead of each target's own (FUZZ_SECONDS of
# tools/run_tests.sh); empty: each target's own.
set(CAM_FUZZ_SECONDS "" CACHE STRING "Seconds of each fuzz smoke run (empty: each target's own)")

# cam_fuzz_target(NAME name SOURCES a.cpp ... COMPONENTS ... SECONDS n)
# A libFuzzer program and its smoke run as a test: SECONDS of fuzzing from the corpus
# kept in the build directory (corpus/<name>), so later runs start where earlier ones ended.
function(cam_fuzz_target)
  cmake_parse_arguments(T "" "NAME;SECONDS" "SOURCES;COMPONENTS" ${ARGN})
  if(NOT CAM_FUZZ)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_COMPONENTS} cam_test_support)
  target_link_options(${T_NAME} PRIVATE -fsanitize=fuzzer)
  if(NOT T_SECONDS)
    set(T_SECONDS 30)
  endif()
  if(CAM_FUZZ_SECONDS)
    set(T_SECONDS ${CAM_FUZZ_SECONDS})
  endif()
  set(corpus ${CMAKE_BINARY_DIR}/corpus/${T_NAME})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} -max_total_time=${T_SECONDS} -print_final_stats=1 ${corpus})
  math(EXPR timeout "${T_SECONDS} + 300")
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${timeout})
endfunction()
