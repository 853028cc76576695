// A one-day numerical prediction under the degree-2 field of the shipped
// gravity file: the ascending node must regress at the secular rate of
// first-order J2 theory,
//   dOmega/dt = -1.5 n J2 (R/p)^2 cos i,
// with J2 = -sqrt(5) * C20 (fully normalized C20 read from the same file).
// The osculating node also carries short-period terms of twice the orbital
// frequency; a least-squares line through the whole day averages them out.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/satellite/satellite.h"
#include "kesta/time/epoch.h"

namespace kesta {
namespace {

// Fully normalized C20 from the first record of the shipped coefficient file.
double shippedNormalizedC20() {
  std::ifstream in("KESTA/files/GGM03C.txt");
  int degree = 0;
  int order = 0;
  double c = 0.0;
  double s = 0.0;
  in >> degree >> order >> c >> s;
  EXPECT_TRUE(in && degree == 2 && order == 0) << "KESTA/files/GGM03C.txt first record";
  return c;
}

TEST(J2NodeRegression, OneDayAtDegreeTwoMatchesSecularTheory) {
  constexpr double aKm = 7000.0;
  constexpr double eccentricity = 0.001;
  constexpr double inclinationDeg = 45.0;

  TYPE_T start;
  ASSERT_TRUE(start.create("date", "2021 03 01 00 00 00.000", std::cout));
  TYPE_TIMESERIES grid;
  grid.createSeries(start, 60.0, 1441);

  TYPE_SATELLITE satellite;
  std::array<int, 8> switchesOff{};
  satellite.sat_init(start, {aKm, eccentricity, inclinationDeg, 30.0, 60.0, 0.0},
                     {.satNumber = 1, .eleType = 3, .propagator = "numerical", .order = 2,
                      .forceSwitches = switchesOff},
                     std::cout);
  satellite.generateEphemeris(grid.epochs);
  ASSERT_TRUE(satellite.ephemeris.has_value());
  const auto& entries = *satellite.ephemeris;
  ASSERT_EQ(entries.size(), 1441u);

  // Least-squares slope of the node (kind 3: component 2, radians) against
  // time in seconds.
  double sumT = 0.0, sumY = 0.0, sumTT = 0.0, sumTY = 0.0;
  const double n = static_cast<double>(entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const double t = 60.0 * static_cast<double>(k);
    const double node = entries[k].state[2];
    sumT += t;
    sumY += node;
    sumTT += t * t;
    sumTY += t * node;
  }
  const double slopeRadPerS = (n * sumTY - sumT * sumY) / (n * sumTT - sumT * sumT);

  const double j2 = -std::sqrt(5.0) * shippedNormalizedC20();
  const double meanMotionRadPerS = std::sqrt(kEarthGmKm3S2 / (aKm * aKm * aKm));
  const double pKm = aKm * (1.0 - eccentricity * eccentricity);
  const double radiusRatio = kKmPerEarthRadius / pKm;
  const double theoryRadPerS = -1.5 * meanMotionRadPerS * j2 * radiusRatio * radiusRatio *
                               std::cos(inclinationDeg * kRadiansPerDegree);

  // About -5.1 degrees per day.
  EXPECT_LT(theoryRadPerS * 86400.0, -0.08);
  EXPECT_NEAR(slopeRadPerS / theoryRadPerS, 1.0, 0.02)
      << "measured " << slopeRadPerS * 86400.0 / kRadiansPerDegree << " deg/day, theory "
      << theoryRadPerS * 86400.0 / kRadiansPerDegree << " deg/day";

  // The degree-2 field changes neither the mean semi-major axis nor the
  // inclination secularly: both stay within their short-period amplitudes.
  for (const auto& entry : entries) {
    EXPECT_NEAR(entry.state[0] * kKmPerEarthRadius, aKm, 15.0);
    EXPECT_NEAR(entry.state[1] / kRadiansPerDegree, inclinationDeg, 0.05);
  }
}

}  // namespace
}  // namespace kesta
