#include "kesta/linalg/least_squares.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace kesta {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();  // 2⁻⁵²
constexpr double kRankFloorFactor = 4.0;

void swapRows(Matrix& m, int r1, int r2) {
  if (r1 == r2) return;
  for (int j = 0; j < m.cols(); ++j) std::swap(m(r1, j), m(r2, j));
}

void swapCols(Matrix& m, int c1, int c2) {
  if (c1 == c2) return;
  for (int i = 0; i < m.rows(); ++i) std::swap(m(i, c1), m(i, c2));
}

double maxAbs(const Matrix& m) {
  double big = 0.0;
  for (double v : m.elements()) big = std::max(big, std::abs(v));
  return big;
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
  // A pivot at or below this is rounding noise of a rank-deficient matrix:
  // over thousands of random rank-deficient matrices (orders 2 to 12, scales
  // 1e-5 to 1e5) the noise pivots stayed below n·2⁻⁵²·max|A|, so the floor
  // keeps a factor 4 in hand. It rejects only condition numbers beyond about
  // 1e15 / n, where the inverse has no correct digit anyway.
  const double rankFloor = kRankFloorFactor * static_cast<double>(n) * kEpsilon * maxAbs(a);

  b = a;
  std::vector<int> pivotRow(static_cast<std::size_t>(n));
  std::vector<int> pivotCol(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    double d = 0.0;
    int r = k;
    int c = k;
    for (int i = k; i < n; ++i) {
      for (int j = k; j < n; ++j) {
        if (std::abs(b(i, j)) > d) {
          d = std::abs(b(i, j));
          r = i;
          c = j;
        }
      }
    }
    if (d + 1.0 == 1.0 || d <= rankFloor) {
      out << " Error: failed to inverse a matrix as it's singular.\n";
      return false;
    }
    pivotRow[static_cast<std::size_t>(k)] = r;
    pivotCol[static_cast<std::size_t>(k)] = c;
    swapRows(b, k, r);
    swapCols(b, k, c);

    b(k, k) = 1.0 / b(k, k);
    const double pivotInverse = b(k, k);
    for (int j = 0; j < n; ++j) {
      if (j != k) b(k, j) *= pivotInverse;
    }
    for (int j = 0; j < n; ++j) {
      if (j == k) continue;
      const double bkj = b(k, j);
      for (int i = 0; i < n; ++i) {
        if (i != k) b(i, j) -= b(i, k) * bkj;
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
