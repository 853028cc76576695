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

// A scratch folder at scratchPath(stem), made empty on construction and
// removed with everything in it at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& stem) : path_(scratchPath(stem)) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Copies the files of `from` into `to`, which is made first: a scenario's
// input folder into a scratch root, for example.
inline void copyFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::create_directories(to);
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    std::filesystem::copy_file(entry.path(), to / entry.path().filename());
  }
}

}  // namespace kesta::test_support
