#pragma once
// One perturbing force term of a satellite's force model. Every term takes
// the epoch as a fractional UTC MJD (days), the position in km and the
// velocity in km/s in the inertial frame (mean equator and equinox of
// J2000.0), and returns an inertial acceleration in m/s^2. A term keeps its
// own per-satellite state (its parameters, a density profile, a shadow
// model) inside it; what it shares with the satellite's other terms comes in
// through ForceTermSources when it is made.
//
// The terms of a model, and the order in which their accelerations are
// summed, are listed in one table in propagation/force_model.cpp.

#include "kesta/core/vec3.h"
#include "kesta/forces/force_parameters.h"

namespace kesta {

class RunContext;
class PlanetPositions;

// What a term may hold on to, for the life of the force model that makes it.
struct ForceTermSources {
  RunContext& context;       // gravity field, Earth orientation, data directory, console
  PlanetPositions& planets;  // the satellite's Sun and Moon, one cache for all its terms
};

class ForceTerm {
 public:
  virtual ~ForceTerm() = default;

  // Takes the satellite's parameters (called before the first evaluation and
  // whenever they change; must not allocate) and says whether the term is
  // switched on by them. A term switched off is not evaluated.
  virtual bool configure(const ForceParameters& parameters) = 0;

  // The term's acceleration in m/s^2, inertial axes, at epoch mjdUtc for the
  // position rKm (km) and velocity vKmS (km/s). Evaluated only when switched on.
  virtual Vec3 accelerationMS2(double mjdUtc, const Vec3& rKm, const Vec3& vKmS) = 0;

 protected:
  ForceTerm() = default;
  ForceTerm(const ForceTerm&) = default;
  ForceTerm& operator=(const ForceTerm&) = default;
};

}  // namespace kesta
