// LU inversion (Crout, partial pivoting, implicit scaling) against numpy and
// closed forms, and its failure report.

#include "kesta/linalg/lu_inverse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/stop.h"
#include "linalg/reference_tables.h"

namespace kesta {
namespace {

using test_support::referenceCases;
using test_support::relativeError;

TEST(LuInverse, AgreesWithNumpyOnRandomWellConditionedMatrices) {
  // Each "inverse_" case is checked twice: the full inverse against the reference, and one
  // luSubstitute solve against Ainv·y.
  for (const auto& c : referenceCases("matrices.txt", "inverse_")) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    Matrix inverse;
    InvMatrix_LUsolver(c.matrix("A"), inverse, out);
    EXPECT_LT(relativeError(inverse, c.matrix("Ainv")), 1e-12);
    EXPECT_EQ(out.str(), "");

    // One substitution with a general right-hand side solves A z = y.
    const Matrix& a = c.matrix("A");
    Matrix lu = a;
    std::vector<int> permutation(static_cast<std::size_t>(a.rows()));
    double parity = 0.0;
    ASSERT_EQ(luDecompose(lu, permutation, parity), LuStatus::ok);
    std::vector<double> y(static_cast<std::size_t>(a.rows()));
    // y_i = cos(i) gives a dense right-hand side with no structure. luSubstitute overwrites z in
    // place with A⁻¹y.
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = std::cos(static_cast<double>(i));
    std::vector<double> z = y;
    luSubstitute(lu, permutation, z);
    EXPECT_LT(relativeError(Matrix::column(z), Matrix::column(c.matrix("Ainv") * y)), 1e-12);
  }
}

TEST(LuInverse, RowSwapOfAPermutationMatrix) {
  // ((0, 1), (1, 0)) is inverted through one row exchange and gives itself.
  const Matrix swap = Matrix::fromRows({{0, 1}, {1, 0}});
  Matrix lu = swap;
  std::vector<int> permutation(2);
  double parity = 0.0;
  // permutation[k] is the row brought into position k at step k. Step 0 takes row 1 and step 1
  // keeps row 1, giving {1, 1}. That is one exchange, so the parity is −1.
  ASSERT_EQ(luDecompose(lu, permutation, parity), LuStatus::ok);
  EXPECT_EQ(permutation, (std::vector<int>{1, 1}));
  EXPECT_EQ(parity, -1.0);
  Matrix inverse;
  InvMatrix_LUsolver(swap, inverse, std::cout);
  EXPECT_EQ(inverse, swap);
}

// The entries span 16 orders of magnitude, yet both inverses must come out within 2e-16. For the
// second matrix, det = 1e8·1e-8 − 2e8·3e-8 = 1 − 6 = −5.
TEST(LuInverse, BadlyScaledRegularMatricesInvert) {
  struct Case {
    Matrix a;
    Matrix inverse;
  };
  const Case cases[] = {
      {Matrix::fromRows({{1e8, 0}, {0, 1e-8}}), Matrix::fromRows({{1e-8, 0}, {0, 1e8}})},
      {Matrix::fromRows({{1e8, 2e8}, {3e-8, 1e-8}}), Matrix::fromRows({{-2e-9, 4e7}, {6e-9, -2e7}})},
  };
  for (const auto& c : cases) {
    Matrix inverse;
    ASSERT_EQ(invertLu(c.a, inverse), LuStatus::ok);
    EXPECT_LE(relativeError(inverse, c.inverse), 2e-16);
  }
}

TEST(LuInverse, TiesGoToTheLastRow) {
  // Every row scales to 1 in column 1: the last row is the pivot.
  Matrix lu = Matrix::fromRows({{1, 2, 0}, {1, 0, 3}, {1, 1, 1}});
  std::vector<int> permutation(3);
  double parity = 0.0;
  ASSERT_EQ(luDecompose(lu, permutation, parity), LuStatus::ok);
  // permutation[0] is the row picked as the first pivot.
  EXPECT_EQ(permutation[0], 2);
}

TEST(LuInverse, SingularRankDeficientAndNonFiniteMatricesAreReported) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Matrix a;
    LuStatus status;
  };
  // Scaling by 1e-6 must not hide the zero rank. NaN and infinity get a status of their own,
  // nonFinite, distinct from singular.
  const Case cases[] = {
      {"zero row", Matrix::fromRows({{1, 2}, {0, 0}}), LuStatus::singular},
      {"row below 1.5e-16", Matrix::fromRows({{1, 2}, {1e-16, 0}}), LuStatus::singular},
      // Rank-deficient: the tiny pivot used to be replaced by 1.5e-16, giving
      // an "inverse" with entries of 1e16.
      {"rank 1 of 2", Matrix::fromRows({{1, 2}, {2, 4}}), LuStatus::singular},
      {"rank 2 of 3", Matrix::fromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), LuStatus::singular},
      {"rank 2, scaled down", 1e-6 * Matrix::fromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}),
       LuStatus::singular},
      // A NaN used to leave the pivot row unset.
      {"NaN", Matrix::fromRows({{nan, 1}, {1, 1}}), LuStatus::nonFinite},
      {"infinity", Matrix::fromRows({{1, 1}, {1, INFINITY}}), LuStatus::nonFinite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix inverse;
    EXPECT_EQ(invertLu(c.a, inverse), c.status);
  }
}

TEST(LuInverse, RandomRankDeficientMatricesAreReported) {
  // A fixed-seed linear congruential generator makes the matrices the same on every run. The top
  // 53 bits are scaled by 2⁻⁵³ into [0, 1) and mapped to [−1, 1).
  std::uint64_t state = 987654321;
  auto uniform = [&state]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) * 0x1.0p-53 * 2.0 - 1.0;
  };
  for (int n = 2; n <= 9; ++n) {
    for (int r = 1; r < n; ++r) {
      // A product of n×r and r×n factors has rank at most r < n, so every product must be reported
      // singular.
      Matrix left(n, r), right(r, n);
      for (double& v : left.elements()) v = uniform();
      for (double& v : right.elements()) v = uniform();
      Matrix inverse;
      // On failure the message names the size and the rank.
      EXPECT_EQ(invertLu(left * right, inverse), LuStatus::singular) << n << " rank " << r;
    }
  }
}

TEST(LuInverse, FailurePrintsTheMatrixAndEndsTheRun) {
  struct Case {
    Matrix a;
    std::string rows;
  };
  // The report prints each row on its own line with a space before every entry. NaN appears as
  // "nan", and −1e-20 keeps its exponent form.
  const Case cases[] = {
      {Matrix::fromRows({{1, 2.5}, {0, 0}}), " 1 2.5\n 0 0\n"},
      {Matrix::fromRows({{1, 2}, {2, 4}}), " 1 2\n 2 4\n"},
      {Matrix::fromRows({{std::numeric_limits<double>::quiet_NaN(), -1e-20}, {1, 1}}),
       " nan -1e-20\n 1 1\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    Matrix inverse;
    try {
      InvMatrix_LUsolver(c.a, inverse, out);
      // This line is reached only when the inverter returns instead of throwing.
      ADD_FAILURE() << "no stop for\n" << c.rows;
    } catch (const ProgramStop& stop) {
      // Failure ends the run through ProgramStop with exit status 0.
      EXPECT_EQ(stop.exitStatus(), 0);
    }
    EXPECT_EQ(out.str(),
              " Error:: failed to inverse a matrix. (subroutine InvMatrix_LUsolver)\n"
              " Input matrix is:\n" +
                  c.rows);
  }
}

}  // namespace
}  // namespace kesta
