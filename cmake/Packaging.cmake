# Debian packages made with CPack from the install's components (cmake/Install.cmake),
# split as Debian splits them (a description: its first line the synopsis, then
# paragraphs, which CPack indents as the control file wants):
#   k418qmz-plugin            the plug-in (component plugin)
#   k418qmz-dev               headers, CMake package, pkg-config file (dev)
#   k418qmz-inspect           the inspector, its manual page and completion (inspector)
#   k418qmz-platform-standin  the platform stand-in (standin); a device image leaves it
#                             out, the device's platform provides the library
# for the architecture of the build: amd64 natively, arm64 from the aarch64 preset.
#   cmake --build build --target package     (or: cd build && cpack)
# The packages land in <build>/packages/. The shared libraries each package needs are
# read from its binaries by dpkg-shlibdeps when cpack runs (cmake/package_depends.cmake).
set(CPACK_PACKAGE_CONTACT "K418QMZ maintainers <k418qmz-maintainers@example.com>"
    CACHE STRING "Maintainer of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME k418qmz)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "K418QMZ camera-module plug-in")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL plugin standin dev inspector)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE k418qmz)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Installed binaries without their symbol tables and debugging sections, as Debian's
# are (the GNU build-id note and the plug-in's _hilog_ section stay).
set(CPACK_STRIP_FILES ON)
# A package's dependencies on the others of the same build: exactly this version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

if(CMAKE_CROSSCOMPILING)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CAM_DEB_ARCH arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(CAM_DEB_ARCH amd64)
  else()
    message(STATUS "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}: no packages")
    return()
  endif()
else()
  find_program(DPKG_EXECUTABLE dpkg)
  if(NOT DPKG_EXECUTABLE)
    message(STATUS "dpkg not found: no Debian packages (target package)")
    return()
  endif()
  execute_process(COMMAND ${DPKG_EXECUTABLE} --print-architecture
                  OUTPUT_VARIABLE CAM_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CAM_DEB_ARCH})

set(CPACK_DEBIAN_PLUGIN_PACKAGE_NAME k418qmz-plugin)
set(CPACK_DEBIAN_PLUGIN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PLUGIN_DESCRIPTION "K418QMZ camera-module plug-in
cam.TOV.k418qmz.so is the plug-in a device's camera host loads to learn
everything particular to the K418QMZ camera module: it stores and decodes
the module's OTP calibration image, checks it, computes the actuator codes
of the variable aperture and switches the shared gyro's mode. It also
exports a bounds-checked runtime (memcpy_s, strcpy_s, snprintf_s,
sscanf_s and the rest of their families).

The plug-in calls the platform's HiLog and FFRT services: off the device
they come from the platform stand-in, k418qmz-platform-standin.")
# On a PC the plug-in does not load without the stand-in; a device image, made
# without recommended packages, leaves it out for the device's own platform.
set(CPACK_DEBIAN_PLUGIN_PACKAGE_RECOMMENDS "k418qmz-platform-standin (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_STANDIN_PACKAGE_NAME k418qmz-platform-standin)
set(CPACK_DEBIAN_STANDIN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_STANDIN_DESCRIPTION "stand-in for the device platform of the K418QMZ plug-in
libdevice_platform.so with the platform's HiLogPrintDict and
ffrt_this_task_get_id, so that the K418QMZ camera-module plug-in loads and
logs on a machine that is not the device: a PC, a line PC, a build machine.

Not for a device image: the device's platform provides this library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME k418qmz-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "K418QMZ camera-module plug-in - development files
The headers a camera host or a caller of the plug-in's bounds-checked
runtime compiles against (hal/plugin.h, bounded.h, ...), a CMake package
(find_package(K418qmz CONFIG): K418qmz::headers, K418qmz::plugin) and a
pkg-config file (k418qmz).")

set(CPACK_DEBIAN_INSPECTOR_PACKAGE_NAME k418qmz-inspect)
set(CPACK_DEBIAN_INSPECTOR_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_INSPECTOR_DESCRIPTION "inspector of K418QMZ camera-module OTP images
k418qmz-inspect loads the K418QMZ plug-in the way the camera host does,
hands it OTP (calibration EEPROM) images and reports everything the module
decodes from them, as text, JSON Lines, CSV, a spreadsheet or SVG plots; a
gate for production-line scripts (--check, --golden).")

# Every package's copyright and changelog, in its own documentation directory (in the
# packages only: a component's install, not cmake --install of everything).
set(debian_dir ${CMAKE_BINARY_DIR}/generated/debian)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${debian_dir}/changelog @ONLY)
find_program(GZIP_EXECUTABLE gzip)
if(GZIP_EXECUTABLE)
  # gzip -n: no name or time inside, so the same text is the same file.
  execute_process(COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${debian_dir}/changelog
                  OUTPUT_FILE ${debian_dir}/changelog.gz)
endif()
foreach(component plugin standin dev inspector)
  string(TOUPPER ${component} upper)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${debian_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# dpkg-shlibdeps over each package's binaries when cpack runs (they exist only then).
set(CAM_DEB_BINARIES_plugin $<TARGET_FILE:cam_plugin>)
set(CAM_DEB_BINARIES_standin $<TARGET_FILE:device_platform>)
set(CAM_DEB_BINARIES_inspector $<TARGET_FILE:k418qmz-inspect>)
set(CAM_DEB_LIBRARY_DIRS $<TARGET_FILE_DIR:cam_plugin>)
if(CMAKE_CROSSCOMPILING AND CAM_TARGET_SYSROOT)
  list(APPEND CAM_DEB_LIBRARY_DIRS ${CAM_TARGET_SYSROOT}/lib)
endif()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generated/CPackProjectConfig.cmake CONTENT "
set(CAM_DEB_ARCH ${CAM_DEB_ARCH})
set(CAM_DEB_CROSS ${CMAKE_CROSSCOMPILING})
set(CAM_DEB_LIBRARY_DIRS \"${CAM_DEB_LIBRARY_DIRS}\")
set(CAM_DEB_BINARIES_plugin \"${CAM_DEB_BINARIES_plugin}\")
set(CAM_DEB_BINARIES_standin \"${CAM_DEB_BINARIES_standin}\")
set(CAM_DEB_BINARIES_inspector \"${CAM_DEB_BINARIES_inspector}\")
set(CAM_DEB_WORK_DIR \"${CMAKE_BINARY_DIR}/generated/shlibdeps\")
include(\"${PROJECT_SOURCE_DIR}/cmake/package_depends.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/generated/CPackProjectConfig.cmake)

# Last: CPack writes its configuration from the variables above.
include(CPack)
cpack_add_component(plugin DISPLAY_NAME "plug-in")
cpack_add_component(standin DISPLAY_NAME "platform stand-in")
cpack_add_component(dev DISPLAY_NAME "development files" DEPENDS plugin)
cpack_add_component(inspector DISPLAY_NAME "inspector" DEPENDS plugin standin)
