// The matrix toolkit: results against numpy (tests/fixtures/linalg) and
// closed forms, and its error-heap behaviour (codes, warnings, check-in/out).

#include "kesta/linalg/matrix_toolkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "linalg/reference_tables.h"

namespace kesta {
namespace {

using test_support::referenceCases;
using test_support::relativeError;

// The heap records the error code and the chain of subnames that checked in; warnings are printed
// to out.
class MatrixToolkit : public ::testing::Test {
 protected:
  std::ostringstream out;
  ErrorHeap heap{out};

  // A routine that completed normally left the heap as it found it, with
  // nothing pending and nothing printed.
  void expectCompleted() {
    // A depth of 0 means every check-in was matched by a check-out.
    EXPECT_EQ(heap.depth(), 0);
    EXPECT_FALSE(heap.pending());
    EXPECT_EQ(out.str(), "");
  }
  // A routine that raised `code` returned without checking out.
  void expectRaised(int code, const std::string& subname) {
    EXPECT_EQ(heap.errorCode(), code);
    // For a single routine, the chain is its subname followed by ".".
    EXPECT_EQ(heap.callingChain(), subname + ".");
  }
};

TEST_F(MatrixToolkit, IdentityMatrix) {
  // The 1×3 starting shape is replaced by the 3×3 identity.
  Matrix result = Matrix::fromRows({{5, 5, 5}});  // output only: replaced
  identityMatrix(heap, result, 3);
  EXPECT_EQ(result, Matrix::identity(3));
  expectCompleted();
}

TEST_F(MatrixToolkit, PositiveDefiniteInverseAgreesWithNumpy) {
  for (const auto& c : referenceCases("matrices.txt", "spd_")) {
    SCOPED_TRACE(c.name);
    Matrix inverse;
    invertPositiveDefinite(heap, c.matrix("A"), inverse);
    // Condition numbers up to 1e4.
    EXPECT_LT(relativeError(inverse, c.matrix("Ainv")), 1e-12);
    // Exact zero is expected: one triangle is computed and copied into the other.
    EXPECT_EQ(asymmetry(heap, inverse), 0.0);  // the mirrored triangle is exact
    expectCompleted();
  }
}

TEST_F(MatrixToolkit, PositiveDefiniteInverseOfSmallCases) {
  Matrix inverse;
  invertPositiveDefinite(heap, Matrix::fromRows({{4}}), inverse);
  EXPECT_EQ(inverse, Matrix::fromRows({{0.25}}));
  invertPositiveDefinite(heap, Matrix::fromRows({{4, 2}, {2, 3}}), inverse);
  // det 8: ((3, −2), (−2, 4)) / 8.
  EXPECT_LT(maxAbsDifference(inverse, Matrix::fromRows({{0.375, -0.25}, {-0.25, 0.5}})), 1e-16);
  expectCompleted();
}

// Pivot failures raise 1003, a non-square input raises 1005, and NaN raises invalid arguments. A
// fresh heap per case keeps one case's code from carrying into the next.
TEST_F(MatrixToolkit, PositiveDefiniteInverseFailures) {
  struct Case {
    const char* name;
    Matrix source;
    int code;
  };
  const Case cases[] = {
      {"zero first pivot", Matrix::fromRows({{0, 1}, {1, 0}}), 1003},
      // The second pivot 1 − 1 = 0 after the first sweep.
      {"singular second pivot", Matrix::fromRows({{1, 1}, {1, 1}}), 1003},
      {"pivot negligible against 1", Matrix::fromRows({{1e-17}}), 1003},
      {"not square", Matrix(2, 3), 1005},
      {"NaN", Matrix::fromRows({{1, std::numeric_limits<double>::quiet_NaN()}, {0, 1}}),
       errc::kInvalidArguments},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorHeap fresh(out);
    Matrix inverse;
    invertPositiveDefinite(fresh, c.source, inverse);
    EXPECT_EQ(fresh.errorCode(), c.code);
    EXPECT_EQ(fresh.callingChain(), "ispm.");
  }
  EXPECT_EQ(out.str(), "");  // raising prints nothing
}

TEST_F(MatrixToolkit, AsymmetryAndTrace) {
  // The divisor is n(n+1)/2: for n = 2, one pair differing by 2 gives √(4/3).
  EXPECT_DOUBLE_EQ(asymmetry(heap, Matrix::fromRows({{1, 2}, {0, 1}})), std::sqrt(4.0 / 3.0));
  // Pairs (1,2): 1, (1,3): 0, (2,3): 3 → √((1 + 9) / 6).
  EXPECT_DOUBLE_EQ(asymmetry(heap, Matrix::fromRows({{1, 2, 3}, {1, 5, 6}, {3, 9, 9}})),
                   std::sqrt(10.0 / 6.0));
  EXPECT_EQ(asymmetry(heap, Matrix::fromRows({{1, 2}, {2, 1}})), 0.0);
  // −9999 marks a non-square input, yet no error is left on the heap.
  EXPECT_EQ(asymmetry(heap, Matrix(2, 3)), -9999.0);  // checks out normally
  EXPECT_EQ(trace(heap, Matrix::fromRows({{1, 2}, {3, -4}})), -3.0);
  expectCompleted();

  // trace of a non-square matrix returns 0, raises 1005 and leaves "trac" on the chain.
  EXPECT_EQ(trace(heap, Matrix(2, 3)), 0.0);
  expectRaised(1005, "trac");
}

TEST_F(MatrixToolkit, CholeskyFactorsAndFlags) {
  const Matrix a = Matrix::fromRows({{4, 2}, {2, 3}});
  const Matrix lower = Matrix::fromRows({{2, 0}, {1, std::sqrt(2.0)}});
  const Matrix upper = lower.transposed();
  struct Case {
    std::optional<std::string_view> flag;
    const Matrix* expected;
  };
  // Every flag listed is a case-insensitive prefix of "lower" or "upper". A missing flag means
  // lower and prints nothing.
  const Case cases[] = {{std::nullopt, &lower}, {"l", &lower},    {"Lo", &lower},
                        {"low", &lower},        {"LOWER", &lower}, {"u", &upper},
                        {"uP", &upper},         {"UpPeR", &upper}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.flag.value_or("(none)")));
    Matrix factor;
    cholesky(heap, factor, a, c.flag);
    EXPECT_EQ(factor, *c.expected);
    choleskyChecked(heap, factor, a, c.flag);
    EXPECT_EQ(factor, *c.expected);
    // diag(4, 9) factors to diag(2, 3) whichever factor is asked for.
    cholesky(heap, factor, Matrix::fromRows({{4, 0}, {0, 9}}), c.flag);
    EXPECT_EQ(factor, Matrix::fromRows({{2, 0}, {0, 3}}));
  }
  expectCompleted();

  Matrix factor;
  // An unrecognised flag, such as this one or "" below, prints a warning naming the routine (chol
  // or cho2), returns the lower factor and raises nothing.
  cholesky(heap, factor, a, "upper triangle");
  EXPECT_EQ(factor, lower);
  choleskyChecked(heap, factor, a, "");
  EXPECT_EQ(factor, lower);
  EXPECT_EQ(out.str(),
            "WARNING[chol]: Unknown LU flag is specified for Cholesky decomposition. Output lower by default.\n"
            "WARNING[cho2]: Unknown LU flag is specified for Cholesky decomposition. Output lower by default.\n");
}

TEST_F(MatrixToolkit, CholeskyAgreesWithNumpy) {
  for (const auto& c : referenceCases("matrices.txt", "spd_")) {
    SCOPED_TRACE(c.name);
    const Matrix& a = c.matrix("A");
    Matrix factor;
    cholesky(heap, factor, a);
    EXPECT_LT(relativeError(factor, c.matrix("L")), 1e-13);
    // Normalised by the trace: the same factor up to rounding.
    choleskyChecked(heap, factor, a, "lower", true);
    EXPECT_LT(relativeError(factor, c.matrix("L")), 1e-13);
    choleskyChecked(heap, factor, a, "upper", false);
    EXPECT_LT(relativeError(factor, c.matrix("L").transposed()), 1e-13);
    expectCompleted();
  }
}

TEST_F(MatrixToolkit, CholeskyFailures) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Matrix a;
    int cholCode;             // plain factorisation
    int checkedCode;          // checked factorisation
    std::string checkedWarning;
  };
  // cholesky raises 1003 and prints nothing. choleskyChecked raises 1016 and names the failing
  // column, counted from 1. For the indefinite case the second pivot is 1 − 2² = −3; for the
  // semi-definite one it is 1 − 1 = 0.
  const Case cases[] = {
      {"indefinite", Matrix::fromRows({{1, 2}, {2, 1}}), 1003, 1016,
       "WARNING[cho2]: Cholesky decomposition failed due to column #2.\n"},
      {"semi-definite", Matrix::fromRows({{1, 1}, {1, 1}}), 1003, 1016,
       "WARNING[cho2]: Cholesky decomposition failed due to column #2.\n"},
      {"negative first diagonal", Matrix::fromRows({{-1, 0}, {0, 2}}), 1003, 1016,
       "WARNING[cho2]: Cholesky decomposition failed due to column #1.\n"},
      {"not square", Matrix(3, 2), 1005, 1005, ""},
      {"NaN", Matrix::fromRows({{4, 0}, {nan, 9}}), errc::kInvalidArguments,
       errc::kInvalidArguments, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream text;
    ErrorHeap plain(text);
    Matrix factor;
    cholesky(plain, factor, c.a);
    EXPECT_EQ(plain.errorCode(), c.cholCode);
    EXPECT_EQ(plain.callingChain(), "chol.");
    EXPECT_EQ(text.str(), "");
    // text is shared, but the plain heap printed nothing, so only the checked warning can appear.
    ErrorHeap checked(text);
    choleskyChecked(checked, factor, c.a);
    EXPECT_EQ(checked.errorCode(), c.checkedCode);
    EXPECT_EQ(checked.callingChain(), "cho2.");
    EXPECT_EQ(text.str(), c.checkedWarning);
  }
}

TEST_F(MatrixToolkit, NormalisedCholeskyOfANegativeTraceNamesTheFailingColumn) {
  // Scaling by a negative trace would turn a negative-definite matrix into a
  // positive-definite one; the failure must still be reported.
  Matrix factor;
  // The trace here is −13. Dividing by it would give the positive diagonal (4/13, 9/13).
  choleskyChecked(heap, factor, Matrix::fromRows({{-4, 0}, {0, -9}}), std::nullopt, true);
  expectRaised(1016, "cho2");
  EXPECT_EQ(out.str(), "WARNING[cho2]: Cholesky decomposition failed due to column #1.\n");
}

TEST_F(MatrixToolkit, MatrixTimesVector) {
  std::vector<double> result{9, 9, 9, 9};
  // result is resized from 4 elements to the 2 rows of the matrix.
  matrixTimesVector(heap, result, Matrix::fromRows({{1, 2}, {3, 4}}), std::vector<double>{1, -1});
  EXPECT_EQ(result, (std::vector<double>{-1, -1}));
  expectCompleted();

  // A 2×3 and a 3×3 matrix both have 3 columns, which does not match the 2 elements of x.
  for (const Matrix& a : {Matrix(2, 3), Matrix(3, 3)}) {
    ErrorHeap fresh(out);
    matrixTimesVector(fresh, result, a, std::vector<double>{1, 2});
    EXPECT_EQ(fresh.errorCode(), errc::kInvalidArguments);
    EXPECT_EQ(fresh.callingChain(), "mxv .");  // the subname is "mxv "
    EXPECT_EQ(result.size(), 2u);  // sized to x before the check
  }
}

}  // namespace
}  // namespace kesta
