# Runs the native inspector and the cross-built one (under the emulator) on the built-in
# sample and fails on the first output that differs, the plug-in's path and build-id
# aside (two builds for two architectures differ in both): the text report, the JSON
# report, the plot, and the sample image itself.
#   cmake -DEMULATOR=a|b|c -DREADELF= -DCROSS_INSPECTOR= -DCROSS_PLUGIN= -DNATIVE_INSPECTOR=
#         -DNATIVE_PLUGIN= -DWORK_DIR= -P compare_reports.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")

function(build_id plugin out)
  execute_process(COMMAND ${READELF} -n ${plugin} OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
  if(failed OR NOT notes MATCHES "Build ID: ([0-9a-f]+)")
    message(FATAL_ERROR "no build-id in ${plugin}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
build_id(${NATIVE_PLUGIN} native_id)
build_id(${CROSS_PLUGIN} cross_id)
set(native_plugin ${NATIVE_PLUGIN})
set(cross_plugin ${CROSS_PLUGIN})

# side, variable: the side's plug-in path and build-id (whole, and its first 8 digits as
# a caption shows it) replaced by placeholders.
function(mask side var)
  set(text "${${var}}")
  string(SUBSTRING ${${side}_id} 0 8 short_id)
  string(REPLACE "${${side}_plugin}" "<plug-in>" text "${text}")
  string(REPLACE "${${side}_id}" "<build-id>" text "${text}")
  string(REPLACE "${short_id}" "<build-id>" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

foreach(side native cross)
  file(REMOVE_RECURSE ${WORK_DIR}/${side})
  file(MAKE_DIRECTORY ${WORK_DIR}/${side})
endforeach()

# side, output variable, inspector arguments...
function(inspect side out)
  if(side STREQUAL "cross")
    set(command ${emulator} ${CROSS_INSPECTOR} --plugin ${CROSS_PLUGIN})
  else()
    set(command ${NATIVE_INSPECTOR} --plugin ${NATIVE_PLUGIN})
  endif()
  execute_process(COMMAND ${command} ${ARGN}
                  WORKING_DIRECTORY ${WORK_DIR}/${side}
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${side} inspector ${ARGN}: exit status ${status}\n${errors}")
  endif()
  mask(${side} text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect_same what native cross)
  if(NOT native STREQUAL cross)
    file(WRITE ${WORK_DIR}/native.out "${native}")
    file(WRITE ${WORK_DIR}/cross.out "${cross}")
    message(FATAL_ERROR "${what} differs between the native and the cross-built inspector; "
                        "compare ${WORK_DIR}/native.out and ${WORK_DIR}/cross.out")
  endif()
  string(LENGTH "${native}" length)
  if(length EQUAL 0)
    message(FATAL_ERROR "${what}: no output")
  endif()
  message(STATUS "${what}: same (${length} bytes)")
endfunction()

inspect(native native_text)
inspect(cross cross_text)
if(NOT native_text MATCHES "K418QMZ OTP report: built-in sample")
  message(FATAL_ERROR "not a report on the built-in sample:\n${native_text}")
endif()
expect_same("text report" "${native_text}" "${cross_text}")

inspect(native native_json --json)
inspect(cross cross_json --json)
expect_same("JSON report" "${native_json}" "${cross_json}")

foreach(side native cross)
  inspect(${side} ignored --plot plot.svg)
  file(READ ${WORK_DIR}/${side}/plot.svg ${side}_plot)
  mask(${side} ${side}_plot)
  inspect(${side} ignored --write-sample sample.bin)
  file(READ ${WORK_DIR}/${side}/sample.bin ${side}_sample HEX)
endforeach()
expect_same("plot" "${native_plot}" "${cross_plot}")
expect_same("sample image" "${native_sample}" "${cross_sample}")
