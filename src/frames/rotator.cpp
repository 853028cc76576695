// Quaternions, z-x-z Euler angles and direction-cosine matrices.

#include "kesta/frames/rotator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "kesta/core/constants.h"
#include "kesta/core/error_heap.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"

namespace kesta {

namespace {

// Below this sin(theta) the z-x-z angles are at gimbal lock.
constexpr double kGimbalSine = 5e-15;

// Prints the routine's error lines on `out` and then throws, so an Euler conversion called with
// any sequence but 313 stops before any angle or matrix is formed.
void requireZxz(std::int32_t sequence, const char* routine, std::ostream& out) {
  if (sequence != kEulerZxz) {
    out << " error@" << routine << "\n Sequence of Euler angles can only be z-x-z.\n";
    throw ProgramStop(0, std::string(routine) + ": Euler angle sequence " + std::to_string(sequence) +
                             " is not z-x-z");
  }
}

// An angle in (-pi, pi].
double wrap(double a) noexcept { return std::atan2(std::sin(a), std::cos(a)); }

}  // namespace

// Every entry is quadratic in q, so q and -q give the same matrix. Example: q = (cos a/2, 0, 0,
// sin a/2) gives C11 = cos²(a/2) - sin²(a/2) = cos a and C12 = 2 q0 q3 = sin a, which is R3(a).
Dcm quaternionToDCM(const Quaternion& q) noexcept {
  const double q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3];
  return {q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3, 2.0 * (q1 * q2 + q0 * q3),  2.0 * (q1 * q3 - q0 * q2),
          2.0 * (q1 * q2 - q0 * q3),  q0 * q0 - q1 * q1 + q2 * q2 - q3 * q3, 2.0 * (q2 * q3 + q0 * q1),
          2.0 * (q1 * q3 + q0 * q2),  2.0 * (q2 * q3 - q0 * q1),  q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3};
}

// For a unit q, 1 + trace = 4 q0², 1 + C22 - C11 - C33 = 4 q2², and so on. Each branch takes the
// root of one of these and finds the other three from the off-diagonal sums and differences.
// Example: the identity gives s = 4, q0 = 1 and k = 0.25, so the vector part is 0.
Quaternion DCMToQuaternion(const Dcm& c) noexcept {
  const double c11 = c[0], c12 = c[1], c13 = c[2], c21 = c[3], c22 = c[4], c23 = c[5], c31 = c[6], c32 = c[7],
               c33 = c[8];
  Quaternion q{};
  // With s >= 0.004 the pivot is at least sqrt(0.004)/2, about 0.032, so the division that follows
  // stays well conditioned.
  constexpr double kThreshold = 0.004;
  if (const double s = 1.0 + c11 + c22 + c33; s >= kThreshold) {
    q[0] = 0.5 * std::sqrt(s);
    const double k = 1.0 / (2.0 * std::sqrt(s));
    q[1] = (c23 - c32) * k;
    q[2] = (c31 - c13) * k;
    q[3] = (c12 - c21) * k;
  } else if (const double s2 = 1.0 + c22 - c11 - c33; s2 >= kThreshold) {
    q[2] = 0.5 * std::sqrt(s2);
    // C31 - C13 = 4 q0 q2, so giving q2 the sign of that difference makes q0 come out
    // non-negative.
    if (c31 - c13 < 0.0) q[2] = -q[2];
    const double k = 1.0 / (4.0 * q[2]);
    q[0] = (c31 - c13) * k;
    q[1] = (c12 + c21) * k;
    q[3] = (c23 + c32) * k;
  } else if (const double s1 = 1.0 + c11 - c22 - c33; s1 >= kThreshold) {
    q[1] = 0.5 * std::sqrt(s1);
    // C23 - C32 = 4 q0 q1: the sign rule keeps q0 >= 0 here as well.
    if (c23 - c32 < 0.0) q[1] = -q[1];
    const double k = 1.0 / (4.0 * q[1]);
    q[0] = (c23 - c32) * k;
    q[2] = (c12 + c21) * k;
    q[3] = (c13 + c31) * k;
  } else {
    // The max(0, ...) absorbs a sum that rounds slightly below zero. If q3 is still 0, k = 0
    // avoids a division and all four parts stay 0.
    q[3] = 0.5 * std::sqrt(std::max(0.0, 1.0 + c33 - c11 - c22));
    if (c12 - c21 < 0.0) q[3] = -q[3];
    const double k = q[3] != 0.0 ? 1.0 / (4.0 * q[3]) : 0.0;
    q[0] = (c12 - c21) * k;
    q[1] = (c13 + c31) * k;
    q[2] = (c23 + c32) * k;
  }
  // This scales a C that is not exactly orthonormal back to a unit quaternion.
  normalizeQuaternion(q);
  return q;
}

Dcm EulerAngles_DCM(const EulerAngles& a, std::int32_t sequence, std::ostream& out) {
  requireZxz(sequence, "EulerAngles_DCM", out);
  const double cf = std::cos(a[0]), sf = std::sin(a[0]);
  const double ct = std::cos(a[1]), st = std::sin(a[1]);
  const double cp = std::cos(a[2]), sp = std::sin(a[2]);
  // C31 = sin theta sin phi, C32 = -sin theta cos phi and C33 = cos theta; DCM_EulerAngles inverts
  // these three first. All-zero angles give the identity.
  return {cf * cp - ct * sf * sp,  sf * cp + ct * cf * sp,  st * sp,
          -cf * sp - ct * sf * cp, -sf * sp + ct * cf * cp, st * cp,
          st * sf,                 -st * cf,                ct};
}

EulerAngles DCM_EulerAngles(const Dcm& c, std::int32_t sequence, std::ostream& out) {
  requireZxz(sequence, "DCM_EulerAngles", out);
  const double c11 = c[0], c12 = c[1], c21 = c[3], c22 = c[4], c31 = c[6], c32 = c[7], c33 = c[8];
  // hypot is never negative, so atan2 puts theta in [0, pi].
  const double sinTheta = std::hypot(c31, c32);
  const double theta = std::atan2(sinTheta, c33);
  // At theta = pi, C11 = cos(phi - psi) and C12 = sin(phi - psi), so with psi = 0 the whole angle
  // goes into phi.
  if (sinTheta < kGimbalSine) {
    // theta = 0 or pi: only phi + psi (or phi - psi) is determined.
    return {std::atan2(c12, c11), theta, 0.0};
  }
  // sin theta > 0 here, so its factor cancels in the ratio of C31 to -C32.
  const double phi = std::atan2(c31, -c32);
  double psi;
  if (c33 > 0.0) {
    // phi + psi from C11 + C22 = (1 + cos theta) cos(phi + psi) and
    // C12 - C21 = (1 + cos theta) sin(phi + psi).
    psi = std::atan2(c12 - c21, c11 + c22) - phi;
  } else {
    // phi - psi from C11 - C22 and C12 + C21, weighted by (1 - cos theta).
    psi = phi - std::atan2(c12 + c21, c11 - c22);
  }
  // Subtracting phi can leave psi outside (-pi, pi]. Example: a sum of 3 rad with phi = -1 gives
  // psi = 4, which wraps to about -2.283.
  return {phi, theta, wrap(psi)};
}

EulerAngles quaternionToEuler(const Quaternion& q, std::int32_t sequence, std::ostream& out) {
  return DCM_EulerAngles(quaternionToDCM(q), sequence, out);
}

Quaternion eulerToQuaternion(const EulerAngles& angles, std::int32_t sequence, std::ostream& out) {
  // The route goes through the matrix, so the quaternion has q0 >= 0, and a bad sequence throws
  // before DCMToQuaternion runs.
  return DCMToQuaternion(EulerAngles_DCM(angles, sequence, out));
}

void normalizeQuaternion(Quaternion& q) noexcept {
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // This early return is what leaves a zero quaternion unchanged instead of dividing by zero.
  if (n == 0.0) return;
  const double k = 1.0 / n;
  for (double& x : q) x *= k;
}

bool quaternionToMatrix(ErrorHeap& heap, const Quaternion& q, Dcm& c, bool& lengthWarned) {
  heap.checkIn("qu2m");
  const double n2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  if (n2 == 0.0) {
    heap.raiseError(errc::kDivisionByZero, "qu2m");
    return false;
  }
  if (std::abs(n2 - 1.0) > 1e-9 && !lengthWarned) {
    char text[64];
    std::snprintf(text, sizeof text, "Quaternion length is not unity (%.8f). [+]", n2);
    heap.printWarning(text, "qu2m");
    lengthWarned = true;
  }
  // Dividing by |q|² makes q and any non-zero multiple of it give the same C. Example: q = (2, 0,
  // 0, 0) gives n2 = 4, s = 0.5 and the identity.
  const double s = 2.0 / n2;
  const double q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3];
  c = {1.0 - s * (q2 * q2 + q3 * q3), s * (q1 * q2 + q0 * q3),         s * (q1 * q3 - q0 * q2),
       s * (q1 * q2 - q0 * q3),         1.0 - s * (q1 * q1 + q3 * q3), s * (q2 * q3 + q0 * q1),
       s * (q1 * q3 + q0 * q2),         s * (q2 * q3 - q0 * q1),         1.0 - s * (q1 * q1 + q2 * q2)};
  heap.checkOut("qu2m");
  return true;
}

// Scalar p0 q0 - p·q; vector p0 q + q0 p + p × q, where the bracketed terms are the cross product.
Quaternion quaternionProduct(const Quaternion& p, const Quaternion& q) noexcept {
  return {p[0] * q[0] - (p[1] * q[1] + p[2] * q[2] + p[3] * q[3]),
          p[0] * q[1] + q[0] * p[1] + (p[2] * q[3] - p[3] * q[2]),
          p[0] * q[2] + q[0] * p[2] + (p[3] * q[1] - p[1] * q[3]),
          p[0] * q[3] + q[0] * p[3] + (p[1] * q[2] - p[2] * q[1])};
}

// q (x) (0, v) (x) q* has scalar part 0 and a vector part scaled by |q|², which is why the result
// is divided by n2. Example: q = (cos a/2, 0, 0, sin a/2) and v = (1, 0, 0) give (cos a, sin a,
// 0).
bool rotateByQuaternion(ErrorHeap& heap, const Quaternion& q, const Vec3& v, Vec3& out) {
  heap.checkIn("roqu");
  const double n2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  if (n2 == 0.0) {
    heap.raiseError(errc::kDivisionByZero, "roqu");
    return false;
  }
  const Quaternion t = quaternionProduct(q, {0.0, v[0], v[1], v[2]});
  const Quaternion u = quaternionProduct(t, {q[0], -q[1], -q[2], -q[3]});
  out = {u[1] / n2, u[2] / n2, u[3] / n2};
  heap.checkOut("roqu");
  return true;
}

double vectorNorm(ErrorHeap& heap, std::span<const double> x, std::optional<std::int32_t> count) {
  heap.checkIn("norm");
  const auto m = static_cast<std::int64_t>(x.size());
  // A count of zero or less skips the loop and gives sqrt(0) = 0. Unlike vectorAngle, the squares
  // are not pre-scaled. Example: (3, 4, 12) with count 2 gives 5.
  std::int64_t n = m;
  if (count) {
    n = *count;
    if (n > m) {
      heap.printWarning("Specified dimension exceeds given array. Use array size.", "norm");
      n = m;
    }
  }
  double sum = 0.0;
  for (std::int64_t k = 0; k < n; ++k) sum += x[static_cast<std::size_t>(k)] * x[static_cast<std::size_t>(k)];
  heap.checkOut("norm");
  return std::sqrt(sum);
}

double vectorAngle(ErrorHeap& heap, const Vec3& a, const Vec3& b, std::optional<std::string_view> unitFlag) {
  heap.checkIn("vesp");
  // Each vector is divided by its largest component first, so that squares
  // and products neither underflow (1e-100 vectors) nor overflow (1e200
  // vectors); the angle does not depend on the lengths.
  const double ma = std::max({std::fabs(a[0]), std::fabs(a[1]), std::fabs(a[2])});
  const double mb = std::max({std::fabs(b[0]), std::fabs(b[1]), std::fabs(b[2])});
  if (ma == 0.0 || mb == 0.0) {
    heap.raiseError(errc::kZeroVector, "vesp");
    return 0.0;
  }
  // After scaling, the largest component of each vector has magnitude 1, so (1e-100, 0, 0) becomes
  // (1, 0, 0).
  const Vec3 as{a[0] / ma, a[1] / ma, a[2] / ma};
  const Vec3 bs{b[0] / mb, b[1] / mb, b[2] / mb};
  const Vec3 axb = cross(as, bs);
  const double sine = std::sqrt(axb[0] * axb[0] + axb[1] * axb[1] + axb[2] * axb[2]);
  // Example: a = (1, 0, 0) and b = (1, 1, 0) give |a × b| = 1 and a · b = 1, so the angle is pi/4.
  double angle = std::atan2(sine, as[0] * bs[0] + as[1] * bs[1] + as[2] * bs[2]);
  if (unitFlag) {
    std::string flag(trimRight(*unitFlag));
    for (char& ch : flag) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (flag == "deg" || flag == "degree") {
      angle *= kDegreesPerRadian;
    } else if (flag != "rad" && flag != "radian") {
      heap.printWarning("Unknown flag is specified! Use radian as default!", "vesp");
    }
  }
  heap.checkOut("vesp");
  return angle;
}

Mat3 reverseold(char axis, std::ostream& out) {
  // Negating one diagonal element gives a reflection with determinant -1.
  Mat3 m{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
  switch (axis) {
    case 'x': m[0][0] = -1.0; break;
    case 'y': m[1][1] = -1.0; break;
    case 'z': m[2][2] = -1.0; break;
    default: out << " Input error:: subroutine reverseold\n"; break;
  }
  return m;
}

// ---- TYPE_ROTATOR ----

Dcm TYPE_ROTATOR::dcm(std::ostream& out) const {
  switch (rotType) {
    case kRotQuaternion: return quaternionToDCM({rotValues[0], rotValues[1], rotValues[2], rotValues[3]});
    case kRotEuler: return EulerAngles_DCM({rotValues[0], rotValues[1], rotValues[2]}, sequence, out);
    // Every rotType other than 1 and 2 reaches this branch and returns all nine values as C. Type
    // 1 reads only the first four values, type 2 only the first three.
    default: return rotValues;
  }
}

void TYPE_ROTATOR::setRotType(std::int32_t newType, std::ostream& out) {
  if (newType < kRotQuaternion || newType > kRotNone) {
    out << " warning @setRotType\n unknown rotType, rotType = " << newType << '\n';
    return;
  }
  const std::int32_t old = rotType;
  rotType = newType;
  // The tag is already set, so these cases return having changed only rotType. A rotator that held
  // type 4 keeps its values as they were.
  if (old == newType || old < kRotQuaternion || old > kRotDcm || newType == kRotNone) return;
  // dcm() dispatches on rotType, so the old tag is put back briefly to form C from the held
  // values.
  rotType = old;
  const Dcm c = dcm(out);
  rotType = newType;
  // Zeroing leaves the unused slots at 0, for example slots 4 to 8 after a quaternion.
  rotValues.fill(0.0);
  switch (newType) {
    case kRotQuaternion: {
      const Quaternion q = DCMToQuaternion(c);
      std::copy(q.begin(), q.end(), rotValues.begin());
      break;
    }
    case kRotEuler: {
      // If this throws, rotType already holds the new type and rotValues has been zeroed.
      const EulerAngles e = DCM_EulerAngles(c, sequence, out);
      std::copy(e.begin(), e.end(), rotValues.begin());
      break;
    }
    default: rotValues = c; break;
  }
}

void TYPE_ROTATOR::convertPos(const Vec3& v, Vec3& body, std::ostream& out) const {
  if (rotType == kRotNone) return;
  if (rotType < kRotQuaternion || rotType > kRotDcm) {
    out << " warning @convertPos\n unknown rotType, rotType = " << rotType << '\n';
    return;
  }
  const Dcm c = dcm(out);
  // body = C v row by row, the opposite sense to rotateByQuaternion. Example: q = (cos a/2, 0, 0,
  // sin a/2) maps (1, 0, 0) to (cos a, -sin a, 0).
  body = {c[0] * v[0] + c[1] * v[1] + c[2] * v[2], c[3] * v[0] + c[4] * v[1] + c[5] * v[2],
          c[6] * v[0] + c[7] * v[1] + c[8] * v[2]};
}

}  // namespace kesta
