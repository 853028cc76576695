#include "kesta/linalg/least_squares.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace kesta {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();  // 2⁻⁵²
constexpr double kNoiseFactor = 16.0;

void swapRows(Matrix& m, int r1, int r2) {
  if (r1 == r2) return;
  for (int j = 0; j < m.cols(); ++j) std::swap(m(r1, j), m(r2, j));
}

void swapCols(Matrix& m, int c1, int c2) {
  if (c1 == c2) return;
  for (int i = 0; i < m.rows(); ++i) std::swap(m(i, c1), m(i, c2));
}

}  // namespace

bool InvMatrix_GaussJordan(const Matrix& a, Matrix& b, std::ostream& out) {
  if (!a.isSquare()) {
    throw std::invalid_argument("InvMatrix_GaussJordan: matrix of " + std::to_string(a.rows()) +
                                "x" + std::to_string(a.cols()) + " is not square");
  }
  const int n = a.rows();
  if (n < 1) return true;
  if (!a.allFinite()) {
    out << " Error: failed to inverse a matrix as it has non-finite elements.\n";
    return false;
  }
  // Rounding noise: each element of the remaining submatrix keeps the sum of
  // the magnitudes of the terms that formed it; an element not above
  // 16n·2⁻⁵² of that sum has no significant digit left (what is left of a
  // rank-deficient matrix after cancellation) and counts as zero in the
  // pivot search. The floor is relative to each element's own history, so
  // badly scaled but regular matrices (diag(1e8, 1e-8)) are unaffected.
  // n·2⁻⁵² bounds the rounding of one sum of n products (Higham, Accuracy
  // and Stability of Numerical Algorithms, 2nd ed., section 3.1); the factor
  // 16 allows for error carried in from earlier steps. Matrices with
  // condition numbers up to about 1e13 still invert.
  const double noiseFactor = kNoiseFactor * static_cast<double>(n) * kEpsilon;
  Matrix magnitude(n, n);
  for (std::size_t k = 0; k < a.size(); ++k) magnitude.data()[k] = std::abs(a.data()[k]);

  b = a;
  std::vector<int> pivotRow(static_cast<std::size_t>(n));
  std::vector<int> pivotCol(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    double d = 0.0;
    int r = k;
    int c = k;
    for (int i = k; i < n; ++i) {
      for (int j = k; j < n; ++j) {
        const double size = std::abs(b(i, j));
        if (size > d && size > noiseFactor * magnitude(i, j)) {
          d = size;
          r = i;
          c = j;
        }
      }
    }
    if (d + 1.0 == 1.0) {
      out << " Error: failed to inverse a matrix as it's singular.\n";
      return false;
    }
    pivotRow[static_cast<std::size_t>(k)] = r;
    pivotCol[static_cast<std::size_t>(k)] = c;
    swapRows(b, k, r);
    swapCols(b, k, c);
    swapRows(magnitude, k, r);
    swapCols(magnitude, k, c);

    b(k, k) = 1.0 / b(k, k);
    const double pivotInverse = b(k, k);
    for (int j = 0; j < n; ++j) {
      if (j != k) b(k, j) *= pivotInverse;
    }
    for (int j = 0; j < n; ++j) {
      if (j == k) continue;
      const double bkj = b(k, j);
      for (int i = 0; i < n; ++i) {
        if (i == k) continue;
        const double term = b(i, k) * bkj;
        b(i, j) -= term;
        if (i > k && j > k) magnitude(i, j) += std::abs(term);
      }
    }
    for (int i = 0; i < n; ++i) {
      if (i != k) b(i, k) = -b(i, k) * pivotInverse;
    }
  }
  // A row exchange of A is a column exchange of A⁻¹ and the reverse.
  for (int k = n - 1; k >= 0; --k) {
    swapRows(b, k, pivotCol[static_cast<std::size_t>(k)]);
    swapCols(b, k, pivotRow[static_cast<std::size_t>(k)]);
  }
  return true;
}

int solveLeastSquares(const Matrix& a, std::span<const double> y, std::vector<double>& x,
                      std::ostream& out) {
  const int m = a.rows();
  const int n = a.cols();
  if (y.size() != static_cast<std::size_t>(m)) {
    throw std::invalid_argument("solveLeastSquares: " + std::to_string(m) +
                                " design rows but " + std::to_string(y.size()) + " observations");
  }
  if (n < 1) return lsq::kSuccess;
  if (!a.allFinite()) return lsq::kInvalidInput;
  for (double v : y) {
    if (!std::isfinite(v)) return lsq::kInvalidInput;
  }

  // Normal matrix and right-hand side, accumulated row by row of A.
  Matrix normal(n, n);
  std::vector<double> g(static_cast<std::size_t>(n), 0.0);
  for (int v = 0; v < m; ++v) {
    for (int q = 0; q < n; ++q) {
      const double avq = a(v, q);
      for (int p = 0; p < n; ++p) normal(p, q) += a(v, p) * avq;
    }
    const double yv = y[static_cast<std::size_t>(v)];
    for (int p = 0; p < n; ++p) g[static_cast<std::size_t>(p)] += a(v, p) * yv;
  }
  Matrix normalInverse;
  if (!InvMatrix_GaussJordan(normal, normalInverse, out)) return lsq::kSingularNormal;

  x.assign(static_cast<std::size_t>(n), 0.0);
  for (int p = 0; p < n; ++p) {
    double sum = 0.0;
    for (int q = 0; q < n; ++q) sum += normalInverse(p, q) * g[static_cast<std::size_t>(q)];
    x[static_cast<std::size_t>(p)] = sum;
  }
  return lsq::kSuccess;
}

}  // namespace kesta
