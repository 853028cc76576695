#pragma once
// Sun and Moon in the Earth-fixed frame ("lunisolar parameters"), the
// Cartesian-to-spherical conversion, the inclination of the lunar orbit to
// the equator, the rotating Earth-Moon frame of the restricted three-body
// problem, and two geodetic-to-Cartesian conversions.
//
// The geodetic conversions use the system's one ellipsoid
// (kesta/core/earth_ellipsoid.h: a = 6378.1363 km, f = 1/298.256415), the
// one the stations use, so a point gives the same Earth-fixed position in
// both layers.
//
// Error-heap subnames: lunisolarEarthFixed "lspo", lunarOrbitInclination
// "slui", cartesianToSpherical "c2sp". Errors: 3023 an unknown kind of
// result, 1001 a vector of length 1e-10 or less, 1006 a degenerate Moon
// state for the rotating frame (zero distance or velocity along the
// radius, subname "emrf"); and whatever the body models and the frame conversion raise. On
// any error the outputs are left as they were.

#include <optional>
#include <string_view>

#include "kesta/core/vec3.h"
#include "kesta/time/time_scales.h"

namespace kesta {

class BodyEphemeris;
class ErrorHeap;
class FrameConversions;

// Moon's share of the Earth-Moon mass: the barycentre lies at mu r_Moon.
inline constexpr double kEarthMoonMassRatio = 0.012150584583919613;

// Moon and Sun at `time` in the Earth-fixed frame (WGS84 cell of the frame
// graph), from their geocentric J2000 positions of the body model `model`
// (evaluated at the TDB entry). `kind` (case-insensitive, whole text:
// trailing blanks do not match) is "pos_ecf" for x, y, z in km or
// "orient_ecf" for distance (km), longitude (-pi..pi) and latitude (rad).
// Returns false with the error pending; moon and sun are then untouched.
bool lunisolarEarthFixed(BodyEphemeris& bodies, FrameConversions& conversions, std::string_view model,
                         const TimeScales& time, std::string_view kind, Vec3& moon, Vec3& sun);

// Distance, longitude atan2(y, x) and latitude atan2(z, |(x, y)|). r <= 1e-10 stores
// r, raises 1001 and leaves longitude and latitude; rho = |(x, y)| <= 1e-10
// warns "Longitude is undeterminable at poles. Longitude is set to zero."
// and sets longitude 0. Returns false on error.
bool cartesianToSpherical(ErrorHeap& heap, const Vec3& v, Vec3& spherical);

// Inclination (rad) of the lunar orbit to the Earth's equator at MJD t, from
// the mean node 125.0446 deg at MJD 51544.5 regressing 0.052953867214236824
// deg/day: acos(0.9138072060747916 - 0.03556619659594097 cos(node)), between
// 18.31 and 28.57 deg.
double lunarOrbitInclination(ErrorHeap& heap, double mjd);

// State of a satellite in the rotating Earth-Moon frame (x towards the
// Moon, z along the Moon's orbital angular momentum, origin the
// barycentre), from geocentric inertial r, v and the Moon's rM, vM (any
// consistent units; not scaled by the Earth-Moon distance). Returns false
// with 1006 pending for rM = 0 or rM parallel to vM (outputs untouched).
bool inertialToEarthMoonRotating(ErrorHeap& heap, const Vec3& r, const Vec3& v, const Vec3& rM, const Vec3& vM,
                                 Vec3& rho, Vec3& rhoDot);
// The inverse (the rotation inverted by Gauss-Jordan elimination).
bool earthMoonRotatingToInertial(ErrorHeap& heap, const Vec3& rho, const Vec3& rhoDot, const Vec3& rM,
                                 const Vec3& vM, Vec3& r, Vec3& v);

// Earth-fixed x, y, z (Earth radii) of longitude, latitude (rad) and height
// above the ellipsoid in Earth radii ...
Vec3 geodeticToCartesian(double longitudeRad, double latitudeRad, double heightEarthRadii) noexcept;
// ... or in km (the result still in Earth radii).
Vec3 geodeticKmToCartesian(double longitudeRad, double latitudeRad, double heightKm) noexcept;

}  // namespace kesta
