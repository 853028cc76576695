// The SGP4 model beyond the verification set: the other gravity sets and the
// historical operation mode against python3-sgp4, the refusals, the run
// windows of the driver, the resonance cache and the calendar helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "kesta/tle/sgp4.h"
#include "kesta/tle/sgp4_driver.h"

namespace kesta::tle {
namespace {

// Element lines of the verification file by catalogue number (first set of each).
std::map<std::string, std::pair<std::string, std::string>> verificationSets() {
  std::ifstream in(KESTA_TEST_FIXTURES "/tle/SGP4-VER.TLE");
  std::map<std::string, std::pair<std::string, std::string>> sets;
  std::string line, previous;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("2 ", 0) == 0 && previous.rfind("1 ", 0) == 0) {
      sets.emplace(previous.substr(2, 5), std::make_pair(previous, line));
    }
    previous = line;
  }
  return sets;
}

Sgp4 modelOf(const std::string& line1, const std::string& line2, std::int32_t set = 72,
             OperationMode mode = OperationMode::Improved) {
  Sgp4 model;
  const Sgp4Error error = model.init(sgp4ElementsFromFields(parseTleLines(line1, line2)), set, mode);
  EXPECT_EQ(error, Sgp4Error::None);
  return model;
}

// States of python3-sgp4 2.15 (tests/fixtures/tle/make_gravity_sets.py) for
// the gravity sets 721, 72 and 84 in both operation modes: near-Earth
// (00005), 12 h resonance (08195), 24 h resonance (14128), low-inclination
// Lyddane branch (23599) and low perigee (28350). Within 1 mm and 1 mm/s.
TEST(Sgp4, GravitySetsAndModesMatchIndependentModel) {
  const auto sets = verificationSets();
  std::ifstream table(KESTA_TEST_FIXTURES "/tle/gravity_sets.txt");
  ASSERT_TRUE(table);
  std::string line;
  int rows = 0;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int set;
    char mode;
    std::string sat;
    double t;
    Vec3 r, v;
    fields >> set >> mode >> sat >> t >> r[0] >> r[1] >> r[2] >> v[0] >> v[1] >> v[2];
    ASSERT_TRUE(fields) << line;
    SCOPED_TRACE(line);
    const auto& [l1, l2] = sets.at(sat);
    Sgp4 model = modelOf(l1, l2, set, mode == 'a' ? OperationMode::Afspc : OperationMode::Improved);
    Vec3 rKm, vKmS;
    ASSERT_EQ(model.propagate(t, rKm, vKmS), Sgp4Error::None);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(rKm[k], r[k], 1e-6);
      EXPECT_NEAR(vKmS[k], v[k], 1e-9);
    }
    ++rows;
  }
  EXPECT_EQ(rows, 114);
}

TEST(Sgp4, BranchesFollowThePeriodAndResonance) {
  const auto sets = verificationSets();
  struct Case {
    const char* sat;
    bool deep;
    int resonance;
  };
  // 00005: 133 min; 08195 Molniya: 12 h; 14128: geosynchronous; 11801: 630 min.
  for (const Case c : {Case{"00005", false, 0}, Case{"08195", true, 2}, Case{"14128", true, 1},
                       Case{"11801", true, 0}}) {
    SCOPED_TRACE(c.sat);
    const auto& [l1, l2] = sets.at(c.sat);
    const Sgp4 model = modelOf(l1, l2);
    EXPECT_EQ(model.deepSpace(), c.deep);
    EXPECT_EQ(model.resonance(), c.resonance);
  }
}

// The resonance integrator caches its last point; any order of calls must
// give the states of a fresh object bit for bit.
TEST(Sgp4, ResonanceResultsDoNotDependOnCallOrder) {
  const auto sets = verificationSets();
  for (const char* sat : {"08195", "14128"}) {
    SCOPED_TRACE(sat);
    const auto& [l1, l2] = sets.at(sat);
    Sgp4 used = modelOf(l1, l2);
    Vec3 r, v;
    for (double t : {5000.0, -3000.0, 100.0, 20000.0}) used.propagate(t, r, v);
    for (double t : {2880.0, 700.0, -1440.0, 1e5}) {
      Sgp4 fresh = modelOf(l1, l2);
      Vec3 rFresh, vFresh;
      fresh.propagate(t, rFresh, vFresh);
      used.propagate(t, r, v);
      EXPECT_EQ(r, rFresh) << t;
      EXPECT_EQ(v, vFresh) << t;
    }
  }
}

TEST(Sgp4, RefusesUnknownGravitySetAndUninitialisedUse) {
  for (std::int32_t selector : {0, 1, 73, 8400, -72}) {
    EXPECT_THROW(gravityConstants(selector), std::invalid_argument) << selector;
  }
  const auto sets = verificationSets();
  const auto& [l1, l2] = sets.at("00005");
  Sgp4 model;
  Vec3 r, v;
  EXPECT_THROW(model.propagate(0.0, r, v), std::logic_error);
  EXPECT_THROW(model.init(sgp4ElementsFromFields(parseTleLines(l1, l2)), 8400), std::invalid_argument);
  EXPECT_FALSE(model.initialised());

  Sgp4Driver driver;
  EXPECT_THROW(driver.propagateSGP4(72, 0.0, r, v), std::logic_error);
  Sgp4Window w;
  EXPECT_THROW(driver.initFromTLE(1, RunMode::Catalogue, 0, l1, l2, w), std::invalid_argument);
  EXPECT_FALSE(driver.hasCurrent());
  ASSERT_EQ(driver.initFromTLE(1, RunMode::Catalogue, 72, l1, l2, w), Sgp4Error::None);
  EXPECT_THROW(driver.propagateSGP4(84, 0.0, r, v), std::invalid_argument);
  EXPECT_EQ(driver.propagateSGP4(72, 0.0, r, v), Sgp4Error::None);
}

// The 84 constants give the stored time unit of that set.
TEST(Sgp4, Wgs84TimeUnit) {
  EXPECT_DOUBLE_EQ(gravityConstants(GravitySet::Wgs84).minutesPerUnit, 13.446851082044981);
}

TEST(Sgp4Driver, WindowsOfTheRunModes) {
  const auto sets = verificationSets();
  const auto& [l1, l2] = sets.at("04632");  // window -5184 .. -4896 by 120 in columns 70-105
  Sgp4Driver driver;
  Sgp4Window w;
  ASSERT_EQ(driver.initFromTLE(1, RunMode::Catalogue, 72, l1, l2, w), Sgp4Error::None);
  EXPECT_EQ(w.startMin, -1440.0);
  EXPECT_EQ(w.stopMin, 1440.0);
  EXPECT_EQ(w.stepMin, 10.0);
  ASSERT_EQ(driver.initFromTLE(1, RunMode::Verification, 72, l1, l2, w), Sgp4Error::None);
  EXPECT_EQ(w.startMin, -5184.0);
  EXPECT_EQ(w.stopMin, -4896.0);
  EXPECT_EQ(w.stepMin, 120.0);

  // Manual windows: minutes, calendar epochs and days of year naming the
  // same instants give the same window. Epoch 2004 day 31.91070959.
  struct Case {
    InputType type;
    std::string answers;
  };
  const double epochDay = 31.91070959;
  const double startDoy = epochDay - 1.0, stopDoy = epochDay + 0.5;
  std::ostringstream doy;
  doy.precision(17);
  doy << "2004 " << startDoy << "\n2004 " << stopDoy << "\n30\n";
  const CalendarTime start = doy2mdhms(2004, startDoy), stop = doy2mdhms(2004, stopDoy);
  std::ostringstream ymd;
  ymd.precision(17);
  ymd << "2004 " << start.month << ' ' << start.day << ' ' << start.hour << ' ' << start.minute << ' '
      << start.second << "\n2004 " << stop.month << ' ' << stop.day << ' ' << stop.hour << ' ' << stop.minute
      << ' ' << stop.second << "\n30\n";
  for (const Case& c : {Case{InputType::Minutes, "-1440\n720\n30\n"}, Case{InputType::DayOfYear, doy.str()},
                        Case{InputType::Epochs, ymd.str()}}) {
    SCOPED_TRACE(static_cast<char>(c.type));
    std::istringstream console(c.answers);
    std::ostringstream prompts;
    ASSERT_EQ(driver.initFromTLE(2, RunMode::Manual, c.type, 72, l1, l2, w, console, prompts), Sgp4Error::None);
    EXPECT_NEAR(w.startMin, -1440.0, 1e-6);
    EXPECT_NEAR(w.stopMin, 720.0, 1e-6);
    EXPECT_EQ(w.stepMin, 30.0);
    EXPECT_NE(prompts.str().find("input time step in minutes\n"), std::string::npos);
  }
  std::istringstream console("0\n10\n");
  std::ostringstream prompts;
  EXPECT_THROW(driver.initFromTLE(3, RunMode::Manual, InputType::Minutes, 72, l1, l2, w, console, prompts),
               std::invalid_argument);  // console ends before the step
  EXPECT_EQ(prompts.str(), "input start min from epoch\ninput stop min from epoch\ninput time step in minutes\n");
}

TEST(Sgp4Driver, RefusesZeroStepAndUnknownMode) {
  const auto sets = verificationSets();
  std::string l2 = sets.at("00005").second;
  l2.replace(93, 12, "        0.00");
  Sgp4Driver driver;
  Sgp4Window w;
  EXPECT_THROW(driver.initFromTLE(1, RunMode::Verification, 72, sets.at("00005").first, l2, w),
               std::invalid_argument);
  EXPECT_THROW(driver.initFromTLE(1, static_cast<RunMode>('x'), 72, sets.at("00005").first, l2, w),
               std::invalid_argument);
}

// Eccentricity 1.0 (written with its own decimal point) is refused with
// code 1; a perigee below the surface at epoch is not an error while the
// object is above it, and decay is reported where it reaches the ground.
TEST(Sgp4Driver, EccentricityOneAndSubOrbitalPerigee) {
  Sgp4Driver driver;
  Sgp4Window w;
  std::ostringstream prompts;
  std::istringstream none;
  const std::string l1 = "1 00001U 00001A   06176.00000000  .00000000  00000-0  00000-0 0    10";
  const std::string eccOne = "2 00001  45.0000  10.0000 1.00000  10.0000 180.0000  2.00000000    10";
  EXPECT_EQ(driver.initFromTLE(1, RunMode::Catalogue, InputType::Minutes, 72, l1, eccOne, w, none, prompts),
            Sgp4Error::MeanEccentricity);
  EXPECT_EQ(prompts.str(), "# *** SGP4 Model Error ***1\n");

  // 16 rev/day (a = 1.044 Earth radii), e = 0.1: perigee 0.94 Earth radii,
  // epoch at apogee.
  const std::string low = "2 00001  45.0000  10.0000 1000000  10.0000 180.0000 16.00000000    10";
  ASSERT_EQ(driver.initFromTLE(1, RunMode::Catalogue, 72, l1, low, w), Sgp4Error::None);
  EXPECT_TRUE(driver.current().subOrbitalAtEpoch());
  Vec3 r, v;
  EXPECT_EQ(driver.propagateSGP4(72, 0.0, r, v), Sgp4Error::None);
  EXPECT_EQ(driver.propagateSGP4(72, 45.0, r, v), Sgp4Error::Decayed);  // half a period: perigee
}

TEST(Sgp4Driver, ScratchRecordsAtTheirIndex) {
  const std::string path = "sgp4_scratch_test.bak";
  std::filesystem::remove(path);
  {
    Sgp4ScratchFile scratch(path);
    Sgp4Driver driver;
    driver.attachScratch(&scratch);
    const auto sets = verificationSets();
    Sgp4Window w;
    driver.initFromTLE(3, RunMode::Catalogue, 72, sets.at("00005").first, sets.at("00005").second, w);
    EXPECT_EQ(std::filesystem::file_size(path), 3 * Sgp4ScratchFile::kRecordLength);
    driver.initFromTLE(1, RunMode::Catalogue, 72, sets.at("06251").first, sets.at("06251").second, w);
    EXPECT_EQ(std::filesystem::file_size(path), 3 * Sgp4ScratchFile::kRecordLength);
  }
  std::filesystem::remove(path);
}

// Sidereal time against ERFA's eraGmst82 (IAU 1982), which splits the date.
// Our expression scales the whole Julian Date first, as the model does, which
// costs up to a few 1e-9 rad (a fraction of a millisecond of time).
TEST(Sgp4Calendar, GmstMatchesIau1982) {
  struct Case {
    double jd, gmst;
  };
  for (const Case c : {Case{2451545.0, 4.894961212823059}, Case{2453736.8456, 3.931589108877546},
                       Case{2433281.5, 1.7294474749070758}}) {
    EXPECT_NEAR(gmst(c.jd), c.gmst, 5e-9) << c.jd;
    EXPECT_GE(gmst(c.jd), 0.0);
    EXPECT_LT(gmst(c.jd), 6.283185307179586);
  }
}

TEST(Sgp4Calendar, JulianDatesAndDaysOfYear) {
  // Julian Dates of 0 h from ERFA's eraCal2jd (2400000.5 + MJD).
  EXPECT_EQ(ymdhms2jd(2000, 2, 29, 0, 0, 0.0).jd, 2451603.5);
  EXPECT_EQ(ymdhms2jd(1957, 12, 31, 0, 0, 0.0).jd, 2436203.5);
  EXPECT_EQ(ymdhms2jd(2056, 1, 1, 0, 0, 0.0).jd, 2471998.5);
  const TwoPartJd noon = ymdhms2jd(2000, 1, 1, 12, 0, 0.0);
  EXPECT_EQ(noon.jd, 2451544.5);
  EXPECT_EQ(noon.fraction, 0.5);
  const TwoPartJd over = ymdhms2jd(2000, 1, 1, 36, 0, 0.0);  // whole days move to the first part
  EXPECT_EQ(over.jd, 2451545.5);
  EXPECT_EQ(over.fraction, 0.5);

  struct Doy {
    int year;
    double day;
    int month, dayOfMonth, hour, minute;
    double second;
  };
  for (const Doy c : {Doy{2000, 60.0, 2, 29, 0, 0, 0.0}, Doy{2001, 60.0, 3, 1, 0, 0, 0.0},
                      Doy{2006, 365.75, 12, 31, 18, 0, 0.0}, Doy{2004, 1.5, 1, 1, 12, 0, 0.0}}) {
    const CalendarTime t = doy2mdhms(c.year, c.day);
    EXPECT_EQ(t.month, c.month) << c.year << ' ' << c.day;
    EXPECT_EQ(t.day, c.dayOfMonth) << c.year << ' ' << c.day;
    EXPECT_EQ(t.hour, c.hour);
    EXPECT_EQ(t.minute, c.minute);
    EXPECT_NEAR(t.second, c.second, 1e-6);
  }
  // Inverse: ERFA's eraJd2cal gives 2000-03-01 0.25 and 2006-12-31 0.999999.
  CalendarTime t = jd2ymdhms(2451604.5, 0.25);
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 6);
  t = jd2ymdhms(2454100.0, 0.5 + 0.999999);  // first part not on a half day, fraction over one
  EXPECT_EQ(t.year, 2006);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 31);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_NEAR(t.second, 59.9136, 1e-5);
}

}  // namespace
}  // namespace kesta::tle
