// The general element-conversion library.
//
// Reference values: tests/fixtures/core/elements_roundtrip.txt (textbook
// element conversions in 40-digit arithmetic) and element_partials.txt
// (numerical derivatives in 40-digit arithmetic), both made by
// make_elements.py; closed-form cases (circular orbits, polar orbits) and
// physical invariants otherwise.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/core/element_library.h"
#include "kesta/core/error_heap.h"
#include "support/text_files.h"

namespace kesta {
namespace {

// Built from the KESTA_TEST_FIXTURES macro given at compile time; readTable appends each fixture
// file name to this directory.
const std::string kFixtures = std::string(KESTA_TEST_FIXTURES) + "/core/";

// Each test gets its own captured stream, so warnings can be compared as text and errors from one
// test never reach another; members are declared in the order heap needs out and lib needs heap,
// so each exists before the next is built from it.
struct Fixture {
  std::ostringstream out;
  ErrorHeap heap{out};
  ElementLibrary lib{heap};
};

std::vector<std::vector<double>> readTable(const std::string& name) {
  return test_support::readNumberTable(kFixtures + name);
}

// std::remainder reduces a - b to [-pi, pi], so angles that differ by whole turns compare equal:
// 6.28 against 0.0 gives about -0.003, not 6.28.
double angleDiff(double a, double b) { return std::remainder(a - b, kTwoPi); }

double norm3(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

// Largest difference of two states relative to the sizes of r and v.
double stateError(const State6& a, const State6& b) {
  // The second argument is the reference and supplies the scales, so its position and velocity
  // must both be nonzero.
  const double rs = norm3(b[0], b[1], b[2]), vs = norm3(b[3], b[4], b[5]);
  return std::max(norm3(a[0] - b[0], a[1] - b[1], a[2] - b[2]) / rs,
                  norm3(a[3] - b[3], a[4] - b[4], a[5] - b[5]) / vs);
}

// ---- conversions ----

TEST(ElementLibrary, RoundTripsAgreeWithTextbookConversions) {
  // Each row holds mu in column 0, the elements in columns 1 to 6 and the matching Cartesian state
  // in 7 to 12; the count guards against a truncated file silently testing fewer cases.
  const auto rows = readTable("elements_roundtrip.txt");
  ASSERT_EQ(rows.size(), 60u);
  Fixture f;
  for (const auto& row : rows) {
    const double mu = row[0];
    const State6 el{row[1], row[2], row[3], row[4], row[5], row[6]};
    const State6 st{row[7], row[8], row[9], row[10], row[11], row[12]};
    SCOPED_TRACE(::testing::Message() << "mu " << mu << " a " << el[0] << " e " << el[1]);
    State6 pv{};
    ASSERT_TRUE(f.lib.keplerToPV(el, pv, mu));
    EXPECT_LT(stateError(pv, st), 1e-11);
    State6 kep{};
    ASSERT_TRUE(f.lib.pvToKepler(st, kep, mu));
    // The semi-major axis is compared as a ratio because its size changes from row to row with mu.
    EXPECT_NEAR(kep[0] / el[0], 1.0, 1e-11);
    EXPECT_NEAR(kep[1], el[1], 1e-11);
    for (std::size_t k = 2; k < 6; ++k) EXPECT_NEAR(angleDiff(kep[k], el[k]), 0.0, 1e-11) << k;
    // Beyond agreeing modulo a turn, every returned angle must lie in [0, 2 pi).
    for (std::size_t k = 2; k < 6; ++k) {
      EXPECT_GE(kep[k], 0.0);
      EXPECT_LT(kep[k], kTwoPi);
    }
    // Through both non-singular sets and back.
    State6 ns{}, pv3{}, k2{}, k4{};
    // The comparisons with st and el show code 1 is the Cartesian state and code 2 the classical
    // elements; codes 3 and 4 are the two non-singular sets.
    ASSERT_TRUE(f.lib.convertState(el, 2, 3, ns, mu));
    ASSERT_TRUE(f.lib.convertState(ns, 3, 1, pv3, mu));
    EXPECT_LT(stateError(pv3, st), 1e-11);
    ASSERT_TRUE(f.lib.convertState(st, 1, 3, ns, mu));
    ASSERT_TRUE(f.lib.convertState(ns, 3, 2, k2, mu));
    // Only argp and M are checked after the code 3 path, with a looser tolerance than the direct
    // conversions.
    EXPECT_NEAR(angleDiff(k2[4], el[4]), 0.0, 1e-10);
    EXPECT_NEAR(angleDiff(k2[5], el[5]), 0.0, 1e-10);
    ASSERT_TRUE(f.lib.convertState(el, 2, 4, k4, mu));
    ASSERT_TRUE(f.lib.convertState(k4, 4, 2, k2, mu));
    for (std::size_t k = 2; k < 6; ++k) EXPECT_NEAR(angleDiff(k2[k], el[k]), 0.0, 1e-10) << k;
    // kind4Anomalies: r and the true longitude of the same orbit.
    const Kind4Anomalies an = kind4Anomalies(k4);
    // r taken from the code 4 set must match the length of the reference position.
    EXPECT_NEAR(an.r / norm3(st[0], st[1], st[2]), 1.0, 1e-11);
    double E = 0.0, trueAnomaly = 0.0;
    double M = el[5];
    // "mean" takes M and fills E and the true anomaly; RAAN + argp + true anomaly is then the
    // expected true longitude.
    ASSERT_TRUE(f.lib.convertAnomaly("mean", el[1], &M, &E, &trueAnomaly));
    EXPECT_NEAR(angleDiff(an.trueLongitude, el[3] + el[4] + trueAnomaly), 0.0, 1e-10);
  }
  // After 60 rows of successful conversions nothing may be left pending or nested in the heap.
  EXPECT_FALSE(f.heap.pending());
  EXPECT_EQ(f.heap.depth(), 0);
}

TEST(ElementLibrary, ClosedFormCases) {
  Fixture f;
  State6 pv{};
  // The call without mu gives speed 1 at radius 1 on this circle, so the default behaves as mu =
  // 1.
  ASSERT_TRUE(f.lib.keplerToPV({1, 0, 0, 0, 0, 0}, pv));
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(pv[k], (State6{1, 0, 0, 0, 1, 0})[k], 1e-16);
  // Circular speed is sqrt(mu / a): sqrt(4 / 1) = 2 along y.
  ASSERT_TRUE(f.lib.keplerToPV({1, 0, 0, 0, 0, 0}, pv, 4.0));
  EXPECT_NEAR(pv[4], 2.0, 1e-15);
  State6 kep{};
  ASSERT_TRUE(f.lib.pvToKepler({1, 0, 0, 0, 1, 0}, kep));
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(kep[k], (State6{1, 0, 0, 0, 0, 0})[k], 1e-15) << k;
  // Polar orbit: angular momentum in the equator.
  ASSERT_TRUE(f.lib.pvToKepler({1.2, 0, 0, 0, 0, 0.95}, kep));
  EXPECT_NEAR(kep[2], kPi / 2, 1e-15);
  // keplerNewton(0.5, 10): the root near 10.
  const double E = f.lib.keplerNewton(0.5, 10.0);
  EXPECT_NEAR(E - 0.5 * std::sin(E), 10.0, 1e-13);
  EXPECT_NEAR(E, 10.0, 0.5);
  // Keywords are not case-sensitive; "true" with f given changes nothing.
  double M = 1.0, Ecc = 0.0, tr = 7.0;
  // Upper case and a trailing space are accepted as "mean".
  ASSERT_TRUE(f.lib.convertAnomaly("MEAN ", 0.3, &M, &Ecc, &tr));
  EXPECT_NEAR(Ecc - 0.3 * std::sin(Ecc), 1.0, 1e-15);
  double tr2 = 0.0;
  // Starting from the E just found, "eccentric" must reproduce the same true anomaly and leave M
  // as it was.
  ASSERT_TRUE(f.lib.convertAnomaly("eccentric", 0.3, &M, &Ecc, &tr2));
  EXPECT_NEAR(tr2, tr, 1e-15);
  EXPECT_NEAR(M, 1.0, 1e-15);
  tr = 5.0;
  // With only f given, "true" returns success and leaves f exactly as passed.
  ASSERT_TRUE(f.lib.convertAnomaly("true", 0.3, nullptr, nullptr, &tr));
  EXPECT_EQ(tr, 5.0);
  EXPECT_EQ(f.out.str(), "");
}

// High eccentricity: u from convertLongitude is argp + the true anomaly
// (the arcsine form was off for e above about 0.95).
TEST(ElementLibrary, ConvertLongitudeAtHighEccentricity) {
  Fixture f;
  for (double e : {0.0, 0.3, 0.9, 0.96, 0.99, 0.999}) {
    for (double M : {0.01, 0.3, 1.5, 3.0, 4.5, 6.2}) {
      const double w = 1.1;
      double u = 0.0, ut = 0.0;
      // The eccentricity enters as the pair (e cos w, e sin w) and lambda as w + M; ut receives w
      // + E and u receives w + nu.
      ASSERT_TRUE(f.lib.convertLongitude("mean", e * std::cos(w), e * std::sin(w), w + M, &ut, &u));
      const KeplerSolution k = solveKeplerNewton(e, M);
      // The atan2 form gives nu in the correct quadrant for every E.
      const double nu = std::atan2(std::sqrt(1 - e * e) * std::sin(k.E), std::cos(k.E) - e);
      // nu changes faster with E as e nears 1, so the tolerance grows as 1 / (1 - e): 1e-6 at e =
      // 0.999.
      EXPECT_NEAR(angleDiff(u, w + nu), 0.0, 1e-9 / (1 - e)) << e << " " << M;
      EXPECT_NEAR(angleDiff(ut, w + k.E), 0.0, 1e-12) << e << " " << M;
    }
  }
}

TEST(ElementLibrary, KeplerSolverGridHasNoFailures) {
  int failures = 0;
  double worst = 0.0;
  for (int ie = 0; ie < 100; ++ie) {
    // The last step would be 0.99, so it is pulled down by 1e-6 to stay below 0.99.
    const double e = ie * 0.01 - (ie == 99 ? 1e-6 : 0.0);  // 0 .. 0.989999
    for (int im = -2000; im <= 2000; ++im) {
      // M steps by 5 from -10000 to 10000; im % 7 is negative for negative im, so the offset spans
      // -2.22 to 2.22 and the grid does not repeat the same phase.
      const double M = im * 5.0 + 0.37 * (im % 7);
      const KeplerSolution s = solveKeplerNewton(e, M);
      if (!s.converged) ++failures;
      worst = std::max(worst, std::fabs(s.E - e * std::sin(s.E) - M));
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_LT(worst, 1e-11);  // |M| <= 1e4: a few ulp of M
  // The named 2-cycle case of the unreduced iteration.
  Fixture f;
  // 6.2863 lies just above 2 pi; the heap must stay clear and the residual small.
  const double E = f.lib.keplerNewton(0.5, 6.2863);
  EXPECT_FALSE(f.heap.pending());
  EXPECT_NEAR(E - 0.5 * std::sin(E), 6.2863, 1e-14);
  // Random e < 0.99 and |M| <= 1e4, generalised equation too.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> ue(0.0, 0.99), um(-1e4, 1e4), uw(-4.0, 4.0);
  for (int n = 0; n < 20000; ++n) {
    const double e = ue(rng), M = um(rng), w = uw(rng);
    const KeplerSolution s = solveKeplerNewton(e, M);
    ASSERT_TRUE(s.converged) << e << " " << M;
    const KeplerSolution g = solveGeneralizedKepler(e * std::cos(w), e * std::sin(w), M);
    ASSERT_TRUE(g.converged) << e << " " << M;
    // Residual of the generalized equation E - h sin E + k cos E = M with h = e cos w and k = e
    // sin w as passed.
    EXPECT_NEAR(g.E - e * std::cos(w) * std::sin(g.E) + e * std::sin(w) * std::cos(g.E), M, 1e-11);
  }
}

// Near-equatorial and planar (prograde and retrograde) states come back.
TEST(ElementLibrary, PlanarAndNearEquatorialStatesRoundTrip) {
  Fixture f;
  // Includes exactly 0 and pi as well as values within 1e-14 of them.
  for (double i : {0.0, 1e-14, 1e-8, 0.05, kPi - 0.05, kPi - 1e-14, kPi}) {
    // e = 1e-9 and 1e-12: a small eccentricity is kept, not taken for a
    // circle (a snap to e = 0 would move the round trip by up to 2ae).
    for (double e : {0.0, 1e-12, 1e-9, 1e-7, 0.1, 0.8}) {
      SCOPED_TRACE(::testing::Message() << "i " << i << " e " << e);
      const State6 el{1.3, e, i, 0.7, 2.1, 4.0};
      State6 pv{}, kep{}, pv2{};
      ASSERT_TRUE(f.lib.keplerToPV(el, pv, 2.0));
      ASSERT_TRUE(f.lib.pvToKepler(pv, kep, 2.0));
      ASSERT_TRUE(f.lib.keplerToPV(kep, pv2, 2.0));
      // States are compared rather than elements because angles can be undetermined near these
      // cases while the state stays the same.
      EXPECT_LT(stateError(pv2, pv), 1e-13);
      EXPECT_NEAR(kep[1], e, 1e-15);
      // Only inclinations below 1 radian are compared as a ratio; the retrograde ones are checked
      // through their distance from pi.
      if (i > 0.0 && i < 1.0) {
        EXPECT_NEAR(kep[2] / i, 1.0, 1e-9);
      } else if (i == 0.0) {
        // An exactly equatorial prograde state must give i and RAAN of exactly zero.
        EXPECT_EQ(kep[2], 0.0);
        EXPECT_EQ(kep[3], 0.0);
      } else {
        EXPECT_NEAR(kPi - kep[2], kPi - i, 1e-15);  // sin(kPi) is 1.2e-16, not 0
      }
    }
  }
  // Exactly planar and retrograde: i = pi, RAAN 0, argp + M the angle from
  // the x axis measured clockwise.
  State6 kep{}, pv{};
  // r = (0, 1, 0) and v = (1, 0, 0) give h = (0, 0, -1), so i = pi exactly; with RAAN fixed at 0
  // only argp + M is determined.
  ASSERT_TRUE(f.lib.pvToKepler({0, 1.0, 0, 1.0, 0, 0}, kep));
  EXPECT_EQ(kep[2], kPi);
  EXPECT_EQ(kep[3], 0.0);
  EXPECT_NEAR(angleDiff(kep[4] + kep[5], -kPi / 2), 0.0, 1e-15);
  ASSERT_TRUE(f.lib.keplerToPV(kep, pv));
  EXPECT_LT(stateError(pv, {0, 1.0, 0, 1.0, 0, 0}), 1e-15);
  // Random planar states: never a non-number (acos of a rounded unit vector).
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int done = 0;
  for (int n = 0; n < 2000; ++n) {
    // z and vz are zero so every draw is planar; speeds up to about 1.13 can exceed escape speed
    // at small radius.
    const State6 planar{u(rng), u(rng), 0.0, u(rng) * 0.8, u(rng) * 0.8, 0.0};
    State6 pv2{};
    // A fresh fixture per draw keeps the error of a rejected hyperbolic draw from carrying into
    // the next.
    Fixture g;
    if (!g.lib.pvToKepler(planar, kep)) continue;  // hyperbolic draws
    ++done;
    // A planar state must give exactly 0 or pi, not a value rounded off them.
    ASSERT_TRUE(kep[2] == 0.0 || kep[2] == kPi) << kep[2];
    ASSERT_TRUE(g.lib.keplerToPV(kep, pv2));
    ASSERT_LT(stateError(pv2, planar), 1e-11);
  }
  // At least 500 of the 2000 draws must be elliptic so the loop actually tests something.
  EXPECT_GT(done, 500);
}

TEST(ElementLibrary, ErrorsAreRaisedNotNonNumbers) {
  // name labels a failure, code is the error expected in the heap, and call runs one failing
  // request on the given library.
  struct Case {
    const char* name;
    int code;
    std::function<bool(ElementLibrary&)> call;
  };
  State6 out{};
  Partials3x6 dr{}, dv{};
  Mat3 m{};
  const State6 circ{1, 0, 0, 0, 1, 0};
  const std::vector<Case> cases = {
      {"keplerNewton e = 1", 2002, [](ElementLibrary& l) { l.keplerNewton(1.0, 1.0); return true; }},
      {"keplerNewton e < 0", 2002, [](ElementLibrary& l) { l.keplerNewton(-0.1, 1.0); return true; }},
      {"keplerToPV a = 0", 2001, [&](ElementLibrary& l) { return l.keplerToPV({0, 0.1, 0, 0, 0, 0}, out); }},
      {"keplerToPV e = 1", 2002, [&](ElementLibrary& l) { return l.keplerToPV({1, 1.0, 0, 0, 0, 0}, out); }},
      {"pvToKepler escape", 2001, [&](ElementLibrary& l) { return l.pvToKepler({1, 0, 0, 0, 1.5, 0}, out); }},
      {"pvToKepler parabolic", 2001,
       [&](ElementLibrary& l) { return l.pvToKepler({1, 0, 0, 0, std::sqrt(2.0), 0}, out); }},
      {"pvToKepler radial", 16, [&](ElementLibrary& l) { return l.pvToKepler({1, 0, 0, 0.5, 0, 0}, out); }},
      {"pvToKepler at rest", 16, [&](ElementLibrary& l) { return l.pvToKepler({1, 0, 0, 0, 0, 0}, out); }},
      {"nonsingular1ToPV e = 1", 2006,
       [&](ElementLibrary& l) { return l.nonsingular1ToPV({1, 0, 0, 0.6, 0.8, 0}, out); }},
      {"nonsingular1ToPV a < 0", 2001,
       [&](ElementLibrary& l) { return l.nonsingular1ToPV({-1, 0, 0, 0, 0, 0}, out); }},
      {"convertState 1 -> 1", 2, [&](ElementLibrary& l) { return l.convertState(circ, 1, 1, out); }},
      {"convertState 4 -> 3", 2, [&](ElementLibrary& l) { return l.convertState(circ, 4, 3, out); }},
      {"convertState 5 -> 1", 2003, [&](ElementLibrary& l) { return l.convertState(circ, 5, 1, out); }},
      {"convertAnomaly keyword", 2003,
       [](ElementLibrary& l) { double M = 0; return l.convertAnomaly("hyper", 0.1, &M, nullptr, nullptr); }},
      {"convertAnomaly no M", 7,
       [](ElementLibrary& l) { double E = 0; return l.convertAnomaly("mean", 0.1, nullptr, &E, nullptr); }},
      {"convertLongitude true", 2,
       [](ElementLibrary& l) { double u = 0; return l.convertLongitude("true", 0, 0, 1.0, nullptr, &u); }},
      {"convertLongitude no lambda", 7,
       [](ElementLibrary& l) { double u = 0; return l.convertLongitude("mean", 0, 0, std::nullopt, nullptr, &u); }},
      {"partials code 4", 2, [&](ElementLibrary& l) { return l.stateElementPartials(circ, 4, &dr, nullptr); }},
      {"partials code 7", 2003, [&](ElementLibrary& l) { return l.stateElementPartials(circ, 7, &dr, nullptr); }},
      {"partials no output", 7, [&](ElementLibrary& l) { return l.stateElementPartials(circ, 3, nullptr, nullptr); }},
      {"partials radial", 16,
       [&](ElementLibrary& l) { return l.stateElementPartials({1, 0, 0, 0.3, 0, 0}, 2, &dr, nullptr); }},
      {"frame none", 7, [&](ElementLibrary& l) { return l.orbitFrameMatrix(nullptr, nullptr, nullptr, m); }},
      {"frame reserved", 2, [&](ElementLibrary& l) { return l.orbitFrameMatrix(nullptr, &circ, nullptr, m); }},
      {"frame radial", 16,
       [&](ElementLibrary& l) { const State6 s{1, 0, 0, 2, 0, 0}; return l.orbitFrameMatrix(&s, nullptr, nullptr, m); }},
      {"lvlh radial", 16, [&](ElementLibrary& l) { return l.lvlhMatrix({1, 0, 0, 2, 0, 0}, &m); }},
      {"scaleState code", 2003, [&](ElementLibrary& l) { return l.scaleState(circ, 5, "norm", out, 1.0, 1.0); }},
  };
  // Each case gets a new fixture so errorCode reflects that call alone; the return value of the
  // call is not checked here.
  for (const Case& c : cases) {
    Fixture f;
    c.call(f.lib);
    EXPECT_EQ(f.heap.errorCode(), c.code) << c.name;
  }
  // Code 2 velocity partials: position partials written, then error 2.
  Fixture f;
  // dr is cleared first so the nonzero entry below shows the position partials were really written
  // before the error.
  dr = {};
  EXPECT_FALSE(f.lib.stateElementPartials({1.1, 0.2, 0.1, -0.1, 0.9, 0.2}, 2, &dr, &dv));
  EXPECT_EQ(f.heap.errorCode(), 2);
  EXPECT_NE(dr[0][0], 0.0);
  // Two inputs to the frame matrix: 16 with all zeros.
  Fixture g;
  // m is filled with ones so the all-zero check shows the matrix was cleared on the error.
  m = {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}};
  EXPECT_FALSE(g.lib.orbitFrameMatrix(&circ, nullptr, &circ, m));
  EXPECT_EQ(g.heap.errorCode(), 16);
  for (const auto& row : m) EXPECT_EQ(row, (Vec3{0, 0, 0}));
}

TEST(ElementLibrary, WarningsOfUndeterminedAngles) {
  Fixture f;
  State6 kep{};
  // e = 0.0005, i = 0.5: one warning, argp = 0, M = L - RAAN.
  const State6 k4{1.2, 0.0005 * std::cos(1.0), 0.0005 * std::sin(1.0), std::sin(0.25) * std::cos(0.4),
                  std::sin(0.25) * std::sin(0.4), 2.0};
  // The set is (a, e cos(RAAN + argp), e sin(RAAN + argp), sin(i/2) cos RAAN, sin(i/2) sin RAAN,
  // lambda), so here e = 0.0005, i = 0.5, RAAN = 0.4 and lambda = 2.0.
  f.lib.nonsingular2ToKepler(k4, &kep);
  EXPECT_EQ(f.out.str(), "WARNING[n22k]: Orbital eccentricity is too small. Arg. of Pericenter is not determined.\n");
  EXPECT_NEAR(kep[3], 0.4, 1e-15);
  EXPECT_EQ(kep[4], 0.0);
  // With argp set to 0, M becomes lambda - RAAN = 2.0 - 0.4 = 1.6.
  EXPECT_NEAR(kep[5], 2.0 - 0.4, 1e-15);
  EXPECT_NEAR(kep[2], 0.5, 1e-15);
  // Both small; inclination small.
  f.out.str("");
  // Zero eccentricity and inclination components give the combined warning and M = lambda.
  f.lib.nonsingular2ToKepler({1, 0, 0, 0, 0, 2.0}, &kep);
  EXPECT_NE(f.out.str().find("both too small"), std::string::npos);
  EXPECT_EQ(kep[5], 2.0);
  f.out.str("");
  // e = 0.1 is large enough, but sin(i/2) = 0.001 triggers the RAAN warning alone.
  f.lib.nonsingular2ToKepler({1, 0.1, 0, 0.001, 0, 2.0}, &kep);
  EXPECT_EQ(f.out.str(), "WARNING[n22k]: Orbital inclination is too small. RAAN is not determined.\n");
  // Non-singular: circular.
  f.out.str("");
  // Components 3 and 4 give e = 0.00005, so argp is dropped and M equals lambda = 1.5.
  f.lib.nonsingular1ToKepler({1, 0.3, 0.2, 0.00005, 0.0, 1.5}, &kep);
  EXPECT_EQ(f.out.str(), "WARNING[n12k]: Orbital eccentricity is too small. Arg. of Pericenter is not determined.\n");
  EXPECT_EQ(kep[5], 1.5);
  // Warnings are only written; none of these calls leaves an error pending.
  EXPECT_FALSE(f.heap.pending());
}

TEST(ElementLibrary, ScaleState) {
  Fixture f;
  State6 out{};
  const State6 in{7000, 0.01, 45, 30, 60, 90};
  // a is divided by the length unit, 7000 / 6378.1363 = 1.0974992804716324, angles go from degrees
  // to radians and e is unchanged.
  ASSERT_TRUE(f.lib.scaleState(in, 2, "normalise", out, 6378.1363));
  const State6 want{1.0974992804716324, 0.01, kPi / 4, kPi / 6, kPi / 3, kPi / 2};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(out[k], want[k], 1e-15) << k;
  State6 back{};
  // "Restore" in mixed case is accepted and inverts the normalisation to within 1e-12.
  ASSERT_TRUE(f.lib.scaleState(out, 2, "Restore", back, 6378.1363));
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(back[k], in[k], 1e-12) << k;
  EXPECT_EQ(f.out.str(), "");
  // Cartesian: velocities by T/L.
  ASSERT_TRUE(f.lib.scaleState({6378.1363, 0, 0, 7.905366149846076, 0, 0}, 1, "norm", out, 6378.1363,
                               806.8109913067326));
  EXPECT_NEAR(out[0], 1.0, 1e-15);
  EXPECT_NEAR(out[3], 1.0, 1e-12);
  // Without units: the warning once, the canonical unit (scale 1).
  ASSERT_TRUE(f.lib.scaleState(in, 1, "norm", out));
  ASSERT_TRUE(f.lib.scaleState(in, 2, "norm", out));
  EXPECT_EQ(out[0], 7000.0);
  EXPECT_EQ(f.out.str(),
            "WARNING[scst]: Default unit is used when necessary unit is absent. Further warnings suppressed.\n");
  // An unknown keyword writes nothing.
  out = {9, 9, 9, 9, 9, 9};
  // An unknown keyword fails with 2004 and leaves the output untouched.
  EXPECT_FALSE(f.lib.scaleState(in, 2, "double", out, 1.0));
  EXPECT_EQ(f.heap.errorCode(), 2004);
  EXPECT_EQ(out[0], 9.0);
}

// ---- frames ----

TEST(ElementLibrary, OrbitFrameAndLvlh) {
  Fixture f;
  const State6 el{1.4, 0.2, 0.9, 0.4, 1.3, 2.2};
  State6 pv{}, ns{};
  ASSERT_TRUE(f.lib.keplerToPV(el, pv));
  ns = keplerToNonsingular1(el);
  Mat3 a{}, b{};
  // The frame from the Cartesian state and the one from the non-singular set (third argument) must
  // agree.
  ASSERT_TRUE(f.lib.orbitFrameMatrix(&pv, nullptr, nullptr, a));
  ASSERT_TRUE(f.lib.orbitFrameMatrix(nullptr, nullptr, &ns, b));
  const double rn = norm3(pv[0], pv[1], pv[2]);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_NEAR(a[i][j], b[i][j], 1e-14);
      double d = 0.0;
      // Each pair of rows has dot product 1 on the diagonal and 0 elsewhere, so the rows are
      // orthonormal.
      for (std::size_t k = 0; k < 3; ++k) d += a[i][k] * a[j][k];
      EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-15);
    }
  }
  // Radial row along r; the position in the frame is (|r|, 0, 0).
  EXPECT_NEAR(a[0][0] * pv[0] + a[0][1] * pv[1] + a[0][2] * pv[2], rn, 1e-15);
  Mat3 l{};
  Vec3 rl{};
  // rl = (0, 0, -|r|) means the LVLH z axis points from the body toward the centre.
  ASSERT_TRUE(f.lib.lvlhMatrix(pv, &l, &rl));
  EXPECT_NEAR(rl[0], 0.0, 1e-15);
  EXPECT_NEAR(rl[1], 0.0, 1e-15);
  EXPECT_NEAR(rl[2], -rn, 1e-15);
  // y opposite the angular momentum, z opposite the radial row.
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(l[1][k], -a[2][k], 1e-14);
    EXPECT_NEAR(l[2][k], -a[0][k], 1e-14);
  }
}

// ---- partials ----

TEST(ElementLibrary, PartialsAgreeWithHighPrecisionDerivatives) {
  const auto rows = readTable("element_partials.txt");
  ASSERT_EQ(rows.size(), 24u);
  Fixture f;
  for (const auto& row : rows) {
    const int code = static_cast<int>(row[0]);
    const double mu = row[1];
    const State6 st{row[2], row[3], row[4], row[5], row[6], row[7]};
    SCOPED_TRACE(::testing::Message() << "code " << code << " mu " << mu << " r " << st[0]);
    Partials3x6 dr{}, dv{};
    // Velocity partials are requested only for code 3; asking for them with code 2 fails with
    // error 2.
    ASSERT_TRUE(f.lib.stateElementPartials(st, code, &dr, code == 3 ? &dv : nullptr, mu));
    const double rScale = norm3(st[0], st[1], st[2]);
    const double vScale = norm3(st[3], st[4], st[5]);
    for (std::size_t k = 0; k < 6; ++k) {
      // Relative to the size of a column: r and v per radian (or per unit
      // of e, xi, eta), r/|r| and v/|r| per unit of a.
      const double aScale = k == 0 ? 1.0 / rScale : 1.0;
      for (std::size_t j = 0; j < 3; ++j) {
        // Each row stores dr as 3 x 6 values from column 8, row-major by j, then dv 18 columns
        // later.
        EXPECT_NEAR(dr[j][k], row[8 + 6 * j + k], 1e-12 * rScale * aScale) << "dr " << j << k;
        if (code == 3) {
          EXPECT_NEAR(dv[j][k], row[8 + 18 + 6 * j + k], 1e-12 * vScale * aScale) << "dv " << j << k;
        }
      }
    }
  }
  EXPECT_FALSE(f.heap.pending());
}

// ---- J2 rates ----

TEST(ElementLibrary, J2RatesOfASunSynchronousOrbit) {
  Fixture f;
  // 800 km circular orbit at 98.6 deg: the published sun-synchronous pair
  // (Vallado, section 11.4); the node turns with the mean Sun, 0.9856 deg/day.
  const double a = (6378.1363 + 800.0) / 6378.1363;
  const std::array<double, 3> aei{a, 0.0, 98.6 * kRadiansPerDegree};
  const std::array<std::string_view, 2> names{"RAAN", "longan"};
  std::array<double, 2> rates{};
  ASSERT_TRUE(f.lib.j2SecularRates(aei, names, rates));
  // Converts the rate from radians per canonical time unit to degrees per day.
  const double degPerDay = rates[0] * kTimeUnitsPerDay * kDegreesPerRadian;
  EXPECT_NEAR(degPerDay, 0.9856, 0.003);
  EXPECT_LT(rates[1], 0.0);  // beyond 63.4 deg the argument of latitude lags
  // An unknown name: the rates before it stay, those after are 0.
  const std::array<std::string_view, 3> bad{"raan", "argp", "longan"};
  std::array<double, 3> r3{9, 9, 9};
  EXPECT_FALSE(f.lib.j2SecularRates(aei, bad, r3));
  EXPECT_EQ(f.heap.errorCode(), 2005);
  EXPECT_EQ(r3[0], rates[0]);
  EXPECT_EQ(r3[2], 0.0);
  Fixture g;
  std::array<double, 1> one{};
  // One output slot for two names fails with error 16.
  EXPECT_FALSE(g.lib.j2SecularRates(aei, names, one));
  EXPECT_EQ(g.heap.errorCode(), 16);
}

}  // namespace
}  // namespace kesta
