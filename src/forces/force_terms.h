#pragma once
// The perturbing force terms summed by the equations of motion. Every term
// takes the epoch as a fractional UTC MJD (days), the position in km and
// (where needed) the velocity in km/s in the inertial frame (mean equator and
// equinox of J2000.0), and returns an inertial acceleration in m/s^2.
//
// Each takes its run state explicitly; a satellite's force model holds them
// as ForceTerm objects (forces/force_term.h, propagation/force_model.h). The
// forms of the radiation-pressure, drag and third-body terms without run
// state, on the program's force model, are in propagation/default_force_model.h.

#include "kesta/core/vec3.h"

namespace kesta {

class RunContext;
class PlanetPositions;
class AtmosphereState;
class RadiationPressureSettings;

// Earth gravity field beyond the central term, to degree `order`; tesseral
// terms when K_tesseral is 1.
//   context  the gravity coefficients (of its data context), and the
//            Earth-orientation lookups and nutation that rotate the field
// The form without a context uses defaultRunContext().
Vec3 aspherical_perturbation(RunContext& context, double mjdUtc, int order, int K_tesseral,
                             const Vec3& rKm);
Vec3 aspherical_perturbation(double mjdUtc, int order, int K_tesseral, const Vec3& rKm);

// Solar radiation pressure with the Earth's shadow.
//   planets    where the Sun comes from (and its position cache)
//   radiation  the satellite's shadow model
Vec3 solar_radiation_pressure(PlanetPositions& planets, const RadiationPressureSettings& radiation,
                              double mjdUtc, const Vec3& rKm, double reflectivity, double amrSRP);

// Atmospheric drag.
//   atmosphere  the satellite's density profile and atmosphere model
//   planets     where the Sun comes from
Vec3 atmospherical_drag_perturbation(AtmosphereState& atmosphere, PlanetPositions& planets,
                                     double mjdUtc, const Vec3& rKm, const Vec3& vKmS, double Cd,
                                     double amrDrag, double F107, double Ap);

// Lunar and solar attraction with their solid-Earth tides; a tide switch
// acts only with its body switch.
//   planets  where the Sun and Moon come from
Vec3 third_body_perturbation(PlanetPositions& planets, double mjdUtc, const Vec3& rKm, int K_lunar,
                             int K_lunarTide, int K_solor, int K_solarTide);

// Post-Newtonian correction.
Vec3 relativity_perturbation(const Vec3& rKm, const Vec3& vKmS);

}  // namespace kesta
