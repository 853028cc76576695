# Runs the orbit-determination example as the README does: a fresh working
# directory holding the example's files/ and observations/ and a link to
# KESTA/; checks that the run converges, estimates the 400 km satellite
# within a metre of its true semi-major axis and writes its result file, and
# that the console is one a person can read: no missing-item lines of the
# settings lookup, an RMS line per access naming it with metres beside the
# canonical value, and angles in [0, 360) degrees.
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
if(out MATCHES "not found|Returned 'None'|@getInteger")
  message(FATAL_ERROR "the console holds missing-item lines of the settings:\n${out}")
endif()
foreach(line IN ITEMS
    "\n access 1 \\(type 12, [0-9]+ epochs\\): RMS = [^;\n]+ canonical; range [^ ]+ m, range rate [^ ]+ m/s\n"
    "\n access 4 \\(type 14, [0-9]+ epochs\\): RMS = [^;\n]+ canonical; position [^ ]+ m, velocity [^ ]+ m/s\n"
    "\n access 8 \\(type 11, [0-9]+ epochs\\): RMS = [^;\n]+ canonical; angles [^ ]+ arcsec\n")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "no RMS line matching ${line}:\n${out}")
  endif()
endforeach()
# The MEO satellite's node, -32.9 degrees, is printed as 327.1.
if(NOT out MATCHES "\n   RAAN +3\\.27100[0-9]+e\\+02 ")
  message(FATAL_ERROR "the MEO satellite's RAAN is not printed in [0, 360):\n${out}")
endif()
if(NOT EXISTS "${WORK}/files/output/orbitDetermination_result.txt")
  message(FATAL_ERROR "no result file in ${WORK}/files/output/")
endif()
