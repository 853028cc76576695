#pragma once
// The program's force model, and the routines that the command line and the
// system name without a model or run state: each a one-line wrapper over
// defaultForceModel(), the force model that belongs to defaultRunContext()
// (made on first use, ended with the context). Its parameters are those of
// the last integrateOrbit call below (every switch off before the first).
// Code that owns a context makes its own ForceModel instead.

#include "kesta/core/elements.h"
#include "kesta/core/vec3.h"
#include "kesta/forces/force_parameters.h"
#include "kesta/propagation/force_model.h"
#include "kesta/propagation/integrator.h"

namespace kesta {

// defaultRunContext().part<ForceModel>().
ForceModel& defaultForceModel();

// ---- bodies and forces: on the default model's planet positions and terms

// PlanetPositions::planetsPV on the default model's planet positions (and
// their cache): target relative to centre at the TT MJD, km and km/s.
void planetsPV(double mjdTt, int centre, int target, State6& pv);

// The force terms of forces/force_terms.h on the default model's run state:
// its planet positions, its shadow model, its density profile.
Vec3 solar_radiation_pressure(double mjdUtc, const Vec3& rKm, double reflectivity, double amrSRP);
Vec3 atmospherical_drag_perturbation(double mjdUtc, const Vec3& rKm, const Vec3& vKmS, double Cd,
                                     double amrDrag, double F107, double Ap);
Vec3 third_body_perturbation(double mjdUtc, const Vec3& rKm, int K_lunar, int K_lunarTide,
                             int K_solor, int K_solarTide);

// ---- propagation: the equations of motion and the integration call

// equations_of_motion.h on the default model.
Vec3 perturbingAcceleration(double mjdUtc, const State6& cartesian);
State6 elementRates(double tTimeUnits, const State6& elements);
State6 cartesianRates(double tTimeUnits, const State6& cartesian);

// integrateOrbit (integrator.h) on the default model, which first takes the
// switches (K_tesseral, K_lunar, K_lunarTide, K_solor, K_solarTide, K_SRP,
// K_drag, K_PN), `order` and the force parameters; the stop line goes to the
// console of defaultRunContext().
IntegrationOutcome integrateOrbit(const ForceSwitches& switches, int order, double Cd,
                                  double amrDrag, double F107, double Ap, double reflectivity,
                                  double amrSRP, int kind, State6& x, double t0MjdUtc,
                                  double deltaDays, State6& xOut);

}  // namespace kesta
