# libFuzzer harnesses. With KESTA_FUZZ=ON every library is compiled with
# AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzer's coverage
# instrumentation, and kesta_fuzzers() builds one program per
# tests/fuzz/<name>_fuzz.cpp, linked against kesta_app (which brings every
# layer). A new harness needs only its file and seeds in
# tests/fuzz/corpus/<name>/; tools/run-fuzz runs them all.
#
# Configure with clang: CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKESTA_FUZZ=ON

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KESTA_FUZZ needs clang (configure with CC=clang CXX=clang++)")
endif()

# Any sanitizer finding aborts, so the fuzzer reports it as a crash.
add_compile_options(-fsanitize=address,undefined -fsanitize=fuzzer-no-link
                    -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)

function(kesta_fuzzers)
  file(GLOB harnesses CONFIGURE_DEPENDS "${KESTA_REPO_DIR}/tests/fuzz/*_fuzz.cpp")
  foreach(source IN LISTS harnesses)
    get_filename_component(target "${source}" NAME_WE)
    add_executable(${target} "${source}")
    target_link_libraries(${target} PRIVATE kesta_app)
    target_compile_options(${target} PRIVATE ${KESTA_WARNINGS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fuzz")
  endforeach()
endfunction()
