#pragma once
// A copy of the shipped data directory for tests that need a second one:
// every entry a symbolic link to the shipped file, except those the test
// writes itself.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kesta::test_support {

// Links every entry of `shipped` into `copy` (made afresh; ends in '/').
inline std::string linkDataDirectory(const std::filesystem::path& shipped, const std::filesystem::path& copy) {
  namespace fs = std::filesystem;
  fs::remove_all(copy);
  fs::create_directories(copy);
  for (const auto& entry : fs::directory_iterator(shipped)) {
    fs::create_symlink(fs::absolute(entry.path()), copy / entry.path().filename());
  }
  return copy.string() + "/";
}

// Rewrites the EOP file of `directory` (a link made by linkDataDirectory)
// with `ut1OffsetS` seconds added to the UT1 - UTC column (columns 42-53,
// F12.7) of every row.
inline void shiftUt1(const std::filesystem::path& directory, const std::string& eopName, double ut1OffsetS) {
  namespace fs = std::filesystem;
  const fs::path path = directory / eopName;
  std::ifstream in(fs::canonical(path));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  fs::remove(path);
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const bool row = line.size() >= 53 && line[0] >= '1' && line[0] <= '2' && std::isdigit(line[3]) != 0;
    if (row) {
      char field[16];
      std::snprintf(field, sizeof field, "%12.7f", std::stod(line.substr(41, 12)) + ut1OffsetS);
      line.replace(41, 12, field);
    }
    out += line;
    out += '\n';
    start = end + 1;
  }
  std::ofstream(path, std::ios::binary) << out;
}

}  // namespace kesta::test_support
