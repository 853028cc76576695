#pragma once
// General matrix inversion by Gauss-Jordan elimination with complete pivoting,
// and an unweighted linear least-squares solver through the normal equations.
//
// Neither routine uses the error heap or ends the run: a failure is one
// printed line on `out` (the caller's stream) and a failure result.

#include <iostream>
#include <span>
#include <vector>

#include "kesta/linalg/matrix.h"

namespace kesta {

// B = A⁻¹ by Gauss-Jordan elimination with complete pivoting (pivot search
// over the whole remaining submatrix, row by row; among equal magnitudes the
// first one found wins), the exchanges undone at the end. Press et al.,
// Numerical Recipes, 2nd ed., section 2.1.
//
// Returns true on success. Returns false, with B not to be used, when
//  - the largest remaining pivot d satisfies d + 1 = 1 in double precision
//    (an absolute test: 1e-17 times the identity counts as singular), where
//    elements that are rounding noise (not above 16n·2⁻⁵² of the summed
//    magnitudes of the terms that formed them: what is left of a
//    rank-deficient matrix) count as zero, so a rank-deficient matrix is
//    reported instead of "inverted" into noise of size 1e16: prints
//    " Error: failed to inverse a matrix as it's singular.";
//  - A holds a NaN or an infinity: prints
//    " Error: failed to inverse a matrix as it has non-finite elements.".
// A 0 x 0 matrix is left alone (B unchanged) and counts as success.
// A not square throws std::invalid_argument.
bool InvMatrix_GaussJordan(const Matrix& a, Matrix& b, std::ostream& out);

// Result codes of solveLeastSquares.
namespace lsq {
inline constexpr int kSuccess = 0;
inline constexpr int kInvalidInput = 16;       // a NaN or an infinity in A or y; nothing printed
inline constexpr int kSingularNormal = 1001;   // AᵀA singular (the inversion printed its line)
}  // namespace lsq

// x = (AᵀA)⁻¹ Aᵀ y for the m x n design matrix A and the m observations y,
// unweighted, through the normal equations inverted by InvMatrix_GaussJordan.
// Sums run over the rows of A in order. Returns lsq::kSuccess, or a failure
// code with x not to be used (see lsq). With n = 0 nothing is computed and x
// is left as it was; with m = 0 the normal matrix is zero and the result is
// kSingularNormal. y of a length other than m throws std::invalid_argument.
int solveLeastSquares(const Matrix& a, std::span<const double> y, std::vector<double>& x,
                      std::ostream& out);

}  // namespace kesta
