#pragma once
#include <array>
#include <cmath>

namespace kesta {

// A 3-vector of doubles; the unit is carried by the variable's name.
using Vec3 = std::array<double, 3>;
// A 3x3 matrix, row-major: M[row][column].
using Mat3 = std::array<std::array<double, 3>, 3>;

// Small vector helpers. Each sums left to right in the order written here,
// so code that used to write the sums out gets the same digits.

// a . b = a0 b0 + a1 b1 + a2 b2.
inline double dot(const Vec3& a, const Vec3& b) noexcept {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// |a| = sqrt(a . a).
inline double norm(const Vec3& a) noexcept { return std::sqrt(dot(a, a)); }

// a x b = (a1 b2 - a2 b1, a2 b0 - a0 b2, a0 b1 - a1 b0).
inline Vec3 cross(const Vec3& a, const Vec3& b) noexcept {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// a s, component by component.
inline Vec3 scaled(const Vec3& a, double s) noexcept { return {a[0] * s, a[1] * s, a[2] * s}; }

// M v: component i is M[i][0] v0 + M[i][1] v1 + M[i][2] v2.
inline Vec3 multiply(const Mat3& M, const Vec3& v) noexcept {
  return {M[0][0] * v[0] + M[0][1] * v[1] + M[0][2] * v[2],
          M[1][0] * v[0] + M[1][1] * v[1] + M[1][2] * v[2],
          M[2][0] * v[0] + M[2][1] * v[1] + M[2][2] * v[2]};
}

// M^T v: component i is M[0][i] v0 + M[1][i] v1 + M[2][i] v2.
inline Vec3 multiplyTransposed(const Mat3& M, const Vec3& v) noexcept {
  return {M[0][0] * v[0] + M[1][0] * v[1] + M[2][0] * v[2],
          M[0][1] * v[0] + M[1][1] * v[1] + M[2][1] * v[2],
          M[0][2] * v[0] + M[1][2] * v[1] + M[2][2] * v[2]};
}

}  // namespace kesta
