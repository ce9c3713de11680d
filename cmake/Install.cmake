# cmake --install: the plug-in and the platform stand-in in their private directory, the
# inspector with its manual page and completion, and for a host or caller the public
# headers, a CMake package (find_package(K418qmz CONFIG): K418qmz::headers,
# K418qmz::plugin) and a pkg-config file (k418qmz). Each file belongs to one component,
# the package it goes into (cmake/Packaging.cmake):
#   plugin            the plug-in
#   standin           the platform stand-in (a device's platform provides its own)
#   dev               headers, CMake package, pkg-config file
#   inspector         the inspector, its manual page and completion
# Nothing installed names the build tree: the CMake package finds itself relative to its
# own directory, the pkg-config file names the install's prefix, the plug-in's run path
# is $ORIGIN and the inspector looks for the plug-in relative to itself.
include(CMakePackageConfigHelpers)

# The headers a host or caller compiles against, under include/k418qmz/ (their own
# names, hal/ or bounded_api/, are too general for /usr/include itself).
set(CAM_HEADERS_INSTALL_DIR ${CMAKE_INSTALL_INCLUDEDIR}/k418qmz)
add_library(k418qmz_headers INTERFACE)
target_include_directories(k418qmz_headers INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CAM_HEADERS_INSTALL_DIR}>)
set_target_properties(k418qmz_headers PROPERTIES EXPORT_NAME headers)
# Linking the plug-in (to call its bounded functions) brings the headers along.
target_link_libraries(cam_plugin INTERFACE k418qmz_headers)
set_target_properties(cam_plugin PROPERTIES EXPORT_NAME plugin)
set_target_properties(device_platform PROPERTIES EXPORT_NAME platform_standin)

install(TARGETS cam_plugin EXPORT K418qmzTargets
  LIBRARY DESTINATION ${CAM_PLUGIN_INSTALL_DIR} COMPONENT plugin NAMELINK_SKIP)
install(TARGETS device_platform EXPORT K418qmzTargets
  LIBRARY DESTINATION ${CAM_PLUGIN_INSTALL_DIR} COMPONENT standin NAMELINK_SKIP)
install(TARGETS k418qmz_headers EXPORT K418qmzTargets)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CAM_HEADERS_INSTALL_DIR} COMPONENT dev
  FILES_MATCHING PATTERN "*.h")
install(TARGETS k418qmz-inspect RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT inspector)
# A stripped install (--strip, and so the packages) also drops the compilers' version
# notes (.comment), as Debian's dh_strip does: nothing reads them.
if(CMAKE_OBJCOPY)
  foreach(installed
      "plugin|${CAM_PLUGIN_INSTALL_DIR}/$<TARGET_FILE_NAME:cam_plugin>"
      "standin|${CAM_PLUGIN_INSTALL_DIR}/$<TARGET_FILE_NAME:device_platform>"
      "inspector|${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:k418qmz-inspect>")
    string(REPLACE "|" ";" installed "${installed}")
    list(GET installed 0 component)
    list(GET installed 1 file)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT ${component})
  endforeach()
endif()

get_property(man_page GLOBAL PROPERTY CAM_INSPECTOR_MAN_PAGE)
get_property(completion GLOBAL PROPERTY CAM_INSPECTOR_COMPLETION)
if(man_page)
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT inspector)
  # bash-completion's directory for completions loaded on demand, by command name.
  install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
    RENAME k418qmz-inspect COMPONENT inspector)
endif()

# The CMake package.
set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/K418qmz)
install(EXPORT K418qmzTargets NAMESPACE K418qmz:: DESTINATION ${cmake_dir} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/K418qmzConfig.cmake.in
  ${CMAKE_BINARY_DIR}/generated/K418qmzConfig.cmake
  INSTALL_DESTINATION ${cmake_dir}
  PATH_VARS CAM_PLUGIN_INSTALL_DIR)
# One major version keeps the interface (its slots and records) and the exports.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/K418qmzConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/K418qmzConfig.cmake ${CMAKE_BINARY_DIR}/generated/K418qmzConfigVersion.cmake
  DESTINATION ${cmake_dir} COMPONENT dev)

# The pkg-config file, written when it is installed, with the prefix of that install
# (cmake --install --prefix, or /usr in a package). As pkg-config files are, it names the
# prefix itself: with PKG_CONFIG_SYSROOT_DIR the compile and link flags point into a
# sysroot, while the run path stays the device's.
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(pc_file ${CMAKE_BINARY_DIR}/generated/install/k418qmz.pc)
install(CODE "
  set(CAM_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(CAM_HEADERS_INSTALL_DIR \"${CAM_HEADERS_INSTALL_DIR}\")
  set(CAM_PLUGIN_INSTALL_DIR \"${CAM_PLUGIN_INSTALL_DIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/k418qmz.pc.in\" \"${pc_file}\" @ONLY)"
  COMPONENT dev)
install(FILES ${pc_file} DESTINATION ${pc_dir} COMPONENT dev)
