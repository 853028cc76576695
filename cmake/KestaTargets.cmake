# Helpers that keep one library target per subsystem folder under src/ and one
# test executable per folder under tests/.

# Headers are included as "kesta/<layer>/<name>.h", the same path a user of
# the installed package writes. In the build tree that root is a directory
# holding one link, kesta -> src, so no layer folder lands on a caller's
# include path by itself.
set(KESTA_INCLUDE_ROOT "${PROJECT_BINARY_DIR}/include")
file(MAKE_DIRECTORY "${KESTA_INCLUDE_ROOT}")
if(NOT EXISTS "${KESTA_INCLUDE_ROOT}/kesta")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src" "${KESTA_INCLUDE_ROOT}/kesta" SYMBOLIC)
endif()

# kesta_library(<folder> [DEPENDS lower layers...])
# Builds library kesta_<folder> from every .cpp in src/<folder>. Only the
# listed lower layers may be used, so a wrong dependency fails to link.
function(kesta_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  list(FILTER sources EXCLUDE REGEX ".*/([a-z_]+_)?main\\.cpp$")
  set(target kesta_${folder})
  set(deps)
  foreach(dep IN LISTS ARG_DEPENDS)
    list(APPEND deps kesta_${dep})
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC
      "$<BUILD_INTERFACE:${KESTA_INCLUDE_ROOT}>" "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_options(${target} PRIVATE ${KESTA_WARNINGS} -Wconversion -Wno-sign-conversion)
    target_link_libraries(${target} PUBLIC ${deps})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE
      "$<BUILD_INTERFACE:${KESTA_INCLUDE_ROOT}>" "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
    target_compile_features(${target} INTERFACE cxx_std_20)
    target_link_libraries(${target} INTERFACE ${deps})
  endif()
  # Installed as Kesta::<folder>; the same name works inside this build.
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${folder})
  add_library(Kesta::${folder} ALIAS ${target})
  install(TARGETS ${target} EXPORT KestaTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

# kesta_tests(<folder>)
# Builds test_<folder> from every .cpp in tests/<folder>, linked with
# kesta_<folder> and GoogleTest. Tests run from the repository root and get
# KESTA_REPO_DIR and KESTA_TEST_FIXTURES (tests/fixtures) as definitions.
function(kesta_tests folder)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE kesta_${folder} ${ARGN} GTest::gtest GTest::gtest_main)
  # Shared test helpers: #include "support/…".
  target_include_directories(${target} PRIVATE "${KESTA_REPO_DIR}/tests")
  target_compile_options(${target} PRIVATE ${KESTA_WARNINGS})
  target_compile_definitions(${target} PRIVATE
    KESTA_REPO_DIR="${KESTA_REPO_DIR}"
    KESTA_TEST_FIXTURES="${KESTA_REPO_DIR}/tests/fixtures")
  if(TARGET orbit_prediction)
    target_compile_definitions(${target} PRIVATE ORBIT_PREDICTION_EXE="$<TARGET_FILE:orbit_prediction>")
    add_dependencies(${target} orbit_prediction)
  endif()
  gtest_discover_tests(${target}
    WORKING_DIRECTORY "${KESTA_REPO_DIR}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${folder})
endfunction()
