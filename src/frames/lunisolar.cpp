// Sun and Moon in the Earth-fixed frame, spherical coordinates, the
// rotating Earth-Moon frame and geodetic conversions.

#include "kesta/frames/lunisolar.h"

#include <cctype>
#include <cmath>
#include <sstream>
#include <string>

#include "kesta/bodies/body_ephemeris.h"
#include "kesta/core/constants.h"
#include "kesta/core/earth_ellipsoid.h"
#include "kesta/core/error_heap.h"
#include "kesta/frames/frame_conversions.h"
#include "kesta/linalg/least_squares.h"
#include "kesta/linalg/matrix.h"

namespace kesta {

namespace {

// Compares byte by byte after lowering each; differing lengths never match, so a trailing blank
// makes "pos_ecf " fail. The cast to unsigned char keeps std::tolower defined for bytes above 127.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The rotating frame of the Moon's state: rows x, y, z of A and the rate w.
struct RotatingFrame {
  Vec3 x, y, z;
  double w;
};

// Fills the rows of A from the Moon's state: x along rM, z along h = rM x vM, and y = z x x, which
// completes a right-handed orthonormal triad. The rate w is the part of vM across the radius
// divided by r. A zero r, or an h of zero (vM zero or parallel to rM), raises before any field is
// written.
bool rotatingFrame(ErrorHeap& heap, const Vec3& rM, const Vec3& vM, RotatingFrame& f) {
  const double r = norm(rM);
  const Vec3 h = cross(rM, vM);
  const double hn = norm(h);
  if (r == 0.0 || hn == 0.0) {
    heap.raiseError(errc::kZeroVector, "emrf");
    return false;
  }
  f.x = {rM[0] / r, rM[1] / r, rM[2] / r};
  f.z = {h[0] / hn, h[1] / hn, h[2] / hn};
  f.y = cross(f.z, f.x);
  f.w = norm(cross(vM, f.x)) / r;
  return true;
}

}  // namespace

bool lunisolarEarthFixed(BodyEphemeris& bodies, FrameConversions& conversions, std::string_view model,
                         const TimeScales& time, std::string_view kind, Vec3& moon, Vec3& sun) {
  ErrorHeap& heap = conversions.heap();
  heap.checkIn("lspo");
  const bool position = equalsIgnoringCase(kind, "pos_ecf");
  if (!position && !equalsIgnoringCase(kind, "orient_ecf")) {
    heap.raiseError(errc::kInvalidLunisolarKind, "lspo");
    return false;
  }
  State6 moonState{}, sunState{};
  // A call counts as failed on a non-ok status or on an error left pending. Only the first three
  // state components, the position, are converted.
  if (bodies.body_ephemeris_pv(model, time.tdb, 10, 3, moonState) != BodyStatus::kOk || heap.pending()) return false;
  if (bodies.body_ephemeris_pv(model, time.tdb, 11, 3, sunState) != BodyStatus::kOk || heap.pending()) return false;
  // sameFrame ignores the spare code, so these two match the built-in J2000 (3, 1) and WGS84 (3,
  // 2) frames despite the spare -1 and their own names.
  const FrameId inertial{3, 0, 1, "inertial"};
  const FrameId bodyFixed{3, -1, 2, "bodyfixed"};
  Vec3 moonFixed, sunFixed;
  if (!conversions.convertFramePosition(time, inertial, bodyFixed, {moonState[0], moonState[1], moonState[2]},
                                        moonFixed)) {
    return false;
  }
  if (!conversions.convertFramePosition(time, inertial, bodyFixed, {sunState[0], sunState[1], sunState[2]},
                                        sunFixed)) {
    return false;
  }
  // Converts into temporaries, so a failure in either call leaves moon and sun untouched.
  if (!position) {
    Vec3 m, s;
    if (!cartesianToSpherical(heap, moonFixed, m) || !cartesianToSpherical(heap, sunFixed, s)) return false;
    moonFixed = m;
    sunFixed = s;
  }
  moon = moonFixed;
  sun = sunFixed;
  heap.checkOut("lspo");
  return true;
}

bool cartesianToSpherical(ErrorHeap& heap, const Vec3& v, Vec3& spherical) {
  heap.checkIn("c2sp");
  const double r = norm(v);
  // r is stored before the check, so on error only the distance has been written.
  spherical[0] = r;
  if (r <= 1e-10) {
    heap.raiseError(errc::kDivisionByZero, "c2sp");
    return false;
  }
  const double rho = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  if (rho <= 1e-10) {
    heap.printWarning("Longitude is undeterminable at poles. Longitude is set to zero.", "c2sp");
    spherical[1] = 0.0;
  } else {
    // Dividing both arguments by rho leaves the angle of atan2(y, x) unchanged, in -pi..pi.
    spherical[1] = std::atan2(v[1] / rho, v[0] / rho);
  }
  // atan2 keeps full precision near the poles, where asin(z/r) loses it.
  spherical[2] = std::atan2(v[2], rho);
  heap.checkOut("c2sp");
  return true;
}

double lunarOrbitInclination(ErrorHeap& heap, double mjd) {
  heap.checkIn("slui");
  // fmod can give a negative node for large mjd; only its cosine is used, so the sign of the
  // remainder does not matter.
  const double nodeDeg = std::fmod(2854.5252086242303 - 0.052953867214236824 * mjd, 360.0);
  const double i = std::acos(0.9138072060747916 - 0.03556619659594097 * std::cos(nodeDeg * kRadiansPerDegree));
  heap.checkOut("slui");
  return i;
}

bool inertialToEarthMoonRotating(ErrorHeap& heap, const Vec3& r, const Vec3& v, const Vec3& rM, const Vec3& vM,
                                 Vec3& rho, Vec3& rhoDot) {
  RotatingFrame f;
  if (!rotatingFrame(heap, rM, vM, f)) return false;
  const double mu = kEarthMoonMassRatio;
  // Shifts to the barycentre, which lies at mu rM.
  const Vec3 rb{r[0] - mu * rM[0], r[1] - mu * rM[1], r[2] - mu * rM[2]};
  const Vec3 vb{v[0] - mu * vM[0], v[1] - mu * vM[1], v[2] - mu * vM[2]};
  rho = {dot(f.x, rb), dot(f.y, rb), dot(f.z, rb)};
  // rhoDot = A vb + Adot rb, where Adot has rows w y, -w x and 0 (from xdot = w y and ydot = -w
  // x).
  rhoDot = {dot(f.x, vb) + f.w * dot(f.y, rb), dot(f.y, vb) - f.w * dot(f.x, rb), dot(f.z, vb)};
  return true;
}

bool earthMoonRotatingToInertial(ErrorHeap& heap, const Vec3& rho, const Vec3& rhoDot, const Vec3& rM,
                                 const Vec3& vM, Vec3& r, Vec3& v) {
  RotatingFrame f;
  if (!rotatingFrame(heap, rM, vM, f)) return false;
  const Matrix a = Matrix::fromRows(
      {{f.x[0], f.x[1], f.x[2]}, {f.y[0], f.y[1], f.y[2]}, {f.z[0], f.z[1], f.z[2]}});
  Matrix b(3, 3);
  std::ostringstream quiet;  // A is orthonormal: the inversion cannot fail
  InvMatrix_GaussJordan(a, b, quiet);
  auto apply = [&](const Vec3& x) {
    return Vec3{b(0, 0) * x[0] + b(0, 1) * x[1] + b(0, 2) * x[2], b(1, 0) * x[0] + b(1, 1) * x[1] + b(1, 2) * x[2],
                b(2, 0) * x[0] + b(2, 1) * x[1] + b(2, 2) * x[2]};
  };
  const double mu = kEarthMoonMassRatio;
  // The inverse of rho = A rb; the velocity first removes Adot rb, computed from the recovered rb,
  // and then applies the inverse.
  const Vec3 rb = apply(rho);
  // A-dot r' = w (y . r', -x . r', 0).
  const Vec3 aDotR{f.w * dot(f.y, rb), -f.w * dot(f.x, rb), 0.0};
  const Vec3 vb = apply({rhoDot[0] - aDotR[0], rhoDot[1] - aDotR[1], rhoDot[2] - aDotR[2]});
  r = {rb[0] + mu * rM[0], rb[1] + mu * rM[1], rb[2] + mu * rM[2]};
  v = {vb[0] + mu * vM[0], vb[1] + mu * vM[1], vb[2] + mu * vM[2]};
  return true;
}

Vec3 geodeticToCartesian(double lon, double lat, double h) noexcept { return ellipsoidToFixed(lon, lat, h); }

Vec3 geodeticKmToCartesian(double lon, double lat, double hKm) noexcept {
  const double s = std::sin(lat), c = std::cos(lat);
  // n is the prime-vertical radius in km, because the denominator equals sqrt(1 - e^2 sin^2 lat).
  // At latitude 0 it is kKmPerEarthRadius, so the point at longitude 0 gets x = kEarthRadiiPerKm
  // (n + hKm). The z term uses (1 - e^2) n.
  const double n = kKmPerEarthRadius / std::sqrt(kEllipsoidOneMinusE2 * s * s + c * c);
  return {kEarthRadiiPerKm * (n + hKm) * c * std::cos(lon), kEarthRadiiPerKm * (n + hKm) * c * std::sin(lon),
          kEarthRadiiPerKm * (kEllipsoidOneMinusE2 * n + hKm) * s};
}

}  // namespace kesta
