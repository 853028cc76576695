#pragma once
// Equations of motion of a satellite in canonical units (Earth radius
// 6378.1363 km, velocity unit 7.905366149846076 km/s, time unit
// 806.8109913067326 s, GM = 1), inertial frame = mean equator and equinox of
// J2000.0.
//
// The orbit is integrated in non-singular elements (a, i, Omega, xi = e cos w,
// eta = e sin w, lambda = w + M) with Gauss's variational equations driven by
// the perturbing acceleration; the Keplerian motion enters only through the
// mean motion in the rate of lambda. A Cartesian formulation serves
// Cartesian states.
//
// The functions with a force model evaluate its switched-on terms on its run
// state; they are not reentrant with respect to that model. The forms without
// one, on the program's force model, are in default_force_model.h.

#include <array>

#include "kesta/core/elements.h"
#include "kesta/core/vec3.h"
#include "kesta/propagation/force_model.h"

namespace kesta {

// Sum of the switched-on perturbing force terms, in the fixed order gravity
// field, radiation pressure, drag, third bodies with tides, post-Newtonian;
// the order fixes the rounding of the sum. There is no central term.
//   mjdUtc     epoch as a fractional UTC MJD, days
//   cartesian  canonical position and velocity
//   model      the satellite's force model (ForceModel::accelerationMS2)
// Returns the acceleration in canonical units on the inertial axes.
Vec3 perturbingAcceleration(double mjdUtc, const State6& cartesian, ForceModel& model);

// Radial, transverse and normal components (S, T, W) of an inertial vector
// `accel` for an orbit of node `raan` and inclination `inclination` at
// argument of latitude `argumentOfLatitude` (all radians).
Vec3 rswComponents(double raan, double inclination, double argumentOfLatitude, const Vec3& accel);

// rswComponents from the cosines and sines of the node, the inclination and
// the argument of latitude, for callers that have them already.
Vec3 rswComponentsFromTrig(double cosO, double sinO, double cosI, double sinI, double cosU,
                           double sinU, const Vec3& accel) noexcept;

// The same components formed from a Cartesian state: radial along r, normal
// along r x v, transverse completing the right-handed triad. Undefined for
// r = 0 or r parallel to v.
Vec3 rswComponentsFromState(const Vec3& position, const Vec3& velocity, const Vec3& accel);

// Rates of the non-singular elements per time unit at stage time
// `tTimeUnits` (canonical time units counted from MJD 0 UTC): da/dt, di/dt,
// dOmega/dt, dxi/dt, deta/dt, dlambda/dt. Gauss's equations written so that
// no term divides by e; dOmega/dt divides by sin i, so an exactly equatorial
// state gives non-numbers (the integrator treats such orbits in Cartesian
// form). e >= 1 or a <= 0 give non-numbers.
State6 elementRates(double tTimeUnits, const State6& elements, ForceModel& model);

// Gauss's equations as in elementRates, for a perturbing acceleration given
// directly (canonical units, inertial axes) instead of the force terms.
State6 elementRatesForAcceleration(const State6& elements, const Vec3& accel);

// Rates of a canonical Cartesian state per time unit: (v, -r/|r|^3 + A) with
// A the perturbing acceleration at stage time `tTimeUnits`.
State6 cartesianRates(double tTimeUnits, const State6& cartesian, ForceModel& model);

}  // namespace kesta
