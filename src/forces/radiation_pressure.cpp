// Solar radiation pressure with the cylindrical Earth shadow.
#include "kesta/forces/radiation_pressure.h"

#include <algorithm>
#include <cmath>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/forces/force_terms.h"
#include "kesta/bodies/planets.h"
#include "kesta/time/epoch.h"

namespace kesta {

// Night side (c < 0) and closer to the Earth-Sun line than one Earth radius
// (|r| sqrt(1 - c^2) < 1, tested as 1/|r| > sqrt(1 - c^2)). 1 - c^2 is kept
// from going negative: for a satellite exactly behind the Earth, rounding
// can make |c| exceed 1, and the square root of the negative remainder would
// otherwise call that satellite lit.
bool in_earth_shadow(const Vec3& rEarthRadii, const Vec3& sunEarthRadii) {
  const Vec3& r = rEarthRadii;
  const Vec3& s = sunEarthRadii;
  const double rNorm = norm(r);
  const double sNorm = norm(s);
  const double c = (s[0] / sNorm) * (r[0] / rNorm) + (s[1] / sNorm) * (r[1] / rNorm) +
                   (s[2] / sNorm) * (r[2] / rNorm);
  if (!(c < 0.0)) return false;
  return 1.0 / rNorm > std::sqrt(std::max(0.0, 1.0 - c * c));
}

// (reference distance / |r - s|)^2 x amrSRP x P x (1 + reflectivity) along
// (r - s)/|r - s|, in canonical units; see radiation_pressure.h.
Vec3 radiationPressureAcceleration(const Vec3& rEarthRadii, const Vec3& sunEarthRadii,
                                   double reflectivity, double amrSRP,
                                   const RadiationPressureSettings& settings) {
  if (settings.shadowModel() != 1 || in_earth_shadow(rEarthRadii, sunEarthRadii)) {
    return {0.0, 0.0, 0.0};
  }
  const Vec3 d{rEarthRadii[0] - sunEarthRadii[0], rEarthRadii[1] - sunEarthRadii[1],
               rEarthRadii[2] - sunEarthRadii[2]};
  const double dNorm = norm(d);
  const double ratio = kSrpReferenceDistanceEarthRadii / dNorm;
  const double g = ratio * ratio * amrSRP * kSrpPressureCanonical * (1.0 + reflectivity);
  return {g * d[0] / dNorm, g * d[1] / dNorm, g * d[2] / dNorm};
}

// Scales km to Earth radii and the canonical result to m/s^2.
Vec3 solarRadiationPressureFromSun(const Vec3& rKm, const Vec3& sunKm, double reflectivity,
                                   double amrSRP, const RadiationPressureSettings& settings) {
  const Vec3 a = radiationPressureAcceleration(scaled(rKm, kEarthRadiiPerKm),
                                               scaled(sunKm, kEarthRadiiPerKm), reflectivity,
                                               amrSRP, settings);
  return scaled(a, kMS2PerAccelerationUnit);
}

// The Sun (body 11) relative to the Earth (body 3) from planetsPV at the TT
// epoch, with the satellite's shadow setting.
Vec3 solar_radiation_pressure(PlanetPositions& planets, const RadiationPressureSettings& radiation,
                              double mjdUtc, const Vec3& rKm, double reflectivity, double amrSRP) {
  State6 pv{};
  planets.planetsPV(UTC2TT_MJD(mjdUtc), Body::kEarth, Body::kSun, pv);
  return solarRadiationPressureFromSun(rKm, {pv[0], pv[1], pv[2]}, reflectivity, amrSRP,
                                       radiation);
}

}  // namespace kesta
