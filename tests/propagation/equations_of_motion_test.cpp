// Tests of the equations of motion: the switched acceleration sum, the
// radial/transverse/normal components, Gauss's equations for the
// non-singular elements and the Cartesian rates.
#include <gtest/gtest.h>

#include <cmath>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include <sstream>
#include <string>

#include "kesta/forces/drag_term.h"
#include "kesta/forces/force_terms.h"
#include "kesta/context/run_context.h"
#include "kesta/propagation/default_force_model.h"
#include "kesta/propagation/equations_of_motion.h"
#include "kesta/propagation/force_model.h"

namespace kesta {
namespace {

// Eccentric anomaly by Newton's method to convergence, independent of the
// library's fixed-point solver.
double eccentricAnomaly(double e, double meanAnomaly) {
  double E = meanAnomaly;
  for (int k = 0; k < 50; ++k) E -= (E - e * std::sin(E) - meanAnomaly) / (1.0 - e * std::cos(E));
  return E;
}

double dot3(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(ForceModel, AnyForceTermFollowsTheSwitchesThatReachAForce) {
  struct Case {
    const char* what;
    ForceSwitches switches;
    int order;
    bool expected;
  };
  const Case cases[] = {
      {"all off, order 0", {0, 0, 0, 0, 0, 0, 0, 0}, 0, false},
      {"all off, order 1", {0, 0, 0, 0, 0, 0, 0, 0}, 1, false},
      {"order 2 asks the field", {0, 0, 0, 0, 0, 0, 0, 0}, 2, true},
      {"negative order asks the field", {0, 0, 0, 0, 0, 0, 0, 0}, -1, true},
      {"tesseral alone needs an order", {1, 0, 0, 0, 0, 0, 0, 0}, 0, false},
      {"lunar tide without a body", {0, 0, 1, 0, 0, 0, 0, 0}, 0, false},
      {"solar tide without a body", {0, 0, 0, 0, 1, 0, 0, 0}, 1, false},
      {"switch value 2 is off", {0, 2, 0, 2, 0, 2, 2, 2}, 0, false},
      {"lunar", {0, 1, 0, 0, 0, 0, 0, 0}, 0, true},
      {"solar", {0, 0, 0, 1, 0, 0, 0, 0}, 0, true},
      {"radiation pressure", {0, 0, 0, 0, 0, 1, 0, 0}, 0, true},
      {"drag", {0, 0, 0, 0, 0, 0, 1, 0}, 0, true},
      {"post-Newtonian", {0, 0, 0, 0, 0, 0, 0, 1}, 0, true},
  };
  RunContext context{std::cout};
  for (const Case& c : cases) {
    const ForceParameters parameters{c.switches, c.order, 2.2, 0.02, 130.0, 15.0, 0.0, 0.02};
    ForceModel model(context, parameters);
    EXPECT_EQ(model.anyForceTerm(), c.expected) << c.what;
    EXPECT_EQ(model.parameters(), parameters) << c.what;
    EXPECT_EQ(model.settings.lastKind, 3) << c.what;
    // The same by new parameters on a model made with every switch on.
    ForceModel switched(context, {{1, 1, 1, 1, 1, 1, 1, 1}, 50});
    switched.setParameters(parameters);
    EXPECT_EQ(switched.anyForceTerm(), c.expected) << c.what;
  }
}

TEST(ForceModel, KeepsEveryParameterInPlace) {
  RunContext context{std::cout};
  const ForceParameters parameters{{1, 2, 3, 4, 5, 6, 7, 8}, 9, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
  ForceModel model(context, parameters);
  EXPECT_EQ(model.parameters().switches, (ForceSwitches{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(model.parameters().gravityOrder, 9);
  EXPECT_EQ(model.parameters().dragCoefficient, 1.5);
  EXPECT_EQ(model.parameters().dragAreaToMassM2PerKg, 2.5);
  EXPECT_EQ(model.parameters().f107, 3.5);
  EXPECT_EQ(model.parameters().ap, 4.5);
  EXPECT_EQ(model.parameters().reflectivity, 5.5);
  EXPECT_EQ(model.parameters().srpAreaToMassM2PerKg, 6.5);
}

// New parameters switch terms on and off, but a term keeps its run state: the
// density profile read on the first drag evaluation stays (as for the
// program's model, whose parameters every integration call replaces).
// Uses the bundled data.
TEST(ForceModel, NewParametersKeepTheTermsRunState) {
  std::ostringstream console;
  RunContext context(console);
  ForceModel model(context, {{0, 0, 0, 0, 0, 0, 1, 0}, 0, 2.2, 0.02, 150.0, 15.0});
  const Vec3 rKm{-2100.0, 6200.0, 1800.0};
  const Vec3 vKmS{-7.0, -2.2, 1.1};
  const Vec3 first = model.accelerationMS2(60036.1, rKm, vKmS);
  const std::string profile = model.term<DragTerm>().atmosphere().profileFile();
  EXPECT_NE(profile.find("Ap=15_F10.7=150"), std::string::npos) << profile;
  model.setParameters({{0, 0, 0, 0, 0, 0, 0, 0}, 0, 2.2, 0.02, 70.0, 5.0});
  EXPECT_FALSE(model.anyForceTerm());
  EXPECT_EQ(model.accelerationMS2(60036.1, rKm, vKmS), (Vec3{0.0, 0.0, 0.0}));
  model.setParameters({{0, 0, 0, 0, 0, 0, 1, 0}, 0, 2.2, 0.02, 70.0, 5.0});
  EXPECT_EQ(model.accelerationMS2(60036.1, rKm, vKmS), first);
  EXPECT_EQ(model.term<DragTerm>().atmosphere().profileFile(), profile);
  EXPECT_EQ(console.str(), "");
}

TEST(PerturbingAcceleration, IsZeroWithEverySwitchOff) {
  RunContext context{std::cout};
  for (int order : {0, 1}) {
    ForceModel model(context, {{0, 0, 1, 0, 1, 0, 0, 0}, order});
    const Vec3 a = perturbingAcceleration(60000.5, {1.1, 0.2, -0.3, 0.1, 0.9, 0.2}, model);
    EXPECT_EQ(a, (Vec3{0.0, 0.0, 0.0})) << "order " << order;
  }
}

// The epoch (UTC MJD) and Cartesian state (canonical units) of the force-term
// tests below, with the state in km and km/s: both tests use the same ones,
// so that the program's drag term reads the same density profile whichever
// runs first.
constexpr double kTermMjd = 59945.5;
const State6 kTermState{0.3, -1.0, 0.4, 0.6, 0.25, 0.5};
const Vec3 kTermRKm{kTermState[0] * kKmPerEarthRadius, kTermState[1] * kKmPerEarthRadius,
                    kTermState[2] * kKmPerEarthRadius};
const Vec3 kTermVKmS{kTermState[3] * kKmSPerVelocityUnit, kTermState[4] * kKmSPerVelocityUnit,
                     kTermState[5] * kKmSPerVelocityUnit};

// Each switch on its own brings in exactly its own force term, converted
// from m/s^2 to canonical units; the field term needs an order other than 0
// and 1, and a tide switch acts only with its body. Uses the bundled data.
TEST(PerturbingAcceleration, EachSwitchBringsInItsOwnTerm) {
  const double mjd = kTermMjd;
  const State6& state = kTermState;
  const Vec3& rKm = kTermRKm;
  const Vec3& vKmS = kTermVKmS;
  const double cd = 2.2, amrDrag = 0.02, f107 = 130.0, ap = 15.0, reflectivity = 0.3,
               amrSrp = 0.01;
  struct Case {
    const char* what;
    ForceSwitches switches;
    int order;
    Vec3 expectedMS2;
  };
  const Vec3 zero{0.0, 0.0, 0.0};
  const Case cases[] = {
      {"order 1", {1, 0, 0, 0, 0, 0, 0, 0}, 1, zero},
      {"order 2", {0, 0, 0, 0, 0, 0, 0, 0}, 2, aspherical_perturbation(mjd, 2, 0, rKm)},
      {"order 8 tesseral", {1, 0, 0, 0, 0, 0, 0, 0}, 8, aspherical_perturbation(mjd, 8, 1, rKm)},
      {"negative order", {0, 0, 0, 0, 0, 0, 0, 0}, -3, aspherical_perturbation(mjd, -3, 0, rKm)},
      {"radiation pressure", {0, 0, 0, 0, 0, 1, 0, 0}, 0,
       solar_radiation_pressure(mjd, rKm, reflectivity, amrSrp)},
      {"drag", {0, 0, 0, 0, 0, 0, 1, 0}, 0,
       atmospherical_drag_perturbation(mjd, rKm, vKmS, cd, amrDrag, f107, ap)},
      {"moon with tide", {0, 1, 1, 0, 0, 0, 0, 0}, 0, third_body_perturbation(mjd, rKm, 1, 1, 0, 0)},
      {"sun", {0, 0, 0, 1, 0, 0, 0, 0}, 1, third_body_perturbation(mjd, rKm, 0, 0, 1, 0)},
      {"tides alone", {0, 0, 1, 0, 1, 0, 0, 0}, 0, zero},
      {"post-Newtonian", {0, 0, 0, 0, 0, 0, 0, 1}, 0, relativity_perturbation(rKm, vKmS)},
  };
  for (const Case& c : cases) {
    ForceModel model(defaultRunContext(),
                     {c.switches, c.order, cd, amrDrag, f107, ap, reflectivity, amrSrp});
    const Vec3 accel = perturbingAcceleration(mjd, state, model);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(accel[k], c.expectedMS2[k] * kAccelerationUnitsPerMS2) << c.what << " " << k;
    }
  }
}

// With every switch on, the terms are summed in the fixed order gravity
// field (its value starts the sum), radiation pressure, drag, third bodies,
// post-Newtonian: the rounding of the result is that of this order, to the
// bit. The program's model, whose parameters are those of its last
// integration call, gives the same through the form without a model.
TEST(PerturbingAcceleration, SumsEveryTermInTheFixedOrder) {
  const double mjd = kTermMjd;
  const State6& state = kTermState;
  const Vec3& rKm = kTermRKm;
  const Vec3& vKmS = kTermVKmS;
  // The drag parameters and the state of the test above, so that the
  // program's drag term reads the same density profile whichever runs first.
  const ForceParameters all{{1, 1, 1, 1, 1, 1, 1, 1}, 12, 2.2, 0.02, 130.0, 15.0, 0.3, 0.01};
  Vec3 sum = aspherical_perturbation(mjd, 12, 1, rKm);
  for (const Vec3& term : {solar_radiation_pressure(mjd, rKm, 0.3, 0.01),
                           atmospherical_drag_perturbation(mjd, rKm, vKmS, 2.2, 0.02, 130.0, 15.0),
                           third_body_perturbation(mjd, rKm, 1, 1, 1, 1),
                           relativity_perturbation(rKm, vKmS)}) {
    for (int k = 0; k < 3; ++k) sum[k] += term[k];
  }
  ForceModel model(defaultRunContext(), all);
  const Vec3 accel = perturbingAcceleration(mjd, state, model);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(accel[k], sum[k] * kAccelerationUnitsPerMS2) << k;

  // Far above 100 km read as any kind, whatever the kind of the last call.
  State6 x{1.1, 0.01, 0.5, 0.01, 0.02, 1.0};
  State6 out{};
  integrateOrbit(all.switches, all.gravityOrder, all.dragCoefficient, all.dragAreaToMassM2PerKg,
                 all.f107, all.ap, all.reflectivity, all.srpAreaToMassM2PerKg, 3, x, mjd, 0.0, out);
  EXPECT_EQ(defaultForceModel().parameters(), ForceParameters{});  // a zero interval sets nothing
  integrateOrbit(all.switches, all.gravityOrder, all.dragCoefficient, all.dragAreaToMassM2PerKg,
                 all.f107, all.ap, all.reflectivity, all.srpAreaToMassM2PerKg, 3, x, mjd,
                 60.0 * kDaysPerSecond, out);
  EXPECT_EQ(defaultForceModel().parameters(), all);
  EXPECT_EQ(perturbingAcceleration(mjd, state), accel);
  defaultForceModel().setParameters({});
}

TEST(RswComponents, UnitVectorsFormARightHandedOrthonormalTriad) {
  // Feeding the inertial axes as "accelerations" gives the rows of the
  // rotation from inertial to radial/transverse/normal axes.
  const double angles[][3] = {{0.3, 0.5, 1.0}, {-2.0, 2.8, 4.0}, {5.9, 0.0, -0.7}};
  for (const auto& g : angles) {
    const Vec3 x = rswComponents(g[0], g[1], g[2], {1.0, 0.0, 0.0});
    const Vec3 y = rswComponents(g[0], g[1], g[2], {0.0, 1.0, 0.0});
    const Vec3 z = rswComponents(g[0], g[1], g[2], {0.0, 0.0, 1.0});
    const Vec3 radial{x[0], y[0], z[0]};
    const Vec3 transverse{x[1], y[1], z[1]};
    const Vec3 normal{x[2], y[2], z[2]};
    EXPECT_NEAR(dot3(radial, radial), 1.0, 1e-15);
    EXPECT_NEAR(dot3(transverse, transverse), 1.0, 1e-15);
    EXPECT_NEAR(dot3(normal, normal), 1.0, 1e-15);
    EXPECT_NEAR(dot3(radial, transverse), 0.0, 1e-15);
    EXPECT_NEAR(dot3(radial, normal), 0.0, 1e-15);
    const Vec3 rxt = cross(radial, transverse);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(rxt[k], normal[k], 1e-15);
  }
}

TEST(RswComponents, AgreeWithTheComponentsFromTheCartesianState) {
  // The orbit-angle form and the state form must give the same components.
  const State6 classical{1.3, 0.2, 1.1, 0.4, 2.0, 0.7};
  const State6 rv = classicalToCartesian(classical);
  const double E = eccentricAnomaly(classical[1], classical[5]);
  const double f = 2.0 * std::atan(std::sqrt((1.0 + classical[1]) / (1.0 - classical[1])) *
                                   std::tan(0.5 * E));
  const Vec3 accel{3e-6, -1e-6, 2e-6};
  const Vec3 fromAngles = rswComponents(classical[3], classical[2], f + classical[4], accel);
  const Vec3 fromState =
      rswComponentsFromState({rv[0], rv[1], rv[2]}, {rv[3], rv[4], rv[5]}, accel);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(fromAngles[k], fromState[k], 1e-18);
}

TEST(ElementRates, KeplerMotionAloneMovesOnlyLambdaAtTheMeanMotion) {
  RunContext context{std::cout};
  ForceModel model(context);  // every switch off, order 0
  for (const State6& y : {State6{1.1, 0.5, 0.3, 0.05, -0.02, 1.0},
                          State6{6.6, 2.9, -1.0, 0.0, 0.0, -4.0}}) {
    const State6 rates = elementRates(7.0e6, y, model);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(rates[k], 0.0) << k;
    EXPECT_NEAR(rates[5], std::pow(y[0], -1.5), 1e-15 * std::pow(y[0], -1.5));
  }
}

TEST(ElementRates, TransverseKickChangesTheSemiMajorAxisAsGaussSays) {
  // a = 1.1, e = 0.1 (xi = 0.1, eta = 0), i = 0.5, M = 1, T = 1e-6 alone:
  // da/dt = 2 (p/r) T / (n s), with n = 1.1^-1.5 and s = sqrt(0.99).
  const double a = 1.1, e = 0.1, inclination = 0.5, raan = 0.2, meanAnomaly = 1.0;
  const State6 y{a, inclination, raan, e, 0.0, meanAnomaly};
  const double E = eccentricAnomaly(e, meanAnomaly);
  const double f = 2.0 * std::atan(std::sqrt((1.0 + e) / (1.0 - e)) * std::tan(0.5 * E));
  const double u = f;  // argument of perigee 0
  const double T = 1e-6;
  // Inertial vector along the transverse direction at u.
  const Vec3 transverse{-std::cos(raan) * std::sin(u) - std::sin(raan) * std::cos(inclination) * std::cos(u),
                        -std::sin(raan) * std::sin(u) + std::cos(raan) * std::cos(inclination) * std::cos(u),
                        std::sin(inclination) * std::cos(u)};
  const Vec3 accel{T * transverse[0], T * transverse[1], T * transverse[2]};
  const State6 rates = elementRatesForAcceleration(y, accel);
  const double n = std::pow(a, -1.5);
  const double s = std::sqrt(1.0 - e * e);
  const double pOverR = 1.0 + e * std::cos(f);
  const double expected = 2.0 * pOverR * T / (n * s);
  EXPECT_NEAR(rates[0], expected, 1e-12 * expected);
  // A purely transverse kick leaves the orbit plane alone.
  EXPECT_NEAR(rates[1], 0.0, 1e-20);
  EXPECT_NEAR(rates[2], 0.0, 1e-20);
}

TEST(ElementRates, RadialAndNormalKicksTouchOnlyTheirElements) {
  const State6 y{1.3, 0.9, 1.2, 0.03, 0.04, 2.5};
  const State6 classical = nonsingularToClassical(y);
  const State6 rv = classicalToCartesian(classical);
  const Vec3 r{rv[0], rv[1], rv[2]};
  const double rNorm = std::sqrt(dot3(r, r));
  const Vec3 h = cross(r, {rv[3], rv[4], rv[5]});
  const double hNorm = std::sqrt(dot3(h, h));
  const double k = 1e-6;
  // Radial only: i and Omega constant.
  const State6 radial = elementRatesForAcceleration(y, {k * r[0] / rNorm, k * r[1] / rNorm, k * r[2] / rNorm});
  EXPECT_NEAR(radial[1], 0.0, 1e-18);
  EXPECT_NEAR(radial[2], 0.0, 1e-18);
  EXPECT_GT(std::fabs(radial[0]), 1e-8);
  // Normal only: a constant.
  const State6 normal = elementRatesForAcceleration(y, {k * h[0] / hNorm, k * h[1] / hNorm, k * h[2] / hNorm});
  EXPECT_NEAR(normal[0], 0.0, 1e-18);
  EXPECT_GT(std::fabs(normal[1]), 1e-8);
}

// Gauss's equations against a numerical derivative of the element
// conversion along the perturbed Cartesian flow: independent of every
// formula of the rates.
TEST(ElementRates, MatchTheDerivativeOfTheElementsAlongThePerturbedFlow) {
  const State6 orbits[] = {
      {1.3, 0.9, 1.2, 0.03, 0.04, 2.5},
      {1.05, 0.3, -0.8, -0.1, 0.005, -1.0},
      {2.5, 2.2, 4.0, 0.2, -0.25, 5.5},
  };
  const Vec3 accel{4e-4, -3e-4, 5e-4};
  for (const State6& y : orbits) {
    const State6 rates = elementRatesForAcceleration(y, accel);
    const State6 x = nonsingularToCartesian(y);
    const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    const double r3 = r * r * r;
    const State6 flow{x[3], x[4], x[5], -x[0] / r3 + accel[0], -x[1] / r3 + accel[1],
                      -x[2] / r3 + accel[2]};
    const double eps = 1e-5;
    State6 ahead, behind;
    for (int k = 0; k < 6; ++k) {
      ahead[k] = x[k] + eps * flow[k];
      behind[k] = x[k] - eps * flow[k];
    }
    const State6 ya = cartesianToNonsingular(ahead);
    const State6 yb = cartesianToNonsingular(behind);
    // The lambda rate holds the mean motion as well as the perturbation.
    for (int k = 0; k < 6; ++k) {
      double difference = ya[k] - yb[k];
      if (k == 2 || k == 5) difference = std::remainder(difference, 6.283185307179586);
      EXPECT_NEAR(difference / (2.0 * eps), rates[k], 1e-8)
          << "component " << k << " of a = " << y[0];
    }
  }
}

TEST(ElementRates, AnExactlyEquatorialOrbitHasNoNodeRate) {
  // The node is undefined at sin i = 0: a normal force gives a non-number
  // node rate, which is why the integrator takes such orbits in Cartesian form.
  const State6 rates = elementRatesForAcceleration({1.1, 0.0, 0.0, 0.01, 0.0, 1.0}, {0.0, 0.0, 1e-6});
  EXPECT_FALSE(std::isfinite(rates[2]));
}

TEST(CartesianRates, AreVelocityAndInverseSquareAttraction) {
  RunContext context{std::cout};
  ForceModel model(context);
  const State6 y{0.6, -0.8, 0.0, 0.1, 0.2, 0.3};  // |r| = 1
  const State6 rates = cartesianRates(1000.0, y, model);
  const State6 expected{0.1, 0.2, 0.3, -0.6, 0.8, -0.0};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(rates[k], expected[k], 1e-16) << k;
  const State6 far = cartesianRates(0.0, {0.0, 0.0, 2.0, 0.0, 0.0, 0.0}, model);
  EXPECT_NEAR(far[5], -0.25, 1e-16);
}

}  // namespace
}  // namespace kesta
