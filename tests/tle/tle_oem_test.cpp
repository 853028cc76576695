// tle_prediction --oem: the OEM of each object reads back to the states of
// the program's own ephemeris file, to the precision both print; FRAME 2
// (TEME) is refused.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/tle/tle_oem.h"
#include "kesta/tle/tle_program.h"

namespace kesta {
namespace {

struct ProgramRun {
  int status;
  std::string out, err;
};

ProgramRun runIn(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::ostringstream out, err;
  const int status = tle::tlePredictionProgram(args, out, err);
  std::filesystem::current_path(old);
  return {status, out.str(), err.str()};
}

// MJD and state (km, km/s) of each line of an ephemeris file: the first
// number and the last six.
std::vector<std::array<double, 7>> readEphemeris(const std::filesystem::path& path) {
  std::vector<std::array<double, 7>> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.size() < 7) continue;
    std::array<double, 7> row{};
    row[0] = std::stod(w[0]);
    for (int k = 0; k < 6; ++k) row[1 + k] = std::stod(w[w.size() - 6 + k]);
    rows.push_back(row);
  }
  return rows;
}

TEST(TleOem, OemReadsBackToTheEphemerisFileStates) {
  const auto dir = std::filesystem::temp_directory_path() / ("kesta_tle_oem_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string repo = KESTA_REPO_DIR;
  // The frame cells read their data below the working directory.
  std::filesystem::create_directory_symlink(repo + "/KESTA", dir / "KESTA");
  const ProgramRun r = runIn(dir, {KESTA_TEST_FIXTURES "/tle/catalogue.tle", "0", "1", "0.25", "1", "--oem"});
  ASSERT_EQ(r.status, 0) << r.err;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "files/output/ephTLE")) {
    const std::string number = entry.path().stem().string().substr(4);  // Eph_NNNNN
    const auto eph = readEphemeris(entry.path());
    if (eph.empty()) {  // no state at all (initialisation failed): no message either
      EXPECT_FALSE(std::filesystem::exists(dir / "files/output/oem" / ("TLE_" + number + ".oem"))) << number;
      continue;
    }
    std::ifstream oemFile(dir / "files/output/oem" / ("TLE_" + number + ".oem"));
    ASSERT_TRUE(oemFile) << number;
    const OemMessage oem = readOem(oemFile, number);
    EXPECT_EQ(oem.metadata.at("REF_FRAME"), "EME2000");
    EXPECT_EQ(oem.metadata.at("TIME_SYSTEM"), "UTC");
    ASSERT_EQ(oem.states.size(), eph.size()) << number;
    for (std::size_t i = 0; i < eph.size(); ++i) {
      const OemState& s = oem.states[i];
      // Ephemeris: MJD to 1e-10 day, km to 1e-5, km/s to 1e-10; OEM: time
      // to 1e-6 s, km to 1e-6, km/s to 1e-9.
      EXPECT_NEAR(s.epoch.day + s.epoch.sec / 86400.0, eph[i][0], 0.6e-10 + 0.6e-6 / 86400.0);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(s.rKm[k], eph[i][1 + k], 0.6e-5) << number;
        EXPECT_NEAR(s.vKmS[k], eph[i][4 + k], 0.6e-9) << number;
      }
    }
    ++compared;
  }
  EXPECT_EQ(compared, 32);  // 29 whole (20413 twice: Eph_20413_2), 3 cut short by a failure
  std::filesystem::remove_all(dir);
}

TEST(TleOem, RefusedForTeme) {
  const std::string tle = KESTA_TEST_FIXTURES "/tle/catalogue.tle";
  const ProgramRun teme = runIn(std::filesystem::current_path(), {tle, "0", "1", "0.25", "2", "--oem"});
  EXPECT_EQ(teme.status, 2);
  EXPECT_NE(teme.err.find("--oem writes EME2000 (J2000) states: use FRAME 1, not 2"), std::string::npos) << teme.err;
}

}  // namespace
}  // namespace kesta
