// Whole command-line runs compared byte for byte with golden files: the
// console text with the exit status, and the ephemeris file. The cases
// (tests/fixtures/app/golden/cases.txt) cover every force switch, both
// output layouts, order 50, a drag-only and a two-body run, a backward grid
// and a run stopped by decay. A change of any digit of the results fails
// here; rewrite the files with make_golden.sh only when that is intended.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(KESTA_TEST_FIXTURES) / "app/golden";

struct GoldenCase {
  std::string name;
  std::string arguments;  // shell words, output file "ephemeris.txt"
};

std::vector<GoldenCase> readCases() {
  std::vector<GoldenCase> cases;
  std::ifstream in(kGoldenDir / "cases.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    cases.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return cases;
}

// Whole content of a file, or nothing when it does not exist.
std::string slurp(const fs::path& path, bool& exists) {
  std::ifstream in(path, std::ios::binary);
  exists = static_cast<bool>(in);
  std::ostringstream text;
  if (exists) text << in.rdbuf();
  return text.str();
}

// The first line where two texts differ, for the failure message.
std::string firstDifference(const std::string& actual, const std::string& expected) {
  std::istringstream a(actual), e(expected);
  std::string lineA, lineE;
  for (int number = 1;; ++number) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreE = static_cast<bool>(std::getline(e, lineE));
    if (!moreA && !moreE) return "same lines, different line ends";
    if (!moreA || !moreE || lineA != lineE) {
      return "line " + std::to_string(number) + ":\n  got      " + (moreA ? lineA : "<end>") +
             "\n  expected " + (moreE ? lineE : "<end>");
    }
  }
}

TEST(GoldenRun, EveryCaseMatchesItsGoldenFilesByteForByte) {
  if (!fs::exists(fs::path(KESTA_REPO_DIR) / "KESTA/files/JPLEPH_DE440")) {
    GTEST_SKIP() << "KESTA/files not present";
  }
  const std::vector<GoldenCase> cases = readCases();
  ASSERT_GE(cases.size(), 7u);
  const fs::path runDir =
      fs::temp_directory_path() / ("kesta_golden_" + std::to_string(std::random_device{}()));
  fs::create_directories(runDir);
  fs::create_directory_symlink(fs::path(KESTA_REPO_DIR) / "KESTA", runDir / "KESTA");
  for (const GoldenCase& golden : cases) {
    SCOPED_TRACE(golden.name);
    fs::remove(runDir / "ephemeris.txt");
    const std::string command = "cd '" + runDir.string() + "' && '" + ORBIT_PREDICTION_EXE +
                                "' " + golden.arguments + " > console.txt 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << command;
    bool exists = false;
    const std::string console =
        slurp(runDir / "console.txt", exists) + "exit status " + std::to_string(WEXITSTATUS(raw)) + "\n";
    bool goldenExists = false;
    EXPECT_EQ(console, slurp(kGoldenDir / (golden.name + ".console"), goldenExists));
    EXPECT_TRUE(goldenExists);
    bool ephemerisExists = false;
    const std::string ephemeris = slurp(runDir / "ephemeris.txt", ephemerisExists);
    const std::string expected = slurp(kGoldenDir / (golden.name + ".eph"), goldenExists);
    EXPECT_EQ(ephemerisExists, goldenExists);
    EXPECT_TRUE(ephemeris == expected) << "ephemeris file differs from " << golden.name << ".eph at "
                                        << firstDifference(ephemeris, expected);
  }
  fs::remove_all(runDir);
}

}  // namespace
