// Tests of the Runge-Kutta 8(7) integrator: accuracy against closed-form
// Kepler motion and the invariants of the two-body problem, the step-size
// sequence, the element-kind handling of an integration call, and the
// treatment of equatorial, decaying and non-finite orbits.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/context/run_context.h"
#include "kesta/propagation/default_force_model.h"
#include "kesta/propagation/force_model.h"
#include "kesta/propagation/integrator.h"

namespace kesta {
namespace {

constexpr ForceSwitches kAllOff{0, 0, 0, 0, 0, 0, 0, 0};
constexpr double kSecondsToTimeUnits = kDaysPerSecond * kTimeUnitsPerDay;
constexpr double kMjd = 59945.5;

// Kepler motion: a force model with every term off, over a context of its
// own (which reads no file for it).
struct KeplerModel {
  RunContext context{std::cout};
  ForceModel model{context};
};

double energy(const State6& x) {
  const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  return 0.5 * (x[3] * x[3] + x[4] * x[4] + x[5] * x[5]) - 1.0 / r;
}

Vec3 angularMomentum(const State6& x) {
  return cross({x[0], x[1], x[2]}, {x[3], x[4], x[5]});
}

// Integrates an orbit of kind `kind` over `intervals` output intervals of
// `stepSeconds`, the way ephemeris generation chains them.
State6 propagate(State6 x, int kind, int intervals, double stepSeconds, ForceModel& model) {
  double t0 = kMjd;
  const double delta = stepSeconds * kDaysPerSecond;
  for (int k = 0; k < intervals; ++k) {
    State6 next{};
    EXPECT_EQ(integrateOrbit(model, {kAllOff, 0, 2.2, 0.02, 130.0, 15.0, 0.0, 0.02}, kind, x, t0,
                             delta, next),
              IntegrationOutcome::completed);
    x = next;
    t0 += delta;
  }
  return x;
}

// Records the trial steps of one interval.
std::vector<StepRecord> stepsOf(IntegrationForm form, State6 y, double deltaSeconds,
                                ForceModel& model) {
  std::vector<StepRecord> steps;
  const std::function<void(const StepRecord&)> observer = [&steps](const StepRecord& s) {
    steps.push_back(s);
  };
  IntervalOptions options;
  options.observer = &observer;
  State6 work = y;
  integrateInterval(form, y, kMjd, deltaSeconds * kDaysPerSecond, work, model, options);
  return steps;
}

TEST(IntegrateOrbit, TwoBodyElementsKeepTheirValuesAndLambdaAdvancesAtTheMeanMotion) {
  KeplerModel kepler;
  const State6 start{7000.0 * kEarthRadiiPerKm, 0.9, 0.5, 0.005, 0.0086602540378, 2.6};
  const State6 end = propagate(start, 3, 1440, 60.0, kepler.model);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(end[k], start[k], 1e-12) << k;
  const double n = std::pow(start[0], -1.5);
  const double advance = n * (1440 * 60.0 * kDaysPerSecond) * kTimeUnitsPerDay;
  EXPECT_NEAR(std::remainder(end[5] - (start[5] + advance), 2.0 * kPi), 0.0, 1e-10);
}

TEST(IntegrateOrbit, TwoBodyCartesianMotionMatchesKeplerAndKeepsItsInvariants) {
  // Closed-form Kepler motion: the same classical elements with the mean
  // anomaly advanced by n dt.
  const State6 classical{1.25, 0.15, 0.7, 0.4, 1.9, 0.3};
  const State6 start = classicalToCartesian(classical);
  KeplerModel kepler;
  const int intervals = 1440;
  const State6 end = propagate(start, 2, intervals, 60.0, kepler.model);
  State6 advanced = classical;
  advanced[5] += std::pow(classical[0], -1.5) * intervals * 60.0 * kSecondsToTimeUnits;
  const State6 expected = classicalToCartesian(advanced);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(end[k], expected[k], 2e-10) << k;
  EXPECT_NEAR(energy(end), energy(start), 1e-12);
  const Vec3 h0 = angularMomentum(start);
  const Vec3 h1 = angularMomentum(end);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(h1[k], h0[k], 1e-12) << k;
}

TEST(IntegrateOrbit, BackwardIntegrationRetracesTheForwardOne) {
  const State6 start = classicalToCartesian({1.1, 0.05, 1.2, 2.0, 0.3, 4.0});
  KeplerModel kepler;
  State6 x = start;
  State6 forward{}, back{};
  integrateOrbit(kepler.model, 2, x, kMjd, 0.25, forward);
  State6 y = forward;
  integrateOrbit(kepler.model, 2, y, kMjd + 0.25, -0.25, back);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(back[k], start[k], 1e-11) << k;
  const auto steps = stepsOf(IntegrationForm::cartesian, forward, -0.25 * 86400.0, kepler.model);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front().hTimeUnits, -kInitialStepTimeUnits);
  for (const StepRecord& s : steps) EXPECT_LT(s.hTimeUnits, 0.0);
}

TEST(RungeKuttaStep, LocalErrorsShrinkAtTheOrdersOfThePair) {
  // One step from the perigee of a Kepler ellipse (n = 1) against the closed
  // form: halving h divides the error of the 8th-order solution by about
  // 2^9 and the error estimate (local error of the 7th-order one) by about
  // 2^8. A single wrong coefficient of the pair lowers these rates.
  KeplerModel kepler;
  const State6 classical{1.0, 0.3, 0.5, 0.2, 0.4, 0.0};
  const State6 y = classicalToCartesian(classical);
  double previousError = 0.0;
  double previousEstimate = 0.0;
  for (double h : {0.2, 0.1, 0.05}) {
    State6 out{};
    double estimate = 0.0;
    rungeKuttaStep(IntegrationForm::cartesian, 1000.0, h, y, out, estimate, kepler.model);
    State6 advanced = classical;
    advanced[5] += h;
    const State6 exact = classicalToCartesian(advanced);
    double squares = 0.0;
    for (int k = 0; k < 6; ++k) squares += (out[k] - exact[k]) * (out[k] - exact[k]);
    const double error = std::sqrt(squares);
    if (previousError > 0.0) {
      EXPECT_NEAR(std::log2(previousError / error), 9.0, 0.4) << h;
      EXPECT_NEAR(std::log2(previousEstimate / estimate), 8.0, 0.4) << h;
    }
    EXPECT_GT(estimate, error) << h;  // the estimate bounds the propagated solution's error
    previousError = error;
    previousEstimate = estimate;
  }
}

TEST(IntegrateInterval, SixtySecondsIsOneStepShortenedToTheInterval) {
  KeplerModel kepler;
  const State6 leo = classicalToCartesian({1.1, 0.01, 0.9, 0.0, 0.0, 0.0});
  const auto steps = stepsOf(IntegrationForm::cartesian, leo, 60.0, kepler.model);
  ASSERT_EQ(steps.size(), 1u);
  const double span = 60.0 * kDaysPerSecond * kTimeUnitsPerDay;
  EXPECT_TRUE(steps[0].accepted);
  EXPECT_EQ(steps[0].hTimeUnits, span);
  EXPECT_LT(span, kInitialStepTimeUnits);  // a hair below 60 s in time units
}

TEST(IntegrateInterval, OneHundredFiftySecondsAreSixtySixtyThirty) {
  KeplerModel kepler;
  // A low orbit, where 60-s steps pass the tolerance without being very
  // accurate (errors between 1.5e-15 and 1.5e-13).
  const State6 leo = classicalToCartesian({1.05, 0.02, 0.9, 0.0, 0.0, 0.0});
  const auto steps = stepsOf(IntegrationForm::cartesian, leo, 150.0, kepler.model);
  ASSERT_EQ(steps.size(), 3u);
  for (const StepRecord& s : steps) EXPECT_TRUE(s.accepted);
  for (int k = 0; k < 2; ++k) {
    EXPECT_GT(steps[k].error * 100.0, kStepTolerance);
    EXPECT_LE(steps[k].error, kStepTolerance);
  }
  EXPECT_EQ(steps[0].hTimeUnits, kInitialStepTimeUnits);
  EXPECT_EQ(steps[1].hTimeUnits, kInitialStepTimeUnits);
  const double span = 150.0 * kDaysPerSecond * kTimeUnitsPerDay;
  EXPECT_EQ(steps[2].hTimeUnits, span - 2.0 * kInitialStepTimeUnits);
  EXPECT_NEAR(steps[2].hTimeUnits * kSecondsPerTimeUnit, 30.0, 1e-9);
}

TEST(IntegrateInterval, VeryAccurateStepsDoubleUntilTheLastIsShortened) {
  // Kepler motion in elements has constant rates, so every error estimate is
  // at the rounding level: 60, 120, 240, ... s, then the rest of the day.
  KeplerModel kepler;
  const State6 y{1.1, 0.9, 0.5, 0.01, 0.0, 0.0};
  const auto steps = stepsOf(IntegrationForm::elements, y, 86400.0, kepler.model);
  const double span = 86400.0 * kDaysPerSecond * kTimeUnitsPerDay;
  ASSERT_EQ(steps.size(), 11u);
  double elapsed = 0.0;
  for (std::size_t k = 0; k + 1 < steps.size(); ++k) {
    EXPECT_TRUE(steps[k].accepted);
    EXPECT_EQ(steps[k].hTimeUnits, kInitialStepTimeUnits * std::ldexp(1.0, static_cast<int>(k)));
    elapsed += steps[k].hTimeUnits;
  }
  EXPECT_EQ(steps.back().hTimeUnits, span - elapsed);
  EXPECT_NEAR(steps.back().hTimeUnits * kSecondsPerTimeUnit, 86400.0 - 61380.0, 1e-6);
}

TEST(IntegrateInterval, ARejectedStepIsHalvedAndRetriedFromTheSameTime) {
  // Near the perigee of a very eccentric orbit a 60-s step fails.
  KeplerModel kepler;
  const State6 eccentric = classicalToCartesian({3.0, 0.65, 0.5, 0.0, 0.0, 0.0});
  const auto steps = stepsOf(IntegrationForm::cartesian, eccentric, 600.0, kepler.model);
  ASSERT_GE(steps.size(), 2u);
  ASSERT_FALSE(steps[0].accepted);
  EXPECT_GT(steps[0].error, kStepTolerance);
  for (std::size_t k = 1; k < steps.size(); ++k) {
    const StepRecord& previous = steps[k - 1];
    if (!previous.accepted) {
      EXPECT_EQ(steps[k].tTimeUnits, previous.tTimeUnits);
      EXPECT_EQ(steps[k].hTimeUnits, 0.5 * previous.hTimeUnits);
    } else {
      EXPECT_NEAR(steps[k].tTimeUnits, previous.tTimeUnits + previous.hTimeUnits, 1e-9);
    }
  }
}

TEST(IntegrateInterval, ElementFormWrapsLambdaAfterEveryAcceptedStep) {
  KeplerModel kepler;
  State6 y{1.0, 0.5, 0.1, 0.0, 0.0, 6.2};
  State6 work = y;
  integrateInterval(IntegrationForm::elements, y, kMjd, 0.5, work, kepler.model);
  EXPECT_GT(work[5], 2.0 * kPi);  // the last step started from a wrapped value but did not wrap
  EXPECT_EQ(y[5], std::fmod(work[5], 2.0 * kPi));
  EXPECT_LT(std::fabs(y[5]), 2.0 * kPi);
}

TEST(IntegrateOrbit, ZeroIntervalCopiesTheStateAndLeavesTheSettings) {
  for (int kind : {1, 2, 3, 7}) {
    KeplerModel kepler;
    State6 x{1.2, 0.1, 0.3, 0.4, 0.5, 0.6};
    State6 out{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(integrateOrbit(kepler.model, {{1, 1, 1, 1, 1, 1, 1, 1}, 8, 1, 2, 3, 4, 5, 6}, kind,
                             x, kMjd, 0.0, out),
              IntegrationOutcome::completed);
    EXPECT_EQ(out, x) << kind;
    EXPECT_EQ(kepler.model.parameters(), ForceParameters{}) << kind;
    EXPECT_FALSE(kepler.model.anyForceTerm()) << kind;
    EXPECT_EQ(kepler.model.settings.lastKind, 3) << kind;
  }
}

TEST(IntegrateOrbit, StoresTheSettingsAndKindOfTheCall) {
  KeplerModel kepler;
  State6 x{1.2, 0.1, 0.3, 0.4, 0.5, 0.6};
  State6 out{9, 9, 9, 9, 9, 9};
  const ForceParameters parameters{{0, 0, 5, 0, 5, 0, 0, 0}, 1, 1, 2, 3, 4, 5, 6};
  integrateOrbit(kepler.model, parameters, 8, x, kMjd, 0.1, out);
  EXPECT_EQ(out, (State6{9, 9, 9, 9, 9, 9}));  // an unknown kind leaves the output alone
  EXPECT_EQ(kepler.model.settings.lastKind, 8);
  EXPECT_EQ(kepler.model.parameters(), parameters);
}

// The system's form without a model is the same call on the program's
// force model, which keeps the parameters and kind of the call.
TEST(IntegrateOrbit, TheFormWithoutAModelIsTheCallOnTheProgramsModel) {
  const ForceParameters parameters{kAllOff, 0, 2.2, 0.02, 130.0, 15.0, 0.3, 0.02};
  // Far above 100 km read as any kind, whatever the kind of the last call.
  State6 x{1.1, 0.01, 0.5, 0.01, 0.02, 1.0};
  State6 y = x;
  State6 viaDefault{}, viaModel{};
  integrateOrbit(kAllOff, 0, 2.2, 0.02, 130.0, 15.0, 0.3, 0.02, 1, x, kMjd, 0.1, viaDefault);
  KeplerModel kepler;
  integrateOrbit(kepler.model, parameters, 1, y, kMjd, 0.1, viaModel);
  EXPECT_EQ(viaDefault, viaModel);
  ForceModel& model = defaultForceModel();
  EXPECT_EQ(&model, &defaultRunContext().part<ForceModel>());
  EXPECT_EQ(model.parameters(), parameters);
  EXPECT_EQ(model.settings.lastKind, 1);
  integrateOrbit(kAllOff, 0, 0, 0, 0, 0, 0, 0, 3, x, kMjd, 0.1, viaDefault);  // leave kind 3
}

TEST(IntegrateOrbit, ResultAnglesAreWrappedKeepingTheirSigns) {
  struct Case {
    double inclination, raan, lambda;
  };
  const Case cases[] = {{0.5, 7.0, 13.0}, {-0.5, -7.0, -13.0}, {4.0, 0.2, 0.1}, {-4.0, 6.0, -6.0}};
  for (const Case& c : cases) {
    KeplerModel kepler;
    State6 x{1.1, c.inclination, c.raan, 0.0, 0.0, c.lambda};
    State6 out{};
    integrateOrbit(kepler.model, 3, x, kMjd, 60.0 * kDaysPerSecond, out);
    EXPECT_EQ(out[1], std::fmod(c.inclination, kPi));
    EXPECT_EQ(out[2], std::fmod(c.raan, 2.0 * kPi));
    EXPECT_LT(std::fabs(out[5]), 2.0 * kPi);
    EXPECT_EQ(std::signbit(out[1]), std::signbit(c.inclination));
    EXPECT_EQ(std::signbit(out[2]), std::signbit(c.raan));
  }
}

TEST(IntegrateOrbit, ClassicalKindIsIntegratedAsNonSingularElements) {
  KeplerModel kepler;
  State6 x{1.1, 0.02, 0.9, 0.4, 1.0, 0.5};
  State6 out{};
  integrateOrbit(kepler.model, 1, x, kMjd, 0.01, out);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], x[k], 1e-14) << k;
  const double advance = std::pow(1.1, -1.5) * 0.01 * kTimeUnitsPerDay;
  EXPECT_NEAR(std::remainder(out[4] + out[5] - (x[4] + x[5] + advance), 2.0 * kPi), 0.0, 1e-12);
}

TEST(IntegrateOrbit, AltitudeGuardUsesTheKindOfThePreviousCall) {
  struct Case {
    int previousKind;
    State6 x;
    bool guarded;
  };
  const double low = 6450.0 * kEarthRadiiPerKm;  // 72 km above the surface
  const Case cases[] = {
      {1, {1.1, 1.0 - low / 1.1, 0.5, 0, 0, 0}, true},   // perigee at 72 km
      {1, {1.1, 0.01, 0.5, 0, 0, 0}, false},
      {2, {low, 0.0, 0.0, 0.0, 1.0, 0.0}, true},        // radius 72 km above the surface
      {2, {1.1, 0.0, 0.0, 0.0, 0.95, 0.0}, false},
      {3, {low, 0.0, 0.0, 0.0, 1.0, 0.0}, false},       // no such guard for kind 3
  };
  for (const Case& c : cases) {
    std::ostringstream console;
    RunContext context(console);
    ForceModel model(context);
    model.settings.lastKind = c.previousKind;
    State6 x = c.x;
    State6 out{5, 5, 5, 5, 5, 5};
    // Integrate as kind 7, which leaves the output alone unless guarded.
    const IntegrationOutcome outcome =
        integrateOrbit(model, 7, x, kMjd, 0.01, out);
    if (c.guarded) {
      EXPECT_EQ(out, State6{}) << c.previousKind;
      EXPECT_EQ(console.str(), " stop prediction as the orbit is lower than 100 km.\n");
      EXPECT_EQ(outcome, IntegrationOutcome::belowMinimumAltitude);
      EXPECT_EQ(model.settings.lastKind, c.previousKind);
    } else {
      EXPECT_EQ(out, (State6{5, 5, 5, 5, 5, 5})) << c.previousKind;
      EXPECT_EQ(console.str(), "");
      EXPECT_EQ(model.settings.lastKind, 7);
    }
  }
}

TEST(IntegrateOrbit, EquatorialOrbitsFollowKeplerInsteadOfTurningIntoNonNumbers) {
  // i = 0 and i = pi (and nearly so) make the node rate 0/0; these orbits
  // must still move on their Kepler ellipse with a, e and i unchanged.
  const State6 orbits[] = {
      {6.6107, 0.0, 0.0, 0.0, 0.0, 1.0},            // geostationary, given with i = 0
      {1.2, 0.0, 0.7, 0.03, -0.04, 2.0},            // eccentric, equatorial
      {1.2, kPi, -0.3, 0.02, 0.01, -1.0},           // retrograde equatorial
      {1.3, 3.0e-6, 1.5, 0.01, 0.02, 0.5},          // nearly equatorial
  };
  for (const State6& start : orbits) {
    KeplerModel kepler;
    const int intervals = 240;  // one day at 360 s
    const State6 end = propagate(start, 3, intervals, 360.0, kepler.model);
    for (double value : end) ASSERT_TRUE(std::isfinite(value));
    EXPECT_NEAR(end[0], start[0], 1e-11);
    EXPECT_NEAR(std::hypot(end[3], end[4]), std::hypot(start[3], start[4]), 1e-11);
    EXPECT_NEAR(end[1], start[1], 1e-12);  // i = pi stays retrograde
    State6 advanced = start;
    advanced[5] += std::pow(start[0], -1.5) * intervals * 360.0 * kSecondsToTimeUnits;
    const State6 expected = nonsingularToCartesian(advanced);
    const State6 actual = nonsingularToCartesian(end);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-9) << k;
  }
}

TEST(CartesianToNonsingularKeepingNode, InvertsTheElementsOfInclinedAndEquatorialOrbits) {
  const State6 orbits[] = {
      {1.1, 0.5, 0.3, 0.054, 0.084, 3.0},
      {1.5, 2.5, -1.0, -0.19, -0.22, 2.7},
      {6.6, 0.0, 0.7, 0.0, 0.0, 1.0},
      {1.2, 0.0, 0.7, 0.022, 0.044, -2.1},
      {1.2, kPi, 0.7, 0.022, 0.044, -2.1},
  };
  for (const State6& y : orbits) {
    const State6 back = cartesianToNonsingularKeepingNode(nonsingularToCartesian(y), y[2]);
    EXPECT_NEAR(back[0], y[0], 1e-13);
    EXPECT_NEAR(back[1], y[1], 1e-13);
    EXPECT_NEAR(std::remainder(back[2] - y[2], 2.0 * kPi), 0.0, 1e-13);
    EXPECT_NEAR(back[3], y[3], 1e-13);
    EXPECT_NEAR(back[4], y[4], 1e-13);
    EXPECT_NEAR(std::remainder(back[5] - y[5], 2.0 * kPi), 0.0, 1e-13);
  }
}

TEST(IntegrateOrbit, StopsAtTheMinimumPerigeeAltitudeOrANonFiniteState) {
  struct Case {
    const char* what;
    State6 x;
    IntegrationOutcome expected;
  };
  const double lowPerigee = 6460.0 * kEarthRadiiPerKm;
  const Case cases[] = {
      {"perigee at 82 km", {1.2, 0.9, 0.1, 1.0 - lowPerigee / 1.2, 0.0, 0.0},
       IntegrationOutcome::belowMinimumAltitude},
      {"hyperbolic", {1.2, 0.9, 0.1, 1.2, 0.0, 0.0}, IntegrationOutcome::nonFiniteState},
      {"negative semi-major axis", {-1.2, 0.9, 0.1, 0.0, 0.0, 0.0},
       IntegrationOutcome::nonFiniteState},
      {"not a number", {1.2, 0.9, 0.1, std::nan(""), 0.0, 0.0},
       IntegrationOutcome::nonFiniteState},
      {"ordinary", {1.2, 0.9, 0.1, 0.01, 0.0, 0.0}, IntegrationOutcome::completed},
  };
  for (const Case& c : cases) {
    KeplerModel kepler;
    State6 x = c.x;
    State6 out{};
    EXPECT_EQ(integrateOrbit(kepler.model, 3, x, kMjd, 0.5, out),
              c.expected)
        << c.what;
  }
}

TEST(IntegrateInterval, StopsWhenTheRadiusReachesTheGivenLimit) {
  // From apogee r = 1.5 towards perigee r = 1.1; stop at r <= 1.3.
  KeplerModel kepler;
  State6 y = classicalToCartesian({1.3, 0.2 / 1.3, 0.5, 0.0, 0.0, kPi});
  State6 work = y;
  IntervalOptions options;
  options.stopAtOrBelowRadius = 1.3;
  EXPECT_EQ(integrateInterval(IntegrationForm::cartesian, y, kMjd, 0.5, work, kepler.model, options),
            IntegrationOutcome::belowMinimumAltitude);
  EXPECT_LE(std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]), 1.3);
  EXPECT_GT(std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]), 1.25);
}

TEST(IntegrateInterval, AStateAtTheOriginEndsInsteadOfHalvingForever) {
  KeplerModel kepler;
  State6 y{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  State6 work = y;
  EXPECT_EQ(integrateInterval(IntegrationForm::cartesian, y, kMjd, 0.1, work, kepler.model),
            IntegrationOutcome::nonFiniteState);
}

}  // namespace
}  // namespace kesta
