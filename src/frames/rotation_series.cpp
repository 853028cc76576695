// Rotation series: building, inverting, combining and evaluating sequences
// of elementary frame rotations.

#include "kesta/frames/rotation_series.h"

#include <algorithm>
#include <cmath>

#include "kesta/core/error_heap.h"

namespace kesta {

namespace {

// Rows (i, j) mixed by a rotation about `axis`: R rows i, j become
// c*row_i + s*row_j and -s*row_i + c*row_j (axis 1: y, z; 2: z, x; 3: x, y).
constexpr int kRowPair[4][2] = {{0, 0}, {1, 2}, {2, 0}, {0, 1}};

// a := R_axis(angle) * a, given c and s.
void rotateRows(Mat3& a, int axis, double c, double s) noexcept {
  const int i = kRowPair[axis][0];
  const int j = kRowPair[axis][1];
  for (int col = 0; col < 3; ++col) {
    const double ai = a[i][col];
    const double aj = a[j][col];
    a[i][col] = c * ai + s * aj;
    a[j][col] = -s * ai + c * aj;
  }
}

// out += rate * R'_axis(angle) * a. R' has rows i: (-s, c) and j: (-c, -s)
// on the pair, zero on the axis row.
void addDerivativeRows(Mat3& out, const Mat3& a, int axis, double c, double s, double rate) noexcept {
  const int i = kRowPair[axis][0];
  const int j = kRowPair[axis][1];
  for (int col = 0; col < 3; ++col) {
    out[i][col] += rate * (-s * a[i][col] + c * a[j][col]);
    out[j][col] += rate * (-c * a[i][col] - s * a[j][col]);
  }
}

// Checks every axis before anything is evaluated; raises under `subname`.
bool checkAxes(ErrorHeap& heap, const RotationSeries& series, const char* subname) {
  for (const Rotation& r : series.elements()) {
    if (r.axis == 0) {
      heap.raiseError(errc::kRotationSeriesBroken, subname);
      return false;
    }
    if (r.axis < 1 || r.axis > 3) {
      heap.raiseError(errc::kInvalidRotationAxis, subname);
      return false;
    }
  }
  return true;
}

// Evaluates M (and D when wanted) assuming valid axes.
void evaluate(const RotationSeries& series, Mat3& m, Mat3* d) noexcept {
  m = identityMatrix();
  if (d != nullptr) *d = Mat3{};
  for (const Rotation& r : series.elements()) {
    const double c = std::cos(r.angle);
    const double s = std::sin(r.angle);
    if (d != nullptr) {
      rotateRows(*d, r.axis, c, s);
      // A NaN rate counts as non-zero and spreads into the result.
      if (r.rate != 0.0) addDerivativeRows(*d, m, r.axis, c, s, r.rate);
    }
    rotateRows(m, r.axis, c, s);
  }
}

}  // namespace

bool sameRotation(const Rotation& a, const Rotation& b) noexcept {
  return a.axis == b.axis && a.angle == b.angle && a.rate == b.rate;
}

bool appendRotation(ErrorHeap& heap, RotationSeries& series, std::int32_t axis, double angle, double rate) {
  heap.checkIn("adrs");
  if (axis < 1 || axis > 3) {
    heap.raiseError(errc::kInvalidRotationAxis, "adrs");
    return false;
  }
  series.elements().push_back(Rotation{axis, angle, rate});
  heap.checkOut("adrs");
  return true;
}

bool rotationMatrix(ErrorHeap& heap, const RotationSeries& series, Mat3& m) {
  heap.checkIn("grmv");
  if (!checkAxes(heap, series, "grmv")) return false;
  evaluate(series, m, nullptr);
  heap.checkOut("grmv");
  return true;
}

bool rotateVector(ErrorHeap& heap, const RotationSeries& series, const Vec3& v, Vec3& out) {
  heap.checkIn("rotv");
  Mat3 m;
  if (!rotationMatrix(heap, series, m)) return false;
  out = multiplyMatrixVector(m, v);
  heap.checkOut("rotv");
  return true;
}

bool rotationMatrixRate(ErrorHeap& heap, const RotationSeries& series, Mat3& mDot) {
  Mat3 m;
  return rotationMatrixAndRate(heap, series, m, mDot);
}

bool rotationMatrixAndRate(ErrorHeap& heap, const RotationSeries& series, Mat3& m, Mat3& mDot) {
  heap.checkIn("grmr");
  if (!checkAxes(heap, series, "grmr")) return false;
  evaluate(series, m, &mDot);
  heap.checkOut("grmr");
  return true;
}

void invertRotationSeries(ErrorHeap& heap, RotationSeries& series) {
  heap.checkIn("inrs");
  auto& e = series.elements();
  std::reverse(e.begin(), e.end());
  for (Rotation& r : e) {
    r.angle = -r.angle;
    r.rate = -r.rate;
  }
  heap.checkOut("inrs");
}

void combineRotationSeries(ErrorHeap& heap, RotationSeries& first, const RotationSeries& second) {
  heap.checkIn("cbrs");
  auto& dst = first.elements();
  const std::size_t n = second.size();  // fixed before growing: `second` may be `first`
  dst.reserve(dst.size() + n);
  for (std::size_t k = 0; k < n; ++k) {
    dst.push_back(second.elements()[k]);
  }
  heap.checkOut("cbrs");
}

void deleteRotationSeries(ErrorHeap& heap, RotationSeries& series) {
  heap.checkIn("dlrs");
  series.clear();
  heap.checkOut("dlrs");
}

// ---- matrix helpers ----

Mat3 identityMatrix() noexcept { return Mat3{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}}; }

Mat3 multiplyMatrices(const Mat3& a, const Mat3& b) noexcept {
  Mat3 m{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      m[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
  }
  return m;
}

Mat3 transposeMatrix(const Mat3& a) noexcept {
  return Mat3{{{a[0][0], a[1][0], a[2][0]}, {a[0][1], a[1][1], a[2][1]}, {a[0][2], a[1][2], a[2][2]}}};
}

Vec3 multiplyMatrixVector(const Mat3& a, const Vec3& v) noexcept {
  return {a[0][0] * v[0] + a[0][1] * v[1] + a[0][2] * v[2], a[1][0] * v[0] + a[1][1] * v[1] + a[1][2] * v[2],
          a[2][0] * v[0] + a[2][1] * v[1] + a[2][2] * v[2]};
}

Mat3 elementaryRotation(int axis, double angle) noexcept {
  Mat3 m = identityMatrix();
  if (axis >= 1 && axis <= 3) rotateRows(m, axis, std::cos(angle), std::sin(angle));
  return m;
}

}  // namespace kesta
