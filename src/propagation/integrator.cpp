// Runge-Kutta 8(7) integration of one output interval, with the step control
// and the element-kind handling of an integration call.
#include "kesta/propagation/integrator.h"

#include <cmath>
#include <ostream>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"

namespace kesta {

namespace {

// ---- the 13-stage 8(7) pair; each coefficient is the double nearest to its
// fraction (a quotient of two exactly representable integers rounds
// correctly). Zero couplings are left out of the sums.
constexpr int kStages = 13;

constexpr double kNode[kStages] = {0.0,       1.0 / 4.0, 1.0 / 12.0, 1.0 / 8.0, 2.0 / 5.0,
                                   1.0 / 2.0, 6.0 / 7.0, 1.0 / 7.0,  2.0 / 3.0, 2.0 / 7.0,
                                   1.0,       1.0 / 3.0, 1.0};

// Coupling coefficient a[j][l] of stage j on the derivative of stage l (both
// from 0); entries not set are 0.
struct Couplings {
  double a[kStages][kStages]{};
};

constexpr Couplings makeCouplings() {
  Couplings c;
  auto& a = c.a;
  a[1][0] = 1.0 / 4.0;
  a[2][0] = 5.0 / 72.0;
  a[2][1] = 1.0 / 72.0;
  a[3][0] = 1.0 / 32.0;
  a[3][2] = 3.0 / 32.0;
  a[4][0] = 106.0 / 125.0;
  a[4][2] = -408.0 / 125.0;
  a[4][3] = 352.0 / 125.0;
  a[5][0] = 1.0 / 48.0;
  a[5][3] = 8.0 / 33.0;
  a[5][4] = 125.0 / 528.0;
  a[6][0] = -1263.0 / 2401.0;
  a[6][3] = 39936.0 / 26411.0;
  a[6][4] = -64125.0 / 26411.0;
  a[6][5] = 5520.0 / 2401.0;
  a[7][0] = 37.0 / 392.0;
  a[7][4] = 1625.0 / 9408.0;
  a[7][5] = -2.0 / 15.0;
  a[7][6] = 61.0 / 6720.0;
  a[8][0] = 17176.0 / 25515.0;
  a[8][3] = -47104.0 / 25515.0;
  a[8][4] = 1325.0 / 504.0;
  a[8][5] = -41792.0 / 25515.0;
  a[8][6] = 20237.0 / 145800.0;
  a[8][7] = 4312.0 / 6075.0;
  a[9][0] = -23834.0 / 180075.0;
  a[9][3] = -77824.0 / 1980825.0;
  a[9][4] = -636635.0 / 633864.0;
  a[9][5] = 254048.0 / 300125.0;
  a[9][6] = -183.0 / 7000.0;
  a[9][7] = 8.0 / 11.0;
  a[9][8] = -324.0 / 3773.0;
  a[10][0] = 12733.0 / 7600.0;
  a[10][3] = -20032.0 / 5225.0;
  a[10][4] = 456485.0 / 80256.0;
  a[10][5] = -42599.0 / 7125.0;
  a[10][6] = 339227.0 / 912000.0;
  a[10][7] = -1029.0 / 4180.0;
  a[10][8] = 1701.0 / 1408.0;
  a[10][9] = 5145.0 / 2432.0;
  a[11][0] = -27061.0 / 204120.0;
  a[11][3] = 40448.0 / 280665.0;
  a[11][4] = -1353775.0 / 1197504.0;
  a[11][5] = 17662.0 / 25515.0;
  a[11][6] = -71687.0 / 1166400.0;
  a[11][7] = 98.0 / 225.0;
  a[11][8] = 1.0 / 16.0;
  a[11][9] = 3773.0 / 11664.0;
  a[12][0] = 11203.0 / 8680.0;
  a[12][3] = -38144.0 / 11935.0;
  a[12][4] = 2354425.0 / 458304.0;
  a[12][5] = -84046.0 / 16275.0;
  a[12][6] = 673309.0 / 1636800.0;
  a[12][7] = 4704.0 / 8525.0;
  a[12][8] = 9477.0 / 10912.0;
  a[12][9] = -1029.0 / 992.0;
  a[12][11] = 729.0 / 341.0;
  return c;
}

constexpr Couplings kCouplings = makeCouplings();

// Weights of the propagated 8th-order solution.
constexpr double kWeight[kStages] = {31.0 / 720.0,      0.0, 0.0, 0.0, 0.0,
                                     16.0 / 75.0,       16807.0 / 79200.0,
                                     16807.0 / 79200.0, 243.0 / 1760.0,
                                     0.0,               0.0, 243.0 / 1760.0,
                                     31.0 / 720.0};

// Weights of the error estimate (8th-order minus embedded 7th-order weights).
constexpr double kErrorWeight[kStages] = {-1.0 / 480.0,      0.0,
                                          0.0,               0.0,
                                          0.0,               -16.0 / 375.0,
                                          -2401.0 / 528000.0, 2401.0 / 132000.0,
                                          243.0 / 14080.0,   -2401.0 / 19200.0,
                                          -19.0 / 450.0,     243.0 / 1760.0,
                                          31.0 / 720.0};

bool allFinite(const State6& y) {
  for (double value : y) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

// Perigee radius a(1 - e) of non-singular elements, canonical.
double perigeeRadius(const State6& elements) {
  return elements[0] * (1.0 - std::sqrt(elements[3] * elements[3] + elements[4] * elements[4]));
}

// Perigee altitude test of a kind-3 state: a(1 - e) R - R <= 100 km.
bool perigeeAtOrBelowMinimum(const State6& elements) {
  return perigeeRadius(elements) * kKmPerEarthRadius - kKmPerEarthRadius <= kMinimumAltitudeKm;
}

// One step of the pair with the rates function `rates(t, y)`; stage
// derivatives and stage state live on the stack.
template <class Rates>
void stepWith(const Rates& rates, double t, double h, const State6& y, State6& yOut,
              double& error) {
  double k[kStages][6];
  State6 stage = y;
  for (int j = 0; j < kStages; ++j) {
    if (j > 0) {
      for (int c = 0; c < 6; ++c) {
        double sum = 0.0;
        bool first = true;
        for (int l = 0; l < j; ++l) {
          const double coefficient = kCouplings.a[j][l];
          if (coefficient == 0.0) continue;
          if (first) {
            sum = coefficient * k[l][c];
            first = false;
          } else {
            sum += coefficient * k[l][c];
          }
        }
        stage[c] = y[c] + h * sum;
      }
    }
    const State6 derivative = rates(t + kNode[j] * h, stage);
    for (int c = 0; c < 6; ++c) k[j][c] = derivative[c];
  }
  double squares = 0.0;
  for (int c = 0; c < 6; ++c) {
    double solution = 0.0;
    double estimate = 0.0;
    bool firstSolution = true;
    bool firstEstimate = true;
    for (int j = 0; j < kStages; ++j) {
      if (kWeight[j] != 0.0) {
        solution = firstSolution ? kWeight[j] * k[j][c] : solution + kWeight[j] * k[j][c];
        firstSolution = false;
      }
      if (kErrorWeight[j] != 0.0) {
        estimate = firstEstimate ? kErrorWeight[j] * k[j][c] : estimate + kErrorWeight[j] * k[j][c];
        firstEstimate = false;
      }
    }
    yOut[c] = y[c] + h * solution;
    squares += estimate * estimate;
  }
  error = std::fabs(h) * std::sqrt(squares);
}

template <class Rates>
IntegrationOutcome intervalWith(const Rates& rates, bool elementForm, State6& y, double t0MjdUtc,
                                double deltaDays, State6& work, const IntervalOptions& options) {
  double h = deltaDays < 0.0 ? -kInitialStepTimeUnits : kInitialStepTimeUnits;
  const double start = t0MjdUtc * kTimeUnitsPerDay;
  const double span = deltaDays * kTimeUnitsPerDay;
  if (span == 0.0) return IntegrationOutcome::completed;
  double elapsed = 0.0;
  for (;;) {
    // Shorten a step that would reach or pass the end so that it lands on it.
    if (std::fabs(h + elapsed) >= std::fabs(span)) h = span - elapsed;
    double error = 0.0;
    stepWith(rates, start + elapsed, h, y, work, error);
    // A non-number error compares false and the step is accepted.
    while (error > kStepTolerance) {
      if (options.observer) (*options.observer)(StepRecord{start + elapsed, h, error, false});
      h = 0.5 * h;
      stepWith(rates, start + elapsed, h, y, work, error);
    }
    if (options.observer) (*options.observer)(StepRecord{start + elapsed, h, error, true});
    const double accepted = h;
    if (error * 100.0 <= kStepTolerance) h = 2.0 * h;
    y = work;
    if (elementForm) y[5] = std::fmod(y[5], kTwoPi);
    // A state that is no longer finite cannot recover, and a step that has
    // underflowed to zero would never reach the end.
    if (accepted == 0.0 || !allFinite(work)) return IntegrationOutcome::nonFiniteState;
    if (options.stopAtOrBelowRadius > 0.0) {
      const double radius =
          elementForm ? perigeeRadius(work)
                      : std::sqrt(work[0] * work[0] + work[1] * work[1] + work[2] * work[2]);
      if (radius <= options.stopAtOrBelowRadius) return IntegrationOutcome::belowMinimumAltitude;
    }
    elapsed += accepted;
    if (!(std::fabs(span) > std::fabs(elapsed))) return IntegrationOutcome::completed;
  }
}

IntegrationOutcome interval(IntegrationForm form, State6& y, double t0MjdUtc, double deltaDays,
                            State6& work, ForceModel& model, const IntervalOptions& options) {
  if (form == IntegrationForm::elements) {
    return intervalWith(
        [&model](double t, const State6& s) { return elementRates(t, s, model); }, true, y,
        t0MjdUtc, deltaDays, work, options);
  }
  return intervalWith(
      [&model](double t, const State6& s) { return cartesianRates(t, s, model); }, false, y,
      t0MjdUtc, deltaDays, work, options);
}

IntegrationOutcome cartesianFormInterval(State6& elements, double t0MjdUtc, double deltaDays,
                                         ForceModel& model, const IntervalOptions& options) {
  State6 cartesian = nonsingularToCartesian(elements);
  State6 work = cartesian;
  const IntegrationOutcome outcome = interval(IntegrationForm::cartesian, cartesian, t0MjdUtc,
                                              deltaDays, work, model, options);
  elements = cartesianToNonsingularKeepingNode(cartesian, elements[2]);
  return outcome;
}

// One integration call: the altitude guard of the previous call's kind,
// then (for a non-zero interval) the parameters, when given, go to the
// model, the kind is stored and the state is integrated. The stop line goes
// to the console of the model's context.
IntegrationOutcome orbitCall(ForceModel& model, const ForceParameters* parameters, int kind,
                             State6& x, double t0MjdUtc, double deltaDays, State6& xOut);

// Integrates kind-3 elements over one interval, in Cartesian form for
// (nearly) equatorial orbits, and wraps the result: i = fmod(i, pi),
// Omega = fmod(Omega, 2 pi), lambda = fmod(lambda, 2 pi).
IntegrationOutcome integrateNonsingular(State6& elements, double t0MjdUtc, double deltaDays,
                                        ForceModel& model, const IntervalOptions& options) {
  IntegrationOutcome outcome;
  if (std::fabs(std::sin(elements[1])) < kNearEquatorialSinInclination) {
    outcome = cartesianFormInterval(elements, t0MjdUtc, deltaDays, model, options);
    // The inclination comes back in [0, pi] and is left as it is: wrapping
    // would turn a retrograde equatorial orbit (i = pi) into a prograde one.
  } else {
    State6 work = elements;
    outcome =
        interval(IntegrationForm::elements, elements, t0MjdUtc, deltaDays, work, model, options);
    elements[1] = std::fmod(elements[1], kPi);
  }
  elements[2] = std::fmod(elements[2], kTwoPi);
  elements[5] = std::fmod(elements[5], kTwoPi);
  return outcome;
}

}  // namespace

void rungeKuttaStep(IntegrationForm form, double tTimeUnits, double hTimeUnits, const State6& y,
                    State6& yOut, double& error, ForceModel& model) {
  if (form == IntegrationForm::elements) {
    stepWith([&model](double t, const State6& s) { return elementRates(t, s, model); },
             tTimeUnits, hTimeUnits, y, yOut, error);
  } else {
    stepWith([&model](double t, const State6& s) { return cartesianRates(t, s, model); },
             tTimeUnits, hTimeUnits, y, yOut, error);
  }
}

IntegrationOutcome integrateInterval(IntegrationForm form, State6& y, double t0MjdUtc,
                                     double deltaDays, State6& work, ForceModel& model,
                                     const IntervalOptions& options) {
  return interval(form, y, t0MjdUtc, deltaDays, work, model, options);
}

IntegrationOutcome integrateNonsingularInCartesianForm(State6& elements, double t0MjdUtc,
                                                       double deltaDays, ForceModel& model,
                                                       const IntervalOptions& options) {
  return cartesianFormInterval(elements, t0MjdUtc, deltaDays, model, options);
}

IntegrationOutcome integrateOrbit(ForceModel& model, int kind, State6& x, double t0MjdUtc,
                                  double deltaDays, State6& xOut) {
  return orbitCall(model, nullptr, kind, x, t0MjdUtc, deltaDays, xOut);
}

IntegrationOutcome integrateOrbit(ForceModel& model, const ForceParameters& parameters, int kind,
                                  State6& x, double t0MjdUtc, double deltaDays, State6& xOut) {
  return orbitCall(model, &parameters, kind, x, t0MjdUtc, deltaDays, xOut);
}

namespace {

IntegrationOutcome orbitCall(ForceModel& model, const ForceParameters* parameters, int kind,
                             State6& x, double t0MjdUtc, double deltaDays, State6& xOut) {
  ForceSettings& settings = model.settings;
  // The guard of kinds 1 and 2 reads the state as the kind of the previous call.
  bool tooLow = false;
  if (settings.lastKind == elementKindCode(ElementKind::kClassical)) {
    tooLow = x[0] * kKmPerEarthRadius * (1.0 - x[1]) - kKmPerEarthRadius <= kMinimumAltitudeKm;
  } else if (settings.lastKind == elementKindCode(ElementKind::kCartesian)) {
    tooLow = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]) * kKmPerEarthRadius <=
             kKmPerEarthRadius + kMinimumAltitudeKm;
  }
  if (tooLow) {
    xOut = State6{};
    model.context().console() << " stop prediction as the orbit is lower than 100 km.\n";
    return IntegrationOutcome::belowMinimumAltitude;
  }
  if (deltaDays == 0.0) {
    xOut = x;
    return IntegrationOutcome::completed;
  }
  if (parameters != nullptr) model.setParameters(*parameters);
  settings.lastKind = kind;
  switch (static_cast<ElementKind>(kind)) {
    case ElementKind::kClassical: {
      State6 elements = classicalToNonsingular(x);
      const IntegrationOutcome outcome =
          integrateNonsingular(elements, t0MjdUtc, deltaDays, model, IntervalOptions{});
      xOut = nonsingularToClassical(elements);
      return outcome;
    }
    case ElementKind::kCartesian:
      return interval(IntegrationForm::cartesian, x, t0MjdUtc, deltaDays, xOut, model,
                      IntervalOptions{});
    case ElementKind::kNonsingular: {
      // Stop at a perigee altitude of 100 km rather than integrate a decayed
      // orbit into non-numbers.
      IntervalOptions options;
      options.stopAtOrBelowRadius = (kKmPerEarthRadius + kMinimumAltitudeKm) * kEarthRadiiPerKm;
      State6 elements = x;
      IntegrationOutcome outcome =
          integrateNonsingular(elements, t0MjdUtc, deltaDays, model, options);
      xOut = elements;
      if (outcome == IntegrationOutcome::completed) {
        if (!allFinite(elements)) {
          outcome = IntegrationOutcome::nonFiniteState;
        } else if (perigeeAtOrBelowMinimum(elements)) {
          outcome = IntegrationOutcome::belowMinimumAltitude;
        }
      }
      return outcome;
    }
    default:
      return IntegrationOutcome::completed;
  }
}

}  // namespace

}  // namespace kesta
