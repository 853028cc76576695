#pragma once
// Rotation representations of one attitude: unit quaternions, z-x-z Euler
// angles and direction-cosine matrices, with the rotator record that holds
// one of them and converts itself, and small quaternion and vector helpers.
//
// Conventions:
//  - C is the direction-cosine matrix: its rows are the body axes in the
//    reference frame, so v_body = C v_reference (a passive, frame rotation).
//    Nine stored values are C by rows: C11, C12, C13, C21, ... C33.
//  - A quaternion is q = (q0, q1, q2, q3), scalar first. q = (cos a/2,
//    sin a/2 n) gives the frame rotation by a about the unit axis n:
//    q = (cos a/2, 0, 0, sin a/2) gives C = R3(a).
//  - Euler angles (phi, theta, psi), sequence 313 (z-x-z):
//    C = R3(psi) R1(theta) R3(phi), R1 and R3 the frame rotations of
//    orientation.h. No other sequence is accepted.
//  - quaternionProduct is the Hamilton product p (x) q: with the passive
//    matrices above, C(p (x) q) = C(q) C(p), i.e. p is applied first.
// Reference: Wertz (ed.), Spacecraft Attitude Determination and Control
// (1978), sections 12.1-12.2 (direction cosines, Euler angles, quaternions).

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "kesta/core/vec3.h"

namespace kesta {

class ErrorHeap;

using Quaternion = std::array<double, 4>;  // q0 (scalar), q1, q2, q3
using Dcm = std::array<double, 9>;         // C by rows
using EulerAngles = std::array<double, 3>; // phi, theta, psi (rad)

// Forms a rotator can hold (rotType).
inline constexpr std::int32_t kRotQuaternion = 1;
inline constexpr std::int32_t kRotEuler = 2;
inline constexpr std::int32_t kRotDcm = 3;
inline constexpr std::int32_t kRotNone = 4;
inline constexpr std::int32_t kEulerZxz = 313;

// C from q, without normalisation (a zero quaternion gives the zero matrix).
Dcm quaternionToDCM(const Quaternion& q) noexcept;

// The unit quaternion with q0 >= 0 of a direction-cosine matrix (the
// largest of the four diagonal combinations is used, threshold 0.004, the
// y case tried before the x case).
Quaternion DCMToQuaternion(const Dcm& c) noexcept;

// C of z-x-z angles. A sequence other than 313 prints "error@EulerAngles_DCM"
// and "Sequence of Euler angles can only be z-x-z." on `out` and throws
// ProgramStop (a plain stop).
Dcm EulerAngles_DCM(const EulerAngles& angles, std::int32_t sequence, std::ostream& out);

// z-x-z angles of C: theta in [0, pi], phi and psi in (-pi, pi]. theta is
// formed from atan2(sin, C33) (never NaN, however far C33 strays past 1 by
// rounding). At gimbal lock (sin theta below 5e-15, theta = 0 or pi) psi = 0
// and phi = atan2(C12, C11). Near it, psi is taken from phi and the well
// determined sum (theta < pi/2) or difference (theta >= pi/2) of the two,
// so that the angles rebuild C to rounding. A sequence other than 313
// prints "error@DCM_EulerAngles" and the z-x-z line and throws ProgramStop.
EulerAngles DCM_EulerAngles(const Dcm& c, std::int32_t sequence, std::ostream& out);

EulerAngles quaternionToEuler(const Quaternion& q, std::int32_t sequence, std::ostream& out);
Quaternion eulerToQuaternion(const EulerAngles& angles, std::int32_t sequence, std::ostream& out);

// Divides the four by their Euclidean norm; a zero quaternion is left
// unchanged.
void normalizeQuaternion(Quaternion& q) noexcept;

// C of q scaled by 2/|q|^2 (so any non-zero q gives a rotation), subname
// "qu2m". When | |q|^2 - 1 | > 1e-9 and `lengthWarned` is false, warns
// "Quaternion length is not unity (<|q|^2 with 8 decimals>). [+]" and sets
// it (the caller keeps the flag: one warning per run). A zero quaternion
// raises 1001 and `c` is not written. Returns false on error.
bool quaternionToMatrix(ErrorHeap& heap, const Quaternion& q, Dcm& c, bool& lengthWarned);

// Hamilton product p (x) q.
Quaternion quaternionProduct(const Quaternion& p, const Quaternion& q) noexcept;

// C^T v for C = quaternionToDCM(q / |q|): the vector part of
// q (x) (0, v) (x) q* divided by |q|^2 (the opposite sense to convertPos),
// subname "roqu". A zero quaternion raises 1001 and `out` is not written.
bool rotateByQuaternion(ErrorHeap& heap, const Quaternion& q, const Vec3& v, Vec3& out);

// Euclidean norm of the first `count` elements (all when absent; 0 for
// count <= 0). A count beyond the array warns "Specified dimension exceeds
// given array. Use array size." (subname "norm") and uses the whole array.
double vectorNorm(ErrorHeap& heap, std::span<const double> x, std::optional<std::int32_t> count = std::nullopt);

// Angle between a and b from atan2(|a x b|, a . b), each vector divided by
// its largest component first (so vectors of length 1e-100 or 1e200 give
// the same angle as unit vectors): exactly 0 for a and a, exactly pi for a
// and -a, never NaN. Radians unless the flag (any case,
// trailing blanks ignored) is "deg" or "degree" (x 57.29577951308232);
// "rad" and "radian" keep radians; another flag warns "Unknown flag is
// specified! Use radian as default!" (subname "vesp"). A zero vector raises
// 1006 and gives 0.
double vectorAngle(ErrorHeap& heap, const Vec3& a, const Vec3& b,
                   std::optional<std::string_view> unitFlag = std::nullopt);

// Reflection matrix: the identity with element (1,1), (2,2) or (3,3) set to
// -1 for 'x', 'y' or 'z'; another character prints "Input error:: subroutine
// reverseold" on `out` and gives the identity.
Mat3 reverseold(char axis, std::ostream& out);

// One attitude in one of the forms. Operations in table order: setRotType,
// convertPos, and a third that does nothing. A fresh rotator is a zero
// quaternion (not a unit one): it maps every vector to zero.
class TYPE_ROTATOR {
 public:
  std::int32_t rotType = kRotQuaternion;
  std::array<double, 9> rotValues{};  // type 1: q0..q3; type 2: phi, theta, psi; type 3: C by rows
  std::array<double, 9> rotSpare{};   // reserved, never read or written here
  std::int32_t sequence = kEulerZxz;

  virtual ~TYPE_ROTATOR() = default;
  TYPE_ROTATOR() = default;
  TYPE_ROTATOR(const TYPE_ROTATOR&) = default;
  TYPE_ROTATOR& operator=(const TYPE_ROTATOR&) = default;

  // Converts rotValues in place from the held form to `newType` (1..3);
  // to or from type 4, or to the same type, only rotType changes. A type
  // outside 1..4 is refused: "warning @setRotType" and "unknown rotType,
  // rotType = <n>" are printed on `out` and nothing changes.
  virtual void setRotType(std::int32_t newType, std::ostream& out);
  // C v for the held form. Type 4 writes nothing; another type prints
  // "warning @convertPos" and "unknown rotType, rotType = <n>" on `out` and
  // writes nothing.
  virtual void convertPos(const Vec3& v, Vec3& body, std::ostream& out) const;
  virtual void noOperation() {}

  // The direction-cosine matrix of the held form (types 1..3).
  Dcm dcm(std::ostream& out) const;
};

}  // namespace kesta
