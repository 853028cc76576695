#pragma once
// Reading the text files of tests: reference tables (one row of numbers per
// line, blank lines and lines starting with '#' skipped) and the lines of a
// file a run wrote.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kesta::test_support {

// The rows of a reference table; no rows when the file cannot be read (the
// caller's size check then fails, naming the table).
inline std::vector<std::vector<double>> readNumberTable(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<double> row;
    double v = 0.0;
    while (fields >> v) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

// The lines of a file, without their line ends.
inline std::vector<std::string> fileLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace kesta::test_support
