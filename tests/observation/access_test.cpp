// Accesses: the observation geometry against independent computations,
// the observation file layouts and their reading back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/core/stop.h"
#include "kesta/observation/access.h"
#include "kesta/observation/station.h"
#include "support/text_files.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;

// Canonical distance unit in metres. The tests multiply canonical distances by it to get file
// values; for example, 0.72 canonical becomes the 4592258.136 m printed for type 13 below.
constexpr double kMetresPerEarthRadius = 6378136.3;
// Canonical velocity unit in metres per second, used for range rates and file velocity columns.
// For example, -0.0123 canonical prints as -97.236004 m/s in the type 12 line below.
constexpr double kMSPerVelocityUnit = 7905.366149846075;

using Values = std::array<double, kMaxValuesPerEpoch>;

// Reads a number table from the observation folder under the build-defined fixtures root. EXPECT
// rather than ASSERT records a missing file without leaving the helper, and callers then check the
// row count themselves.
std::vector<std::vector<double>> readTable(const std::string& name) {
  const std::string path = std::string(KESTA_TEST_FIXTURES) + "/observation/" + name;
  EXPECT_TRUE(std::filesystem::exists(path)) << name;
  return test_support::readNumberTable(path);
}

using test_support::fileLines;

// Gives each test its own empty directory, named after the test and the process id. remove_all
// first clears whatever an earlier run with the same id left behind. Each test removes the
// directory again at its end.
fs::path scratchDirectory(const std::string& name) {
  // One directory per process: other builds may run these tests at once.
  const fs::path dir =
      fs::temp_directory_path() / ("kesta_access_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Reference: tests/fixtures/observation/make_topocentric.py.
TEST(Geometry, AzimuthElevationAgreeWithIndependentComputation) {
  const auto rows = readTable("topocentric_reference.txt");
  ASSERT_GE(rows.size(), 10u);
  // Each reference row holds longitude and latitude in degrees, a direction vector in r[2..4], and
  // the expected azimuth and elevation in radians in r[5] and r[6].
  for (const auto& r : rows) {
    SCOPED_TRACE("lon " + std::to_string(r[0]) + " lat " + std::to_string(r[1]));
    const AzimuthElevation a =
        topocentricAzEl({r[2], r[3], r[4]}, r[0] * kRadiansPerDegree, r[1] * kRadiansPerDegree);
    // Azimuth is compared modulo a full turn, so a reference of 6.283 and a result of 0.0001
    // agree. The next two lines then require the result itself to lie in [0, 2π).
    EXPECT_NEAR(std::remainder(a.azimuthRad - r[5], kTwoPi), 0.0, 1e-7);
    EXPECT_GE(a.azimuthRad, 0.0);
    EXPECT_LT(a.azimuthRad, kTwoPi);
    EXPECT_NEAR(a.elevationRad, r[6], 1e-7);
  }
}

TEST(Geometry, ZenithNadirAndPolesGiveNumbers) {
  const double lon = 0.3, lat = 0.7;
  // Unit radial vector at this longitude and latitude on a sphere. A target along it is straight
  // overhead and one against it straight below; at both points azimuth has no defined value.
  const Vec3 up{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  for (double sign : {1.0, -1.0}) {
    const AzimuthElevation a = topocentricAzEl({sign * up[0], sign * up[1], sign * up[2]}, lon, lat);
    // Compares the value with itself, which fails only for NaN. At zenith and nadir a number is
    // required, not a particular azimuth.
    EXPECT_EQ(a.azimuthRad, a.azimuthRad);  // not NaN
    EXPECT_NEAR(a.elevationRad, sign * kPi / 2, 2e-8);
  }
  // A zero direction has no angles, and the function must give zeros rather than NaN.
  const AzimuthElevation none = topocentricAzEl({0.0, 0.0, 0.0}, lon, lat);
  EXPECT_EQ(none.azimuthRad, 0.0);
  EXPECT_EQ(none.elevationRad, 0.0);

  // Directions need not be unit length: 2.0 and -1e-3 along z still give the poles. {0, -1, 1}
  // points at right ascension 1.5π with declination π/4, because z equals the horizontal length.
  // The tiny positive y of 1e-300 must still give π.
  struct Case {
    Vec3 direction;
    double ra, dec;
  } cases[] = {
      {{0.0, 0.0, 2.0}, 0.0, kPi / 2},
      {{0.0, 0.0, -1e-3}, 0.0, -kPi / 2},
      {{1.0, 0.0, 0.0}, 0.0, 0.0},
      {{0.0, -1.0, 1.0}, 1.5 * kPi, kPi / 4},
      {{-1.0, 1e-300, 0.0}, kPi, 0.0},
  };
  for (const Case& c : cases) {
    const RightAscensionDeclination rd = directionRaDec(c.direction);
    EXPECT_NEAR(rd.rightAscensionRad, c.ra, 1e-15);
    EXPECT_NEAR(rd.declinationRad, c.dec, 1e-15);
  }
}

TEST(Geometry, SegmentLineOfSight) {
  const double degree = kRadiansPerDegree;
  // Orbit radii in Earth radii: 42164 km and 7000 km each divided by 6378.1363 km.
  const double geo = 42164.0 / 6378.1363, leo = 7000.0 / 6378.1363;
  struct Case {
    const char* what;
    Vec3 a, b;
    bool clear;
  } cases[] = {
      // The infinite line through a LEO 1 degree beneath a GEO passes near
      // the centre; the segment between them stays far above the Earth.
      {"LEO 1 deg beneath GEO", {leo * std::cos(degree), leo * std::sin(degree), 0.0},
       {geo, 0.0, 0.0}, true},
      {"opposite sides", {leo, 0.0, 0.0}, {-geo, 0.0, 0.0}, false},
      {"grazing above 80 km", {1.02, -3.0, 0.0}, {1.02, 3.0, 0.0}, true},
      {"grazing below 80 km", {1.01, -3.0, 0.0}, {1.01, 3.0, 0.0}, false},
      {"one end below the clearance", {1.005, 0.0, 0.0}, {2.0, 0.0, 0.0}, false},
  };
  // The grazing cases pass x = 1.02 and 1.01 Earth radii at their closest point, about 128 km and
  // 64 km up, on either side of the 80 km the names give. The 1.005 end is about 32 km up, so that
  // segment is blocked even though it climbs away from the Earth.
  for (const Case& c : cases) {
    EXPECT_EQ(lineOfSightClear(c.a, c.b), c.clear) << c.what;
    // The answer must not depend on which end is passed first.
    EXPECT_EQ(lineOfSightClear(c.b, c.a), c.clear) << c.what << " (reversed)";
  }
}

TEST(Geometry, SatelliteToSatelliteValues) {
  // The relative position o - s is (-0.1, -0.3, -0.05) and the relative velocity (-0.11, 0.05,
  // -0.1). These give a range of sqrt(0.1025) ≈ 0.3202 and a rate of 0.001 / 0.3202 ≈ 0.00312,
  // both checked below.
  const State6 s{1.2, 0.1, 0.3, 0.01, 0.8, 0.1};
  const State6 o{1.1, -0.2, 0.25, -0.1, 0.85, 0.0};
  Values v{};
  // The same satellite at both ends: no observation, and no NaN.
  for (int type : {11, 12, 13, 14, 15, 17}) {
    // With the same state at both ends, every type but 16 returns false and leaves all values at
    // zero rather than NaN.
    EXPECT_FALSE(satelliteObservationValues(type, s, s, v)) << type;
    for (double x : v) EXPECT_EQ(x, 0.0);
  }
  // Type 16, azimuth and elevation, is refused even between two distinct satellites.
  EXPECT_FALSE(satelliteObservationValues(16, s, o, v));

  // Between satellites type 12 has no horizon, so its azimuth and elevation places stay 0 and only
  // the range and rate are filled.
  ASSERT_TRUE(satelliteObservationValues(12, s, o, v));
  const double range = std::sqrt(0.1 * 0.1 + 0.3 * 0.3 + 0.05 * 0.05);
  EXPECT_EQ(v[0], 0.0);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_NEAR(v[2], range, 1e-15);
  EXPECT_NEAR(v[3], (0.11 * 0.1 - 0.05 * 0.3 + 0.1 * 0.05) / range, 1e-15);
}

// A station at Beijing and a satellite on a Kepler orbit: range and range
// rate at a middle epoch against the distance itself and its central
// difference over +-0.5 s.
TEST(Geometry, StationRangeAndRangeRate) {
  TYPE_STATION g;
  g.longitude = 116.3;
  g.latitude = 39.9;
  g.altitude = 50.0;
  g.geodeticToFixed();
  // Half-step in seconds. The three station epochs lie at 3599.5, 3600 and 3600.5 s of day 59731,
  // so pv[1] is the middle epoch and pv[0] and pv[2] are the ends used by the central difference.
  const double h = 0.5;  // s
  TYPE_TIMESERIES t;
  t.createSeries(TYPE_T(kTimeUtc, 59731, 3600.0 - h, (3600.0 - h) * kDaysPerSecond + 59731), h, 3);
  g.generateEph(t, std::cout);

  const State6 elements = elementsToCanonical({6778.0, 0.001, 51.6, 240.0, 60.0, 10.0});
  // Mean motion in canonical units, 1/sqrt(a³) with a in Earth radii. satelliteAt adds n·t to the
  // sixth element, with t converted from seconds to time units, then converts the elements to
  // Cartesian.
  const double meanMotion = 1.0 / std::sqrt(elements[0] * elements[0] * elements[0]);
  const auto satelliteAt = [&](double seconds) {
    State6 e = elements;
    e[5] += meanMotion * seconds / kSecondsPerTimeUnit;
    return classicalToCartesian(e);
  };
  // Distance in metres between the satellite at the given offset and station epoch j. The station
  // position therefore also changes between the three epochs.
  const auto distanceM = [&](int j, double seconds) {
    const State6 s = satelliteAt(seconds);
    const State6& p = g.pv[static_cast<std::size_t>(j)];
    return std::sqrt((s[0] - p[0]) * (s[0] - p[0]) + (s[1] - p[1]) * (s[1] - p[1]) +
                     (s[2] - p[2]) * (s[2] - p[2])) *
           kMetresPerEarthRadius;
  };
  Values v{};
  // Type 17 fills v[0] with the range and v[1] with the range rate. The rate is checked against
  // the distance difference at +h and -h divided by 2h, to 1 mm/s.
  ASSERT_TRUE(stationObservationValues(17, satelliteAt(0.0), g.pv[1], {}, g, false, 0.0, v));
  EXPECT_NEAR(v[0] * kMetresPerEarthRadius, distanceM(1, 0.0), 1e-6);
  const double numerical = (distanceM(2, h) - distanceM(0, -h)) / (2 * h);
  EXPECT_NEAR(v[1] * kMSPerVelocityUnit, numerical, 1e-3);

  // Type 12 carries the same range and rate after azimuth and elevation.
  Values w{};
  // Type 12 with an arbitrary fixed-frame position: its last two places must equal the type 17
  // values bit for bit, whatever its angles are.
  ASSERT_TRUE(stationObservationValues(12, satelliteAt(0.0), g.pv[1], {1.0, 1.0, 1.0}, g, false,
                                       0.0, w));
  EXPECT_EQ(w[2], v[0]);
  EXPECT_EQ(w[3], v[1]);
}

// The mask refuses an epoch just below 10 degrees and keeps one just above.
TEST(Geometry, ElevationMaskBothSides) {
  TYPE_STATION g;
  g.longitude = -70.4;
  g.latitude = -24.6;
  g.altitude = 2635.0;
  g.geodeticToFixed();
  // Builds local up and north from the station's angles and places the satellite 0.2 Earth radii
  // away, due north, at elevation e. Its true azimuth is therefore 0 and its elevation e.
  const double lon = g.longitude * kRadiansPerDegree, lat = g.latitude * kRadiansPerDegree;
  const Vec3 up{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  const Vec3 north{-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
  const double minElevation = 10.0 * kRadiansPerDegree;
  for (double elevationDeg : {9.999, 10.001}) {
    const double e = elevationDeg * kRadiansPerDegree;
    const double range = 0.2;
    Vec3 satFixed{};
    for (int k = 0; k < 3; ++k) {
      satFixed[k] = g.fixedPosition[k] + range * (std::cos(e) * north[k] + std::sin(e) * up[k]);
    }
    Values v{};
    // Type 16 with the mask switched on and a 10-degree minimum. At 9.999 degrees it returns
    // false; at 10.001 it returns true, with azimuth about 0 and elevation e.
    const bool kept =
        stationObservationValues(16, State6{}, State6{}, satFixed, g, true, minElevation, v);
    EXPECT_EQ(kept, elevationDeg > 10.0) << elevationDeg;
    if (kept) {
      EXPECT_NEAR(v[0], 0.0, 1e-9);  // due north
      EXPECT_NEAR(v[1], e, 1e-9);
    }
    // Without the mask (orbit determination) every epoch is kept.
    EXPECT_TRUE(stationObservationValues(16, State6{}, State6{}, satFixed, g, false, minElevation, v));
  }
}

// ---- the observation file ----

TYPE_ACCESS accessWith(int obsType, int epochs) {
  // Builds an access of the given type with the given number of epochs, for the file tests to
  // write and read back. nData is set to the epoch count at the end.
  TYPE_ACCESS a;
  a.obsType = obsType;
  a.getNpe(std::cout);
  for (int j = 0; j < epochs; ++j) {
    // Epochs are 60 s apart, the last at 86399.9 s of day 59945; with three epochs, j = 0, 1, 2
    // give 86279.9, 86339.9 and 86399.9 s. The mjd argument is the day plus the seconds as a
    // fraction of a day.
    const double sec = 86399.9 - 60.0 * (epochs - 1 - j);
    a.obsEpochs.push_back(TYPE_T(kTimeUtc, 59945, sec, sec * kDaysPerSecond + 59945));
    // Values of a plausible size for each place.
    const double sample[6] = {0.7 + 0.01 * j, -0.3, 1.1 + 0.001 * j, -0.0123, 0.05, 0.9};
    // Takes the first Npe of the six samples, so a two-value type stores 0.7 + 0.01j and -0.3. The
    // first and third samples grow with j so that epochs differ.
    for (int k = 0; k < a.Npe; ++k) a.obsData.push_back(sample[k]);
  }
  a.nData = epochs;
  return a;
}

// Expected headers as the file layouts define them.
TEST(ObservationFile, HeadersByType) {
  struct Case {
    int type;
    std::vector<std::string> header;
  } cases[] = {
      {11,
       {"Optical telescope observation data in J2000.",
        "Each line of data consists of time(UTC in MJD, day and sec), right ascension, and "
        "declination.",
        "    day         sec      RA/deg     DEC/deg",
        "  -----  ----------  ----------  ----------"}},
      {12,
       {"Radar observation data.",
        "Each line of data consists of time(UTC in MJD, day and sec), azimuth, elevation, "
        "distance, and distance change rate.",
        "    day         sec     Azi/deg     Ele/deg               dis/m           vel/(m/s)",
        "  -----  ----------  ----------  ----------  ------------------  ------------------"}},
      {14,
       {"GNSS observation data.", "Position and Velocity.",
        "    day         sec                 X/m                 Y/m                 Z/m"
        "          XDot/(m/s)          YDot/(m/s)          ZDot/(m/s)",
        "  -----  ----------" + std::string(6 * 20, '-').replace(0, 0, "")}},
      {15,
       {"GNSS observation data.", "Position.",
        "    day         sec                 X/m                 Y/m                 Z/m",
        "  -----  ----------  ------------------  ------------------  ------------------"}},
      {16,
       {"Optical telescope observation data in J2000.",
        "Each line of data consists of time(UTC in MJD, day and sec), Azimuth and Elevation.",
        "    day         sec     Azi/deg     Ele/deg", "  -----  ----------  ----------  ----------"}},
      {17,
       {"Range/Range rate observation data.",
        "Each line of data consists of time(UTC in MJD, day and sec), distance, and distance "
        "change rate.",
        "    day         sec               dis/m           vel/(m/s)",
        "  -----  ----------  ------------------  ------------------"}},
  };
  // The type-14 dash line: six fields of 18 hyphens, each after 2 blanks.
  cases[2].header[3] = "  -----  ----------";
  // Rebuilds the type-14 dash line as "  -----  ----------" followed by six blocks of two blanks
  // and 18 hyphens, 139 characters in all.
  for (int k = 0; k < 6; ++k) cases[2].header[3] += "  " + std::string(18, '-');

  // Every listed type is saved with two epochs: one title line, four header lines and two data
  // lines, seven in all.
  const fs::path dir = scratchDirectory("headers");
  for (const Case& c : cases) {
    const TYPE_ACCESS a = accessWith(c.type, 2);
    const fs::path file = dir / ("type" + std::to_string(c.type) + ".txt");
    ASSERT_TRUE(a.saveData(file.string(), std::cout));
    const auto lines = fileLines(file);
    ASSERT_EQ(lines.size(), 7u) << c.type;
    EXPECT_EQ(lines[0], "Simulated observation data by MIRO.");
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(lines[1 + k], c.header[k]) << c.type;
  }
  fs::remove_all(dir);
}

TEST(ObservationFile, DataLinesAndType13Repeats) {
  const fs::path dir = scratchDirectory("type13");
  // Type 13 with three epochs: 3 + 3 x 3 lines, each data line under its
  // own titles and dashes.
  const TYPE_ACCESS a = accessWith(13, 3);
  ASSERT_TRUE(a.saveData((dir / "r.txt").string(), std::cout));
  const auto lines = fileLines(dir / "r.txt");
  ASSERT_EQ(lines.size(), 12u);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(lines[3 + 3 * j], "    day         sec               dis/m");
    EXPECT_EQ(lines[4 + 3 * j], "  -----  ----------  ------------------");
  }
  // The day column is the epoch's day, never carrying the seconds over.
  EXPECT_EQ(lines[11], "  59945   86399.900         4592258.136");  // 0.72 x 6378136.3

  // Type 12: degrees F10.5, metres F18.3, m/s F18.6.
  const TYPE_ACCESS b = accessWith(12, 1);
  // One type-12 epoch gives 0.7 rad = 40.10705°, -0.3 rad = -17.18873°, 1.1 × 6378136.3 =
  // 7015949.930 m and -0.0123 × 7905.366 = -97.236004 m/s. The file has six lines in all.
  ASSERT_TRUE(b.saveData((dir / "b.txt").string(), std::cout));
  const auto radar = fileLines(dir / "b.txt");
  ASSERT_EQ(radar.size(), 6u);
  EXPECT_EQ(radar[5],
            "  59945   86399.900    40.10705   -17.18873         7015949.930          -97.236004");
  fs::remove_all(dir);
}

TEST(ObservationFile, EmptyInvalidAndUnwritable) {
  const fs::path dir = scratchDirectory("empty");
  // With no epochs the file holds only the title line and the four header lines, five in all.
  TYPE_ACCESS none = accessWith(16, 0);
  ASSERT_TRUE(none.saveData((dir / "none.txt").string(), std::cout));
  EXPECT_EQ(fileLines(dir / "none.txt").size(), 5u);

  // An obsType with no layout makes saveData warn on the given stream and write only the title
  // line, yet it still returns true.
  TYPE_ACCESS invalid = accessWith(12, 2);
  invalid.obsType = 18;
  std::ostringstream out;
  ASSERT_TRUE(invalid.saveData((dir / "invalid.txt").string(), out));
  EXPECT_EQ(out.str(), " warning @subroutine saveData.\n invalid obsType, obsType = 18\n");
  EXPECT_EQ(fileLines(dir / "invalid.txt"),
            std::vector<std::string>{"Simulated observation data by MIRO."});

  // A path whose folders do not exist cannot be opened, so saveData returns false.
  EXPECT_FALSE(accessWith(12, 2).saveData((dir / "no" / "such" / "dir.txt").string(), std::cout));
  fs::remove_all(dir);
}

// saveData then readData gives back every type within the printed
// precision (degrees 5e-6, metres 5e-4, m/s 5e-7), in file units.
TEST(ObservationFile, RoundTripEveryType) {
  const fs::path dir = scratchDirectory("roundtrip");
  // Every type from 11 to 17 is written with four epochs, then read back skipping five lines,
  // replacing whatever the reader held.
  for (int type = 11; type <= 17; ++type) {
    SCOPED_TRACE(type);
    const TYPE_ACCESS written = accessWith(type, 4);
    const fs::path file = dir / "data.txt";
    ASSERT_TRUE(written.saveData(file.string(), std::cout));
    TYPE_ACCESS read;
    read.obsType = type;
    read.readData(file.string(), 5, true, std::cout);
    ASSERT_EQ(read.nData, 4);
    ASSERT_EQ(read.obsEpochs.size(), 4u);
    ASSERT_EQ(read.obsData.size(), 4u * static_cast<std::size_t>(written.Npe));
    for (std::size_t j = 0; j < 4; ++j) {
      EXPECT_EQ(read.obsEpochs[j].day, 59945.0);
      // Seconds are printed with three decimals, so they agree to half a millisecond; the day is
      // read back exactly.
      EXPECT_NEAR(read.obsEpochs[j].sec, written.obsEpochs[j].sec, 5e-4);
      EXPECT_NEAR(read.obsEpochs[j].mjd, written.obsEpochs[j].mjd, 1e-8);
      for (std::size_t k = 0; k < static_cast<std::size_t>(written.Npe); ++k) {
        // Column kinds by type: which places are angles and velocities.
        const bool angle = type == 11 || type == 16 || (type == 12 && k < 2);
        const bool velocity = (type == 12 && k == 3) || (type == 14 && k >= 3) ||
                              (type == 17 && k == 1);
        const double scale =
            angle ? kDegreesPerRadian : (velocity ? kMSPerVelocityUnit : kMetresPerEarthRadius);
        const double tolerance = angle ? 5e-6 : (velocity ? 5e-7 : 5e-4);
        EXPECT_NEAR(read.value(j, k), written.value(j, k) * scale, tolerance) << k;
      }
    }
  }
  fs::remove_all(dir);
}

TEST(ObservationFile, ReadingAppendsSkipsAndRefuses) {
  const fs::path dir = scratchDirectory("read");
  const fs::path file = dir / "data.txt";
  // Type 17 with three epochs: five header lines followed by three data lines.
  ASSERT_TRUE(accessWith(17, 3).saveData(file.string(), std::cout));

  TYPE_ACCESS a;
  a.obsType = 17;
  // Skipping five lines without replacement reads all three epochs. Skipping six reads only the
  // last two and appends them, giving five epochs and ten values at two per epoch.
  a.readData(file.string(), 5, false, std::cout);
  a.readData(file.string(), 6, false, std::cout);  // appends the last two
  EXPECT_EQ(a.nData, 5);
  EXPECT_EQ(a.obsData.size(), 10u);
  // Skipping seven lines with replacement switched on leaves only the last epoch.
  a.readData(file.string(), 7, true, std::cout);  // replaces by the last one
  EXPECT_EQ(a.nData, 1);

  // More lines to skip than the file holds, or no file: nothing read.
  for (const fs::path& name : {file, dir / "missing.txt"}) {
    std::ostringstream out;
    a.readData(name.string(), 50, true, out);
    EXPECT_EQ(out.str(), " warning @readData\n empty file:" + name.string() + "\n");
    EXPECT_EQ(a.nData, 1);
  }

  // A word where a number belongs, and a type-17 line with one value instead of two, both throw
  // DataFileError rather than storing partial data.
  std::ofstream(dir / "bad.txt") << "h\nh\nh\nh\nh\n  59945  10.0  abc  1.0\n";
  EXPECT_THROW(a.readData((dir / "bad.txt").string(), 5, true, std::cout), DataFileError);
  std::ofstream(dir / "short.txt") << "h\nh\nh\nh\nh\n  59945  10.0  1.0\n";
  EXPECT_THROW(a.readData((dir / "short.txt").string(), 5, true, std::cout), DataFileError);
  fs::remove_all(dir);
}

TEST(AccessRecord, ValuesPerEpochAndUnitConversions) {
  // Values per epoch for types 11 to 17, in order.
  const int expected[] = {2, 4, 1, 6, 3, 2, 2};
  for (int type = 11; type <= 17; ++type) EXPECT_EQ(valuesPerEpoch(type), expected[type - 11]);
  TYPE_ACCESS a;
  // An obsType outside 11 to 17 makes getNpe warn and fall back to two values per epoch.
  a.obsType = 10;
  std::ostringstream out;
  a.getNpe(out);
  EXPECT_EQ(a.Npe, 2);
  EXPECT_EQ(out.str(), " warning @suborutine getNpe.\n invalid obsType, obsType = 10\n");

  // Degrees, km and km/s to canonical units and back.
  TYPE_ACCESS b = accessWith(12, 1);
  // Input in degrees, km and km/s: 90° and 45° become π/2 and π/4, and 6378.1363 km and 7.905366…
  // km/s each become 1. dataToKmDeg converts them back.
  b.obsData = {90.0, 45.0, 6378.1363, 7.905366149846076};
  b.data_SI2normal(std::cout);
  EXPECT_NEAR(b.obsData[0], kPi / 2, 1e-15);
  EXPECT_NEAR(b.obsData[1], kPi / 4, 1e-15);
  EXPECT_NEAR(b.obsData[2], 1.0, 1e-15);
  EXPECT_NEAR(b.obsData[3], 1.0, 1e-15);
  b.dataToKmDeg();
  EXPECT_NEAR(b.obsData[0], 90.0, 1e-12);
  EXPECT_NEAR(b.obsData[2], 6378.1363, 1e-11);

  TYPE_ACCESS empty;
  std::ostringstream warn;
  // An access with no data only produces a warning.
  empty.data_SI2normal(warn);
  EXPECT_EQ(warn.str(), " warning @data_SI2normal\n nData = 0 !\n");
}

TEST(AccessRecord, Report) {
  TYPE_ACCESS a;
  // fromType 102 and toType 101 print as "sat" and "station". The name is padded to 100
  // characters, and the report sits between two rules of 62 hyphens.
  a.accessNumber = 3;
  a.accessName = "access_LEO_Beijing";
  a.fromType = 102;
  a.fromIndex = 1;
  a.toType = 101;
  a.toIndex = 12;
  std::ostringstream out;
  a.printAccess(out);
  const std::string rule(62, '-');
  std::string name = "access_LEO_Beijing";
  name.resize(100, ' ');
  EXPECT_EQ(out.str(), " " + rule + "\n access number: 3\n name: " + name +
                           "\n from sat  1 to station 12\n " + rule + "\n");
}

TEST(AccessRecord, SafeFileNames) {
  // Path separators, blanks, control characters, DEL and each of :*?"<>| become '_'. A leading dot
  // and each ".." pair also become underscores, so "..." gives "__." while the dot in "v1.2"
  // stays. Bytes of 0x80 and above pass through.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"access_LEO drag_Beijing", "access_LEO_drag_Beijing"},
      {"access_../../etc_x", "access_______etc_x"},
      {"a/b\\c", "a_b_c"},
      {"tab\there\nnew", "tab_here_new"},
      {"esc\x1b[31mred\x7f", "esc_[31mred_"},
      {"...", "__."},
      // No hidden file and no empty stem.
      {".", "_"},
      {"", "_"},
      {".hidden", "_hidden"},
      {"v1.2", "v1.2"},
      // Characters that other systems refuse in file names.
      {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
      {"Sat\xc3\xa9lite", "Sat\xc3\xa9lite"},  // UTF-8 is kept
  };
  for (const Case& c : cases) EXPECT_EQ(safeFileNamePart(c.in), c.out) << c.in;
  // Names keep their blanks and lose only their control characters.
  EXPECT_EQ(printableName("LEO drag\tone\x1b]0;title\x07"), "LEO drag_one_]0;title_");
}

}  // namespace
}  // namespace kesta
