// Element transition matrices and Cartesian partials.
//
// Oracles:
//  - the secular J2 model written out here (elements after dt under the
//    rates of Vallado, Fundamentals of Astrodynamics, 4th ed., eq. 9-41),
//    differentiated numerically with a five-point stencil: Phi of kind 1
//    must equal its derivative;
//  - the element conversions of core (classicalToCartesian,
//    nonsingularToCartesian, kind4ToCartesian), differentiated numerically:
//    the Cartesian partials must agree within 1e-7 relative;
//  - closed forms: the column of a, (r/a, -v/(2a)), and the Bessel series
//    I0 against its tabulated values (Abramowitz and Stegun, table 9.8).
#include "kesta/od/element_transition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kesta {
namespace {

constexpr double kPiRef = 3.141592653589793;
constexpr double kDeg = kPiRef / 180.0;

// Elements after dt under two-body motion plus the secular J2 rates.
State6 secularClassical(const State6& x, double dt) {
  const double a = x[0], e = x[1], i = x[2];
  const double n = 1.0 / std::sqrt(a * a * a);
  const double p = a * (1 - e * e);
  const double K = 1.5 * 1.082629989e-3 * n / (p * p);
  const double s2 = std::sin(i) * std::sin(i);
  return {a, e, i, x[3] - K * std::cos(i) * dt, x[4] + K * (2 - 2.5 * s2) * dt,
          x[5] + (n + K * std::sqrt(1 - e * e) * (1 - 1.5 * s2)) * dt};
}

// Kind 3 elements after dt: the eccentricity vector turns with argp'.
State6 secularNonsingular(const State6& x, double dt) {
  const double a = x[0], i = x[1];
  const double e = std::hypot(x[3], x[4]);
  const double n = 1.0 / std::sqrt(a * a * a);
  const double p = a * (1 - e * e);
  const double K = 1.5 * 1.082629989e-3 * n / (p * p);
  const double s2 = std::sin(i) * std::sin(i);
  const double argpDot = K * (2 - 2.5 * s2);
  const double turn = argpDot * dt;
  return {a, i, x[2] - K * std::cos(i) * dt,
          x[3] * std::cos(turn) - x[4] * std::sin(turn),
          x[3] * std::sin(turn) + x[4] * std::cos(turn),
          x[5] + (argpDot + n + K * std::sqrt(1 - e * e) * (1 - 1.5 * s2)) * dt};
}

// Five-point derivative of f with respect to component k.
std::array<double, 6> numericColumn(const std::function<State6(const State6&)>& f, State6 x, int k,
                                    double h) {
  auto at = [&](double delta) {
    State6 y = x;
    y[k] += delta;
    return f(y);
  };
  const State6 m2 = at(-2 * h), m1 = at(-h), p1 = at(h), p2 = at(2 * h);
  std::array<double, 6> d{};
  for (int j = 0; j < 6; ++j) d[j] = (m2[j] - 8 * m1[j] + 8 * p1[j] - p2[j]) / (12 * h);
  return d;
}

struct TransitionCase {
  const char* name;
  State6 classical;
  double dt;
};

// Orbits of every regime, including the critical inclinations where the
// divided forms of the rates would give 0/0: sin^2 i = 2/3 (54.7356 deg) and
// sin^2 i = 0.8 (63.435 deg), the pole and the equator.
const std::vector<TransitionCase> kTransitionCases = {
    {"leo", {1.1, 0.001, 97.4 * kDeg, 1.2, 0.5, 0.3}, 107.0},
    {"critical 54.7356", {1.15, 0.01, std::asin(std::sqrt(2.0 / 3.0)), 0.2, 1.0, 2.0}, 107.0},
    {"critical 63.435", {4.1, 0.7, std::asin(std::sqrt(0.8)), -0.4, 4.7, 0.1}, 321.0},
    {"polar", {1.2, 0.05, 90 * kDeg, 2.0, -1.0, 0.4}, -50.0},
    {"equatorial", {6.6, 0.0002, 0.0, 0.0, 0.1, 3.0}, 1000.0},
};

TEST(ElementTransition, KindOneIsTheDerivativeOfTheSecularModel) {
  for (const auto& c : kTransitionCases) {
    const Matrix8 phi = elementTransition(1, c.classical, c.dt, false, false, 1.0, std::cout);
    for (int k = 0; k < 6; ++k) {
      const auto col =
          numericColumn([&](const State6& x) { return secularClassical(x, c.dt); }, c.classical, k, 1e-4);
      for (int j = 0; j < 6; ++j) {
        ASSERT_TRUE(std::isfinite(phi[j][k])) << c.name;
        EXPECT_NEAR(phi[j][k], col[j], 1e-8 * std::fabs(col[j]) + 1e-9) << c.name << " (" << j << "," << k << ")";
      }
    }
    for (int k = 6; k < 8; ++k) {
      for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(phi[j][k], k == 6 && j == 6 ? 1.0 : 0.0) << c.name;
      }
    }
  }
}

TEST(ElementTransition, KindThreeMatchesTheSecularModelToFirstOrderInTheApsidalTurn) {
  for (const auto& c : kTransitionCases) {
    const State6 ns = classicalToNonsingular(c.classical);
    const Matrix8 phi = elementTransition(3, ns, c.dt, false, false, 1.0, std::cout);
    // The entries are linear in argp' dt; the model turns the eccentricity
    // vector exactly, so they differ at second order in that angle.
    const double a = ns[0], e = std::hypot(ns[3], ns[4]), s2 = std::sin(ns[1]) * std::sin(ns[1]);
    const double K = kOneAndHalfJ2 * std::pow(a, -1.5) / (a * a * (1 - e * e) * (1 - e * e));
    const double turn = std::fabs(K * (2 - 2.5 * s2) * c.dt);
    const double secondOrder = turn * turn + 1e-9;
    for (int k = 0; k < 6; ++k) {
      const auto col =
          numericColumn([&](const State6& x) { return secularNonsingular(x, c.dt); }, ns, k, 1e-5);
      for (int j = 0; j < 6; ++j) {
        ASSERT_TRUE(std::isfinite(phi[j][k])) << c.name;
        EXPECT_NEAR(phi[j][k], col[j], secondOrder * (1 + std::fabs(col[j])))
            << c.name << " (" << j << "," << k << ")";
      }
    }
  }
}

TEST(ElementTransition, TinySpanGivesTheIdentity) {
  for (int kind : {1, 3}) {
    const State6 x = kind == 1 ? kTransitionCases[0].classical
                               : classicalToNonsingular(kTransitionCases[0].classical);
    for (double dt : {0.0, 5e-11, -5e-11}) {
      const Matrix8 phi = elementTransition(kind, x, dt, true, false, 3.0, std::cout);
      for (int j = 0; j < 8; ++j) {
        for (int k = 0; k < 8; ++k) EXPECT_EQ(phi[j][k], j == k && j < 7 ? 1.0 : 0.0);
      }
    }
  }
}

TEST(ElementTransition, EquatorialCircularOrbitHasOnlyMeanMotionTerms) {
  const State6 x{1.2, 0.0, 0.0, 0.3, 0.4, 0.5};
  const double dt = 10.0;
  const Matrix8 phi = elementTransition(1, x, dt, false, false, 1.0, std::cout);
  const double n = std::pow(1.2, -1.5);
  const double K = kOneAndHalfJ2 * n / (1.2 * 1.2);
  EXPECT_EQ(phi[3][2], 0.0);
  EXPECT_EQ(phi[4][2], 0.0);
  EXPECT_EQ(phi[5][2], 0.0);
  EXPECT_EQ(phi[3][1], 0.0);
  EXPECT_EQ(phi[4][1], 0.0);
  EXPECT_EQ(phi[5][1], 0.0);
  EXPECT_NEAR(phi[5][0], -1.5 * n * dt / 1.2 - 3.5 * K * dt / 1.2, 1e-15);
}

// The drag column is the derivative of a and M after dt with respect to
// the area-to-mass ratio under da/dt = -B rho(a) I0(ae/H) a^2 n, held
// constant over dt (first order in the decay).
TEST(ElementTransition, DragColumnFollowsTheDecayRate) {
  const double dragScale = 2.2 * 2.0e-12 * 6378136.3;  // Cd rho_ref R
  for (double e : {0.0, 0.001, 0.02}) {
    const State6 x{1.0 + 440.0 / 6378.1363, e, 51.6 * kDeg, 0.0, 0.0, 0.0};
    const double dt = 107.0;
    const Matrix8 phi = elementTransition(1, x, dt, true, false, dragScale, std::cout);
    const double a = x[0], n = std::pow(a, -1.5);
    const double rho = std::exp((kDragReferenceRadius - a) / kDragScaleHeight);
    const double bessel = std::cyl_bessel_i(0.0, a * e / kDragScaleHeight);
    const double dadt = -dragScale * rho * bessel * a * a * n;  // per unit A/m
    EXPECT_NEAR(phi[0][6], dadt * dt, 1e-12 * std::fabs(dadt * dt));
    // dM = int int dn/da da/dt = -1.5 n / a * dadt * dt^2 / 2
    EXPECT_NEAR(phi[5][6], -0.75 * n / a * dadt * dt * dt, 1e-12 * std::fabs(dadt * dt * dt));
    EXPECT_EQ(phi[6][6], 1.0);
  }
  // Kind 3 gives the same column for the same orbit.
  const State6 c{1.07, 0.01, 0.9, 0.1, 0.2, 0.3};
  const Matrix8 p1 = elementTransition(1, c, 50.0, true, false, 1.5, std::cout);
  const Matrix8 p3 = elementTransition(3, classicalToNonsingular(c), 50.0, true, false, 1.5, std::cout);
  EXPECT_NEAR(p3[0][6], p1[0][6], 1e-13 * std::fabs(p1[0][6]));
  EXPECT_NEAR(p3[5][6], p1[5][6], 1e-13 * std::fabs(p1[5][6]));
}

TEST(ElementTransition, BesselSeriesMatchesTabulatedValues) {
  EXPECT_EQ(besselI0Series(0.0), 1.0);
  // Abramowitz and Stegun table 9.8: I0(1) = 1.266065878, I0(5) = 27.23987182;
  // and I0(20) = 4.355828256e7.
  EXPECT_NEAR(besselI0Series(1.0), 1.2660658777520082, 1e-13);
  EXPECT_NEAR(besselI0Series(5.0), 27.239871823604442, 27.24 * 1e-12);
  EXPECT_NEAR(besselI0Series(20.0), 43558282.559553534, 4.36e7 * 1e-12);
}

TEST(ElementTransition, RadiationPressureFlagHasNoDerivatives) {
  std::ostringstream out;
  const Matrix8 phi = elementTransition(1, kTransitionCases[0].classical, 10.0, false, true, 1.0, out);
  EXPECT_EQ(out.str(), " unfinished part!\n");
  EXPECT_EQ(phi[7][7], 1.0);
  for (int j = 0; j < 7; ++j) EXPECT_EQ(phi[j][7], 0.0);
}

TEST(ElementTransition, RejectsKindsWithoutMatrixAndNonEllipses) {
  const State6 x = kTransitionCases[0].classical;
  EXPECT_THROW(elementTransition(2, x, 1.0, false, false, 1.0, std::cout), std::invalid_argument);
  EXPECT_THROW(elementTransition(4, x, 1.0, false, false, 1.0, std::cout), std::invalid_argument);
  EXPECT_THROW(elementTransition(1, {1.1, 1.0, 0.1, 0, 0, 0}, 1.0, false, false, 1.0, std::cout), std::invalid_argument);
  EXPECT_THROW(elementTransition(1, {-1.1, 0.1, 0.1, 0, 0, 0}, 1.0, false, false, 1.0, std::cout), std::invalid_argument);
  EXPECT_THROW(elementTransition(3, {1.1, 0.1, 0.1, 0.8, 0.8, 0}, 1.0, false, false, 1.0, std::cout), std::invalid_argument);
  EXPECT_THROW(elementTransition(1, {1.1, NAN, 0.1, 0, 0, 0}, 1.0, false, false, 1.0, std::cout), std::invalid_argument);
}

// ---- Cartesian partials -----------------------------------------------------

struct PartialsCase {
  const char* name;
  State6 classical;
};

const std::vector<PartialsCase> kPartialsCases = {
    {"leo", {1.1, 0.001, 97.4 * kDeg, 1.2, 0.5, 0.3}},
    {"eccentric", {4.1, 0.3, 63.4 * kDeg, -0.4, 4.7, 2.5}},
    {"retrograde", {1.3, 0.05, 150 * kDeg, 3.0, -2.0, -1.0}},
    {"critical", {1.15, 0.01, std::asin(std::sqrt(2.0 / 3.0)), 0.2, 1.0, 2.0}},
    {"low inclination", {6.6, 0.02, 0.5 * kDeg, 0.7, 0.1, 3.0}},
};

void expectColumnsAgree(const Matrix6& C, const std::function<State6(const State6&)>& f, const State6& x,
                        const char* name, int kind) {
  for (int k = 0; k < 6; ++k) {
    const auto col = numericColumn(f, x, k, 1e-4 * (k == 0 ? x[0] : 1.0));
    double scale = 0;
    for (int j = 0; j < 6; ++j) scale = std::fmax(scale, std::fabs(col[j]));
    for (int j = 0; j < 6; ++j) {
      EXPECT_NEAR(C[j][k], col[j], 1e-7 * scale)
          << name << " kind " << kind << " (" << j << "," << k << ")";
    }
  }
}

TEST(CartesianPartials, AgreeWithNumericalDerivativesOfTheConversions) {
  for (const auto& c : kPartialsCases) {
    expectColumnsAgree(cartesianPartials(1, c.classical), classicalToCartesian, c.classical, c.name, 1);
    const State6 ns = classicalToNonsingular(c.classical);
    expectColumnsAgree(cartesianPartials(3, ns), nonsingularToCartesian, ns, c.name, 3);
    const State6 k4 = classicalToKind4(c.classical);
    expectColumnsAgree(cartesianPartials(4, k4), kind4ToCartesian, k4, c.name, 4);
  }
}

TEST(CartesianPartials, SmoothThroughCircularAndEquatorialOrbits) {
  // e = 0 in kind 3 and e = 0, i = 0 in kind 4, where the classical
  // elements are singular.
  const State6 ns{1.1, 0.9, 0.3, 0.0, 0.0, 1.0};
  expectColumnsAgree(cartesianPartials(3, ns), nonsingularToCartesian, ns, "circular", 3);
  const State6 k4{1.1, 0.0, 0.0, 0.0, 0.0, 1.0};
  const Matrix6 C = cartesianPartials(4, k4);
  for (const auto& row : C) {
    for (double v : row) EXPECT_TRUE(std::isfinite(v));
  }
  // Circular equatorial orbit at longitude 1 rad: dz/dq = -2 r cos(L) (tilt
  // about the p direction), dz/dp = 2 r sin(L); d(vz)/dq = 2 v sin L.
  const double r = 1.1, v = 1 / std::sqrt(1.1);
  EXPECT_NEAR(C[2][3], 2 * r * std::sin(1.0), 1e-12);
  EXPECT_NEAR(C[2][4], -2 * r * std::cos(1.0), 1e-12);
  EXPECT_NEAR(C[5][3], 2 * v * std::cos(1.0), 1e-12);
  EXPECT_NEAR(C[5][4], 2 * v * std::sin(1.0), 1e-12);
}

TEST(CartesianPartials, SemiMajorAxisColumnIsRadialScaling) {
  // With M fixed, r scales with a and v with a^(-1/2).
  for (const auto& c : kPartialsCases) {
    const Matrix6 C = cartesianPartials(1, c.classical);
    const State6 s = classicalToCartesian(c.classical);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(C[j][0], s[j] / c.classical[0], 1e-13) << c.name;
      EXPECT_NEAR(C[j + 3][0], -s[j + 3] / (2 * c.classical[0]), 1e-13) << c.name;
    }
  }
}

TEST(CartesianPartials, CartesianKindIsTheIdentityAndOthersAreRejected) {
  const Matrix6 C = cartesianPartials(2, {1, 2, 3, 4, 5, 6});
  for (int j = 0; j < 6; ++j) {
    for (int k = 0; k < 6; ++k) EXPECT_EQ(C[j][k], j == k ? 1.0 : 0.0);
  }
  EXPECT_THROW(cartesianPartials(5, {1.1, 0, 0, 0, 0, 0}), std::invalid_argument);
  EXPECT_THROW(cartesianPartials(1, {1.1, 1.2, 0, 0, 0, 0}), std::invalid_argument);
}

}  // namespace
}  // namespace kesta
