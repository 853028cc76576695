#pragma once
// Matrix inversion through an LU decomposition: Crout's method with partial
// pivoting and implicit row scaling, then one forward and back substitution
// per unit vector. Press et al., Numerical Recipes, 2nd ed., section 2.3.

#include <iostream>
#include <span>
#include <vector>

#include "kesta/linalg/matrix.h"

namespace kesta {

// A row whose largest magnitude is below this makes the matrix singular.
inline constexpr double kLuTiny = 1.5e-16;

enum class LuStatus {
  ok,
  singular,   // a zero row (largest |a(i, j)| < kLuTiny) or no pivot above rounding noise
  nonFinite,  // a NaN or an infinity in the matrix
};

// Decomposes the square matrix `a` in place into L (unit diagonal, below it)
// and U (on and above it) of its row permutation: row j was exchanged with
// row permutation[j] at step j (0-based). `parity` is +1 or −1 for an even or
// odd number of exchanges. The pivot of column j is the row with the largest
// scaled magnitude |a(i, j)| / max_k |a(i, k)|; on ties the last such row
// wins. Elements that are rounding noise (not above 16n·2⁻⁵² of the summed
// magnitudes of the terms that formed them) count as zero in that choice; a
// column with no other candidate makes the matrix singular. Such a pivot is
// reported, never replaced by a small number: replacing it returned
// "inverses" with entries of 1e16 for rank-deficient matrices.
// `permutation` must hold n entries. On a status other than ok, `a` is not
// to be used.
LuStatus luDecompose(Matrix& a, std::span<int> permutation, double& parity);

// Solves L U z = e in place (rhs holds e on entry and z on return) with a
// decomposition and permutation from luDecompose. Forward sums start at the
// first non-zero element of the right-hand side, so unit vectors cost less.
void luSubstitute(const Matrix& lu, std::span<const int> permutation, std::span<double> rhs);

// result = A⁻¹ by LU decomposition; returns the status, result not to be
// used unless ok. Prints nothing. A not square throws std::invalid_argument.
LuStatus invertLu(const Matrix& a, Matrix& result);

// result = A⁻¹ by LU decomposition. When A is singular or holds a non-finite
// element, prints on `out` the lines
//   " Error:: failed to inverse a matrix. (subroutine InvMatrix_LUsolver)"
//   " Input matrix is:"
// and each row of A as one line of blank-separated reals, then ends the run
// (throws ProgramStop with status 0). A not square throws std::invalid_argument.
void InvMatrix_LUsolver(const Matrix& a, Matrix& result, std::ostream& out);

}  // namespace kesta
