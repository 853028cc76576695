// Tests of the ephemeris file: the three fixed-column layouts, the
// "unfinished" combinations, the warnings and the release of the ephemeris.
#include <gtest/gtest.h>

#include "support/console_capture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/core/stop.h"
#include "kesta/satellite/satellite.h"
#include "support/scratch_path.h"

namespace kesta {
namespace {

using test_support::ConsoleCapture;

// A fresh directory for the files of one test, removed afterwards.
class EphemerisFileTest : public ::testing::Test {
 protected:
  // Each test gets its own scratch directory named after the running test. Removing it before
  // creating it clears anything an earlier interrupted run left behind.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = test_support::scratchPath(std::string("kesta_ephemeris_") + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  // Removes the whole directory, so no file written by one test can be seen by the next.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Joins a name onto the test directory. The name may contain a subdirectory that is never
  // created, which is how the open-failure test gets a path that cannot be opened.
  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

// getline drops each newline, so a written line compares without it. A file that cannot be opened
// yields an empty vector rather than an error.
std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The entry of the published example: MJD 59945, 43200 s; a = 7000 km,
// i = 45 deg, Omega = 30 deg, e = 0.01, w = 60 deg, lambda = 150 deg.
TYPE_SATELLITE exampleSatellite() {
  // Kind 3 holds a and lambda plus e and w folded into xi = e cos w and eta = e sin w, with a in
  // Earth radii and angles in radians. For e = 0.01 and w = 60 deg this gives xi = 0.005 and eta ≈
  // 0.0086602540, the values the non-singular layout expects.
  TYPE_SATELLITE s;
  s.eleType = 3;
  const double w = 60.0 * kRadiansPerDegree;
  const std::array<double, 8> row{59945.0,
                                  43200.0,
                                  7000.0 * kEarthRadiiPerKm,
                                  45.0 * kRadiansPerDegree,
                                  30.0 * kRadiansPerDegree,
                                  0.01 * std::cos(w),
                                  0.01 * std::sin(w),
                                  150.0 * kRadiansPerDegree};
  // Arguments are the element kind, the number of rows and a span over that single row.
  s.setEphemeris(3, 1, std::span(&row, 1));
  return s;
}

TEST_F(EphemerisFileTest, KeplerianLayoutOfTheExampleEntry) {
  TYPE_SATELLITE s = exampleSatellite();
  // Layout 1 is the Keplerian layout. Passing true asks saveEphemeris to release the ephemeris
  // once written, which the last two checks confirm.
  s.saveEphemeris(1, path("kepler.txt") + "   ", true, std::cout);  // trailing blanks are not part of the name
  const auto lines = linesOf(path("kepler.txt"));
  ASSERT_EQ(lines.size(), 1u);
  // Width check: 8 + (3+18) + (3+18) + (3+13) + 4 × (3+18) = 150. The mean anomaly is lambda minus
  // w: 150 − 60 = 90 degrees.
  const std::string expected =
      " 59945.0"               // F8.1 day
      "   "
      "  43200.0000000000"     // F18.10 seconds
      "   "
      "          7000.000"     // F18.3 a, km
      "   "
      " 0.0100000000"          // F13.10 e
      "   "
      "   45.000000000000"     // F18.12 i, degrees
      "   "
      "   30.000000000000"     // Omega
      "   "
      "   60.000000000000"     // argument of perigee
      "   "
      "   90.000000000000";    // mean anomaly
  EXPECT_EQ(lines[0], expected);
  EXPECT_EQ(lines[0].size(), 150u);
  // Released after saving.
  EXPECT_FALSE(s.ephemeris.has_value());
  // Both the array and the count are reset. The saving-twice test depends on the count reaching 0.
  EXPECT_EQ(s.nEph_, 0);
}

TEST_F(EphemerisFileTest, NonSingularLayoutOfTheExampleEntry) {
  TYPE_SATELLITE s = exampleSatellite();
  s.saveEphemeris(3, path("nonsingular.txt"), true, std::cout);
  const auto lines = linesOf(path("nonsingular.txt"));
  ASSERT_EQ(lines.size(), 1u);
  // Width check: 8 + (3+18) = 29, then six fields of 3+20, giving 29 + 138 = 167.
  const std::string expected =
      " 59945.0   " "  43200.0000000000"
      "   " "        7000.0000000"     // F20.7 a, km
      "   " "       45.0000000000"     // F20.10 i, degrees
      "   " "       30.0000000000"     // Omega, degrees
      "   " "        0.0050000000"     // xi
      "   " "        0.0086602540"     // eta
      "   " "      150.0000000000";    // lambda, degrees
  EXPECT_EQ(lines[0], expected);
  EXPECT_EQ(lines[0].size(), 167u);
}

TEST_F(EphemerisFileTest, PositionVelocityLayoutHoldsTheCartesianStateInKmAndKmPerS) {
  TYPE_SATELLITE s = exampleSatellite();
  // The reference state is taken before saving because the save releases the ephemeris it reads.
  const State6 cartesian = nonsingularToCartesian((*s.ephemeris)[0].state);
  s.saveEphemeris(2, path("pv.txt"), true, std::cout);
  const auto lines = linesOf(path("pv.txt"));
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 161u);
  // Fixed columns: 8 + 3 + 18, then 3 x (3 + 20), then 3 x (3 + 18).
  std::size_t column = 29;
  for (int k = 0; k < 6; ++k) {
    const std::size_t width = k < 3 ? 20 : 18;
    EXPECT_EQ(lines[0].substr(column, 3), "   ");
    const double value = std::stod(lines[0].substr(column + 3, width));
    const double expected =
        k < 3 ? cartesian[k] * kKmPerEarthRadius : cartesian[k] * kKmSPerVelocityUnit;
    // Each tolerance is half a unit in the last decimal the field is written with.
    EXPECT_NEAR(value, expected, k < 3 ? 5e-7 : 5e-8) << k;
    column += 3 + width;
  }
  // Independent check of the geometry: the radius of a 7000-km orbit with
  // e = 0.01 at a mean anomaly of 90 degrees lies within a(1 +- e).
  const double r = std::hypot(std::stod(lines[0].substr(32, 20)),
                              std::stod(lines[0].substr(55, 20)),
                              std::stod(lines[0].substr(78, 20)));
  EXPECT_GT(r, 6930.0);
  EXPECT_LT(r, 7070.0);
}

TEST_F(EphemerisFileTest, ClassicalStatesWriteTheirOwnAnglesInLayoutsOneAndTwo) {
  TYPE_SATELLITE s;
  // Kind 1 order: a in Earth radii, e, then four angles in radians. The angles are chosen so that
  // their degree values are easy to check exactly.
  const State6 classical{7000.0 * kEarthRadiiPerKm, 0.02, 1.0, -0.5, 2.0, -1.0};
  const std::array<double, 8> row{59945.0, 60.5, classical[0], classical[1], classical[2],
                                  classical[3], classical[4], classical[5]};
  s.setEphemeris(1, 1, std::span(&row, 1));
  // Passing false keeps the ephemeris, so the second save at layout 2 still has the entry to
  // write.
  s.saveEphemeris(1, path("kepler.txt"), false, std::cout);
  const auto kepler = linesOf(path("kepler.txt"));
  ASSERT_EQ(kepler.size(), 1u);
  // The seconds 60.5 are written with F18.10 after three blanks.
  EXPECT_EQ(kepler[0].substr(0, 29), " 59945.0        60.5000000000");
  // 1, -0.5, 2 and -1 radians in degrees, F18.12 after three blanks each.
  EXPECT_EQ(kepler[0].substr(66),
            "      57.295779513082     -28.647889756541     114.591559026165"
            "     -57.295779513082");
  s.saveEphemeris(2, path("pv.txt"), true, std::cout);
  const auto pv = linesOf(path("pv.txt"));
  ASSERT_EQ(pv.size(), 1u);
  EXPECT_EQ(pv[0].size(), 161u);
  // In layout 2 a kind-1 state is converted with classicalToCartesian; only x is compared here.
  const State6 cartesian = classicalToCartesian(classical);
  EXPECT_NEAR(std::stod(pv[0].substr(32, 20)), cartesian[0] * kKmPerEarthRadius, 5e-7);
}

// A combination without a layout is found before the file is opened: an
// existing file keeps its contents.
TEST_F(EphemerisFileTest, UnsupportedCombinationsLeaveTheFileAloneAndReleaseTheEphemeris) {
  // One case per element kind and layout pair that has no layout. The expected console text is
  // pinned exactly for each.
  struct Case {
    int eleType;
    int ephType;
    const char* console;
  };
  const Case cases[] = {
      {3, 0, " unfinishedd part!\n"}, {3, 4, " unfinishedd part!\n"},
      {1, 3, " unfinishedd part!\n"}, {2, 1, " unfinished part!\n"},
      {2, 2, " unfinished part!\n"},  {4, 2, " unfinished part!\n"},
  };
  for (const Case& c : cases) {
    const std::string file = path("out.txt");
    {
      std::ofstream old(file);
      old << "old contents\n";
    }
    TYPE_SATELLITE s = exampleSatellite();
    s.eleType = c.eleType;
    ConsoleCapture console;
    s.saveEphemeris(c.ephType, file, true, std::cout);
    EXPECT_EQ(console.text(), c.console) << c.eleType << "/" << c.ephType;
    EXPECT_EQ(linesOf(file), std::vector<std::string>{"old contents"}) << c.eleType << "/" << c.ephType;
    // Even when nothing is written, a true release flag still empties the ephemeris and zeroes the
    // count.
    EXPECT_FALSE(s.ephemeris.has_value());
    EXPECT_EQ(s.nEph_, 0);
  }
}

TEST_F(EphemerisFileTest, SavingTwiceWarnsAndLeavesTheFileAlone) {
  TYPE_SATELLITE s = exampleSatellite();
  // This first save releases the ephemeris, so the second call finds a count of 0. It only prints
  // a warning and leaves the file as the first save wrote it.
  s.saveEphemeris(1, path("kepler.txt"), true, std::cout);
  const auto first = linesOf(path("kepler.txt"));
  ConsoleCapture console;
  s.saveEphemeris(3, path("kepler.txt"), true, std::cout);
  EXPECT_EQ(console.text(), " WARNIG:: failed to save ephemeris as this%nEph_ = 0.\n");
  EXPECT_EQ(linesOf(path("kepler.txt")), first);
}

TEST_F(EphemerisFileTest, ReleaseFlagFalseKeepsTheEphemeris) {
  TYPE_SATELLITE s = exampleSatellite();
  // Released nothing, so the count stays 1 and the next save in layout 3 still writes one line.
  s.saveEphemeris(1, path("a.txt"), false, std::cout);
  ASSERT_TRUE(s.ephemeris.has_value());
  EXPECT_EQ(s.nEph_, 1);
  s.saveEphemeris(3, path("b.txt"), true, std::cout);
  EXPECT_EQ(linesOf(path("b.txt")).size(), 1u);
}

TEST_F(EphemerisFileTest, CountedEntriesWithoutAnArrayWarn) {
  TYPE_SATELLITE s;
  // A nonzero count with no array. The save warns, creates no file and leaves the count at 3.
  s.nEph_ = 3;
  ConsoleCapture console;
  s.saveEphemeris(1, path("none.txt"), true, std::cout);
  EXPECT_EQ(console.text(),
            " WARNING:: failed to save ephemeris as this%ephemeris has not been allocated.\n");
  EXPECT_FALSE(std::filesystem::exists(path("none.txt")));
  EXPECT_EQ(s.nEph_, 3);
}

TEST_F(EphemerisFileTest, AFileThatCannotBeOpenedEndsTheRunNamingIt) {
  TYPE_SATELLITE s = exampleSatellite();
  // The subdirectory is never created, so opening fails. saveEphemeris throws OutputFileError
  // carrying the full path it was given.
  const std::string file = path("missing-directory/out.txt");
  try {
    s.saveEphemeris(1, file, true, std::cout);
    FAIL() << "expected an output-file error";
  } catch (const OutputFileError& error) {
    EXPECT_EQ(error.path(), file);
  }
}

TEST_F(EphemerisFileTest, OverwritesALongerFileFromItsStart) {
  const std::string file = path("out.txt");
  {
    std::ofstream old(file);
    // Five lines of 300 characters are written first. The single 150-character line left
    // afterwards shows the file is truncated, not overwritten in place.
    for (int k = 0; k < 5; ++k) old << std::string(300, 'x') << '\n';
  }
  TYPE_SATELLITE s = exampleSatellite();
  s.saveEphemeris(1, file, true, std::cout);
  const auto lines = linesOf(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 150u);
}

TEST_F(EphemerisFileTest, LoadReadsMetresIntoCanonicalCartesianStates) {
  const std::string file = path("states.txt");
  {
    std::ofstream out(file);
    // Values are in metres and metres per second. From the expected states, 6378136.3 m reads as 1
    // length unit and 7905.366149846076 m/s as 1 velocity unit. The blank line between the records
    // is skipped, leaving two entries.
    out << "59945 43200.5 6378136.3 0 -6378136.3 7905.366149846076 0 0\n"
        << "\n"
        << "59945 43260.5 0 12756272.6 0 0 -3952.683074923038 15810.732299692152\n";
  }
  TYPE_SATELLITE s;
  s.eleType = 3;
  // The name carries trailing blanks, and the element kind was 3 before loading. Loading always
  // switches the kind to 2, Cartesian.
  s.loadEphemeris(0, file + "  ");
  EXPECT_EQ(s.eleType, 2);
  ASSERT_EQ(s.nEph_, 2);
  const auto& entries = *s.ephemeris;
  // The epoch's last field is the MJD, day + seconds × kDaysPerSecond.
  EXPECT_EQ(entries[1].epoch, TYPE_T(1, 59945.0, 43260.5, 43260.5 * kDaysPerSecond + 59945.0));
  const State6 expected[2] = {{1, 0, -1, 1, 0, 0}, {0, 2, 0, 0, -0.5, 2}};
  for (int k = 0; k < 2; ++k) {
    for (int c = 0; c < 6; ++c) EXPECT_NEAR(entries[k].state[c], expected[k][c], 1e-15) << k;
  }
}

TEST_F(EphemerisFileTest, SavedPositionsAndVelocitiesLoadBackAsOneThousandth) {
  // The writer uses km and km/s, the reader metres and metres per second.
  TYPE_SATELLITE s = exampleSatellite();
  const State6 cartesian = nonsingularToCartesian((*s.ephemeris)[0].state);
  s.saveEphemeris(2, path("pv.txt"), true, std::cout);
  // The file holds km and km/s, but the reader takes them as metres and metres per second. Each
  // loaded component therefore comes back as one thousandth of the saved state.
  s.loadEphemeris(0, path("pv.txt"));
  ASSERT_EQ(s.nEph_, 1);
  EXPECT_EQ(s.eleType, 2);
  EXPECT_EQ((*s.ephemeris)[0].epoch.day, 59945.0);
  EXPECT_EQ((*s.ephemeris)[0].epoch.sec, 43200.0);
  // Within the rounding of the written fields (1e-6 km, 1e-7 km/s).
  for (int c = 0; c < 6; ++c) {
    EXPECT_NEAR((*s.ephemeris)[0].state[c], cartesian[c] / 1000.0, c < 3 ? 1e-13 : 1e-11) << c;
  }
}

TEST_F(EphemerisFileTest, LoadingAMissingFileGivesAnEmptyCartesianEphemeris) {
  TYPE_SATELLITE s = exampleSatellite();
  ConsoleCapture console;
  // A missing file prints a "does not exist." message and leaves kind 2 with an ephemeris that is
  // present but empty, not absent.
  s.loadEphemeris(0, path("absent.txt"));
  EXPECT_NE(console.text().find("does not exist."), std::string::npos) << console.text();
  EXPECT_EQ(s.eleType, 2);
  EXPECT_EQ(s.nEph_, 0);
  ASSERT_TRUE(s.ephemeris.has_value());
  EXPECT_TRUE(s.ephemeris->empty());
}

// A record type that replaces setEphemeris: loading goes through it.
class CountingSatellite : public TYPE_SATELLITE {
 public:
  int calls = 0;
  // Counts calls, then defers to the base, so loading must reach setEphemeris through the virtual
  // call.
  void setEphemeris(int kind, int n, std::span<const std::array<double, 8>> table) override {
    ++calls;
    TYPE_SATELLITE::setEphemeris(kind, n, table);
  }
};

TEST_F(EphemerisFileTest, LoadStoresThroughTheTableOfOperations) {
  const std::string file = path("one.txt");
  {
    std::ofstream out(file);
    out << "59945 0 1 2 3 4 5 6\n";
  }
  CountingSatellite s;
  s.loadEphemeris(0, file);
  // One call for the whole file: the rows are handed over together, not one per line.
  EXPECT_EQ(s.calls, 1);
  EXPECT_EQ(s.nEph_, 1);
}

}  // namespace
}  // namespace kesta
