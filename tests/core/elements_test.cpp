// Element conversions, Kepler solvers, interpolation and vector utilities.
// Reference values come from closed forms (circular velocity sqrt(mu/a),
// perigee radius a(1-e), the vis-viva energy, the angular momentum
// sqrt(mu a (1-e^2)) and its direction) and from the textbook perifocal
// formulas in terms of the true anomaly (Vallado, Fundamentals of
// Astrodynamics, 4th ed., algorithm 10 "COE2RV"), evaluated independently here.
#include "kesta/core/elements.h"

#include <gtest/gtest.h>

#include "support/console_capture.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <vector>

namespace kesta {
namespace {

using test_support::ConsoleCapture;

constexpr double kPiRef = 3.141592653589793;

// Cartesian state (GM = 1) of classical elements by the perifocal formulas in
// the true anomaly, with E from a converged Newton solution.
State6 referenceCartesian(const State6& c) {
  const double a = c[0], e = c[1], i = c[2], raan = c[3], argp = c[4];
  double M = std::fmod(c[5], 2 * kPiRef);
  double E = M;
  for (int k = 0; k < 100; ++k) E -= (E - e * std::sin(E) - M) / (1 - e * std::cos(E));
  const double f = 2 * std::atan2(std::sqrt(1 + e) * std::sin(E / 2), std::sqrt(1 - e) * std::cos(E / 2));
  const double p = a * (1 - e * e);
  const double r = p / (1 + e * std::cos(f));
  const double u = argp + f;
  const double cu = std::cos(u), su = std::sin(u), cO = std::cos(raan), sO = std::sin(raan);
  const double ci = std::cos(i), si = std::sin(i);
  const double k = std::sqrt(1 / p);
  const double A = su + e * std::sin(argp);
  const double B = cu + e * std::cos(argp);
  return {r * (cu * cO - su * sO * ci), r * (cu * sO + su * cO * ci), r * su * si,
          -k * (cO * A + sO * ci * B), -k * (sO * A - cO * ci * B), k * si * B};
}

double norm3(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

void expectStateNear(const State6& actual, const State6& expected, double tol, const char* what) {
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(actual[j], expected[j], tol) << what << " component " << j;
}

// Elliptic orbits of every orientation (canonical units, radians); angles
// within (-pi, pi] so that Cartesian -> classical returns them unchanged.
const std::vector<State6> kOrbits = {
    {1.0974992804716324, 0.01, kPiRef / 4, kPiRef / 6, kPiRef / 3, kPiRef / 2},
    {1.1, 0.001, 1.7, -2.0, 0.4, 3.0},           // retrograde, near circular
    {4.2, 0.7, 0.3, 2.9, -1.2, -0.1},            // highly eccentric
    {1.05, 0.2, 1.0e-3, 0.5, -3.0, 1.0},         // near equatorial
    {6.6, 0.05, 2.8, -0.7, 2.2, -2.5},           // strongly retrograde
};

TEST(UnitConversions, StoredFactorsAndInverses) {
  const State6 c = elementsToCanonical({7000, 0.01, 45, 30, 60, 90});
  EXPECT_DOUBLE_EQ(c[0], 1.0974992804716324);
  EXPECT_EQ(c[1], 0.01);
  EXPECT_DOUBLE_EQ(c[2], kPiRef / 4);
  EXPECT_DOUBLE_EQ(c[3], kPiRef / 6);
  EXPECT_DOUBLE_EQ(c[4], kPiRef / 3);
  EXPECT_DOUBLE_EQ(c[5], kPiRef / 2);
  expectStateNear(classicalToKmDeg(c), {7000, 0.01, 45, 30, 60, 90}, 1e-9, "back to km, deg");

  const State6 x = cartesianToCanonical({6378.1363, -12756.2726, 0, 7.905366149846076, 0, -1});
  expectStateNear(x, {1, -2, 0, 1, 0, -0.12649635463367764}, 1e-15, "to canonical");
  expectStateNear(cartesianToKmKms(x), {6378.1363, -12756.2726, 0, 7.905366149846076, 0, -1},
                  1e-9, "back to km, km/s");
}

TEST(ClassicalToCartesian, EquatorialCircularUnitOrbit) {
  const State6 x = classicalToCartesian({1, 0, 0, 0, 0, 0});
  expectStateNear(x, {1, 0, 0, 0, 1, 0}, 0.0, "unit circle");
}

TEST(ClassicalToCartesian, ClosedFormsOfTheTwoBodyOrbit) {
  for (const State6& c : kOrbits) {
    const double a = c[0], e = c[1];
    const State6 x = classicalToCartesian(c);
    const double r = norm3(x[0], x[1], x[2]);
    const double v = norm3(x[3], x[4], x[5]);
    EXPECT_NEAR(v * v / 2 - 1 / r, -1 / (2 * a), 1e-13) << "vis-viva energy, a = " << a;
    const double h[3] = {x[1] * x[5] - x[2] * x[4], x[2] * x[3] - x[0] * x[5],
                         x[0] * x[4] - x[1] * x[3]};
    EXPECT_NEAR(norm3(h[0], h[1], h[2]), std::sqrt(a * (1 - e * e)), 1e-13) << "|h|";
    // h points to (sin i sin RAAN, -sin i cos RAAN, cos i).
    const double hn = norm3(h[0], h[1], h[2]);
    EXPECT_NEAR(h[0] / hn, std::sin(c[2]) * std::sin(c[3]), 1e-13);
    EXPECT_NEAR(h[1] / hn, -std::sin(c[2]) * std::cos(c[3]), 1e-13);
    EXPECT_NEAR(h[2] / hn, std::cos(c[2]), 1e-13);
    expectStateNear(x, referenceCartesian(c), 1e-12, "perifocal formulas");
  }
}

TEST(ClassicalToCartesian, CircularSpeedAndApsides) {
  // Circular LEO at 7000 km: speed sqrt(GM/a) = 7.5460 km/s.
  const State6 circular = classicalToCartesian(elementsToCanonical({7000, 0, 51.6, 10, 0, 33}));
  const State6 kmKms = cartesianToKmKms(circular);
  EXPECT_NEAR(norm3(kmKms[3], kmKms[4], kmKms[5]), std::sqrt(398600.4415 / 7000), 1e-9);
  EXPECT_NEAR(norm3(kmKms[0], kmKms[1], kmKms[2]), 7000, 1e-8);

  // Perigee (M = 0) at a(1 - e), apogee (M = pi) at a(1 + e).
  const double a = 2.0, e = 0.3;
  const State6 perigee = classicalToCartesian({a, e, 0.4, 0.2, 0.1, 0});
  const State6 apogee = classicalToCartesian({a, e, 0.4, 0.2, 0.1, kPiRef});
  EXPECT_NEAR(norm3(perigee[0], perigee[1], perigee[2]), a * (1 - e), 1e-14);
  EXPECT_NEAR(norm3(apogee[0], apogee[1], apogee[2]), a * (1 + e), 1e-14);
  EXPECT_NEAR(norm3(perigee[3], perigee[4], perigee[5]), std::sqrt((1 + e) / (a * (1 - e))), 1e-14);
}

TEST(ClassicalToCartesian, MeanAnomalyIsReducedToOneTurnFirst) {
  const State6 base{1.3, 0.2, 0.5, 0.1, 0.7, 0};
  const struct {
    double given;
    double reduced;
  } cases[] = {{-0.5, 6.283185307179586 - 0.5}, {7.0, 7.0 - 6.283185307179586}};
  for (const auto& c : cases) {
    State6 given = base;
    given[5] = c.given;
    State6 reduced = base;
    reduced[5] = c.reduced;
    expectStateNear(classicalToCartesian(given), classicalToCartesian(reduced), 0.0, "reduced M");
  }
}

TEST(CartesianToClassical, RecoversTheElements) {
  for (const State6& c : kOrbits) {
    expectStateNear(cartesianToClassical(classicalToCartesian(c)), c, 2e-11, "round trip");
  }
}

TEST(CartesianToClassical, EquatorialCircularOrbitHasNodeAtPi) {
  // h = (+0, -0, 1): atan2(+0, -0) gives pi.
  const State6 c = cartesianToClassical({1, 0, 0, 0, 1, 0});
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[1], 0.0);
  EXPECT_EQ(c[2], 0.0);
  EXPECT_EQ(c[3], kPiRef);
  EXPECT_EQ(c[4], 0.0);
  EXPECT_EQ(c[5], 0.0);
}

TEST(Nonsingular, DefinitionAndInverse) {
  const State6 c{1.0974992804716324, 0.01, kPiRef / 4, kPiRef / 6, kPiRef / 3, kPiRef / 2};
  const State6 n = classicalToNonsingular(c);
  expectStateNear(n, {c[0], c[2], c[3], 0.005, 0.01 * std::sqrt(3.0) / 2, 5 * kPiRef / 6}, 1e-15,
                  "definition");
  expectStateNear(nonsingularToClassical(n), c, 1e-14, "inverse");
  expectStateNear(nonsingularToCartesian(n), classicalToCartesian(c), 1e-14, "via classical");
  for (const State6& orbit : kOrbits) {
    const State6 back = cartesianToNonsingular(classicalToCartesian(orbit));
    expectStateNear(back, classicalToNonsingular(orbit), 2e-11, "Cartesian -> non-singular");
  }
}

TEST(Nonsingular, ArgumentOfPerigeeRangeAndCircularOrbit) {
  // eta < 0 puts the argument of perigee in (pi, 2 pi).
  const State6 c = nonsingularToClassical({1.2, 0.5, 0.3, 0.05, -0.02, 1.0});
  EXPECT_GT(c[4], kPiRef);
  EXPECT_LT(c[4], 2 * kPiRef);
  EXPECT_NEAR(c[4], 2 * kPiRef - std::atan2(0.02, 0.05), 1e-14);
  EXPECT_NEAR(c[5], std::fmod(1.0 - c[4], 2 * kPiRef), 1e-15);
  EXPECT_LT(c[5], 0.0);  // fmod keeps the sign of lambda - argp

  // A circular orbit: argp = 0 and M = lambda reduced by fmod with its sign.
  const struct {
    double lambda;
    double M;
  } circular[] = {{1.5, 1.5}, {8.0, 8.0 - 6.283185307179586}, {-7.0, -7.0 + 6.283185307179586}};
  for (const auto& k : circular) {
    const State6 back = nonsingularToClassical(classicalToNonsingular({1.1, 0, 0.9, 0.2, 0.7, k.lambda - 0.7}));
    EXPECT_EQ(back[1], 0.0);
    EXPECT_EQ(back[4], 0.0);
    EXPECT_NEAR(back[5], k.M, 1e-15) << "lambda " << k.lambda;
  }
}

TEST(Kind4, DefinitionAndRoundTrips) {
  const State6 c{1.3, 0.1, 0.6, 0.8, 0.5, 0.25};
  const State6 k4 = classicalToKind4(c);
  const double lonPerigee = 0.8 + 0.5;
  expectStateNear(k4,
                  {1.3, 0.1 * std::cos(lonPerigee), 0.1 * std::sin(lonPerigee), std::sin(0.3) * std::cos(0.8),
                   std::sin(0.3) * std::sin(0.8), lonPerigee + 0.25},
                  1e-15, "definition");
  expectStateNear(kind4ToClassical(k4), c, 1e-14, "kind 4 -> classical");
  expectStateNear(kind4ToCartesian(k4), classicalToCartesian(c), 1e-14, "kind 4 -> Cartesian");
  const State6 n = classicalToNonsingular(c);
  expectStateNear(nonsingularToKind4(n), k4, 1e-14, "non-singular -> kind 4");
  expectStateNear(kind4ToNonsingular(k4), n, 1e-14, "kind 4 -> non-singular");

  // Node in the third quadrant (p < 0, q < 0): atan(q/p) + pi.
  const State6 back = kind4ToClassical(classicalToKind4({1.3, 0.1, 0.6, 4.0, 0.5, 0.25}));
  EXPECT_NEAR(back[3], 4.0, 1e-14);
}

TEST(Kind4, SingularitiesGiveNonNumbers) {
  // Zero eccentricity: h/e = 0/0; zero inclination: atan(0/0).
  EXPECT_TRUE(std::isnan(kind4ToClassical({1.1, 0, 0, 0.1, 0.1, 1})[4]));
  EXPECT_TRUE(std::isnan(kind4ToClassical({1.1, 0.01, 0.01, 0, 0, 1})[3]));
}

TEST(KeplerSolvers, SolveKepler) {
  EXPECT_EQ(solveKepler(0.0, 1.25), 1.25);
  // The fixed-point iteration gains a factor e per step: converged for small e.
  for (const double e : {0.01, 0.1, 0.2}) {
    for (const double M : {0.1, 2.0, -3.0}) {
      const double E = solveKepler(e, M);
      EXPECT_NEAR(E - e * std::sin(E), M, 1e-13) << "e " << e << " M " << M;
    }
  }
  // Twenty iterations leave e = 0.7 visibly unconverged (0.7^20 ~ 8e-4).
  const double E = solveKepler(0.7, 0.1);
  EXPECT_GT(std::fabs(E - 0.7 * std::sin(E) - 0.1), 1e-6);
}

TEST(KeplerSolvers, GeneralizedEquationGivesEPlusArgp) {
  const State6 c{1.4, 0.15, 0.7, 0.2, 1.1, 2.3};
  const State6 n = classicalToNonsingular(c);
  std::ostringstream out;
  const double uTilde = SolveGeneralizedKeplerEquation(n[3], n[4], n[5], out);
  EXPECT_NEAR(uTilde, solveKepler(c[1], c[5]) + c[4], 1e-11);
  EXPECT_EQ(out.str(), "");
  const GeneralizedKeplerSolution pure = solveGeneralizedKeplerFixedPoint(n[3], n[4], n[5]);
  EXPECT_TRUE(pure.converged);
  EXPECT_EQ(pure.uTilde, uTilde);
}

// Without convergence the printing form writes its two lines on the stream it
// is given (nothing on std::cout) and the pure forms only report it.
TEST(KeplerSolvers, GeneralizedEquationReportsNonConvergence) {
  ConsoleCapture standardOutput;
  const double lambda = 0.05;
  std::ostringstream out;
  EXPECT_EQ(SolveGeneralizedKeplerEquation(0.995, 0.0, lambda, out), lambda);
  EXPECT_EQ(out.str(),
            " @subroutine SolveGeneralizedKeplerEquation\n EEROR: failed to calculate u_tilde.\n");

  const GeneralizedKeplerSolution pure = solveGeneralizedKeplerFixedPoint(0.995, 0.0, lambda);
  EXPECT_FALSE(pure.converged);
  EXPECT_EQ(pure.uTilde, lambda);
  const NonsingularAnomalies ns = nonsingularAnomalies({1.4, 0.7, 0.2, 0.995, 0.0, lambda});
  EXPECT_FALSE(ns.converged);
  EXPECT_EQ(ns.uTilde, lambda);
  EXPECT_EQ(standardOutput.text(), "");
}

TEST(Anomalies, TrueAnomalyAndRadius) {
  for (const State6& c : kOrbits) {
    const ClassicalAnomalies an = classicalAnomalies(c);
    const double e = c[1];
    EXPECT_NEAR(an.r, c[0] * (1 - e * std::cos(an.E)), 1e-14);
    // Independent: tan(f/2) = sqrt((1+e)/(1-e)) tan(E/2), compared on the circle.
    const double f = 2 * std::atan(std::sqrt((1 + e) / (1 - e)) * std::tan(an.E / 2));
    EXPECT_NEAR(std::cos(an.f), std::cos(f), 1e-12);
    EXPECT_NEAR(std::sin(an.f), std::sin(f), 1e-12);

    if (e > 0.25) continue;  // the generalized iteration needs e^50 < 1e-12
    const NonsingularAnomalies ns = nonsingularAnomalies(classicalToNonsingular(c));
    EXPECT_TRUE(ns.converged);
    EXPECT_NEAR(ns.r, an.r, 1e-12);
    EXPECT_NEAR(std::cos(ns.u), std::cos(an.f + c[4]), 1e-11);
    EXPECT_NEAR(std::sin(ns.u), std::sin(an.f + c[4]), 1e-11);
  }
}

TEST(AngleFromCos, QuadrantsAndDomain) {
  const struct {
    double s, c, expected;
  } cases[] = {{-1, 0, 3 * kPiRef / 2}, {1, 0, kPiRef / 2}, {1, 1, 0}, {0, -1, kPiRef},
               {-0.5, std::cos(5.0), 5.0}};
  for (const auto& k : cases) EXPECT_NEAR(angleFromCos(k.s, k.c), k.expected, 1e-15);
  EXPECT_TRUE(std::isnan(angleFromCos(1, 1.0000001)));  // not clamped
}

TEST(LagrangeInterpolate, ReproducesACubicInsideAndOutside) {
  auto cubic = [](double t) { return 2 * t * t * t - 3 * t * t + 0.5 * t - 7; };
  const std::vector<double> x{1, 2, 4, 5};
  std::vector<double> y;
  for (double v : x) y.push_back(cubic(v));
  const std::vector<double> t{0.0, 1.5, 3.0, 4.9, 6.5};
  std::vector<double> result(t.size());
  lagrangeInterpolate(x, y, t, result);
  for (std::size_t j = 0; j < t.size(); ++j) EXPECT_NEAR(result[j], cubic(t[j]), 1e-11) << t[j];
  EXPECT_NEAR(lagrangeInterpolate(x, y, 3.0), cubic(3.0), 1e-12);

  const std::vector<double> none;
  EXPECT_EQ(lagrangeInterpolate(none, none, 3.0), 0.0);
  const std::vector<double> one{2.0}, oneValue{9.0};
  EXPECT_EQ(lagrangeInterpolate(one, oneValue, -5.0), 9.0);
}

TEST(Vectors, DotAndCrossProducts) {
  const std::vector<double> a{1, 2, 3, 4}, b{-2, 0.5, 1, 3};
  EXPECT_EQ(dotProduct(a, b), -2 + 1 + 3 + 12);
  EXPECT_EQ(dotProduct(std::vector<double>{}, std::vector<double>{}), 0.0);

  EXPECT_EQ(cross({1, 0, 0}, {0, 1, 0}), (Vec3{0, 0, 1}));
  EXPECT_EQ(cross({0, 1, 0}, {0, 0, 1}), (Vec3{1, 0, 0}));
  const Vec3 u{0.3, -1.2, 2.5}, v{4.0, 0.7, -0.9};
  const Vec3 w = cross(u, v);
  EXPECT_NEAR(w[0] * u[0] + w[1] * u[1] + w[2] * u[2], 0.0, 1e-14);
  EXPECT_NEAR(w[0] * v[0] + w[1] * v[1] + w[2] * v[2], 0.0, 1e-14);
  EXPECT_EQ(cross(v, u), (Vec3{-w[0], -w[1], -w[2]}));
}

}  // namespace
}  // namespace kesta
