// The perturbing acceleration in canonical units and the Cartesian equations of motion.
#include <cmath>

#include "kesta/core/constants.h"
#include "kesta/propagation/equations_of_motion.h"

namespace kesta {

// Scales the canonical state to km and km/s for the model, then scales the model's m/s^2 result
// back to canonical acceleration units.
Vec3 perturbingAcceleration(double mjdUtc, const State6& cartesian, ForceModel& model) {
  const Vec3 rKm{cartesian[0] * kKmPerEarthRadius, cartesian[1] * kKmPerEarthRadius,
                 cartesian[2] * kKmPerEarthRadius};
  const Vec3 vKmS{cartesian[3] * kKmSPerVelocityUnit, cartesian[4] * kKmSPerVelocityUnit,
                  cartesian[5] * kKmSPerVelocityUnit};
  return scaled(model.accelerationMS2(mjdUtc, rKm, vKmS), kAccelerationUnitsPerMS2);
}

// Projects the acceleration onto radial, transverse and normal unit vectors built from the node,
// inclination and argument of latitude. With all three angles zero, these vectors are the x, y and
// z axes, so the components equal accel[0], accel[1] and accel[2].
Vec3 rswComponentsFromTrig(double cosO, double sinO, double cosI, double sinI, double cosU,
                           double sinU, const Vec3& accel) noexcept {
  const Vec3 radial{cosO * cosU - sinO * cosI * sinU, sinO * cosU + cosO * cosI * sinU,
                    sinI * sinU};
  const Vec3 transverse{-cosO * sinU - sinO * cosI * cosU, -sinO * sinU + cosO * cosI * cosU,
                        sinI * cosU};
  // The normal vector does not depend on the argument of latitude, so it stays fixed along the
  // orbit for a given node and inclination.
  const Vec3 normal{sinO * sinI, -cosO * sinI, cosI};
  const auto dot = [&accel](const Vec3& unit) {
    return accel[0] * unit[0] + accel[1] * unit[1] + accel[2] * unit[2];
  };
  return {dot(radial), dot(transverse), dot(normal)};
}

Vec3 rswComponents(double raan, double inclination, double argumentOfLatitude,
                   const Vec3& accel) {
  return rswComponentsFromTrig(std::cos(raan), std::sin(raan), std::cos(inclination),
                               std::sin(inclination), std::cos(argumentOfLatitude),
                               std::sin(argumentOfLatitude), accel);
}

// Canonical time counts from MJD 0, so multiplying by kDaysPerTimeUnit gives the MJD passed to the
// force model.
State6 cartesianRates(double tTimeUnits, const State6& cartesian, ForceModel& model) {
  const double mjdUtc = tTimeUnits * kDaysPerTimeUnit;
  // With every force term off, the model is not called at all, and the motion is pure two-body.
  const Vec3 accel =
      model.anyForceTerm() ? perturbingAcceleration(mjdUtc, cartesian, model) : Vec3{0.0, 0.0, 0.0};
  const double r = std::sqrt(cartesian[0] * cartesian[0] + cartesian[1] * cartesian[1] +
                             cartesian[2] * cartesian[2]);
  const double r3 = r * r * r;
  // The central term -r/r^3 has a gravitational parameter of 1 in these canonical units; the
  // perturbation is added to it.
  return {cartesian[3],
          cartesian[4],
          cartesian[5],
          -cartesian[0] / r3 + accel[0],
          -cartesian[1] / r3 + accel[1],
          -cartesian[2] / r3 + accel[2]};
}

}  // namespace kesta
