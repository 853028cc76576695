// Ground stations: geodetic conversions against ERFA, inertial states
// against an independent IAU 1976/1980 chain, and the state table lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/core/earth_ellipsoid.h"
#include "kesta/frames/lunisolar.h"
#include "kesta/core/stop.h"
#include "kesta/observation/station.h"
#include "support/text_files.h"

namespace kesta {
namespace {

constexpr double kMetresPerEarthRadius = 6378136.3;
constexpr double kMSPerVelocityUnit = 7905.366149846075;

std::vector<std::vector<double>> readTable(const std::string& name) {
  const std::string path = std::string(KESTA_TEST_FIXTURES) + "/observation/" + name;
  EXPECT_TRUE(std::filesystem::exists(path)) << name;
  return test_support::readNumberTable(path);
}

// Reference: tests/fixtures/observation/make_geodetic.py (erfa.gd2gce and
// erfa.gc2gde on the same ellipsoid), within 1e-8 m, angles measured as
// arcs at the point's distance from the axis or the centre.
//
// The inverse is held to the coordinates the reference point was made
// from, and to erfa.gc2gde for points within 100 km of the ellipsoid:
// gc2gde's closed form drifts with height (7e-4 m in latitude at
// geostationary height, 6e-8 m at 400 km), the iteration does not. A point
// deep inside the Earth has more than one normal through it; there only the
// forward conversion of the result is checked.
// The stations and the frames layer share one ellipsoid: a geodetic point
// gives bit for bit the same Earth-fixed position in both, and the
// stations' inverse brings that position back to the point. The ellipsoid
// is the one the stored scenario and observation files were made with,
// a = 6378136.3 m and e^2 = 0.006694398107902882 (f = 1/298.256415).
TEST(Geodetic, OneEllipsoidInTheStationsAndTheFramesLayer) {
  EXPECT_EQ(kEllipsoidRadiusM, 6378136.3);
  EXPECT_EQ(kEllipsoidE2, 0.006694398107902882);
  EXPECT_EQ(kEllipsoidOneMinusE2, 0.9933056018920972);
  EXPECT_NEAR(1.0 / (1.0 - std::sqrt(kEllipsoidOneMinusE2)), 298.256415, 1e-8);
  struct Point {
    double lonDeg, latDeg, heightM;
  };
  const Point points[] = {{0.0, 0.0, 0.0},       {139.5, 35.7, 40.0},  {-70.7, -29.3, 2400.0}, {10.0, 89.99, 3000.0},
                          {-120.0, -90.0, 0.0},  {45.0, 45.0, 4.0e5},  {179.9, 0.001, -100.0}};
  for (const Point& p : points) {
    SCOPED_TRACE(::testing::Message() << p.lonDeg << " " << p.latDeg << " " << p.heightM);
    const double lon = p.lonDeg * kRadiansPerDegree, lat = p.latDeg * kRadiansPerDegree;
    const Vec3 station = fixedFromGeodetic(lon, lat, p.heightM);
    const Vec3 frames = geodeticToCartesian(lon, lat, p.heightM * kEarthRadiiPerMetre);
    EXPECT_EQ(station, frames);
    const Vec3 framesKm = geodeticKmToCartesian(lon, lat, p.heightM * 1e-3);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(framesKm[k], frames[k], 1e-15);
    const GeodeticCoordinates g = geodeticFromCartesian(
        frames[0] * kEllipsoidRadiusM, frames[1] * kEllipsoidRadiusM, frames[2] * kEllipsoidRadiusM, std::cout);
    EXPECT_NEAR((g.latitudeRad - lat) * kEllipsoidRadiusM, 0.0, 1e-8);
    if (std::fabs(p.latDeg) < 90.0) {
      EXPECT_NEAR(std::remainder(g.longitudeRad - lon, kTwoPi), 0.0, 1e-14);
    }
    EXPECT_NEAR(g.heightM, p.heightM, 1e-8);
  }
}

TEST(Geodetic, ForwardAndInverseAgreeWithErfa) {
  const auto rows = readTable("geodetic_reference.txt");
  ASSERT_GE(rows.size(), 10u);
  for (const auto& r : rows) {
    SCOPED_TRACE("lon " + std::to_string(r[0]) + " lat " + std::to_string(r[1]) + " h " +
                 std::to_string(r[2]));
    const Vec3 fixed = fixedFromGeodetic(r[0] * kRadiansPerDegree, r[1] * kRadiansPerDegree, r[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(fixed[k] * kMetresPerEarthRadius, r[3 + k], 1e-8);

    const GeodeticCoordinates g = geodeticFromCartesian(r[3], r[4], r[5], std::cout);
    const Vec3 again = fixedFromGeodetic(g.longitudeRad, g.latitudeRad, g.heightM);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(again[k] * kMetresPerEarthRadius, r[3 + k], 1e-8);

    const double distance = std::sqrt(r[3] * r[3] + r[4] * r[4] + r[5] * r[5]);
    const double rho = std::hypot(r[3], r[4]);
    const auto expectSame = [&](double lonRad, double latRad, double heightM) {
      // Longitude is undefined on the axis: compared as an arc off it.
      EXPECT_NEAR(std::remainder(g.longitudeRad - lonRad, kTwoPi) * rho, 0.0, 1e-8);
      EXPECT_NEAR((g.latitudeRad - latRad) * distance, 0.0, 1e-8);
      EXPECT_NEAR(g.heightM, heightM, 1e-8);
    };
    if (r[2] > -1e6) expectSame(r[0] * kRadiansPerDegree, r[1] * kRadiansPerDegree, r[2]);
    if (std::fabs(r[2]) <= 1e5) expectSame(r[6], r[7], r[8]);
  }
}

TEST(Geodetic, StoredEllipsoidValues) {
  // Equator at zero height is one Earth radius on x; the pole is at
  // (1 - e^2)/sqrt(1 - e^2) Earth radii.
  const Vec3 equator = fixedFromGeodetic(0.0, 0.0, 0.0);
  EXPECT_EQ(equator[0], 1.0);
  EXPECT_EQ(equator[1], 0.0);
  EXPECT_EQ(equator[2], 0.0);
  const Vec3 pole = fixedFromGeodetic(0.0, kPi / 2, 0.0);
  EXPECT_NEAR(pole[2], 0.9966471802458968, 2.3e-16);  // within two ulps of the quotient

  const GeodeticCoordinates g = geodeticFromCartesian(6378136.3, 0.0, 0.0, std::cout);
  EXPECT_EQ(g.longitudeRad, 0.0);
  EXPECT_EQ(g.latitudeRad, 0.0);
  EXPECT_NEAR(g.heightM, 0.0, 1e-9);
}

TEST(Geodetic, OriginAndNonFiniteInput) {
  std::ostringstream out;
  const GeodeticCoordinates g = geodeticFromCartesian(0.0, 0.0, 0.0, out);
  EXPECT_EQ(out.str(), " Invalid input in Geodetic constructor\n");
  EXPECT_EQ(g.longitudeRad, 0.0);
  EXPECT_EQ(g.latitudeRad, 0.0);
  EXPECT_EQ(g.heightM, -6378136.3);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_THROW(geodeticFromCartesian(nan, 0.0, 1.0, std::cout), std::invalid_argument);
  EXPECT_THROW(geodeticFromCartesian(1.0, inf, 1.0, std::cout), std::invalid_argument);
  EXPECT_THROW(geodeticFromCartesian(1.0, 1.0, -inf, std::cout), std::invalid_argument);
}

TEST(Geodetic, IterationEndsNearTheCentre) {
  // A point a metre from the centre: the iteration may not settle, but it
  // ends and gives numbers.
  const GeodeticCoordinates g = geodeticFromCartesian(0.3, -0.2, 0.9, std::cout);
  EXPECT_TRUE(std::isfinite(g.latitudeRad));
  EXPECT_TRUE(std::isfinite(g.heightM));
}

TEST(Station, GeodeticRoundTripAndLatitudeLimits) {
  TYPE_STATION s;
  s.longitude = -70.4;
  s.latitude = -24.6;
  s.altitude = 2635.0;
  s.geodeticToFixed();
  TYPE_STATION back = s;
  back.fixedToGeodetic(std::cout);
  EXPECT_NEAR(back.longitude, -70.4, 1e-12);
  EXPECT_NEAR(back.latitude, -24.6, 1e-12);
  EXPECT_NEAR(back.altitude, 2635.0, 1e-8);

  for (double latitude : {90.000001, -91.0, std::numeric_limits<double>::quiet_NaN()}) {
    TYPE_STATION bad = s;
    bad.latitude = latitude;
    EXPECT_THROW(bad.geodeticToFixed(), std::invalid_argument) << latitude;
    EXPECT_EQ(bad.fixedPosition, s.fixedPosition);
  }
  s.latitude = 90.0;
  EXPECT_NO_THROW(s.geodeticToFixed());
}

TYPE_TIMESERIES series(double mjdDay, double sec, double step, int n) {
  TYPE_TIMESERIES t;
  t.createSeries(TYPE_T(kTimeUtc, mjdDay, sec, sec * kDaysPerSecond + mjdDay), step, n);
  return t;
}

// Reference: tests/fixtures/observation/make_station_states.py (an
// independent IAU 1976/1980 chain from ERFA with the same EOP rows and
// 20-term nutation; velocity by a central difference).
TEST(Station, InertialStatesAgreeWithIndependentChain) {
  const auto rows = readTable("station_states_reference.txt");
  ASSERT_GE(rows.size(), 8u);
  for (const auto& r : rows) {
    SCOPED_TRACE("station " + std::to_string(r[0]) + " " + std::to_string(r[1]) + " at MJD " +
                 std::to_string(r[3]));
    TYPE_STATION s;
    s.longitude = r[0];
    s.latitude = r[1];
    s.altitude = r[2];
    s.geodeticToFixed();
    const double day = std::floor(r[3]);
    s.generateEph(series(day, (r[3] - day) * 86400.0, 60.0, 4), std::cout);
    const State6 pv = s.pv.at(0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(pv[k] * kMetresPerEarthRadius, r[4 + k], 0.2);
      EXPECT_NEAR(pv[3 + k] * kMSPerVelocityUnit, r[7 + k], 0.005);
    }
  }
}

TEST(Station, EquatorSpeedIsEarthRotation) {
  TYPE_STATION s;
  s.geodeticToFixed();  // longitude, latitude and altitude 0
  s.generateEph(series(59731, 0.0, 60.0, 4), std::cout);
  const State6& pv = s.pv[0];
  const double speedKmS = std::sqrt(pv[3] * pv[3] + pv[4] * pv[4] + pv[5] * pv[5]) *
                          kKmSPerVelocityUnit;
  EXPECT_NEAR(speedKmS, 0.4651, 0.0005);
}

TEST(Station, TableLookup) {
  TYPE_STATION s;
  s.longitude = 116.3;
  s.latitude = 39.9;
  s.altitude = 50.0;
  s.geodeticToFixed();
  s.generateEph(series(59731, 0.0, 60.0, 11), std::cout);
  ASSERT_EQ(s.pv.size(), 11u);
  // A table epoch gives its column unchanged.
  for (std::size_t j : {0u, 5u, 10u}) {
    EXPECT_EQ(s.station_getPV(s.epochs.epochs[j], std::cout), s.pv[j]);
  }
  // Between epochs: the interpolated state agrees with the state computed
  // there directly (cubic over 60 s steps: well below a millimetre and
  // 0.05 mm/s).
  for (double sec : {30.0, 90.0, 301.5, 570.0}) {
    const TYPE_T t(kTimeUtc, 59731, sec, sec * kDaysPerSecond + 59731);
    TYPE_STATION direct = s;
    direct.generateEph(series(59731, sec, 60.0, 4), std::cout);
    const State6 interpolated = s.station_getPV(t, std::cout);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(interpolated[k] * kMetresPerEarthRadius, direct.pv[0][k] * kMetresPerEarthRadius,
                  1e-3);
      EXPECT_NEAR(interpolated[3 + k] * kMSPerVelocityUnit,
                  direct.pv[0][3 + k] * kMSPerVelocityUnit, 5e-5);
    }
  }
}

TEST(Station, LookupRefusals) {
  TYPE_STATION s;
  std::ostringstream out;
  EXPECT_THROW(s.station_getPV(TYPE_T(kTimeUtc, 59731, 0.0, 59731.0), out), ProgramStop);
  EXPECT_EQ(out.str(),
            " error @function station_getPV.\n ephemeris is not been prepared, please execute "
            "orbit prediction first.\n");

  // A station of unknown position gets no table.
  std::ostringstream unknown;
  s.generateEph(series(59731, 0.0, 60.0, 5), unknown);
  EXPECT_EQ(unknown.str(), " Error @subroutine generateEph\n station's position is unknown.\n");
  EXPECT_TRUE(s.pv.empty());

  s.geodeticToFixed();
  s.generateEph(series(59731, 0.0, 60.0, 5), std::cout);
  for (double sec : {-0.001, 240.001}) {
    std::ostringstream outside;
    const TYPE_T t(kTimeUtc, 59731, sec, sec * kDaysPerSecond + 59731);
    EXPECT_THROW(s.station_getPV(t, outside), ProgramStop) << sec;
    EXPECT_NE(outside.str().find(" ephemeris is not been prepared at t = "), std::string::npos);
  }
}

TEST(Station, Report) {
  TYPE_STATION s;
  s.stationNumber = 7;
  s.stationName = "Sanya";
  s.longitude = 109.5;
  s.latitude = 0.0;
  s.altitude = -12.5;
  s.fixedPosition = {1.0, 0.0, 0.5};
  std::ostringstream out;
  s.printStation(out);
  const std::string rule(62, '-');
  EXPECT_EQ(out.str(), " " + rule + "\n Station Number: 7\n Station Name: Sanya\n"
                       " Longitude (deg): 109.5\n Latitude (deg): 0\n Altitude (m): -12.5\n"
                       " Position in Earth-Fixed Frame (m): 6378136.3 0 3189068.15\n " + rule + "\n");
}

}  // namespace
}  // namespace kesta
