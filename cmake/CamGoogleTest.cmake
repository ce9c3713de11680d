# GoogleTest for the test programs. A native build uses the installed package; a cross
# build compiles it for the target from the sources Debian ships (package googletest),
# since the installed libraries are the build machine's.
set(CAM_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources, built for the target in a cross build")

macro(cam_find_googletest)
  if(CMAKE_CROSSCOMPILING)
    if(EXISTS ${CAM_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
      set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
      set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
      add_subdirectory(${CAM_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
      foreach(lib gtest gtest_main gmock gmock_main)
        # Its own warnings are not ours to fix.
        target_compile_options(${lib} PRIVATE -w)
        if(NOT TARGET GTest::${lib})  # older sources define no GTest:: aliases
          add_library(GTest::${lib} ALIAS ${lib})
        endif()
      endforeach()
    endif()
  else()
    find_package(GTest QUIET)
  endif()
endmacro()
