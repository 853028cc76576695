/*
 * Gives the command line and the rest of the system entry points that take no model or run state,
 * each forwarding to the overload that takes the default model or its parts. They all reach the
 * one model that defaultRunContext() holds, so they share its planet-position cache and each
 * term's run state.
 */
#include "kesta/propagation/default_force_model.h"

#include "kesta/forces/drag_term.h"
#include "kesta/forces/force_terms.h"
#include "kesta/forces/radiation_pressure_term.h"
#include "kesta/propagation/equations_of_motion.h"

namespace kesta {

// The model is made on first use by the context and lives as long as it does.
ForceModel& defaultForceModel() { return defaultRunContext().part<ForceModel>(); }

// ---- bodies and forces

void planetsPV(double mjdTt, int centre, int target, State6& pv) {
  defaultForceModel().planets().planetsPV(mjdTt, centre, target, pv);
}

Vec3 solar_radiation_pressure(double mjdUtc, const Vec3& rKm, double reflectivity, double amrSRP) {
  ForceModel& model = defaultForceModel();
  // Uses the default model's own shadow setting and planet positions, not fresh ones.
  return solar_radiation_pressure(model.planets(), model.term<RadiationPressureTerm>().shadow(),
                                  mjdUtc, rKm, reflectivity, amrSRP);
}

Vec3 atmospherical_drag_perturbation(double mjdUtc, const Vec3& rKm, const Vec3& vKmS, double Cd,
                                     double amrDrag, double F107, double Ap) {
  ForceModel& model = defaultForceModel();
  // The drag term keeps the density profile it has read.
  return atmospherical_drag_perturbation(model.term<DragTerm>().atmosphere(), model.planets(),
                                         mjdUtc, rKm, vKmS, Cd, amrDrag, F107, Ap);
}

Vec3 third_body_perturbation(double mjdUtc, const Vec3& rKm, int K_lunar, int K_lunarTide,
                             int K_solor, int K_solarTide) {
  return third_body_perturbation(defaultForceModel().planets(), mjdUtc, rKm, K_lunar, K_lunarTide,
                                 K_solor, K_solarTide);
}

// ---- propagation

Vec3 perturbingAcceleration(double mjdUtc, const State6& cartesian) {
  return perturbingAcceleration(mjdUtc, cartesian, defaultForceModel());
}

State6 elementRates(double tTimeUnits, const State6& elements) {
  return elementRates(tTimeUnits, elements, defaultForceModel());
}

State6 cartesianRates(double tTimeUnits, const State6& cartesian) {
  return cartesianRates(tTimeUnits, cartesian, defaultForceModel());
}

IntegrationOutcome integrateOrbit(const ForceSwitches& switches, int order, double Cd,
                                  double amrDrag, double F107, double Ap, double reflectivity,
                                  double amrSRP, int kind, State6& x, double t0MjdUtc,
                                  double deltaDays, State6& xOut) {
  // The braced list fills the parameters in this order. Afterwards the other wrappers here
  // evaluate the forces with these switches, order and parameters.
  return integrateOrbit(defaultForceModel(),
                        {switches, order, Cd, amrDrag, F107, Ap, reflectivity, amrSRP}, kind, x,
                        t0MjdUtc, deltaDays, xOut);
}

}  // namespace kesta
