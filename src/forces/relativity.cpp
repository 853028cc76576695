// Post-Newtonian (Schwarzschild) correction of the Earth's central field.
#include <cmath>

#include "kesta/core/constants.h"
#include "kesta/forces/force_terms.h"

namespace kesta {

namespace {
// (velocity unit / speed of light)^2 = (7.905366149846076 / 299792.458)^2:
// the inverse square of the speed of light in canonical units.
constexpr double kInverseLightSpeedSquaredCanonical = 6.953485825913944e-10;
}  // namespace

// Schwarzschild term GM/(c^2 r^3) [(4 GM/r - v^2) r + 4 (r.v) v] with GM = 1,
// evaluated in canonical units. rKm: inertial position (km); vKmS: inertial
// velocity (km/s). Returns m/s^2. For a circular orbit it is radial, outward,
// of size 3 GM^2/(c^2 r^3) (canonical). Reference: IERS Conventions (2010),
// eq. 10.12, Schwarzschild part.
Vec3 relativity_perturbation(const Vec3& rKm, const Vec3& vKmS) {
  const Vec3 r = scaled(rKm, kEarthRadiiPerKm);
  const Vec3 v = scaled(vKmS, kVelocityUnitsPerKmS);
  const double r2 = dot(r, r);
  const double rNorm = std::sqrt(r2);
  const double v2 = dot(v, v);
  const double rv = dot(r, v);
  const double factor = kInverseLightSpeedSquaredCanonical / (r2 * rNorm);
  const double radial = 4.0 / rNorm - v2;
  const double along = 4.0 * rv;
  return {factor * (radial * r[0] + along * v[0]) * kMS2PerAccelerationUnit,
          factor * (radial * r[1] + along * v[1]) * kMS2PerAccelerationUnit,
          factor * (radial * r[2] + along * v[2]) * kMS2PerAccelerationUnit};
}

}  // namespace kesta
