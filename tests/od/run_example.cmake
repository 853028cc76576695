# Runs the orbit-determination example as the README does: a fresh working
# directory holding the example's files/ and observations/ and a link to
# KESTA/; checks that the run converges, estimates the 400 km satellite
# within a metre of its true semi-major axis and writes its result file.
#   cmake -DEXE=<orbit_determination> -DREPO=<repository> -DWORK=<dir> -P run_example.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${REPO}/examples/od/files" "${REPO}/examples/od/observations" DESTINATION "${WORK}")
file(CREATE_LINK "${REPO}/KESTA" "${WORK}/KESTA" SYMBOLIC)
execute_process(COMMAND "${EXE}" WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "orbit_determination ended with status ${status}:\n${out}\n${err}")
endif()
if(NOT out MATCHES "iterations: [0-9]+ \\(converged\\)")
  message(FATAL_ERROR "the example did not converge:\n${out}")
endif()
# True semi-major axis 6778.0 km: the estimate must read 6.778000000..e+03 or
# 6.777999999..e+03 (within a metre).
if(NOT out MATCHES "   a +6\\.77(8000|7999)")
  message(FATAL_ERROR "the 400 km satellite's semi-major axis is not recovered:\n${out}")
endif()
if(NOT EXISTS "${WORK}/files/output/orbitDetermination_result.txt")
  message(FATAL_ERROR "no result file in ${WORK}/files/output/")
endif()
