#pragma once
// Cannon-ball solar radiation pressure with a cylindrical Earth shadow, in
// canonical units (lengths in Earth radii, accelerations in units of
// 9.79828762253515 m/s^2). The public force term solar_radiation_pressure
// (forces/force_terms.h) wraps it with the Sun position of the planetary
// ephemeris and the satellite's shadow setting.

#include "kesta/core/vec3.h"

namespace kesta {

// Radiation pressure at the reference distance, in canonical acceleration per
// m^2/kg of area-to-mass ratio (4.560018126771734e-06 N/m^2 after the factor
// 9.79828762253515), and that reference distance (149591492 km) in Earth radii.
inline constexpr double kSrpPressureCanonical = 4.6538929070464473e-07;
inline constexpr double kSrpReferenceDistanceEarthRadii = 23453.793547811136;

// Shadow-model setting of the radiation-pressure term. Value 1, the default
// and the only model, applies the cylindrical shadow test; any other value
// turns the radiation-pressure acceleration off entirely. Nothing on the
// command-line path changes it. Run state: each satellite's radiation-pressure
// term owns one (forces/radiation_pressure_term.h). Not thread-safe.
class RadiationPressureSettings {
 public:
  int shadowModel() const noexcept { return shadowModel_; }
  void setShadowModel(int model) noexcept { shadowModel_ = model; }

 private:
  int shadowModel_ = 1;
};

// Cylindrical shadow test without penumbra: true when the satellite is on the
// night side (its direction makes an obtuse angle with the Sun's) and its
// distance from the Earth-Sun line is less than one Earth radius.
// rEarthRadii, sunEarthRadii: geocentric positions in Earth radii. A satellite
// on the day side is never in shadow, however close to the Sun line.
bool in_earth_shadow(const Vec3& rEarthRadii, const Vec3& sunEarthRadii);

// Radiation-pressure acceleration pointing away from the Sun, scaled with the
// inverse square of the Sun-satellite distance, or zero in shadow or when the
// shadow model is not 1. reflectivity: 0 for pure absorption, 1 doubles the
// force; amrSRP: area-to-mass ratio in m^2/kg. Positions geocentric inertial
// in Earth radii; returns canonical acceleration.
Vec3 radiationPressureAcceleration(const Vec3& rEarthRadii, const Vec3& sunEarthRadii,
                                   double reflectivity, double amrSRP,
                                   const RadiationPressureSettings& settings);

// The same from positions in km (geocentric, inertial), in m/s^2.
Vec3 solarRadiationPressureFromSun(const Vec3& rKm, const Vec3& sunKm, double reflectivity,
                                   double amrSRP, const RadiationPressureSettings& settings);

}  // namespace kesta
