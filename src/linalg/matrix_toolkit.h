#pragma once
// Dense-matrix operations with error-heap reporting: identity, inversion of a
// symmetric positive-definite matrix in place by cyclic sweeps, an asymmetry
// measure, the trace, two Cholesky factorisations and a matrix-vector product.
//
// Each routine checks in with its subname ("feye", "ispm", "cksy", "trac",
// "chol", "cho2", "mxv ") and checks out on normal completion; on bad input
// it raises a catalogue error and returns at once without checking out.
// Result arguments are output-only: whatever they held is discarded and they
// are sized afresh. The forms without an ErrorHeap (context/defaults.h) report to the
// heap of defaultRunContext().

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kesta/core/error_heap.h"
#include "kesta/linalg/matrix.h"

namespace kesta {

// result = n x n identity.
void identityMatrix(ErrorHeap& heap, Matrix& result, int n);

// result = source⁻¹ for a symmetric positive-definite n x n source, computed
// in place by n Gauss-Jordan exchange sweeps without pivoting: each sweep
// pivots on element (1, 1) and rotates rows and columns by one so the next
// pivot comes to (1, 1); after the last sweep the original order is back and
// the upper triangle is mirrored into the lower one. (The exchange step is
// that of Bauer and Reinsch; Nash, Compact Numerical Methods for Computers,
// 2nd ed., algorithm 9.)
// Raises 1003 when a pivot p has p + 1 = 1 in double precision (zero, or
// negligible against 1), leaving the result partly transformed; raises 1005
// when the source is not square and 16 when it holds a NaN or an infinity.
void invertPositiveDefinite(ErrorHeap& heap, const Matrix& source, Matrix& result);

// √(S / (n(n+1)/2)) with S the sum of (a(i,j) − a(j,i))² over i < j: 0 for a
// symmetric matrix (and for 0 x 0); −9999 when the matrix is not square.
double asymmetry(ErrorHeap& heap, const Matrix& a);

// Sum of the diagonal; raises 1005 and returns 0 when not square.
double trace(ErrorHeap& heap, const Matrix& a);

// Flag text of the factorisations, case-insensitive: "u", "up", "upper" give
// the upper factor U (A = UᵀU); "l", "lo", "low", "lower" the lower factor L
// (A = LLᵀ). Any other text warns "Unknown LU flag is specified for Cholesky
// decomposition. Output lower by default." and gives L; no flag gives L.

// result = Cholesky factor of A (Cholesky-Banachiewicz, column by column,
// from the lower triangle of A; the upper triangle is not read). Raises 1005
// when A is not square, 16 when it holds a NaN or an infinity, and 1003 when
// a diagonal radicand is zero or negative (the matrix is not positive
// definite; the factor would hold a NaN or a division by zero).
void cholesky(ErrorHeap& heap, Matrix& result, const Matrix& a,
              std::optional<std::string_view> flag = std::nullopt);

// As cholesky, but a diagonal radicand of zero or below prints the warning
// "Cholesky decomposition failed due to column #<j>." (j counted from 1) and
// raises 1016. With `normalise` true the factorisation works on A / trace(A)
// and the factor is multiplied by √trace(A), which keeps the radicands near 1
// for badly scaled matrices; a trace of zero or below (never positive
// definite) factorises A unscaled so the failing column is still named.
void choleskyChecked(ErrorHeap& heap, Matrix& result, const Matrix& a,
                     std::optional<std::string_view> flag = std::nullopt,
                     std::optional<bool> normalise = std::nullopt);

// result = A x; result is sized to the length of x first. Raises 16 when A is
// not square or its order differs from the length of x.
void matrixTimesVector(ErrorHeap& heap, std::vector<double>& result, const Matrix& a,
                       std::span<const double> x);

}  // namespace kesta
