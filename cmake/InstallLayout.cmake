# Where an install puts things (GNU directories under the prefix; on Debian with the
# prefix /usr, the libraries in the multiarch directory lib/<triplet>), and the build's
# identity beside the version.
include(GNUInstallDirs)

# The plug-in and the platform stand-in share a private directory of the library
# directory: the host opens the plug-in by its path, the plug-in finds the stand-in
# beside itself ($ORIGIN), and neither is a library for the loader's search path.
set(CAM_PLUGIN_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/k418qmz)
# The same directory seen from the inspector's, so that an installed inspector finds the
# plug-in wherever the tree was installed or unpacked.
if(IS_ABSOLUTE "${CAM_PLUGIN_INSTALL_DIR}")
  set(plugin_dir_full ${CAM_PLUGIN_INSTALL_DIR})
else()
  set(plugin_dir_full ${CMAKE_INSTALL_PREFIX}/${CAM_PLUGIN_INSTALL_DIR})
endif()
file(RELATIVE_PATH CAM_PLUGIN_DIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${plugin_dir_full})
unset(plugin_dir_full)

# The source revision the build was made from, read at every build (a commit or an edit
# since the last one changes it) and written into a source file only when it changed, so
# an unchanged tree rebuilds nothing. Outside a git checkout it is "unknown".
set(CAM_IDENTITY_SOURCE ${CMAKE_BINARY_DIR}/generated/build_identity.cpp)
find_package(Git QUIET)
add_custom_target(cam_source_revision
  COMMAND ${CMAKE_COMMAND} -DGIT=${GIT_EXECUTABLE} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DVERSION=${PROJECT_VERSION} -DOUT=${CAM_IDENTITY_SOURCE}
          -P ${PROJECT_SOURCE_DIR}/cmake/build_identity.cmake
  BYPRODUCTS ${CAM_IDENTITY_SOURCE}
  COMMENT "Reading the source revision"
  VERBATIM)
add_library(cam_build_identity OBJECT ${CAM_IDENTITY_SOURCE})
add_dependencies(cam_build_identity cam_source_revision)
