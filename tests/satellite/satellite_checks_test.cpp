// The checks of a satellite's initial values shared by orbit_prediction and
// the scenario's satellites file: each case sits on or next to a boundary,
// where an off-by-one or a wrong comparison would let a bad value through or
// refuse a good one.
#include "kesta/satellite/satellite_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace kesta {
namespace {

// Expected: "" accepted, otherwise a fragment of the reason.
struct ElementCase {
  const char* what;
  State6 elementsKmDeg;
  const char* reason;
};

TEST(SatelliteChecks, EllipseAboveTheSurface) {
  const ElementCase cases[] = {
      {"low circular orbit", {6578.0, 0.0, 51.6, 0, 0, 0}, ""},
      {"a not positive", {0.0, 0.0, 0, 0, 0, 0}, "the semi-major axis 0 km is not positive"},
      {"a not a number", {NAN, 0.0, 0, 0, 0, 0}, "is not positive"},
      {"e negative", {7000.0, -0.01, 0, 0, 0, 0}, "the eccentricity -0.01 is negative"},
      {"e exactly 1", {7000.0, 1.0, 0, 0, 0, 0}, "the eccentricity 1 is not below 1"},
      {"perigee exactly at the surface", {6378.1363, 0.0, 0, 0, 0, 0}, "is not above the Earth's radius"},
      {"perigee inside the Earth", {8000.0, 0.3, 0, 0, 0, 0}, "a(1 - e) = 5600 km"},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string problem = ellipseProblem(c.elementsKmDeg);
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }
  }
}

// A Cartesian state goes through its elements: circular speed at 7000 km
// (sqrt(398600.4415 / 7000) = 7.546 km/s) is accepted, escape speed
// (10.67 km/s) and a state that falls into the Earth are not.
TEST(SatelliteChecks, CartesianStateThroughItsElements) {
  const ElementCase cases[] = {
      {"circular", {7000, 0, 0, 0, 7.546049108166282, 0}, ""},
      {"inclined, near circular", {-2000, 6000, 3000, -6.4, -3.3, 2.2}, ""},
      {"hyperbolic", {7000, 0, 0, 0, 12.0, 0}, "the semi-major axis -"},
      {"apogee at 7000 km, perigee inside", {7000, 0, 0, 0, 6.0, 0}, "is not above the Earth's radius"},
      {"no motion", {7000, 0, 0, 0, 0, 0}, "not"},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string problem = cartesianStateProblem(c.elementsKmDeg);
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }
  }
}

TEST(SatelliteChecks, GravityOrderWithinTheCoefficientFile) {
  for (const int order : {0, 2, 50}) EXPECT_EQ(gravityOrderProblem(order), "") << order;
  EXPECT_EQ(gravityOrderProblem(51), "the gravity order 51 is outside 0 to 50");
  EXPECT_EQ(gravityOrderProblem(-1), "the gravity order -1 is outside 0 to 50");
}

TEST(SatelliteChecks, CalendarDates) {
  struct Case {
    std::array<double, 6> ymdhms;
    const char* reason;
  } cases[] = {
      {{2022, 6, 1, 0, 0, 0}, ""},
      {{2024, 2, 29, 23, 59, 59.999}, ""},  // leap year
      {{2000, 2, 29, 0, 0, 0}, ""},         // divisible by 400
      {{1900, 2, 29, 0, 0, 0}, "day outside 1 to 28"},  // divisible by 100 only
      {{2022, 4, 31, 0, 0, 0}, "day outside 1 to 30"},
      {{2022, 12, 31, 0, 0, 0}, ""},
      {{2016, 12, 31, 23, 59, 60.5}, ""},  // inside a leap second
      {{2022, 13, 1, 0, 0, 0}, "month outside 1 to 12"},
      {{2022, 0, 1, 0, 0, 0}, "month outside 1 to 12"},
      {{2022, 1, 0, 0, 0, 0}, "day outside 1 to 31"},
      {{2022, 1, 1, 24, 0, 0}, "hour outside 0 to 23"},
      {{2022, 1, 1, 0, 60, 0}, "minute outside 0 to 59"},
      {{2022, 1, 1, 0, 0, 61}, "second outside [0, 61)"},
      {{2022, 1, 1, 0, 0, -0.5}, "second outside [0, 61)"},
      {{2022, 1, 1, 0, 0, NAN}, "second outside [0, 61)"},
      {{2022, 1, 1.5, 0, 0, 0}, "not a whole number"},
      {{INFINITY, 1, 1, 0, 0, 0}, "not a whole number"},
  };
  for (const Case& c : cases) {
    const auto& v = c.ymdhms;
    SCOPED_TRACE(std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]));
    const std::string problem = calendarDateProblem(v[0], v[1], v[2], v[3], v[4], v[5]);
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }
  }
  EXPECT_EQ(calendarDateProblem(2022, 13, 1, 0, 0, 0), "the date 2022 13 1 0 0 0 has a month outside 1 to 12");
}

// The switches whose force terms read the planetary file: Moon, Sun,
// radiation pressure, drag; the tides alone, the tesseral terms and the
// post-Newtonian term do not. A switch reads as on only when it is 1.
TEST(SatelliteChecks, SwitchesThatReadThePlanetaryFile) {
  EXPECT_FALSE(readsPlanetaryEphemeris({0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(readsPlanetaryEphemeris({1, 0, 1, 0, 1, 0, 0, 1}));
  EXPECT_FALSE(readsPlanetaryEphemeris({0, 2, 0, 2, 0, 2, 2, 0}));
  for (const int k : {1, 3, 5, 6}) {
    std::array<int, 8> switches{};
    switches[static_cast<std::size_t>(k)] = 1;
    EXPECT_TRUE(readsPlanetaryEphemeris(switches)) << k;
  }
}

}  // namespace
}  // namespace kesta
