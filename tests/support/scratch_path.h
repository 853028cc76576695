#pragma once
// A path under the system's temporary folder for the files of one test, with
// the process number in its name: two builds running the same test at once
// do not share (and remove) each other's files.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kesta::test_support {

inline std::filesystem::path scratchPath(const std::string& stem) {
  return std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()));
}

}  // namespace kesta::test_support
