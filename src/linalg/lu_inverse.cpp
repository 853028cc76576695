#include "kesta/linalg/lu_inverse.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "kesta/core/stop.h"
#include "kesta/core/text.h"

namespace kesta {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();  // 2⁻⁵²
constexpr double kNoiseFactor = 16.0;

void requireSquare(const Matrix& a, const char* routine) {
  if (!a.isSquare()) {
    throw std::invalid_argument(std::string(routine) + ": matrix of " + std::to_string(a.rows()) +
                                "x" + std::to_string(a.cols()) + " is not square");
  }
}

}  // namespace

LuStatus luDecompose(Matrix& a, std::span<int> permutation, double& parity) {
  requireSquare(a, "luDecompose");
  const int n = a.rows();
  if (permutation.size() != static_cast<std::size_t>(n)) {
    throw std::invalid_argument("luDecompose: permutation of " +
                                std::to_string(permutation.size()) + " entries for order " +
                                std::to_string(n));
  }
  parity = 1.0;
  if (!a.allFinite()) return LuStatus::nonFinite;
  // Implicit scaling: each row is weighed by the reciprocal of its largest
  // magnitude when the pivot is chosen.
  std::vector<double> scale(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    double big = 0.0;
    for (int j = 0; j < n; ++j) big = std::max(big, std::abs(a(i, j)));
    if (big < kLuTiny) return LuStatus::singular;
    scale[static_cast<std::size_t>(i)] = 1.0 / big;
  }
  // Rounding noise: an element not above 16n·2⁻⁵² of the sum of the
  // magnitudes of the terms that formed it has no significant digit left
  // (what is left of a rank-deficient matrix after cancellation); it counts
  // as zero when the pivot is chosen, and a column left with nothing but
  // such elements makes the matrix singular.
  // n·2⁻⁵² bounds the rounding of one sum of n products (Higham, Accuracy
  // and Stability of Numerical Algorithms, 2nd ed., section 3.1); the factor
  // 16 allows for error carried in from earlier steps. Matrices with
  // condition numbers up to about 1e13 still invert.
  const double noiseFactor = kNoiseFactor * static_cast<double>(n) * kEpsilon;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      double sum = a(i, j);
      for (int k = 0; k < i; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
    }
    double big = 0.0;
    int iMax = j;  // set before the search, whatever the column holds
    for (int i = j; i < n; ++i) {
      double sum = a(i, j);
      double magnitude = std::abs(sum);
      for (int k = 0; k < j; ++k) {
        const double term = a(i, k) * a(k, j);
        sum -= term;
        magnitude += std::abs(term);
      }
      a(i, j) = sum;
      const double size = std::abs(sum);
      const double scaled = size > noiseFactor * magnitude ? scale[static_cast<std::size_t>(i)] * size : 0.0;
      if (scaled >= big) {  // on ties the last row wins
        big = scaled;
        iMax = i;
      }
    }
    if (big == 0.0) return LuStatus::singular;
    if (iMax != j) {
      for (int k = 0; k < n; ++k) std::swap(a(iMax, k), a(j, k));
      parity = -parity;
      scale[static_cast<std::size_t>(iMax)] = scale[static_cast<std::size_t>(j)];
    }
    permutation[static_cast<std::size_t>(j)] = iMax;
    if (j + 1 < n) {
      const double inverse = 1.0 / a(j, j);
      for (int i = j + 1; i < n; ++i) a(i, j) *= inverse;
    }
  }
  return LuStatus::ok;
}

void luSubstitute(const Matrix& lu, std::span<const int> permutation, std::span<double> rhs) {
  const int n = lu.rows();
  int firstNonZero = -1;
  for (int i = 0; i < n; ++i) {
    const auto ip = static_cast<std::size_t>(permutation[static_cast<std::size_t>(i)]);
    double sum = rhs[ip];
    rhs[ip] = rhs[static_cast<std::size_t>(i)];
    if (firstNonZero >= 0) {
      for (int k = firstNonZero; k < i; ++k) sum -= lu(i, k) * rhs[static_cast<std::size_t>(k)];
    } else if (sum != 0.0) {
      firstNonZero = i;
    }
    rhs[static_cast<std::size_t>(i)] = sum;
  }
  for (int i = n - 1; i >= 0; --i) {
    double sum = rhs[static_cast<std::size_t>(i)];
    for (int k = i + 1; k < n; ++k) sum -= lu(i, k) * rhs[static_cast<std::size_t>(k)];
    rhs[static_cast<std::size_t>(i)] = sum / lu(i, i);
  }
}

LuStatus invertLu(const Matrix& a, Matrix& result) {
  requireSquare(a, "invertLu");
  const int n = a.rows();
  Matrix lu = a;
  std::vector<int> permutation(static_cast<std::size_t>(n));
  double parity = 1.0;
  const LuStatus status = luDecompose(lu, permutation, parity);
  if (status != LuStatus::ok) return status;
  result.assign(n, n);
  for (int i = 0; i < n; ++i) {
    std::span<double> column = result.col(i);
    column[static_cast<std::size_t>(i)] = 1.0;
    luSubstitute(lu, permutation, column);
  }
  return LuStatus::ok;
}

void InvMatrix_LUsolver(const Matrix& a, Matrix& result, std::ostream& out) {
  requireSquare(a, "InvMatrix_LUsolver");
  const LuStatus status = invertLu(a, result);
  if (status == LuStatus::ok) return;
  out << " Error:: failed to inverse a matrix. (subroutine InvMatrix_LUsolver)\n";
  out << " Input matrix is:\n";
  for (int i = 0; i < a.rows(); ++i) {
    for (int j = 0; j < a.cols(); ++j) out << ' ' << shortestText(a(i, j));
    out << '\n';
  }
  out.flush();
  throw ProgramStop(0, "InvMatrix_LUsolver: the " + std::to_string(a.rows()) + "x" + std::to_string(a.cols()) +
                           " matrix cannot be inverted (" +
                           (status == LuStatus::singular ? "singular" : "not finite") + ")");
}

}  // namespace kesta
