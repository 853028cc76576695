// Post-Newtonian correction, against the Schwarzschild formula evaluated in
// SI units with GM = 3.986004415e14 m^3/s^2 and c = 299792458 m/s.
#include <gtest/gtest.h>

#include <cmath>

#include "kesta/core/constants.h"
#include "kesta/forces/force_terms.h"

namespace kesta {
namespace {

double norm(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// GM/(c^2 r^3) [(4 GM/r - v^2) r + 4 (r.v) v] in SI, returned in m/s^2.
Vec3 schwarzschildSi(const Vec3& rKm, const Vec3& vKmS) {
  const long double gm = 3.986004415e14L;
  const long double c = 299792458.0L;
  long double r[3], v[3];
  for (int i = 0; i < 3; ++i) {
    r[i] = rKm[i] * 1000.0L;
    v[i] = vKmS[i] * 1000.0L;
  }
  const long double rn = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const long double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const long double rv = r[0] * v[0] + r[1] * v[1] + r[2] * v[2];
  const long double k = gm / (c * c * rn * rn * rn);
  Vec3 a{};
  for (int i = 0; i < 3; ++i)
    a[i] = static_cast<double>(k * ((4.0L * gm / rn - v2) * r[i] + 4.0L * rv * v[i]));
  return a;
}

TEST(RelativityPerturbation, MatchesTheSchwarzschildTermInSiUnits) {
  struct Case {
    Vec3 rKm, vKmS;
    const char* what;
  };
  const Case cases[] = {
      {{6778.0, 0.0, 0.0}, {0.0, 7.6686, 0.0}, "circular, 400 km"},
      {{-3000.0, 5200.0, 3100.0}, {-5.1, -1.9, 4.4}, "inclined, climbing"},
      {{0.0, 0.0, 9000.0}, {3.0, 7.2, -1.5}, "over the pole, falling"},
      {{42164.0, 100.0, 0.0}, {0.0, 3.0747, 0.0}, "geostationary"},
  };
  for (const Case& c : cases) {
    const Vec3 expected = schwarzschildSi(c.rKm, c.vKmS);
    const Vec3 a = relativity_perturbation(c.rKm, c.vKmS);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(a[i], expected[i], 1e-9 * norm(expected)) << c.what << " " << i;
  }
}

// Circular orbit: r.v = 0 and v^2 = GM/r, so the term is 3 GM^2/(c^2 r^3)
// along r^: 3 x 6.953485825913944e-10 / r^3 canonical, radial and outward.
TEST(RelativityPerturbation, CircularOrbitIsRadialOutwardWithThreeTimesTheFactor) {
  for (const double radiusKm : {6678.0, 7378.0, 26560.0}) {
    const double speed = std::sqrt(kEarthGmKm3S2 / radiusKm);
    const Vec3 rKm{radiusKm * 0.6, radiusKm * 0.8, 0.0};
    const Vec3 vKmS{-speed * 0.8, speed * 0.6, 0.0};
    const Vec3 a = relativity_perturbation(rKm, vKmS);
    const double rCanonical = radiusKm / kKmPerEarthRadius;
    const double expected = 3.0 * 6.953485825913944e-10 / (rCanonical * rCanonical * rCanonical) *
                            kMS2PerAccelerationUnit;
    EXPECT_NEAR(norm(a), expected, 1e-12 * expected) << radiusKm;
    EXPECT_NEAR(a[0], 0.6 * expected, 1e-12 * expected);
    EXPECT_NEAR(a[1], 0.8 * expected, 1e-12 * expected);
    EXPECT_EQ(a[2], 0.0);
  }
}

}  // namespace
}  // namespace kesta
