#pragma once
// TYPE_SLE: the linear estimator of orbit determination. It accumulates the
// normal equations N = Σ BᵀWB, b = Σ BᵀWy of batches of linearised
// measurements and solves them for the estimate x and its covariance P; it
// also propagates an estimate, turns one into information form, and makes a
// Kalman measurement update. (Tapley, Schutz and Born, Statistical Orbit
// Determination, 2004, sections 4.3 and 4.7.)
//
// The operations are virtual, in this order: create, destroy, addData, solve,
// predict, dataFusion, resetX, toInformation; a derived estimator that
// overrides one changes every call made through the base.
//
// Console lines (the addData and dataFusion notes, the inversion failure) go
// to the stream given at construction. A singular matrix where an inverse is
// needed ends the run (ProgramStop, see InvMatrix_LUsolver).
// Matrix and vector extents that do not fit the estimator throw
// std::invalid_argument, except the column count of addData, which prints
// its two lines and adds nothing.

#include <iostream>
#include <span>
#include <vector>

#include "kesta/linalg/matrix.h"

namespace kesta {

class TYPE_SLE {
 public:
  explicit TYPE_SLE(std::ostream& out) : out_(&out) {}
  virtual ~TYPE_SLE() = default;
  TYPE_SLE(const TYPE_SLE&) = default;
  TYPE_SLE& operator=(const TYPE_SLE&) = default;
  TYPE_SLE(TYPE_SLE&&) = default;
  TYPE_SLE& operator=(TYPE_SLE&&) = default;

  // Allocates x, b (n) and P, N (n x n), all zero.
  virtual void create(int dimension);
  // Releases the four arrays; n becomes 0.
  virtual void destroy();
  // N += Bᵀ (W B), b += Bᵀ (W y) for the m x k design matrix B, the m
  // measurements y and their optional m x m weight W (identity when absent).
  // Sums in natural column order; nothing is symmetrised. With k ≠ n prints
  // " error @subroutine addData." and
  // " The number of columns in B should equal the dimension of x." and adds
  // nothing.
  virtual void addData(const Matrix& B, std::span<const double> y, const Matrix* W = nullptr);
  // P = N⁻¹, x = P b, then N = 0 and b = 0. Whatever x and P held before is
  // overwritten: only the accumulated data count.
  virtual void solve();
  // x = Φ x, P = Φ (P Φᵀ) (+ Q element by element when given); N, b untouched.
  virtual void predict(const Matrix& Phi, const Matrix* Q = nullptr);
  // Kalman measurement update with m ≥ 1 measurements z, their m x n design
  // matrix H and their m x m covariance R:
  //   S = H (P Hᵀ) + R, K = (P Hᵀ) S⁻¹, x = K z, P = (I − K H) P, N = b = 0.
  // The previous x does not enter (x is K z, not x plus a correction). With
  // P exactly zero the three warning lines are printed and solve() runs
  // first. For m > 1, S is divided by its trace before the inversion and the
  // inverse by the trace after it. S = 0 (m = 1), or trace(S) = 0 (m > 1),
  // admits no update: x and P become zero.
  virtual void dataFusion(const Matrix& H, std::span<const double> z, const Matrix& R);
  // x = 0.
  virtual void resetX();
  // N = P⁻¹, b = N x: the estimate as a-priori information for addData.
  virtual void toInformation();

  // The record's fields, in order.
  int n = 0;
  std::vector<double> x;  // estimate
  Matrix P;               // covariance of the estimate
  Matrix N;               // accumulated normal matrix Σ BᵀWB
  std::vector<double> b;  // accumulated normal vector Σ BᵀWy

 protected:
  std::ostream& out() const noexcept { return *out_; }

 private:
  void clearSums();
  std::ostream* out_;
};

}  // namespace kesta
