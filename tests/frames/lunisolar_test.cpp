// Lunisolar geometry and geodetic helpers: the geodetic and spherical
// conversions against ERFA (tests/fixtures/frames/geodetic_reference.txt,
// made by make_geodetic_reference.py beside it), the rotating Earth-Moon
// frame, and the Sun and Moon carried into the Earth-fixed frame.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "frames/frames_fixture.h"
#include "kesta/bodies/body_ephemeris.h"
#include "kesta/core/constants.h"
#include "kesta/frames/lunisolar.h"
#include "kesta/jplde/jpl_ephemeris.h"

namespace kesta {
namespace {

// Rows whose first word is "gd" hold geodetic longitude, latitude and height in km, then the
// reference point in km. Any other first word marks a spherical row: x, y, z, then longitude and
// latitude. The Cartesian helpers return Earth radii, so the km form is scaled by
// kKmPerEarthRadius before comparing. The Earth-radii form, given height / kKmPerEarthRadius, must
// match it to 1e-15.
TEST(Geodetic, AgreesWithErfaGd2gceAndC2s) {
  std::ifstream in(std::string(KESTA_TEST_FIXTURES) + "/frames/geodetic_reference.txt");
  std::string line;
  int gd = 0, c2s = 0;
  std::ostringstream out;
  ErrorHeap heap{out};
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "gd") {
      double lon, lat, h, x, y, z;
      s >> lon >> lat >> h >> x >> y >> z;
      const Vec3 km = geodeticKmToCartesian(lon, lat, h);
      const Vec3 er = geodeticToCartesian(lon, lat, h / kKmPerEarthRadius);
      const Vec3 ref{x, y, z};
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(km[i] * kKmPerEarthRadius, ref[i], 1e-8) << line;  // 10 micrometres
        EXPECT_NEAR(er[i], km[i], 1e-15) << line;
      }
      ++gd;
    } else {
      Vec3 v;
      double lon, lat;
      s >> v[0] >> v[1] >> v[2] >> lon >> lat;
      Vec3 sph;
      ASSERT_TRUE(cartesianToSpherical(heap, v, sph));
      EXPECT_NEAR(sph[0], std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1e-12);
      EXPECT_NEAR(sph[1], lon, 1e-15) << line;
      EXPECT_NEAR(sph[2], lat, 1e-15) << line;
      ++c2s;
    }
  }
  // If the fixture fails to open, the loop runs zero times, so these counts are what make a
  // missing or short file fail.
  EXPECT_EQ(gd, 7);
  EXPECT_EQ(c2s, 5);
  // The polar radius in Earth radii.
  EXPECT_NEAR(geodeticToCartesian(0.0, kPi / 2, 0.0)[2], 0.9966471802458968, 3e-16);
}

// On the +z axis the longitude has no value, so it comes back as zero with a warning and the call
// still succeeds. The zero vector is refused with 1001, and only the radius slot is written, which
// leaves the 9s in the angle slots.
TEST(Spherical, PolesAndZero) {
  std::ostringstream out;
  ErrorHeap heap{out};
  Vec3 s{9, 9, 9};
  ASSERT_TRUE(cartesianToSpherical(heap, {0, 0, 1}, s));
  EXPECT_EQ(s, (Vec3{1, 0, kPi / 2}));
  EXPECT_EQ(out.str(), "WARNING[c2sp]: Longitude is undeterminable at poles. Longitude is set to zero.\n");
  s = {9, 9, 9};
  EXPECT_FALSE(cartesianToSpherical(heap, {0, 0, 0}, s));
  EXPECT_EQ(heap.errorCode(), 1001);
  EXPECT_EQ(s, (Vec3{0, 9, 9}));
}

TEST(Spherical, LatitudeKeepsFullPrecisionNearThePoles) {
  // asin(z/r) is about 1e-9 rad off at 1e-9 rad from the pole (z/r rounds
  // to 1); the latitude must be pi/2 - atan(rho/z). Closed-form values.
  struct Case {
    Vec3 v;
    double latitude;
    double tolerance;
  };
  // A tolerance of 0 demands exact results: (1,0,1) must give pi/4, and (1,1,0), with z = 0, must
  // give zero. A negative z gives a negative latitude, as (3,0,-4) gives -atan(4/3).
  const Case cases[] = {
      {{1e-9, 0, 1}, kPi / 2 - 1e-9, 4e-16},
      {{0, -1e-7, -1}, -(kPi / 2 - 1e-7), 4e-16},
      {{1, 0, 1}, kPi / 4, 0},
      {{3, 0, -4}, -std::atan(4.0 / 3.0), 2e-16},
      {{1, 1, 0}, 0.0, 0},
  };
  std::ostringstream out;
  ErrorHeap heap{out};
  for (const Case& c : cases) {
    Vec3 s;
    ASSERT_TRUE(cartesianToSpherical(heap, c.v, s));
    EXPECT_NEAR(s[2], c.latitude, c.tolerance) << c.v[0] << " " << c.v[1] << " " << c.v[2];
  }
}

TEST(LunarOrbit, InclinationAtJ2000AndItsRange) {
  std::ostringstream out;
  ErrorHeap heap{out};
  // acos(0.9138072060747916 - 0.03556619659594097 cos 125.0446 deg).
  EXPECT_NEAR(lunarOrbitInclination(heap, 51544.5),
              std::acos(0.9138072060747916 - 0.03556619659594097 * std::cos(125.0446 * kRadiansPerDegree)), 1e-12);
  // The loop below finds the extremes of the formula: acos(0.9138 - 0.0356) = 28.57 degrees when
  // the cosine is +1, and acos(0.9138 + 0.0356) = 18.31 degrees when it is -1.
  EXPECT_NEAR(lunarOrbitInclination(heap, 51544.5) * kDegreesPerRadian, 20.896, 5e-4);
  // lo and hi start beyond any angle, so the first sample sets both. The 10-day samples over 6800
  // days must come within 1e-3 degrees of each extreme.
  double lo = 1e9, hi = 0;
  for (double t = 51544.5; t < 51544.5 + 6800; t += 10) {
    lo = std::min(lo, lunarOrbitInclination(heap, t));
    hi = std::max(hi, lunarOrbitInclination(heap, t));
  }
  EXPECT_NEAR(lo * kDegreesPerRadian, 18.3095, 1e-3);
  EXPECT_NEAR(hi * kDegreesPerRadian, 28.5691, 1e-3);
}

// A satellite with the Moon's own unit state lies on the rotating x axis at 1 - mu. It has zero
// velocity there because it shares the Moon's position and velocity.
TEST(EarthMoonFrame, CorotatingSatelliteIsAtRestAndRoundTrips) {
  std::ostringstream out;
  ErrorHeap heap{out};
  const double mu = kEarthMoonMassRatio;
  Vec3 rho, rhoDot;
  ASSERT_TRUE(inertialToEarthMoonRotating(heap, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, rho, rhoDot));
  EXPECT_NEAR(rho[0], 1 - mu, 1e-16);
  EXPECT_EQ(rho[1], 0.0);
  for (double x : rhoDot) EXPECT_NEAR(x, 0.0, 1e-16);

  // An out-of-plane Moon state and a near-Earth satellite. Going to the rotating frame and back
  // must restore r to 1e-9 and v to 1e-14.
  const Vec3 rM{-250000.0, 290000.0, 110000.0}, vM{-0.8, -0.6, -0.1};
  const Vec3 r{7000.0, -1500.0, 300.0}, v{1.0, 7.3, -0.4};
  Vec3 r2, v2;
  ASSERT_TRUE(inertialToEarthMoonRotating(heap, r, v, rM, vM, rho, rhoDot));
  ASSERT_TRUE(earthMoonRotatingToInertial(heap, rho, rhoDot, rM, vM, r2, v2));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(r2[i], r[i], 1e-9);
    EXPECT_NEAR(v2[i], v[i], 1e-14);
  }
  // The Moon itself sits on the x axis at (1 - mu)|rM|, at rest.
  ASSERT_TRUE(inertialToEarthMoonRotating(heap, rM, vM, rM, vM, rho, rhoDot));
  const double dM = std::sqrt(rM[0] * rM[0] + rM[1] * rM[1] + rM[2] * rM[2]);
  EXPECT_NEAR(rho[0], (1 - mu) * dM, 1e-9);
  EXPECT_NEAR(rho[1], 0.0, 1e-9);
  // rhoDot[0] is not checked: rM . vM = 200000 - 174000 - 11000 = 15000 is non-zero. So |rM|, and
  // with it the Moon's x coordinate (1 - mu)|rM|, is changing.
  EXPECT_NEAR(rhoDot[1], 0.0, 1e-14);
}

// Each Moon state leaves the rotating axes undefined: the first has a zero position, the second a
// velocity parallel to its position. Both directions must fail and keep their outputs at 7; the
// forward one sets code 1006.
TEST(EarthMoonFrame, DegenerateMoonStateIsAnError) {
  struct Case {
    Vec3 rM, vM;
  };
  for (const Case& c : {Case{{0, 0, 0}, {0, 1, 0}}, Case{{1, 0, 0}, {2, 0, 0}}}) {
    std::ostringstream out;
    ErrorHeap heap{out};
    Vec3 rho{7, 7, 7}, rhoDot{7, 7, 7}, r{7, 7, 7}, v{7, 7, 7};
    EXPECT_FALSE(inertialToEarthMoonRotating(heap, {1, 2, 3}, {0, 1, 0}, c.rM, c.vM, rho, rhoDot));
    EXPECT_EQ(heap.errorCode(), 1006);
    EXPECT_EQ(rho, (Vec3{7, 7, 7}));
    std::ostringstream out2;
    ErrorHeap heap2{out2};
    EXPECT_FALSE(earthMoonRotatingToInertial(heap2, {1, 2, 3}, {0, 1, 0}, c.rM, c.vM, r, v));
    EXPECT_EQ(r, (Vec3{7, 7, 7}));
  }
}

struct Lunisolar : ::testing::Test {
  frames_test::FramesFixture f;
  JplEphemeris de{"KESTA/files/JPLEPH_DE440", f.out};
  BodyEphemeris bodies{f.heap, de, f.out};
  TimeScales t = frames_test::timeAt(58700.25);
};

TEST_F(Lunisolar, PositionsAreTheJ2000StatesRotatedIntoWgs84) {
  Vec3 moon, sun;
  ASSERT_TRUE(lunisolarEarthFixed(bodies, f.conversions, "secular", t, "POS_ECF", moon, sun));
  State6 moonJ2000;
  // In JPL body numbering, 10 is the Moon and 3 the Earth, so this is the geocentric Moon. The
  // test rotates it into WGS84 itself, applying only the rotation m.
  ASSERT_EQ(bodies.body_ephemeris_pv("secular", t.tdb, 10, 3, moonJ2000), BodyStatus::kOk);
  Mat3 m;
  Vec3 o;
  ASSERT_TRUE(f.conversions.frameConversion(t, builtinFrame(FrameCode::J2000), builtinFrame(FrameCode::WGS84), m, o));
  const Vec3 expected = multiplyMatrixVector(m, {moonJ2000[0], moonJ2000[1], moonJ2000[2]});
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(moon[i], expected[i], 1e-8);
  Vec3 moonS, sunS;
  // "orient_ecf" gives radius, longitude and latitude, checked against the Cartesian results of
  // the first call.
  ASSERT_TRUE(lunisolarEarthFixed(bodies, f.conversions, "secular", t, "orient_ecf", moonS, sunS));
  EXPECT_NEAR(moonS[0], std::sqrt(moon[0] * moon[0] + moon[1] * moon[1] + moon[2] * moon[2]), 1e-8);
  EXPECT_NEAR(sunS[1], std::atan2(sun[1], sun[0]), 1e-14);
  EXPECT_NEAR(sunS[2], std::asin(sun[2] / sunS[0]), 1e-14);
}

// A kind with a trailing space and an unknown kind are both refused with 3023; an unknown model is
// refused with 3015. Each case builds its own heap, conversions and body ephemeris, so it starts
// with no earlier error recorded. Both outputs must keep their starting values.
TEST_F(Lunisolar, ErrorsLeaveTheOutputsUntouched) {
  struct Case {
    const char* model;
    const char* kind;
    int code;
  };
  for (const Case& c : {Case{"secular", "pos_ecf ", 3023}, Case{"secular", "ecf", 3023},
                        Case{"nosuchmodel", "pos_ecf", 3015}}) {
    std::ostringstream out;
    ErrorHeap heap{out};
    FrameConversions conversions{heap, f.tables};
    BodyEphemeris b{heap, de, out};
    Vec3 moon{1, 2, 3}, sun{4, 5, 6};
    EXPECT_FALSE(lunisolarEarthFixed(b, conversions, c.model, t, c.kind, moon, sun)) << c.kind;
    EXPECT_EQ(heap.errorCode(), c.code) << c.model << c.kind;
    EXPECT_EQ(moon, (Vec3{1, 2, 3}));
    EXPECT_EQ(sun, (Vec3{4, 5, 6}));
  }
}

}  // namespace
}  // namespace kesta
