// Third-body attraction and solid-Earth tides, checked against independent
// formulas: two separate point-mass attractions, the first-order tidal
// approximation, a numerical gradient of the tide potential, and the tide in
// its spherical closed form (radial, meridional and azimuthal parts).
#include "kesta/forces/third_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kesta/core/constants.h"

namespace kesta {
namespace {

using LVec = std::array<long double, 3>;

double norm(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Geocentric positions in Earth radii: a Moon about 61 Earth radii away and a
// Sun about 1 AU away, both off the equator.
const Vec3 kMoon{48.0, -33.0, 17.5};
const Vec3 kSun{-19850.0, 11530.0, 5004.0};

// Satellite positions (Earth radii): low and high, both hemispheres, near
// the equator, and close to the z axis.
const std::vector<Vec3> kSatellites{{1.05, 0.2, 0.3},
                                    {-0.4, 1.1, -0.6},
                                    {3.0, -4.5, 1.2},
                                    {6.6, 0.01, -0.002},
                                    {0.001, -0.002, 1.3}};

// Tide potential k2 mu/(|b|^3 |r|^3) P2(cos theta') in long double, the body
// turned by lagRad about z: the reference for the numerical gradient.
long double tidePotentialReference(const LVec& r, const Vec3& b, double massRatio,
                                   long double lagRad) {
  const long double bx = std::cos(lagRad) * b[0] - std::sin(lagRad) * b[1];
  const long double by = std::sin(lagRad) * b[0] + std::cos(lagRad) * b[1];
  const long double bz = b[2];
  const long double bn = std::sqrt(bx * bx + by * by + bz * bz);
  const long double rn = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const long double c = (r[0] * bx + r[1] * by + r[2] * bz) / (rn * bn);
  return 0.299L * massRatio / (bn * bn * bn * rn * rn * rn) * (1.5L * c * c - 0.5L);
}

// Central-difference gradient of the reference potential.
Vec3 numericalTideGradient(const Vec3& r, const Vec3& b, double massRatio, long double lagRad) {
  const long double h = 1e-5L;
  Vec3 g{};
  for (int i = 0; i < 3; ++i) {
    LVec plus{r[0], r[1], r[2]};
    LVec minus{r[0], r[1], r[2]};
    plus[i] += h;
    minus[i] -= h;
    g[i] = static_cast<double>((tidePotentialReference(plus, b, massRatio, lagRad) -
                                tidePotentialReference(minus, b, massRatio, lagRad)) /
                               (2.0L * h));
  }
  return g;
}

// The tide acceleration in its spherical closed form (orders 0, 1, 2 with a
// radial/meridional part and an azimuthal part along (-sin a, cos a, 0)),
// right ascensions in [0, 2 pi). Undefined on the z axis.
Vec3 closedFormTide(const Vec3& r, const Vec3& b, double massRatio) {
  const double rn = norm(r);
  const double rho = std::sqrt(r[0] * r[0] + r[1] * r[1]);
  const double cphi = rho / rn;
  const double sphi = r[2] / rn;
  const double bn = norm(b);
  const double sd = b[2] / bn;
  const double cd = std::sqrt(b[0] * b[0] + b[1] * b[1]) / bn;
  const double K = massRatio / (bn * bn * bn);
  auto rightAscension = [](double x, double y) {
    double a = std::atan2(y, x);
    return a < 0.0 ? a + 2.0 * std::numbers::pi : a;
  };
  const double delta = rightAscension(r[0], r[1]) - (rightAscension(b[0], b[1]) + 0.0436);
  const Vec3 e{-r[1] / rho, r[0] / rho, 0.0};
  const double r5 = std::pow(rn, 5);
  const double r3 = rn * rn * rn;
  Vec3 a{};
  const double t0 = 0.299 * (1.5 * sd * sd - 0.5) * K / r5;
  const double t1 = -0.29899999999999993 * sd * cd * K;
  const double g1 = 3.0 * (cphi * cphi - sphi * sphi) * sphi / cphi + 9.0 * sphi * cphi;
  const double h1 = 3.0 * (cphi * cphi - sphi * sphi) / cphi * rn;
  const double t2 = -0.07474999999999998 * cd * cd * K;
  const double g2 = 9.0 * cphi * cphi - 6.0 * sphi * sphi;
  for (int i = 0; i < 3; ++i) {
    const double z = i == 2 ? 1.0 : 0.0;
    a[i] = t0 * (3.0 * sphi * rn * z - (7.5 * sphi * sphi - 1.5) * r[i]) +
           t1 * (3.0 * sphi * cphi * std::sin(delta) / (r3 * rho) * e[i] +
                 std::cos(delta) / r5 * (g1 * r[i] - h1 * z)) +
           t2 * (12.0 * std::sin(delta) * std::cos(delta) * cphi * cphi / (r3 * rho) * e[i] +
                 std::cos(2.0 * delta) / r5 * (g2 * r[i] + 6.0 * sphi * rn * z));
  }
  return a;
}

void expectNear(const Vec3& actual, const Vec3& expected, double relTol, const char* what) {
  const double scale = norm(expected);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(actual[i], expected[i], relTol * scale) << what << ", component " << i;
  }
}

TEST(TidePerturbation, IsTheGradientOfTheLaggedPotential) {
  for (const auto& [body, massRatio] :
       {std::pair{kMoon, kMoonEarthMassRatio}, std::pair{kSun, kSunEarthMassRatio}}) {
    for (const Vec3& r : kSatellites) {
      SCOPED_TRACE(testing::Message() << "r = (" << r[0] << ", " << r[1] << ", " << r[2] << ")");
      const Vec3 a = tide_perturbation(r, body, massRatio);
      expectNear(a, numericalTideGradient(r, body, massRatio, 0.0436L), 1e-8, "lag +0.0436");
      // Without the lag, or with it in the wrong sense, the result is clearly different.
      const Vec3 unlagged = numericalTideGradient(r, body, massRatio, 0.0L);
      const Vec3 reversed = numericalTideGradient(r, body, massRatio, -0.0436L);
      EXPECT_GT(norm(sub(a, unlagged)), 1e-3 * norm(a));
      EXPECT_GT(norm(sub(a, reversed)), 1e-3 * norm(a));
    }
  }
}

TEST(TidePerturbation, AgreesWithTheSphericalClosedForm) {
  for (const auto& [body, massRatio] :
       {std::pair{kMoon, kMoonEarthMassRatio}, std::pair{kSun, kSunEarthMassRatio}}) {
    for (const Vec3& r : kSatellites) {
      SCOPED_TRACE(testing::Message() << "r = (" << r[0] << ", " << r[1] << ", " << r[2] << ")");
      expectNear(tide_perturbation(r, body, massRatio), closedFormTide(r, body, massRatio), 1e-12,
                 "closed form");
    }
  }
  // A body on the celestial pole and one on the equator (pure order 0 and
  // pure orders 0 and 2 respectively).
  for (const Vec3& body : {Vec3{0.0, 0.0, 60.0}, Vec3{-30.0, 52.0, 0.0}}) {
    const Vec3 r{1.1, -0.7, 0.4};
    expectNear(tide_perturbation(r, body, kMoonEarthMassRatio),
               closedFormTide(r, body, kMoonEarthMassRatio), 1e-12, "special body");
  }
}

TEST(TidePerturbation, IsFiniteAndContinuousOnTheZAxis) {
  for (const double z : {1.2, -2.5}) {
    const Vec3 onAxis{0.0, 0.0, z};
    const Vec3 a = tide_perturbation(onAxis, kMoon, kMoonEarthMassRatio);
    for (double c : a) EXPECT_TRUE(std::isfinite(c));
    // The potential is smooth there, so its numerical gradient is the reference.
    expectNear(a, numericalTideGradient(onAxis, kMoon, kMoonEarthMassRatio, 0.0436L), 1e-8,
               "on axis");
    // Approaching the axis from two sides gives the same limit.
    for (const Vec3& near : {Vec3{1e-9, 0.0, z}, Vec3{0.0, -1e-12, z}, Vec3{-1e-300, 1e-300, z}}) {
      expectNear(tide_perturbation(near, kMoon, kMoonEarthMassRatio), a, 1e-8, "near axis");
    }
  }
}

// The term equals the body's attraction on the satellite minus its
// attraction on the Earth, each computed on its own.
TEST(PointMassPerturbation, IsTheDifferenceOfTwoAttractions) {
  for (const auto& [body, massRatio] :
       {std::pair{kMoon, kMoonEarthMassRatio}, std::pair{kSun, kSunEarthMassRatio}}) {
    for (const Vec3& r : kSatellites) {
      const Vec3 toBody = sub(body, r);
      const long double dn = norm(toBody);
      const long double bn = norm(body);
      Vec3 expected{};
      for (int i = 0; i < 3; ++i) {
        expected[i] = static_cast<double>(massRatio *
                                          (toBody[i] / (dn * dn * dn) - body[i] / (bn * bn * bn)));
      }
      expectNear(pointMassPerturbation(r, body, massRatio), expected, 1e-10, "difference");
    }
  }
}

// For a distant body the perturbation tends to the tidal (first-order)
// approximation mu/|b|^3 (3 (b^.r) b^ - r); the relative difference is of
// order |r|/|b|.
TEST(PointMassPerturbation, MatchesTheTidalApproximationForADistantBody) {
  for (const auto& [body, massRatio] :
       {std::pair{kMoon, kMoonEarthMassRatio}, std::pair{kSun, kSunEarthMassRatio}}) {
    for (const Vec3& r : kSatellites) {
      const double bn = norm(body);
      const Vec3 u{body[0] / bn, body[1] / bn, body[2] / bn};
      const double k = massRatio / (bn * bn * bn);
      const Vec3 approx{k * (3.0 * dot(u, r) * u[0] - r[0]), k * (3.0 * dot(u, r) * u[1] - r[1]),
                        k * (3.0 * dot(u, r) * u[2] - r[2])};
      const Vec3 a = pointMassPerturbation(r, body, massRatio);
      EXPECT_LT(norm(sub(a, approx)), 3.0 * norm(r) / bn * norm(approx));
    }
  }
}

TEST(PointMassPerturbation, GrowsWithoutBoundNearTheBody) {
  double previous = 0.0;
  for (const double gap : {1.0, 1e-2, 1e-4}) {
    const double bn = norm(kMoon);
    const Vec3 r{kMoon[0] * (1.0 - gap / bn), kMoon[1] * (1.0 - gap / bn),
                 kMoon[2] * (1.0 - gap / bn)};
    const double size = norm(pointMassPerturbation(r, kMoon, kMoonEarthMassRatio));
    EXPECT_NEAR(size, kMoonEarthMassRatio / (gap * gap), 1e-3 * size);
    EXPECT_GT(size, previous);
    previous = size;
  }
}

// Which parts each combination of switches adds; only the value 1 is on.
TEST(ThirdBodyAcceleration, SwitchesSelectBodiesAndTides) {
  const Vec3 r{-0.4, 1.1, -0.6};
  const Vec3 moon = pointMassPerturbation(r, kMoon, kMoonEarthMassRatio);
  const Vec3 moonTide = tide_perturbation(r, kMoon, kMoonEarthMassRatio);
  const Vec3 sun = pointMassPerturbation(r, kSun, kSunEarthMassRatio);
  const Vec3 sunTide = tide_perturbation(r, kSun, kSunEarthMassRatio);
  struct Case {
    ThirdBodySwitches switches;
    bool moon, moonTide, sun, sunTide;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, false, false, false, false},
      {{0, 1, 0, 1}, false, false, false, false},  // tides need their body
      {{1, 0, 0, 0}, true, false, false, false},
      {{1, 1, 0, 0}, true, true, false, false},
      {{0, 0, 1, 0}, false, false, true, false},
      {{0, 1, 1, 1}, false, false, true, true},
      {{1, 0, 1, 1}, true, false, true, true},
      {{1, 1, 1, 1}, true, true, true, true},
      {{2, 1, -1, 1}, false, false, false, false},  // values other than 1 are off
      {{1, 2, 1, 0}, true, false, true, false},
  };
  for (const Case& c : cases) {
    const ThirdBodySwitches& s = c.switches;
    SCOPED_TRACE(testing::Message() << s.lunar << s.lunarTide << s.solar << s.solarTide);
    Vec3 expected{};
    for (int i = 0; i < 3; ++i) {
      expected[i] = (c.moon ? moon[i] : 0.0) + (c.moonTide ? moonTide[i] : 0.0) +
                    (c.sun ? sun[i] : 0.0) + (c.sunTide ? sunTide[i] : 0.0);
    }
    const Vec3 a = thirdBodyAcceleration(r, kMoon, kSun, s);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], expected[i], 1e-15 * norm(moon));
  }
}

// In km and m/s^2: at 7000 km the lunar perturbation is about
// 2 GM_moon r / d^3 ~ 1.2e-6 m/s^2 (GM_moon = 4902.8 km^3/s^2, d = 384400 km).
TEST(ThirdBodyPerturbationFromBodies, ScalesKilometresToMetresPerSecondSquared) {
  const Vec3 rKm{7000.0, 0.0, 0.0};
  const Vec3 moonKm{384400.0, 0.0, 0.0};
  const Vec3 sunKm{0.0, 149597870.7, 0.0};
  const Vec3 a = thirdBodyPerturbationFromBodies(rKm, moonKm, sunKm, {1, 0, 0, 0});
  const double gmMoonM3S2 = kMoonEarthMassRatio * kEarthGmKm3S2 * 1e9;
  const double d = 384400e3 - 7000e3;
  const double expected = gmMoonM3S2 * (1.0 / (d * d) - 1.0 / (384400e3 * 384400e3));
  EXPECT_NEAR(a[0], expected, 1e-9 * expected);
  EXPECT_NEAR(a[0], 1.2e-6, 0.1e-6);
  EXPECT_EQ(a[1], 0.0);
  EXPECT_EQ(a[2], 0.0);
}

}  // namespace
}  // namespace kesta
