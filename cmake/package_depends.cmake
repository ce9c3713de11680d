# Included by cpack (CPACK_PROJECT_CONFIG_FILE): sets each package's Depends from the
# shared libraries its binaries need, as dpkg-shlibdeps reads them from the binaries and
# the installed packages' shlibs and symbols files. CAM_DEB_* come from the build
# (cmake/Packaging.cmake).
#
# In a cross build (arm64 on an amd64 machine) the target's C and C++ runtime come from
# Debian's cross packages (libc6-arm64-cross, libstdc++6-arm64-cross, ...), which install
# the arm64 libraries under /usr/aarch64-linux-gnu and their shlibs and symbols files
# under the cross packages' names. dpkg-shlibdeps runs as for an arm64 host
# (DEB_HOST_ARCH), finds the libraries there (-l) and answers with those names:
# "libc6:arm64 (>= 2.36)", "libgcc-s1-arm64-cross (>= 3.0)". The cross packages are the
# arm64 packages' own files (repacked by Debian from the same builds, at the same
# versions), so the names map back one to one: "-arm64-cross" and ":arm64" dropped give
# the arm64 packages and their versions, "libc6 (>= 2.36)", "libgcc-s1 (>= 3.0)"; a
# dependency that its shlibs file leaves without a version gets the upstream version of
# the library linked against, "libstdc++6 (>= 12.2.0)".
#
# Libraries no package provides (the platform library, which a device's platform or the
# stand-in package provides: see the plug-in's Recommends) are found in the build's
# output directory and left out: their unversioned names say nothing dpkg can depend on.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(CAM_SHLIBDEPS dpkg-shlibdeps)
if(NOT CAM_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps not found (package dpkg-dev): cannot compute the packages' dependencies")
endif()

set(environment)
if(CAM_DEB_CROSS)
  set(environment DEB_HOST_ARCH=${CAM_DEB_ARCH})
endif()
set(library_options)
foreach(dir IN LISTS CAM_DEB_LIBRARY_DIRS)
  list(APPEND library_options -l${dir})
endforeach()

foreach(component plugin standin inspector)
  string(TOUPPER ${component} upper)
  set(work ${CAM_DEB_WORK_DIR}/${component})
  file(MAKE_DIRECTORY ${work}/debian)
  file(WRITE ${work}/debian/control "Source: k418qmz\n\nPackage: ${CPACK_DEBIAN_${upper}_PACKAGE_NAME}\nArchitecture: any\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${environment} ${CAM_SHLIBDEPS} -O ${library_options} ${CAM_DEB_BINARIES_${component}}
    WORKING_DIRECTORY ${work}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE failed)
  if(failed OR NOT output MATCHES "shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps failed on ${CAM_DEB_BINARIES_${component}}:\n${errors}")
  endif()
  set(depends "${CMAKE_MATCH_1}")
  if(CAM_DEB_CROSS)
    string(REPLACE "-${CAM_DEB_ARCH}-cross" "" depends "${depends}")
    string(REPLACE ":${CAM_DEB_ARCH}" "" depends "${depends}")
    # A shlibs file without a version (libstdc++6-arm64-cross's) says nothing of the
    # minimum: the library's upstream version the binaries were linked against is one,
    # as a versioned shlibs file would have said (libc6's names 2.36, its own).
    string(REPLACE ", " ";" clauses "${depends}")
    set(depends)
    foreach(clause IN LISTS clauses)
      if(NOT clause MATCHES "[(]")
        execute_process(COMMAND dpkg-query -W -f "\${Version}" ${clause}-${CAM_DEB_ARCH}-cross
                        OUTPUT_VARIABLE version RESULT_VARIABLE failed ERROR_QUIET)
        if(failed OR NOT version MATCHES "^([0-9][0-9.]*)")
          message(FATAL_ERROR "${clause}: no ${clause}-${CAM_DEB_ARCH}-cross installed to take its version from")
        endif()
        set(clause "${clause} (>= ${CMAKE_MATCH_1})")
      endif()
      list(APPEND depends "${clause}")
    endforeach()
    list(JOIN depends ", " depends)
  endif()
  message(STATUS "${CPACK_DEBIAN_${upper}_PACKAGE_NAME} (${CAM_DEB_ARCH}) needs: ${depends}")
  set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${depends}")
endforeach()
