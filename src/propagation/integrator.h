#pragma once
// Numerical integration of one satellite state over one output interval with
// an explicit 13-stage Runge-Kutta pair of orders 8 and 7 (the 8th-order
// result is propagated), a fixed absolute error tolerance of 1.5e-13 in
// canonical units, step halving on rejection and step doubling after a very
// accurate step. The step restarts at 60 s in every interval.
//
// Every function takes a satellite's ForceModel (its parameters, terms and
// run state, over its run context) and is not reentrant with respect to it.
// The system's integrateOrbit form without a model is in
// default_force_model.h.

#include <functional>

#include "kesta/propagation/equations_of_motion.h"
#include "kesta/propagation/force_model.h"

namespace kesta {

// Which six doubles are integrated: non-singular elements (kind 3) with
// elementRates, or a Cartesian state (kind 2) with cartesianRates.
enum class IntegrationForm : int { elements = 0, cartesian = 1 };

// How an integration ended. Anything but `completed` means that the state
// returned is the last one reached and the prediction should stop.
enum class IntegrationOutcome {
  completed,
  belowMinimumAltitude,  // perigee (element form) or radius (Cartesian form) at or below 100 km
  nonFiniteState,        // the state stopped being finite numbers, or the step underflowed to 0
};

// One trial step as seen by an observer of integrateInterval.
struct StepRecord {
  double tTimeUnits;  // start of the step
  double hTimeUnits;  // signed step size tried
  double error;       // error estimate of the trial
  bool accepted;
};

// Extra controls of integrateInterval, all off by default.
struct IntervalOptions {
  // Canonical radius at or below which the interval is abandoned after an
  // accepted step (perigee radius a(1 - e) in element form, |r| in Cartesian
  // form); 0 turns the test off.
  double stopAtOrBelowRadius = 0.0;
  // Called for every trial step, accepted or not.
  const std::function<void(const StepRecord&)>* observer = nullptr;
};

// Initial step size, 60 s in canonical time units.
inline constexpr double kInitialStepTimeUnits = 0.07436685995417887;
// Absolute tolerance of the error estimate, canonical units.
inline constexpr double kStepTolerance = 1.5e-13;
// Perigee altitude at or below which a prediction stops, km.
inline constexpr double kMinimumAltitudeKm = 100.0;

// Below this |sin i| the node rate of Gauss's equations is undefined or
// ill-conditioned, and the orbit is integrated in Cartesian form (about
// 0.0057 degrees of inclination from the equator).
inline constexpr double kNearEquatorialSinInclination = 1.0e-4;

// Advances the state of kind `kind` (1 classical, 2 Cartesian, 3 non-singular)
// from t0MjdUtc (fractional UTC MJD, days) by deltaDays (signed, days) into
// xOut under the satellite's force model: its switched-on terms, over its
// run context. The second form first gives the model `parameters`
// (ForceModel::setParameters).
//
// Before integrating, the altitude guard of the kind stored by the previous
// call (model.settings.lastKind) applies: kind 1 tests the perigee altitude,
// kind 2 the radius, against 100 km; when it holds, xOut becomes zeros,
// "stop prediction as the orbit is lower than 100 km." is printed on the
// console of the model's context and belowMinimumAltitude returned.
// deltaDays = 0 copies x into xOut and leaves the model unchanged (no new
// parameters, no new kind). In kind 2 x also receives the result. Kinds 1
// and 3 are integrated as non-singular elements and their result has i
// wrapped into (-pi, pi), Omega and lambda into (-2pi, 2pi), each keeping its
// sign; an orbit with |sin i| below 1e-4 (where the rate of the node is
// undefined or ill-conditioned) is integrated in Cartesian form instead and
// converted back with its node kept (its inclination, in [0, pi], is not
// wrapped, so i = pi stays retrograde). Kind-3 integrations stop early when
// the perigee altitude reaches 100 km or the state stops being finite,
// returning the last state reached. Any other kind leaves xOut untouched.
// The satellite record itself is not an argument: nothing in the
// integration reads it beyond the model's parameters.
//
// The form with the eight switches and six parameters, on the program's
// force model, is in default_force_model.h.
IntegrationOutcome integrateOrbit(ForceModel& model, int kind, State6& x, double t0MjdUtc,
                                  double deltaDays, State6& xOut);
IntegrationOutcome integrateOrbit(ForceModel& model, const ForceParameters& parameters, int kind,
                                  State6& x, double t0MjdUtc, double deltaDays, State6& xOut);

// Integrates y over one interval from t0MjdUtc by deltaDays with the step
// control described above; y and the work state `work` both end holding the
// state at the end of the interval (in element form y has lambda wrapped into
// (-2pi, 2pi) after every accepted step, `work` keeps it unwrapped).
IntegrationOutcome integrateInterval(IntegrationForm form, State6& y, double t0MjdUtc,
                                     double deltaDays, State6& work, ForceModel& model,
                                     const IntervalOptions& options = {});

// One step of size hTimeUnits from tTimeUnits (canonical time units from MJD 0
// UTC): yOut receives the 8th-order state and `error` the Euclidean norm of
// the error estimate over the six components in canonical units. y is not
// changed; allocates nothing.
void rungeKuttaStep(IntegrationForm form, double tTimeUnits, double hTimeUnits, const State6& y,
                    State6& yOut, double& error, ForceModel& model);

// Integrates non-singular elements over one interval in Cartesian form and
// converts the result back with cartesianToNonsingularKeepingNode (node of
// the input kept when the result is equatorial): the treatment of (nearly)
// equatorial orbits, whose node rate is undefined. No wrapping.
IntegrationOutcome integrateNonsingularInCartesianForm(State6& elements, double t0MjdUtc,
                                                       double deltaDays, ForceModel& model,
                                                       const IntervalOptions& options = {});

// cartesianToNonsingularKeepingNode, the conversion used for (nearly)
// equatorial orbits, is in core/elements.h.

}  // namespace kesta
