// Whole runs of orbit_prediction with every force off: the console lines of
// generation and saving, and the ephemeris file against closed-form Kepler
// motion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "support/scratch_path.h"

namespace kesta {
namespace {

#ifdef ORBIT_PREDICTION_EXE

// Missing files give an empty vector, so a failed run shows up as a size mismatch.
std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs one prediction of the orbit 7000 km, e 0.01, i 45, Omega 30, w 60,
// M 90 over one day at 60 s, every switch off and order 0, in layout
// `ephType`; returns the console lines and fills `file` with the file's.
std::vector<std::string> runOneDay(int ephType, const std::filesystem::path& dir,
                                   std::vector<std::string>& file) {
  // The arguments are: the quoted program, start epoch, elements in km and degrees, end epoch,
  // step of 60 s, output path and layout, then the remaining numeric parameters. Standard output
  // is redirected into the console file.
  const auto output = dir / "ephemeris.txt";
  const auto console = dir / "console.txt";
  const std::string command = std::string("\"") + ORBIT_PREDICTION_EXE +
                              "\" \"2023 01 01 12 00 00.000\" \"7000 0.01 45 30 60 90\" "
                              "\"2023 01 02 12 00 00.000\" 60 \"" +
                              output.string() + "\" " + std::to_string(ephType) +
                              " 2.2 0.02 130 15 0 0.02 0 0 0 0 0 0 0 0 0 > \"" +
                              console.string() + "\"";
  // The program must exit with status 0.
  EXPECT_EQ(std::system(command.c_str()), 0);
  file = linesOf(output);
  return linesOf(console);
}

class EphemerisRunTest : public ::testing::Test {
 protected:
  // Same per-test scratch directory scheme as the file tests.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = test_support::scratchPath(std::string("kesta_run_") + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(EphemerisRunTest, OneDayOfKeplerMotionInPositionAndVelocity) {
  std::vector<std::string> file;
  const auto console = runOneDay(2, dir_, file);
  ASSERT_GE(console.size(), 3u);
  // Only the last three console lines are pinned; earlier output may vary.
  const std::size_t n = console.size();
  EXPECT_EQ(console[n - 3], " Generating ephemeris...");
  EXPECT_EQ(console[n - 2], " Saving ephemeris to file: " + (dir_ / "ephemeris.txt").string());
  EXPECT_EQ(console[n - 1], " Orbit prediction completed successfully.");

  // One day at 60 s is 86400 / 60 = 1440 steps, plus the line at the start.
  ASSERT_EQ(file.size(), 1441u);
  // Converts km and degrees into the canonical classical state, the same units the generator works
  // in.
  const State6 classical = elementsToCanonical({7000.0, 0.01, 45.0, 30.0, 60.0, 90.0});
  const double meanMotion = std::pow(classical[0], -1.5);
  // Entry 720 lands at 86400 s, so it checks the rollover to day 59946 at 0 s. Entry 1440 is the
  // last line.
  for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{720}, std::size_t{1440}}) {
    const std::string& line = file[k];
    ASSERT_EQ(line.size(), 161u) << k;
    // Epoch: MJD 59945 at 12:00 plus k minutes, rolled over at midnight.
    const double seconds = 43200.0 + 60.0 * static_cast<double>(k);
    EXPECT_EQ(std::stod(line.substr(0, 8)), seconds >= 86400.0 ? 59946.0 : 59945.0) << k;
    EXPECT_NEAR(std::stod(line.substr(11, 18)), std::fmod(seconds, 86400.0), 1e-9) << k;
    State6 advanced = classical;
    advanced[5] += meanMotion * 60.0 * static_cast<double>(k) * kDaysPerSecond * kTimeUnitsPerDay;
    const State6 expected = classicalToCartesian(advanced);
    std::size_t column = 29;
    for (int c = 0; c < 6; ++c) {
      const std::size_t width = c < 3 ? 20 : 18;
      const double value = std::stod(line.substr(column + 3, width));
      const double reference = c < 3 ? expected[c] * kKmPerEarthRadius
                                     : expected[c] * kKmSPerVelocityUnit;
      // A whole run is allowed 1e-4 km in position and 1e-7 km/s in velocity.
      EXPECT_NEAR(value, reference, c < 3 ? 1e-4 : 1e-7) << "line " << k << " component " << c;
      column += 3 + width;
    }
  }
}

TEST_F(EphemerisRunTest, OneDayOfKeplerMotionInKeplerianElements) {
  std::vector<std::string> file;
  runOneDay(1, dir_, file);
  ASSERT_EQ(file.size(), 1441u);
  // Every 60th line, that is once per simulated hour.
  for (std::size_t k = 0; k < file.size(); k += 60) {
    const std::string& line = file[k];
    ASSERT_EQ(line.size(), 150u) << k;
    // a, e, i, Omega and w stay as given.
    EXPECT_EQ(line.substr(32, 18), "          7000.000") << k;
    EXPECT_EQ(line.substr(53, 13), " 0.0100000000") << k;
    EXPECT_NEAR(std::stod(line.substr(69, 18)), 45.0, 1e-10) << k;
    EXPECT_NEAR(std::stod(line.substr(90, 18)), 30.0, 1e-10) << k;
    // w gets a looser tolerance than i and Omega.
    EXPECT_NEAR(std::stod(line.substr(111, 18)), 60.0, 1e-8) << k;
  }
}

#endif

}  // namespace
}  // namespace kesta
