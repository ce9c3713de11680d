# Runs the native inspector and the cross-built one (under the emulator) on the built-in
# sample and fails on the first output that differs, the plug-in path aside: the text
# report, the JSON report, the plot, and the sample image itself.
#   cmake -DEMULATOR=a|b|c -DCROSS_INSPECTOR= -DCROSS_PLUGIN= -DNATIVE_INSPECTOR=
#         -DNATIVE_PLUGIN= -DWORK_DIR= -P compare_reports.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
foreach(side native cross)
  file(REMOVE_RECURSE ${WORK_DIR}/${side})
  file(MAKE_DIRECTORY ${WORK_DIR}/${side})
endforeach()

# side, output variable, inspector arguments...
function(inspect side out)
  if(side STREQUAL "cross")
    set(command ${emulator} ${CROSS_INSPECTOR} --plugin ${CROSS_PLUGIN})
    set(plugin ${CROSS_PLUGIN})
  else()
    set(command ${NATIVE_INSPECTOR} --plugin ${NATIVE_PLUGIN})
    set(plugin ${NATIVE_PLUGIN})
  endif()
  execute_process(COMMAND ${command} ${ARGN}
                  WORKING_DIRECTORY ${WORK_DIR}/${side}
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${side} inspector ${ARGN}: exit status ${status}\n${errors}")
  endif()
  string(REPLACE "${plugin}" "<plug-in>" text "${text}")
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
  inspect(${side} ignored --write-sample sample.bin)
  file(READ ${WORK_DIR}/${side}/sample.bin ${side}_sample HEX)
endforeach()
expect_same("plot" "${native_plot}" "${cross_plot}")
expect_same("sample image" "${native_sample}" "${cross_sample}")
