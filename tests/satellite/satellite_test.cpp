// Satellite record: defaults, sat_init and the console report.
#include "kesta/satellite/satellite.h"

#include <gtest/gtest.h>

#include "support/console_capture.h"

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

namespace kesta {
namespace {

using test_support::ConsoleCapture;

// The expected angles below are built from this literal pi, so 45, 30, 60 and 90 degrees become
// pi/4, pi/6, pi/3 and pi/2.
constexpr double kPiRef = 3.141592653589793;

// In order a (km), e, i, RAAN, argument of perigee and mean anomaly (degrees), as the kind 1
// expectation below spells out.
const State6 kElementsKmDeg{7000, 0.01, 45, 30, 60, 90};
// Scale code, MJD day, seconds of the day and their sum in days: 43200 s is half a day, hence
// 59945.5.
const TYPE_T kEpoch{1, 59945, 43200, 59945.5};  // 2023-01-01 12:00:00 UTC

// The whole console report as one string, so a test can compare it character for character.
std::string report(const TYPE_SATELLITE& sat) {
  std::ostringstream out;
  sat.printSatellite(out);
  return out.str();
}

// A report opens with the long rule and ends with the short rule followed by the long one; each
// rule is led by a space.
const std::string kLongRule = " " + std::string(62, '-') + "\n";
const std::string kShortRule = " " + std::string(25, '-') + "\n";

// The text fields are fixed width and filled with blanks: 100 characters for the name, 10 for the
// propagator ("numerical " with its trailing blank).
TEST(SatelliteRecord, Defaults) {
  const TYPE_SATELLITE sat;
  EXPECT_EQ(sat.satNumber, 0);
  EXPECT_EQ(sat.satName, std::string(100, ' '));
  EXPECT_EQ(sat.initialEpoch, TYPE_T{});
  EXPECT_EQ(sat.initialState, State6{});
  EXPECT_EQ(sat.Cd, 2.2);
  EXPECT_EQ(sat.amrDrag, 0.02);
  EXPECT_EQ(sat.F107, 130);
  EXPECT_EQ(sat.Ap, 15);
  EXPECT_EQ(sat.reflectivity, 0);
  EXPECT_EQ(sat.amrSRP, 0.02);
  EXPECT_EQ(sat.order, 2);
  EXPECT_EQ(sat.forceSwitches, (std::array<int, 8>{}));
  EXPECT_EQ(sat.eleType, 3);
  EXPECT_FALSE(sat.ephemeris.has_value());
  EXPECT_EQ(sat.nEph_, 0);
  EXPECT_EQ(sat.propagator, "numerical ");
  const TYPE_EPHEMERIS entry;
  EXPECT_EQ(entry.epoch, TYPE_T{});
  EXPECT_EQ(entry.state, State6{});
}

TEST(SatInit, StatesOfEachKind) {
  // a = 7000 km in Earth radii; angles in radians.
  const double a = 7000 * 0.0001567856114959475;
  {
    // No options given: kind 3 is used and the other fields keep their defaults.
    TYPE_SATELLITE sat;
    sat.sat_init(kEpoch, kElementsKmDeg, {}, std::cout);  // default kind 3
    EXPECT_EQ(sat.initialEpoch, kEpoch);
    const State6& s = sat.initialState;
    // 7000 km times the km-to-Earth-radius factor gives about 1.0975 Earth radii.
    EXPECT_DOUBLE_EQ(s[0], a);
    EXPECT_NEAR(s[0], 1.0974992804716, 1e-13);
    EXPECT_DOUBLE_EQ(s[1], kPiRef / 4);
    EXPECT_DOUBLE_EQ(s[2], kPiRef / 6);
    // e cos(60 deg) = 0.01 * 0.5 = 0.005; the next component is e sin(60 deg) = 0.00866.
    EXPECT_NEAR(s[3], 0.005, 1e-17);
    EXPECT_NEAR(s[4], 0.0086602540378443865, 1e-17);
    // Argument of perigee plus mean anomaly: 60 + 90 = 150 degrees = 2.618 rad.
    EXPECT_NEAR(s[5], 2.6179938779915, 1e-13);
  }
  {
    TYPE_SATELLITE sat;
    // Kind 1 keeps the classical order; only a and the angles change units.
    sat.sat_init(kEpoch, kElementsKmDeg, {.eleType = 1}, std::cout);
    const State6 expected{a, 0.01, kPiRef / 4, kPiRef / 6, kPiRef / 3, kPiRef / 2};
    for (int j = 0; j < 6; ++j) EXPECT_DOUBLE_EQ(sat.initialState[j], expected[j]) << j;
  }
  {
    // Kind 2: a Cartesian state on the orbit (vis-viva energy -1/(2a), and
    // radius a(1 - e cos E) with E from M = 90 degrees).
    TYPE_SATELLITE sat;
    sat.sat_init(kEpoch, kElementsKmDeg, {.eleType = 2}, std::cout);
    const State6& x = sat.initialState;
    const double r = std::hypot(x[0], x[1], x[2]);
    const double v = std::hypot(x[3], x[4], x[5]);
    // In Earth radii the check uses GM = 1, so the specific energy must equal -1/(2a).
    EXPECT_NEAR(v * v / 2 - 1 / r, -1 / (2 * a), 1e-14);
    double E = kPiRef / 2;
    // Fixed-point iteration of Kepler's equation E = M + e sin E; with e = 0.01 each step shrinks
    // the error about a hundredfold, so 50 steps reach full double precision.
    for (int k = 0; k < 50; ++k) E = kPiRef / 2 + 0.01 * std::sin(E);
    EXPECT_NEAR(r, a * (1 - 0.01 * std::cos(E)), 1e-14);
  }
}

TEST(SatInit, UnacceptedKindWarnsAndKeepsTheState) {
  TYPE_SATELLITE sat;
  // Three entries are placed first to see sat_init drop them.
  sat.ephemeris.emplace(3);
  sat.nEph_ = 3;
  ConsoleCapture capture;
  // Kind 5 is refused: the warning goes to std::cout, the state stays zero, yet the epoch is still
  // stored and the ephemeris and its count are cleared.
  sat.sat_init(kEpoch, kElementsKmDeg, {.eleType = 5}, std::cout);
  EXPECT_EQ(capture.text(), "  >_< warning@sat_init\n unaccepted eleType, eleType = 5\n");
  EXPECT_EQ(sat.initialState, State6{});
  EXPECT_EQ(sat.initialEpoch, kEpoch);
  EXPECT_EQ(sat.nEph_, 0);
  EXPECT_FALSE(sat.ephemeris.has_value());
}

TEST(SatInit, OptionalArgumentsAndFixedWidthTexts) {
  TYPE_SATELLITE sat;
  const std::array<int, 8> switches{1, 0, 2, 1, 0, 1, 1, 0};
  sat.sat_init(kEpoch, kElementsKmDeg,
               {.satNumber = 42, .name = "LEO one   ", .propagator = "two-body",
                .Cd = 2.5, .amrDrag = 0.01, .F107 = 150, .Ap = 9, .reflectivity = 1.2,
                .amrSRP = 0.03, .order = 20, .forceSwitches = switches},
               std::cout);
  EXPECT_EQ(sat.satNumber, 42);
  // Ten characters given, padded with 93 blanks after "LEO one" to the 100 of the field.
  EXPECT_EQ(sat.satName, "LEO one" + std::string(93, ' '));
  EXPECT_EQ(sat.propagator, "two-body  ");
  EXPECT_EQ(sat.Cd, 2.5);
  EXPECT_EQ(sat.amrDrag, 0.01);
  EXPECT_EQ(sat.F107, 150);
  EXPECT_EQ(sat.Ap, 9);
  EXPECT_EQ(sat.reflectivity, 1.2);
  EXPECT_EQ(sat.amrSRP, 0.03);
  EXPECT_EQ(sat.order, 20);
  EXPECT_EQ(sat.forceSwitches, switches);

  // Absent arguments keep their fields; texts longer than the field are cut.
  sat.sat_init(kEpoch, kElementsKmDeg,
               {.name = std::string(120, 'x'), .propagator = "numerical-but-longer"}, std::cout);
  EXPECT_EQ(sat.satNumber, 42);
  EXPECT_EQ(sat.Cd, 2.5);
  EXPECT_EQ(sat.order, 20);
  EXPECT_EQ(sat.forceSwitches, switches);
  // 120 characters cut to 100; the propagator keeps only its first 10, "numerical-".
  EXPECT_EQ(sat.satName, std::string(100, 'x'));
  EXPECT_EQ(sat.propagator, "numerical-");
}

TEST(PrintSatellite, FreshRecord) {
  // Kind 3 with a zero state: zero position, the velocity is not a number.
  const TYPE_SATELLITE sat;
  // Trailing blanks of the name and propagator are not printed, and the zero epoch (MJD 0) prints
  // as 1858-11-17 followed by five blanks.
  EXPECT_EQ(report(sat), kLongRule +
                             " satellite number: 0\n"
                             " name: \n"
                             " initial epoch: 1858-11-17 00:00:00.000     \n"
                             " initial position(km, J2000): 0 0 0\n"
                             " initial velocity(km/s, J2000): NaN NaN NaN\n"
                             " propagator: numerical\n"
                             " ------dynamic model------\n"
                             " gravity order = 2\n"
                             " exclude tesseral harmonics\n" +
                             kShortRule + kLongRule);
}

TEST(PrintSatellite, StateLinesInKmAndKmPerSecond) {
  TYPE_SATELLITE sat;
  sat.sat_init(kEpoch, {7000, 0, 0, 0, 0, 0}, {.satNumber = 1, .name = "test sat"}, std::cout);
  const std::string text = report(sat);
  // Equatorial circular orbit at perigee: (7000, 0, 0) km and
  // (0, sqrt(GM/a), 0) km/s with GM = 398600.4415 km^3/s^2.
  std::istringstream lines(text);
  std::string line;
  // The first line read is the long rule; the second is the satellite number.
  std::getline(lines, line);
  std::getline(lines, line);
  EXPECT_EQ(line, " satellite number: 1");
  std::getline(lines, line);
  EXPECT_EQ(line, " name: test sat");
  std::getline(lines, line);
  EXPECT_EQ(line, " initial epoch: 2023-01-01 12:00:00.000     ");
  double x = 0, y = 0, z = 0;
  std::getline(lines, line);
  const std::string positionLabel = " initial position(km, J2000): ";
  ASSERT_EQ(line.substr(0, positionLabel.size()), positionLabel);
  std::istringstream(line.substr(positionLabel.size())) >> x >> y >> z;
  // Compared with a tolerance: the stored state is in Earth radii, so the km value comes back
  // through the unit factor.
  EXPECT_NEAR(x, 7000, 1e-9);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 0);
  std::getline(lines, line);
  const std::string velocityLabel = " initial velocity(km/s, J2000): ";
  ASSERT_EQ(line.substr(0, velocityLabel.size()), velocityLabel);
  std::istringstream(line.substr(velocityLabel.size())) >> x >> y >> z;
  EXPECT_EQ(x, 0);
  // sqrt(398600.4415 / 7000) is about 7.546 km/s.
  EXPECT_NEAR(y, std::sqrt(398600.4415 / 7000), 1e-9);
  EXPECT_EQ(z, 0);
}

TEST(PrintSatellite, DynamicModelLines) {
  const struct {
    // By their lines, switch 0 is the tesseral terms, then Moon, Sun, tides by the Moon, tides by
    // the Sun, drag, radiation pressure and post-Newtonian term at 7.
    std::array<int, 8> switches;
    int order;
    const char* block;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, 2, " gravity order = 2\n exclude tesseral harmonics\n"},
      {{1, 1, 1, 1, 1, 1, 1, 1}, 50,
       " gravity order = 50\n include tesseral harmonics\n gravity of the moon\n"
       " gravity of the sun\n solid Earth tides induced by the Moon\n"
       " solid Earth tides induced by the Sun\n atmospherical drag\n"
       " solar radiative pressure(SRP)\n post-Newton effect\n"},
      // Only the value 1 switches a term on; the report order is fixed.
      {{2, 0, 0, 0, 0, 1, 1, -1}, -3,
       " gravity order = -3\n exclude tesseral harmonics\n atmospherical drag\n"
       " solar radiative pressure(SRP)\n"},
      {{0, 0, 1, 1, 0, 0, 0, 0}, 4,
       " gravity order = 4\n exclude tesseral harmonics\n gravity of the sun\n"
       " solid Earth tides induced by the Moon\n"},
  };
  for (const auto& c : cases) {
    TYPE_SATELLITE sat;
    // The order is printed as given, even -3; values 2 and -1 leave their terms off.
    sat.sat_init(kEpoch, kElementsKmDeg, {.eleType = 1, .order = c.order, .forceSwitches = c.switches}, std::cout);
    const std::string expected = kLongRule + " satellite number: 0\n name: \n" +
                                 " initial epoch: 2023-01-01 12:00:00.000     \n" +
                                 " propagator: numerical\n ------dynamic model------\n" + c.block +
                                 kShortRule + kLongRule;
    EXPECT_EQ(report(sat), expected);  // kind 1: no state lines
  }
}

TEST(PrintSatellite, CartesianKindPrintsNoStateLines) {
  TYPE_SATELLITE sat;
  // Kind 2, like kind 1, gets no position or velocity line.
  sat.sat_init(kEpoch, kElementsKmDeg, {.eleType = 2}, std::cout);
  EXPECT_EQ(report(sat).find("initial position"), std::string::npos);
  EXPECT_EQ(report(sat).find("initial velocity"), std::string::npos);
}

}  // namespace
}  // namespace kesta
