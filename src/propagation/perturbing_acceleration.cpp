// The switched sum of force terms and the Cartesian equations of motion.
#include <cmath>

#include "kesta/core/constants.h"
#include "kesta/forces/force_terms.h"
#include "kesta/propagation/equations_of_motion.h"

namespace kesta {

Vec3 perturbingAcceleration(double mjdUtc, const State6& cartesian, const ForceSettings& settings) {
  return perturbingAcceleration(mjdUtc, cartesian, settings, ForceTerms{});
}

Vec3 perturbingAcceleration(double mjdUtc, const State6& cartesian, ForceModel& model) {
  return perturbingAcceleration(mjdUtc, cartesian, model.settings, model.terms());
}

Vec3 perturbingAcceleration(double mjdUtc, const State6& cartesian, const ForceSettings& settings,
                            const ForceTerms& given) {
  const ForceTerms terms = given.context != nullptr ? given : defaultForceTerms();
  const Vec3 rKm{cartesian[0] * kKmPerEarthRadius, cartesian[1] * kKmPerEarthRadius,
                 cartesian[2] * kKmPerEarthRadius};
  const Vec3 vKmS{cartesian[3] * kKmSPerVelocityUnit, cartesian[4] * kKmSPerVelocityUnit,
                  cartesian[5] * kKmSPerVelocityUnit};
  Vec3 accelMS2{0.0, 0.0, 0.0};
  const auto add = [&accelMS2](const Vec3& term) {
    accelMS2[0] += term[0];
    accelMS2[1] += term[1];
    accelMS2[2] += term[2];
  };
  // Orders 0 and 1 carry no field term beyond the central one; every other
  // value, a negative one included, asks the field model.
  if (settings.order != 0 && settings.order != 1) {
    accelMS2 =
        aspherical_perturbation(*terms.context, mjdUtc, settings.order, settings.K_tesseral, rKm);
  }
  if (settings.K_SRP == 1) {
    add(solar_radiation_pressure(*terms.planets, *terms.radiation, mjdUtc, rKm,
                                 settings.reflectivity, settings.amrSRP));
  }
  if (settings.K_drag == 1) {
    add(atmospherical_drag_perturbation(*terms.atmosphere, *terms.planets, mjdUtc, rKm, vKmS,
                                        settings.Cd, settings.amrDrag, settings.F107, settings.Ap));
  }
  if (settings.K_lunar == 1 || settings.K_solor == 1) {
    add(third_body_perturbation(*terms.planets, mjdUtc, rKm, settings.K_lunar,
                                settings.K_lunarTide, settings.K_solor, settings.K_solarTide));
  }
  if (settings.K_PN == 1) {
    add(relativity_perturbation(rKm, vKmS));
  }
  return scaled(accelMS2, kAccelerationUnitsPerMS2);
}

Vec3 rswComponentsFromTrig(double cosO, double sinO, double cosI, double sinI, double cosU,
                           double sinU, const Vec3& accel) noexcept {
  const Vec3 radial{cosO * cosU - sinO * cosI * sinU, sinO * cosU + cosO * cosI * sinU,
                    sinI * sinU};
  const Vec3 transverse{-cosO * sinU - sinO * cosI * cosU, -sinO * sinU + cosO * cosI * cosU,
                        sinI * cosU};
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

State6 cartesianRates(double tTimeUnits, const State6& cartesian, const ForceSettings& settings) {
  return cartesianRates(tTimeUnits, cartesian, settings, ForceTerms{});
}

State6 cartesianRates(double tTimeUnits, const State6& cartesian, const ForceSettings& settings,
                      const ForceTerms& terms) {
  const double mjdUtc = tTimeUnits * kDaysPerTimeUnit;
  const Vec3 accel = settings.anyForceTerm()
                         ? perturbingAcceleration(mjdUtc, cartesian, settings, terms)
                                             : Vec3{0.0, 0.0, 0.0};
  const double r = std::sqrt(cartesian[0] * cartesian[0] + cartesian[1] * cartesian[1] +
                             cartesian[2] * cartesian[2]);
  const double r3 = r * r * r;
  return {cartesian[3],
          cartesian[4],
          cartesian[5],
          -cartesian[0] / r3 + accel[0],
          -cartesian[1] / r3 + accel[1],
          -cartesian[2] / r3 + accel[2]};
}

}  // namespace kesta
