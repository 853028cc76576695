#pragma once
// The one reference ellipsoid of this system, used by the stations (the
// observation layer) and by the geodetic conversions of the frames layer.
//
// a = 6378136.3 m, one Earth radius of this system (0.7 m less than WGS84's
// 6378137 m), and e^2 = 0.006694398107902882, the flattening 1/298.256415
// (IERS Conventions 2010, Table 1.1; WGS84's e^2 0.00669437999014 differs by
// 1.8e-8, up to 6.7 cm in height and position). These are the values the
// station positions of the scenario files and their observation files were
// computed with, so they are kept as stored: 1 - e^2 is its own stored
// constant, not recomputed.

#include <cmath>

#include "kesta/core/constants.h"
#include "kesta/core/vec3.h"

namespace kesta {

inline constexpr double kEllipsoidRadiusM = 6378136.3;              // equatorial radius, m (= kMetresPerEarthRadius)
inline constexpr double kEllipsoidE2 = 0.006694398107902882;        // squared eccentricity
inline constexpr double kEllipsoidOneMinusE2 = 0.9933056018920972;  // 1 - e^2 as stored

// Earth-fixed x, y, z in Earth radii of a geodetic longitude and latitude
// (rad) and a height above the ellipsoid in Earth radii:
// N = 1 / sqrt((1 - e^2) sin^2(lat) + cos^2(lat)) in Earth radii,
// x = (N + h) cos(lat) cos(lon), y = (N + h) cos(lat) sin(lon),
// z = ((1 - e^2) N + h) sin(lat).
inline Vec3 ellipsoidToFixed(double longitudeRad, double latitudeRad, double heightEarthRadii) noexcept {
  const double sinPhi = std::sin(latitudeRad);
  const double cosPhi = std::cos(latitudeRad);
  const double n = 1.0 / std::sqrt(kEllipsoidOneMinusE2 * sinPhi * sinPhi + cosPhi * cosPhi);
  return {(n + heightEarthRadii) * cosPhi * std::cos(longitudeRad),
          (n + heightEarthRadii) * cosPhi * std::sin(longitudeRad),
          (kEllipsoidOneMinusE2 * n + heightEarthRadii) * sinPhi};
}

}  // namespace kesta
