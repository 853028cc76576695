// The gravity field in the Earth-fixed frame, checked against independent
// references: closed-form Legendre functions and the standard library's
// associated Legendre functions, the analytic J2 acceleration, the numerical
// gradient of an independently summed potential, the latitude/longitude
// form of the field away from the axis, and symmetry about the axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "kesta/forces/gravity.h"

namespace kesta {
namespace {

constexpr double kC20 = -4.84165371736e-4;  // EGM96 C̄2,0

double norm(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// A deterministic full field to degree 50: the real C̄2,0 and pseudo-random
// coefficients of Kaula-like size 1e-5/n^2 elsewhere (S̄n,0 = 0).
GravityCoefficients syntheticField() {
  GravityCoefficients coeffs;
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0 * 2.0 - 1.0;  // [-1, 1)
  };
  for (int n = 2; n <= kGravityMaxDegree; ++n) {
    for (int m = 0; m <= n; ++m) {
      const double scale = 1e-5 / (n * n);
      const double c = next() * scale;
      const double s = m == 0 ? 0.0 : next() * scale;
      coeffs.set(n, m, c, s);
    }
  }
  coeffs.set(2, 0, kC20, 0.0);
  return coeffs;
}

// Fully normalized P̄nm(w) from the standard library's unnormalized function
// (no Condon–Shortley phase), normalized with log-gamma factorials.
double referenceLegendre(int n, int m, double w) {
  const double lognorm = 0.5 * (std::log((m == 0 ? 1.0 : 2.0) * (2 * n + 1)) +
                                std::lgamma(n - m + 1.0) - std::lgamma(n + m + 1.0));
  return std::exp(lognorm) * std::assoc_legendre(static_cast<unsigned>(n),
                                                 static_cast<unsigned>(m), w);
}

// Potential U = sum r^-(n+1) P̄nm(sin φ) (C̄ cos mλ + S̄ sin mλ), summed
// directly with the reference Legendre functions.
double referencePotential(const GravityCoefficients& coeffs, int nMax, bool tesseral,
                          const Vec3& r) {
  const double rr = norm(r);
  const double w = r[2] / rr;
  const double lambda = std::atan2(r[1], r[0]);
  double u = 0.0;
  for (int n = 2; n <= nMax; ++n) {
    for (int m = 0; m <= (tesseral ? n : 0); ++m) {
      u += std::pow(rr, -(n + 1)) * referenceLegendre(n, m, w) *
           (coeffs.C(n, m) * std::cos(m * lambda) + coeffs.S(n, m) * std::sin(m * lambda));
    }
  }
  return u;
}

// Fourth-order central-difference gradient of the reference potential.
Vec3 numericalGradient(const GravityCoefficients& coeffs, int nMax, bool tesseral, const Vec3& r,
                       double h) {
  Vec3 g{};
  for (int i = 0; i < 3; ++i) {
    auto at = [&](double d) {
      Vec3 p = r;
      p[i] += d;
      return referencePotential(coeffs, nMax, tesseral, p);
    };
    g[i] = (8.0 * (at(h) - at(-h)) - (at(2 * h) - at(-2 * h))) / (12.0 * h);
  }
  return g;
}

// Analytic J2 acceleration (GM = R = 1), J2 = -sqrt(5) C̄2,0.
Vec3 j2Acceleration(const Vec3& r) {
  const double j2 = -std::sqrt(5.0) * kC20;
  const double rr = norm(r);
  const double zr2 = r[2] * r[2] / (rr * rr);
  const double k = -1.5 * j2 / std::pow(rr, 5);
  return {k * r[0] * (1.0 - 5.0 * zr2), k * r[1] * (1.0 - 5.0 * zr2), k * r[2] * (3.0 - 5.0 * zr2)};
}

Vec3 fromLatLon(double radius, double latDeg, double lonDeg) {
  const double lat = latDeg * std::numbers::pi / 180.0;
  const double lon = lonDeg * std::numbers::pi / 180.0;
  return {radius * std::cos(lat) * std::cos(lon), radius * std::cos(lat) * std::sin(lon),
          radius * std::sin(lat)};
}

TEST(NormalizedLegendre, LowDegreesMatchClosedForms) {
  struct Case {
    int n, m;
    double (*p)(double w, double c);
    double (*dp)(double w, double c);
  };
  // c = cos φ = sqrt(1 - w^2).
  const Case cases[] = {
      {1, 0, [](double w, double) { return std::sqrt(3.0) * w; },
       [](double, double) { return std::sqrt(3.0); }},
      {1, 1, [](double, double c) { return std::sqrt(3.0) * c; },
       [](double w, double c) { return -std::sqrt(3.0) * w / c; }},
      {2, 0, [](double w, double) { return std::sqrt(5.0) / 2 * (3 * w * w - 1); },
       [](double w, double) { return 3 * std::sqrt(5.0) * w; }},
      {2, 1, [](double w, double c) { return std::sqrt(15.0) * w * c; },
       [](double w, double c) { return std::sqrt(15.0) * (1 - 2 * w * w) / c; }},
      {2, 2, [](double, double c) { return std::sqrt(15.0) / 2 * c * c; },
       [](double w, double) { return -std::sqrt(15.0) * w; }},
      {3, 0, [](double w, double) { return std::sqrt(7.0) / 2 * (5 * w * w * w - 3 * w); },
       [](double w, double) { return std::sqrt(7.0) / 2 * (15 * w * w - 3); }},
      {3, 1, [](double w, double c) { return std::sqrt(42.0) / 4 * (5 * w * w - 1) * c; },
       [](double w, double c) { return std::sqrt(42.0) / 4 * (11 * w - 15 * w * w * w) / c; }},
      {3, 2, [](double w, double c) { return std::sqrt(105.0) / 2 * w * c * c; },
       [](double w, double) { return std::sqrt(105.0) / 2 * (1 - 3 * w * w); }},
      {3, 3, [](double, double c) { return std::sqrt(70.0) / 4 * c * c * c; },
       [](double w, double c) { return -3 * std::sqrt(70.0) / 4 * w * c; }},
  };
  NormalizedLegendre leg;
  for (double w : {-0.95, -0.4, 0.0, 0.3, 0.8}) {
    normalizedLegendre(w, 3, leg);
    const double c = std::sqrt(1 - w * w);
    EXPECT_EQ(leg.P[0][0], 1.0);
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "n=" << k.n << " m=" << k.m << " w=" << w);
      EXPECT_NEAR(leg.P[k.n][k.m], k.p(w, c), 1e-14);
      EXPECT_NEAR(leg.dP[k.n][k.m], k.dp(w, c), 1e-13);
    }
    EXPECT_EQ(leg.P[4][0], 0.0) << "degrees above nMax stay zero";
  }
}

TEST(NormalizedLegendre, AllDegreesMatchStandardLibraryAndNumericalDerivative) {
  NormalizedLegendre leg;
  NormalizedLegendre plus;
  NormalizedLegendre minusH;
  const double h = 1e-6;
  for (double w : {-0.7, 0.05, 0.6}) {
    normalizedLegendre(w, 51, leg);
    normalizedLegendre(w + h, 51, plus);
    normalizedLegendre(w - h, 51, minusH);
    for (int n = 0; n <= 51; ++n) {
      for (int m = 0; m <= n; ++m) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " m=" << m << " w=" << w);
        const double ref = referenceLegendre(n, m, w);
        EXPECT_NEAR(leg.P[n][m], ref, 1e-12 * std::max(1.0, std::abs(ref)));
        if (n >= 2) {
          const double numeric = (plus.P[n][m] - minusH.P[n][m]) / (2 * h);
          EXPECT_NEAR(leg.dP[n][m], numeric, 1e-6 * std::max(1.0, std::abs(numeric)));
        }
      }
    }
  }
}

TEST(GravityField, DegreeTwoZonalMatchesAnalyticJ2) {
  GravityCoefficients coeffs;
  coeffs.set(2, 0, kC20, 0.0);
  const Vec3 points[] = {fromLatLon(1.1, 0, 0),      fromLatLon(1.1, 45, 30),
                         fromLatLon(2.5, -60, 200),  fromLatLon(1.05, 89.999, 10),
                         {0.0, 0.0, 1.3},            {0.0, 0.0, -1.3},
                         {1e-9, -2e-9, 1.2}};
  for (const Vec3& r : points) {
    for (bool tesseral : {false, true}) {
      SCOPED_TRACE(testing::Message() << "r=(" << r[0] << "," << r[1] << "," << r[2] << ")");
      const Vec3 a = gravityAccelerationFixed(coeffs, 2, tesseral, r);
      const Vec3 ref = j2Acceleration(r);
      EXPECT_LT(norm(minus(a, ref)), 1e-15 * norm(ref) + 1e-20);
    }
  }
}

TEST(GravityField, EquatorialDegreeTwoIsRadialAndPointsInward) {
  GravityCoefficients coeffs;
  coeffs.set(2, 0, kC20, 0.0);
  const double p20AtEquator = -std::sqrt(5.0) / 2;
  for (double lon : {0.0, 73.0, 181.0, 300.0}) {
    const Vec3 r = fromLatLon(1.2, 0, lon);
    const Vec3 a = gravityAccelerationFixed(coeffs, 2, false, r);
    const double k = -kC20 * std::pow(1.2, -5) * 3 * p20AtEquator;
    EXPECT_NEAR(a[0], k * r[0], 1e-18);
    EXPECT_NEAR(a[1], k * r[1], 1e-18);
    EXPECT_EQ(a[2], 0.0);
    EXPECT_LT(a[0] * r[0] + a[1] * r[1], 0.0) << "towards the Earth for a negative C̄2,0";
  }
}

// The field is the gradient of the potential, at degree and order 50, at
// points from the equator to the pole itself.
TEST(GravityField, EqualsNumericalGradientOfPotential) {
  const GravityCoefficients coeffs = syntheticField();
  struct Case {
    Vec3 r;
    int order;
    bool tesseral;
  };
  const Case cases[] = {
      {fromLatLon(1.08, 12, 40), 50, true},  {fromLatLon(1.3, -35, 250), 50, true},
      {fromLatLon(1.1, 84, 120), 50, true},  {fromLatLon(1.1, -89.5, 15), 50, true},
      {{0.0, 0.0, 1.12}, 50, true},          {{0.0, 0.0, -1.12}, 20, true},
      {fromLatLon(1.1, 84, 120), 50, false}, {fromLatLon(1.5, 3, 3), 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "r=(" << c.r[0] << "," << c.r[1] << "," << c.r[2]
                                    << ") order " << c.order << " tesseral " << c.tesseral);
    const Vec3 a = gravityAccelerationFixed(coeffs, c.order, c.tesseral, c.r);
    const Vec3 g = numericalGradient(coeffs, c.order, c.tesseral, c.r, 2e-3);
    EXPECT_LT(norm(minus(a, g)), 1e-9 * norm(g));
  }
}

// Away from the axis, the Cartesian evaluation agrees with the
// latitude/longitude form built on the Legendre column recursions.
TEST(GravityField, AgreesWithLatitudeLongitudeFormAwayFromAxis) {
  const GravityCoefficients coeffs = syntheticField();
  for (double lat : {-80.0, -45.0, -5.0, 0.0, 20.0, 60.0, 88.0}) {
    for (double lon : {0.0, 95.0, 190.0, 333.0}) {
      for (double radius : {1.02, 1.6, 6.6}) {
        for (int order : {2, 8, 50}) {
          for (bool tesseral : {false, true}) {
            const Vec3 r = fromLatLon(radius, lat, lon);
            const Vec3 a = gravityAccelerationFixed(coeffs, order, tesseral, r);
            const Vec3 ref = gravityAccelerationFixedSpherical(coeffs, order, tesseral, r);
            EXPECT_LT(norm(minus(a, ref)), 1e-12 * norm(ref))
                << "lat " << lat << " lon " << lon << " radius " << radius << " order " << order
                << " tesseral " << tesseral;
          }
        }
      }
    }
  }
}

TEST(GravityField, ZonalFieldIsSymmetricAboutTheAxis) {
  const GravityCoefficients coeffs = syntheticField();
  const Vec3 r = fromLatLon(1.15, 37, 21);
  const Vec3 a0 = gravityAccelerationFixed(coeffs, 50, false, r);
  for (double angle : {0.3, 1.7, 3.1, 5.9}) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const Vec3 rRot{c * r[0] - s * r[1], s * r[0] + c * r[1], r[2]};
    const Vec3 aRot = gravityAccelerationFixed(coeffs, 50, false, rRot);
    const Vec3 expected{c * a0[0] - s * a0[1], s * a0[0] + c * a0[1], a0[2]};
    EXPECT_LT(norm(minus(aRot, expected)), 1e-14 * norm(a0)) << "angle " << angle;
  }
  // The tesseral terms of this field do break the symmetry.
  const Vec3 t0 = gravityAccelerationFixed(coeffs, 50, true, r);
  const Vec3 t1 = gravityAccelerationFixed(coeffs, 50, true, {-r[1], r[0], r[2]});
  EXPECT_GT(norm(minus(t1, Vec3{-t0[1], t0[0], t0[2]})), 1e-9);
}

// Polar orbits cross the axis every revolution: the field must stay finite
// there and join the values just off the axis continuously.
TEST(GravityField, FiniteAndContinuousOnTheAxis) {
  const GravityCoefficients coeffs = syntheticField();
  for (double zSign : {1.0, -1.0}) {
    const Vec3 pole{0.0, 0.0, zSign * 1.1};
    for (bool tesseral : {true, false}) {
      const Vec3 aPole = gravityAccelerationFixed(coeffs, 50, tesseral, pole);
      for (double v : aPole) EXPECT_TRUE(std::isfinite(v));
      for (double offset : {1e-3, 1e-6, 1e-9, 1e-12, 1e-300}) {
        for (double lon : {0.0, 2.0, 4.5}) {
          const Vec3 r{offset * std::cos(lon), offset * std::sin(lon), pole[2]};
          const Vec3 a = gravityAccelerationFixed(coeffs, 50, tesseral, r);
          // The field is smooth: the change is at most of first order in the offset.
          EXPECT_LT(norm(minus(a, aPole)), 10.0 * offset + 1e-17)
              << "offset " << offset << " lon " << lon << " tesseral " << tesseral;
        }
      }
    }
  }
}

// A 7000 km circular orbit inclined 45°, integrated for one day under the
// central term plus degree 2 (the zonal field is the same in the inertial
// frame whatever the Earth's rotation angle), regresses its node at the
// first-order J2 rate -1.5 n J2 (R/p)^2 cos i. The secular rate is the
// least-squares slope of the node over the day, which averages out the
// twice-per-revolution short-period terms.
TEST(GravityField, DegreeTwoRegressesTheNodeAtTheJ2Rate) {
  GravityCoefficients coeffs;
  coeffs.set(2, 0, kC20, 0.0);
  const double a = 7000.0 / 6378.1363;  // Earth radii
  const double inc = std::numbers::pi / 4;
  const double node0 = 0.5;
  const double speed = std::sqrt(1.0 / a);  // GM = 1
  using State = std::array<double, 6>;
  State s{a * std::cos(node0), a * std::sin(node0), 0.0,
          -speed * std::sin(node0) * std::cos(inc), speed * std::cos(node0) * std::cos(inc),
          speed * std::sin(inc)};
  auto rates = [&coeffs](const State& y) {
    const Vec3 r{y[0], y[1], y[2]};
    const double r3 = std::pow(norm(r), 3);
    const Vec3 g = gravityAccelerationFixed(coeffs, 2, false, r);
    return State{y[3], y[4], y[5], -y[0] / r3 + g[0], -y[1] / r3 + g[1], -y[2] / r3 + g[2]};
  };
  auto node = [](const State& y) {
    const double hx = y[1] * y[5] - y[2] * y[4];
    const double hy = y[2] * y[3] - y[0] * y[5];
    return std::atan2(hx, -hy);
  };
  const double day = 107.08827833401756;  // canonical time units
  const int steps = 12000;
  const double dt = day / steps;
  // Least-squares slope of node(t). First-order theory from osculating
  // initial elements: agreement to about 0.4 % is expected.
  double st = 0, sn = 0, stt = 0, stn = 0;
  for (int k = 0; k <= steps; ++k) {
    const double t = k * dt;
    const double om = node(s);
    st += t;
    sn += om;
    stt += t * t;
    stn += t * om;
    auto axpy = [](const State& y, double f, const State& d) {
      State out;
      for (int i = 0; i < 6; ++i) out[i] = y[i] + f * d[i];
      return out;
    };
    const State k1 = rates(s);
    const State k2 = rates(axpy(s, dt / 2, k1));
    const State k3 = rates(axpy(s, dt / 2, k2));
    const State k4 = rates(axpy(s, dt, k3));
    for (int i = 0; i < 6; ++i) s[i] += dt / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
  }
  const double count = steps + 1;
  const double slope = (count * stn - st * sn) / (count * stt - st * st);
  const double j2 = -std::sqrt(5.0) * kC20;
  const double theory = -1.5 * std::sqrt(1.0 / (a * a * a)) * j2 / (a * a) * std::cos(inc);
  EXPECT_NEAR(slope / theory, 1.0, 0.01) << "slope " << slope << " theory " << theory;
}

TEST(GravityField, DegreeLimitsAndZeroField) {
  const GravityCoefficients coeffs = syntheticField();
  const Vec3 r = fromLatLon(1.2, 25, 80);
  // Orders above 50 are summed to degree 50 only.
  const Vec3 a50 = gravityAccelerationFixed(coeffs, 50, true, r);
  const Vec3 a51 = gravityAccelerationFixed(coeffs, 51, true, r);
  const Vec3 a9999 = gravityAccelerationFixed(coeffs, 9999, true, r);
  EXPECT_EQ(a51, a50);
  EXPECT_EQ(a9999, a50);
  // Orders below 2 sum nothing.
  for (int order : {1, 0, -3}) {
    EXPECT_EQ(gravityAccelerationFixed(coeffs, order, true, r), (Vec3{0.0, 0.0, 0.0}));
  }
  // No coefficients, no field.
  EXPECT_EQ(gravityAccelerationFixed(GravityCoefficients{}, 50, true, r), (Vec3{0.0, 0.0, 0.0}));
  // A lone degree-5 term appears from order 5 on, not before.
  GravityCoefficients lone;
  lone.set(5, 3, 1e-6, -2e-6);
  EXPECT_EQ(gravityAccelerationFixed(lone, 4, true, r), (Vec3{0.0, 0.0, 0.0}));
  EXPECT_GT(norm(gravityAccelerationFixed(lone, 5, true, r)), 1e-8);
  EXPECT_EQ(gravityAccelerationFixed(lone, 50, false, r), (Vec3{0.0, 0.0, 0.0}));
}

}  // namespace
}  // namespace kesta
