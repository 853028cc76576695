# Install rules and the CMake package: `cmake --install` puts the programs,
# the libraries (Kesta::<layer>), the public headers under include/kesta/ and
# the data directory into the prefix; find_package(Kesta) then finds them.
include(CMakePackageConfigHelpers)

# Headers that stay inside the build: the Fortran-style text I/O and the
# file-unit registry are implementation details of the readers and writers.
# No public header may include one of these (tools/check-package checks the
# installed tree).
set(KESTA_INTERNAL_HEADERS
  core/fortran_io.h
  core/file_units.h)

set(_kesta_header_excludes)
foreach(h IN LISTS KESTA_INTERNAL_HEADERS)
  list(APPEND _kesta_header_excludes PATTERN "${h}" EXCLUDE)
endforeach()
install(DIRECTORY "${PROJECT_SOURCE_DIR}/src/"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/kesta"
  FILES_MATCHING PATTERN "*.h" ${_kesta_header_excludes})

# The programs, wherever they are defined.
foreach(program IN ITEMS orbit_prediction tle_prediction scenario_prediction orbit_determination)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The bundled data directory; installed programs fall back to it when the
# working directory holds no KESTA/files/ and KESTA_DATA_DIR is not set.
# The programs find it relative to their own location (bin/../share/kesta/
# files/), so a prefix chosen at install time (cmake --install --prefix)
# works as well as the configured one.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/KESTA/files/"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/kesta/files")
file(RELATIVE_PATH _kesta_data_from_bin "/prefix/${CMAKE_INSTALL_BINDIR}"
  "/prefix/${CMAKE_INSTALL_DATADIR}/kesta/files")
if(TARGET kesta_app)
  target_compile_definitions(kesta_app PRIVATE KESTA_DATA_DIR_FROM_BIN="${_kesta_data_from_bin}/")
endif()

install(EXPORT KestaTargets
  NAMESPACE Kesta::
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/Kesta")
configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/KestaConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/KestaConfig.cmake"
  INSTALL_DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/Kesta"
  PATH_VARS CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/KestaConfigVersion.cmake"
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/KestaConfig.cmake"
  "${PROJECT_BINARY_DIR}/KestaConfigVersion.cmake"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/Kesta")
