// Gauss-Jordan inversion with complete pivoting and the unweighted
// least-squares solver, against numpy (tests/fixtures/linalg/matrices.txt)
// and closed-form cases.

#include "kesta/linalg/least_squares.h"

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

const std::string kSingularLine = " Error: failed to inverse a matrix as it's singular.\n";

TEST(GaussJordan, AgreesWithNumpyOnRandomWellConditionedMatrices) {
  for (const auto& c : referenceCases("matrices.txt", "inverse_")) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    Matrix inverse;
    ASSERT_TRUE(InvMatrix_GaussJordan(c.matrix("A"), inverse, out));
    // Condition numbers up to 1e4: a few hundred ulps of the largest element.
    EXPECT_LT(relativeError(inverse, c.matrix("Ainv")), 1e-12);
    EXPECT_EQ(out.str(), "");
  }
}

TEST(GaussJordan, ExactCases) {
  struct Case {
    const char* name;
    Matrix a;
    Matrix inverse;
  };
  const Case cases[] = {
      {"1x1", Matrix::fromRows({{4}}), Matrix::fromRows({{0.25}})},
      {"1x1 just above the floor", Matrix::fromRows({{-1.25e-16}}), Matrix::fromRows({{-8e15}})},
      {"identity", Matrix::identity(4), Matrix::identity(4)},
      // A permutation matrix inverts to its transpose.
      {"permutation", Matrix::fromRows({{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}}),
       Matrix::fromRows({{0, 1, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}})},
      {"signed permutation", Matrix::fromRows({{0, -2}, {4, 0}}),
       Matrix::fromRows({{0, 0.25}, {-0.5, 0}})},
      {"2x2", Matrix::fromRows({{4, 7}, {2, 6}}), Matrix::fromRows({{0.6, -0.7}, {-0.2, 0.4}})},
      // Badly scaled but regular: no element is mistaken for rounding noise.
      {"diag(1e8, 1e-8)", Matrix::fromRows({{1e8, 0}, {0, 1e-8}}),
       Matrix::fromRows({{1e-8, 0}, {0, 1e8}})},
      {"rows 1e8 and 1e-8", Matrix::fromRows({{1e8, 2e8}, {3e-8, 1e-8}}),
       Matrix::fromRows({{-2e-9, 4e7}, {6e-9, -2e7}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    Matrix inverse;
    ASSERT_TRUE(InvMatrix_GaussJordan(c.a, inverse, out));
    EXPECT_LE(relativeError(inverse, c.inverse), 2e-16);
    EXPECT_EQ(out.str(), "");
  }
}

TEST(GaussJordan, SingularRankDeficientAndNonFiniteMatricesAreReported) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Matrix a;
    std::string line;
  };
  const Case cases[] = {
      {"zero 1x1", Matrix::fromRows({{0}}), kSingularLine},
      {"1x1 below the floor", Matrix::fromRows({{1e-17}}), kSingularLine},
      // Well conditioned but tiny: the test is absolute, not relative.
      {"1e-17 identity", 1e-17 * Matrix::identity(3), kSingularLine},
      {"zero row", Matrix::fromRows({{1, 2}, {0, 0}}), kSingularLine},
      // Rank 2 to rounding: the last pivot is rounding noise, not an
      // invertible remainder (it would give an "inverse" of size 1e16).
      {"rank 2 of 3", Matrix::fromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), kSingularLine},
      {"rank 2, scaled up", 1e6 * Matrix::fromRows({{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}, {0.7, 0.8, 0.9}}),
       kSingularLine},
      {"NaN", Matrix::fromRows({{1, nan}, {0, 1}}),
       " Error: failed to inverse a matrix as it has non-finite elements.\n"},
      {"infinity", Matrix::fromRows({{1, 0}, {0, -INFINITY}}),
       " Error: failed to inverse a matrix as it has non-finite elements.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    Matrix inverse;
    EXPECT_FALSE(InvMatrix_GaussJordan(c.a, inverse, out));
    EXPECT_EQ(out.str(), c.line);
  }
}

TEST(GaussJordan, RandomRankDeficientMatricesAreReported) {
  // Products of n x r and r x n random factors: rank r < n, entries of order 1.
  std::uint64_t state = 12345;
  auto uniform = [&state]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) * 0x1.0p-53 * 2.0 - 1.0;
  };
  for (int n = 2; n <= 9; ++n) {
    for (int r = 1; r < n; ++r) {
      Matrix left(n, r), right(r, n);
      for (double& v : left.elements()) v = uniform();
      for (double& v : right.elements()) v = uniform();
      std::ostringstream out;
      Matrix inverse;
      EXPECT_FALSE(InvMatrix_GaussJordan(left * right, inverse, out)) << n << " rank " << r;
    }
  }
}

TEST(GaussJordan, EmptyMatrixIsLeftAloneAndNonSquareThrows) {
  Matrix b = Matrix::identity(2);
  std::ostringstream out;
  EXPECT_TRUE(InvMatrix_GaussJordan(Matrix(), b, out));
  EXPECT_EQ(b, Matrix::identity(2));
  EXPECT_THROW(InvMatrix_GaussJordan(Matrix(2, 3), b, out), std::invalid_argument);
}

TEST(LeastSquares, AgreesWithNumpyLstsq) {
  for (const auto& c : referenceCases("matrices.txt", "lstsq_")) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    std::vector<double> x;
    ASSERT_EQ(solveLeastSquares(c.matrix("A"), c.vector("y"), x, out), lsq::kSuccess);
    // Normal equations square the condition number (50² here).
    EXPECT_LT(relativeError(Matrix::column(x), c.matrix("x")), 1e-11);
  }
}

TEST(LeastSquares, SquareSystemGivesTheSolution) {
  const Matrix a = Matrix::fromRows({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}});
  const std::vector<double> expected{1, -2, 0.5};
  const std::vector<double> y = a * expected;
  std::vector<double> x;
  ASSERT_EQ(solveLeastSquares(a, y, x, std::cout), lsq::kSuccess);
  ASSERT_EQ(x.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(x[i], expected[i], 1e-14);
}

TEST(LeastSquares, LineFitThroughNoisyPointsHasZeroResidualSumAndSlopeMoment) {
  // Fit y = c0 + c1 t: the residuals of the optimum are orthogonal to both columns.
  const std::vector<double> t{0, 1, 2, 3, 4, 5};
  const std::vector<double> y{1.1, 2.9, 5.2, 6.8, 9.1, 11.0};
  Matrix a(6, 2);
  for (int i = 0; i < 6; ++i) {
    a(i, 0) = 1.0;
    a(i, 1) = t[static_cast<std::size_t>(i)];
  }
  std::vector<double> x;
  ASSERT_EQ(solveLeastSquares(a, y, x, std::cout), lsq::kSuccess);
  double sum = 0.0, moment = 0.0;
  for (std::size_t i = 0; i < 6; ++i) {
    const double residual = y[i] - x[0] - x[1] * t[i];
    sum += residual;
    moment += residual * t[i];
  }
  EXPECT_NEAR(sum, 0.0, 1e-13);
  EXPECT_NEAR(moment, 0.0, 1e-13);
}

TEST(LeastSquares, Failures) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Matrix a;
    std::vector<double> y;
    int code;
    std::string printed;
  };
  const Case cases[] = {
      // No rows: the normal matrix is zero; the singular line comes once.
      {"no observations", Matrix(0, 2), {}, lsq::kSingularNormal, kSingularLine},
      {"collinear columns", Matrix::fromRows({{1, 2}, {2, 4}, {3, 6}}), {1, 2, 3},
       lsq::kSingularNormal, kSingularLine},
      {"NaN in A", Matrix::fromRows({{1, 0}, {nan, 1}}), {1, 2}, lsq::kInvalidInput, ""},
      {"NaN in y", Matrix::fromRows({{1, 0}, {0, 1}}), {1, nan}, lsq::kInvalidInput, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    std::vector<double> x{7.0};
    EXPECT_EQ(solveLeastSquares(c.a, c.y, x, out), c.code);
    EXPECT_EQ(out.str(), c.printed);
  }
  // No unknowns: nothing computed, x left as it was.
  std::vector<double> x{7.0};
  EXPECT_EQ(solveLeastSquares(Matrix(3, 0), std::vector<double>{1, 2, 3}, x, std::cout), lsq::kSuccess);
  EXPECT_EQ(x, std::vector<double>{7.0});
  EXPECT_THROW(solveLeastSquares(Matrix(3, 2), std::vector<double>{1, 2}, x, std::cout), std::invalid_argument);
}

}  // namespace
}  // namespace kesta
