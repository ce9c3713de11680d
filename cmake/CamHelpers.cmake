# Shared build helpers. Each component is an OBJECT library over the .cpp files of
# one directory; the plug-in is linked from all of them, a unit test from the few it needs.

set(CAM_COMPONENT_OBJECTS "" CACHE INTERNAL "")
set(CAM_COMPONENTS "" CACHE INTERNAL "")

# Files named after the directory (EXCLUDE a.cpp ...) are left to a target of their own.
function(cam_add_component name dir)
  cmake_parse_arguments(C "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  foreach(excluded ${C_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${dir}/${excluded})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_library(${name} OBJECT ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
  set(CAM_COMPONENT_OBJECTS ${CAM_COMPONENT_OBJECTS} $<TARGET_OBJECTS:${name}> CACHE INTERNAL "")
  set(CAM_COMPONENTS ${CAM_COMPONENTS} ${name} CACHE INTERNAL "")
endfunction()

# Links the named components (those that exist) into a target.
function(cam_link_components target)
  foreach(c ${ARGN})
    if(TARGET ${c})
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${c}>)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
endfunction()

# cam_unit_test(NAME name SOURCES a.cpp ... COMPONENTS bounded_memory ...)
# A GoogleTest program that links the library's objects statically. The HiLog and
# FFRT functions come from the capture in tests/support, so log lines can be checked.
function(cam_unit_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;COMPONENTS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  cam_link_components(${T_NAME} ${T_COMPONENTS})
  target_link_libraries(${T_NAME} PRIVATE cam_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_link_options(${T_NAME} PRIVATE -Wl,--build-id=sha1)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
endfunction()

# cam_host_test(NAME name SOURCES a.cpp ...)
# A GoogleTest program that loads the built plug-in with dlopen, as the camera host
# does. It defines the platform functions itself (exported with -rdynamic) so every
# HiLog call of the plug-in lands in the capture.
function(cam_host_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
  target_link_libraries(${T_NAME} PRIVATE cam_test_support GTest::gtest GTest::gmock GTest::gtest_main ${CMAKE_DL_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE CAM_PLUGIN_PATH="$<TARGET_FILE:cam_plugin>")
  set_target_properties(${T_NAME} PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(${T_NAME} cam_plugin)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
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
  cam_link_components(${T_NAME} ${T_COMPONENTS})
  target_link_libraries(${T_NAME} PRIVATE cam_test_support)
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
