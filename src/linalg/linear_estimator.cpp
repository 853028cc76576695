/*
 * Keeps a linear estimate x of dimension n with covariance P, plus normal-equation sums N and b.
 * addData adds batches to N and b, solve turns the sums into P and x, predict carries x and P
 * through a transition matrix, and dataFusion updates them with a gain from new measurements.
 * solve and dataFusion clear N and b afterwards, so later addData calls start a new batch.
 * toInformation turns x and P back into N and b, so more data can be added to the current
 * estimate.
 */
#include "kesta/linalg/linear_estimator.h"

#include <stdexcept>
#include <string>

#include "kesta/linalg/lu_inverse.h"

namespace kesta {

namespace {

std::string shape(const Matrix& m) {
  return std::to_string(m.rows()) + "x" + std::to_string(m.cols());
}

void require(bool condition, const std::string& what) {
  if (!condition) throw std::invalid_argument("TYPE_SLE::" + what);
}

}  // namespace

// Zero is an allowed dimension and gives empty arrays; a negative one throws before anything
// changes.
void TYPE_SLE::create(int dimension) {
  require(dimension >= 0, "create: negative dimension " + std::to_string(dimension));
  n = dimension;
  const auto size = static_cast<std::size_t>(dimension);
  x.assign(size, 0.0);
  P.assign(dimension, dimension);
  N.assign(dimension, dimension);
  b.assign(size, 0.0);
}

void TYPE_SLE::destroy() {
  n = 0;
  x.clear();
  P.clear();
  N.clear();
  b.clear();
}

// A column-count mismatch only prints two lines and returns with nothing added, while a length
// mismatch of y throws. With no weight, BᵀB and Bᵀy are added; with W, BᵀWB and BᵀWy. For example,
// a 3×2 B adds a 2×2 block to N.
void TYPE_SLE::addData(const Matrix& B, std::span<const double> y, const Matrix* W) {
  if (B.cols() != n) {
    out() << " error @subroutine addData.\n";
    out() << " The number of columns in B should equal the dimension of x.\n";
    return;
  }
  const int m = B.rows();
  require(y.size() == static_cast<std::size_t>(m),
          "addData: " + std::to_string(m) + " rows in B but " + std::to_string(y.size()) +
              " measurements");
  if (W == nullptr) {
    N += transposedTimes(B, B);
    const std::vector<double> bty = transposedTimes(B, y);
    for (std::size_t p = 0; p < b.size(); ++p) b[p] += bty[p];
    return;
  }
  require(W->rows() == m && W->cols() == m,
          "addData: weight of " + shape(*W) + " for " + std::to_string(m) + " measurements");
  N += transposedTimes(B, *W * B);
  const std::vector<double> bty = transposedTimes(B, *W * y);
  for (std::size_t p = 0; p < b.size(); ++p) b[p] += bty[p];
}

// P is taken as the inverse of N, so x = P·b.
void TYPE_SLE::solve() {
  InvMatrix_LUsolver(N, P, out());
  x = P * b;
  clearSums();
}

// Both shape checks run before x or P changes, so a throw leaves the state as it was.
void TYPE_SLE::predict(const Matrix& Phi, const Matrix* Q) {
  require(Phi.rows() == n && Phi.cols() == n,
          "predict: transition matrix of " + shape(Phi) + " for dimension " + std::to_string(n));
  if (Q != nullptr) {
    require(Q->rows() == n && Q->cols() == n,
            "predict: noise matrix of " + shape(*Q) + " for dimension " + std::to_string(n));
  }
  x = Phi * x;
  P = Phi * (P * Phi.transposed());
  if (Q != nullptr) P += *Q;
}

void TYPE_SLE::dataFusion(const Matrix& H, std::span<const double> z, const Matrix& R) {
  const int m = H.rows();
  require(m >= 1, "dataFusion: no measurements");
  require(H.cols() == n,
          "dataFusion: design matrix of " + shape(H) + " for dimension " + std::to_string(n));
  require(z.size() == static_cast<std::size_t>(m),
          "dataFusion: " + std::to_string(z.size()) + " measurements for " + std::to_string(m) +
              " design rows");
  require(R.rows() == m && R.cols() == m,
          "dataFusion: covariance of " + shape(R) + " for " + std::to_string(m) + " measurements");

  // An all-zero P is taken as no prior estimate, so the sums gathered by addData are solved first
  // to give x and P.
  if (P.allZero()) {
    out() << " warning @subroutine dataFusion.\n";
    out() << " it seems that x and P are not exist, use procedure 'solve' will be better.\n";
    out() << " procedure 'solve' will be used automatically\n";
    solve();
  }
  const Matrix PHt = P * H.transposed();  // n x m
  Matrix S = H * PHt;
  S += R;

  Matrix K;  // n x m
  // For a single measurement S is 1×1, and the gain is PHᵀ divided by that scalar, with no
  // inversion.
  if (m == 1) {
    const double s = S(0, 0);
    if (s == 0.0) {
      // No update can be formed.
      resetX();
      P.fill(0.0);
      clearSums();
      return;
    }
    K = PHt;
    K /= s;
  } else {
    double t = 0.0;
    for (int i = 0; i < m; ++i) t += S(i, i);
    if (t == 0.0) {
      // A covariance sum with zero trace is zero (it is positive
      // semi-definite): no update can be formed, as for a scalar S = 0.
      resetX();
      P.fill(0.0);
      clearSums();
      return;
    }
    // Scaled by the trace so the inversion sees elements near 1.
    S /= t;
    Matrix SInverse;
    InvMatrix_LUsolver(S, SInverse, out());
    SInverse /= t;
    K = PHt * SInverse;
  }
  x = K * z;
  Matrix IminusKH = Matrix::identity(n);
  IminusKH -= K * H;
  P = IminusKH * P;
  clearSums();
}

void TYPE_SLE::resetX() {
  for (double& v : x) v = 0.0;
}

// N becomes P⁻¹ and b = N·x, so that solve on these sums alone gives back x.
void TYPE_SLE::toInformation() {
  InvMatrix_LUsolver(P, N, out());
  b = N * x;
}

void TYPE_SLE::clearSums() {
  N.fill(0.0);
  for (double& v : b) v = 0.0;
}

}  // namespace kesta
