#pragma once
// Rotation series: an ordered list of elementary frame rotations, each about
// one coordinate axis with an angle and an angular rate, evaluated into a
// rotation matrix and its time derivative.
//
// The elementary rotations are the frame rotations of orientation.h
// (c = cos a, s = sin a, by rows):
//   R1(a) = [[1, 0, 0], [0, c, s], [0, -s, c]]
//   R2(a) = [[c, 0, -s], [0, 1, 0], [s, 0, c]]
//   R3(a) = [[c, s, 0], [-s, c, 0], [0, 0, 1]]
// Elements are applied in list order: a series (R_1 ... R_n) evaluates to
// M = R_n ... R_1, so that r_to = M * r_from.
//
// Error-heap subnames: deleteRotationSeries "dlrs", appendRotation "adrs",
// rotationMatrix "grmv", rotateVector "rotv", rotationMatrixRate "grmr",
// invertRotationSeries "inrs", combineRotationSeries "cbrs". Errors: 3010 an
// axis outside 1..3 (appended, or met during evaluation), 3011 an element
// with axis 0 (a broken series) met during evaluation. 3009 (allocation) is
// never raised: the elements are held in a vector.

#include <cstdint>
#include <vector>

#include "kesta/core/vec3.h"

namespace kesta {

class ErrorHeap;

// One elementary rotation. `rate` is the time derivative of `angle` in
// radians per unit of time of the caller's choice (the frame cells use
// seconds).
struct Rotation {
  std::int32_t axis = 0;  // 1 (x), 2 (y), 3 (z); 0 marks a broken series
  double angle = 0.0;     // rad
  double rate = 0.0;      // rad per time unit
};

// True when axis, angle and rate are all equal.
bool sameRotation(const Rotation& a, const Rotation& b) noexcept;

// The series owns its elements (a vector: copying a series copies them).
class RotationSeries {
 public:
  RotationSeries() = default;
  std::vector<Rotation>& elements() noexcept { return elements_; }
  const std::vector<Rotation>& elements() const noexcept { return elements_; }
  std::size_t size() const noexcept { return elements_.size(); }
  bool empty() const noexcept { return elements_.empty(); }
  // Removes the elements but keeps the storage, so that a series reused as
  // scratch allocates nothing once warm.
  void clear() noexcept { elements_.clear(); }

 private:
  std::vector<Rotation> elements_;
};

// Appends (axis, angle, rate). An axis outside 1..3 raises 3010 and appends
// nothing. Returns false when an error was raised.
bool appendRotation(ErrorHeap& heap, RotationSeries& series, std::int32_t axis, double angle, double rate);

// M = R_n ... R_1 (the identity for an empty series). Raises 3011 for axis 0
// and 3010 for another axis outside 1..3; `m` is then not written. Returns
// false when an error was raised.
bool rotationMatrix(ErrorHeap& heap, const RotationSeries& series, Mat3& m);

// M * v (see rotationMatrix); `out` is not written on error.
bool rotateVector(ErrorHeap& heap, const RotationSeries& series, const Vec3& v, Vec3& out);

// dM/dt = sum over k of rate_k * R_n ... R'_k ... R_1 (the zero matrix for
// an empty series or when every rate is 0), in the caller's time unit,
// evaluated analytically in one pass (no finite difference). Errors as
// rotationMatrix.
bool rotationMatrixRate(ErrorHeap& heap, const RotationSeries& series, Mat3& mDot);

// M and dM/dt together in one pass: each element's sine and cosine once,
// O(n) through the recurrences M_k = R_k M_(k-1) and
// D_k = R_k D_(k-1) + rate_k R'_k M_(k-1). Reports under "grmr"; nothing is
// written on error.
bool rotationMatrixAndRate(ErrorHeap& heap, const RotationSeries& series, Mat3& m, Mat3& mDot);

// Reverses the elements in place and negates every angle and rate: the
// series then evaluates to M^T (and its rate to (dM/dt)^T).
void invertRotationSeries(ErrorHeap& heap, RotationSeries& series);

// Appends copies of the elements of `second` to `first`: `first` then
// evaluates to M(second) * M(first). `second` is unchanged and stays its
// own; combining a series with itself doubles it (M * M) and ends.
void combineRotationSeries(ErrorHeap& heap, RotationSeries& first, const RotationSeries& second);

// Releases every element; the series is then empty.
void deleteRotationSeries(ErrorHeap& heap, RotationSeries& series);

// ---- matrix helpers shared by the frame components ----
Mat3 identityMatrix() noexcept;
Mat3 multiplyMatrices(const Mat3& a, const Mat3& b) noexcept;
Mat3 transposeMatrix(const Mat3& a) noexcept;
Vec3 multiplyMatrixVector(const Mat3& a, const Vec3& v) noexcept;
// R_axis(angle) for axis 1..3 (the identity otherwise).
Mat3 elementaryRotation(int axis, double angle) noexcept;

}  // namespace kesta
