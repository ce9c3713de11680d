# Writes the build-id of the plug-in built beside the inspector into a source file, so
# that the inspector knows which plug-in build its copy of the module's tables belongs to.
#   cmake -DREADELF=... -DPLUGIN=... -DOUT=... -P plugin_build_id.cmake
execute_process(COMMAND ${READELF} -n ${PLUGIN} OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
set(id "")
if(NOT failed AND notes MATCHES "Build ID: ([0-9a-f]+)")
  set(id ${CMAKE_MATCH_1})
endif()
set(text "// Generated at build time from the plug-in's GNU build-id note.\n#include \"inspector/host/plugin_loader.h\"\n\nnamespace inspector {\nconst char kBuiltWithPluginBuildId[] = \"${id}\";\n}  // namespace inspector\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUT} "${text}")
endif()
