// The linear estimator: normal equations, solve, prediction, information
// form and the Kalman update, against closed forms and numpy
// (tests/fixtures/linalg/matrices.txt, cases "batch" and "fusion").

#include "kesta/linalg/linear_estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/stop.h"
#include "linalg/reference_tables.h"

namespace kesta {
namespace {

using test_support::referenceCases;
using test_support::relativeError;

// Each test gets a fresh estimator wired to its own stream, so the tests can check the exact text
// printed, or that nothing was printed.
class LinearEstimator : public ::testing::Test {
 protected:
  std::ostringstream out;
  TYPE_SLE sle{out};

  // solve and dataFusion are expected to leave the accumulators N and b at zero, so a later
  // addData starts a new batch; the length of b follows the current sle.n.
  void expectSumsCleared() {
    EXPECT_TRUE(sle.N.allZero());
    EXPECT_EQ(sle.b, std::vector<double>(static_cast<std::size_t>(sle.n), 0.0));
  }
};

TEST_F(LinearEstimator, CreateAllocatesZeros) {
  // create sizes x, P, N and b to n and fills them with zeros; destroy sets n back to 0 and
  // empties P.
  sle.create(3);
  EXPECT_EQ(sle.n, 3);
  EXPECT_EQ(sle.x, std::vector<double>(3, 0.0));
  EXPECT_EQ(sle.P, Matrix(3, 3));
  EXPECT_EQ(sle.N, Matrix(3, 3));
  EXPECT_EQ(sle.b, std::vector<double>(3, 0.0));
  sle.destroy();
  EXPECT_EQ(sle.n, 0);
  EXPECT_TRUE(sle.P.empty());
}

TEST_F(LinearEstimator, SolveOfADiagonalSystem) {
  sle.create(2);
  // With N = diag(4, 9) and b = (8, 27), solve gives x = N⁻¹b = (8/4, 27/9) = (2, 3) and P = N⁻¹ =
  // diag(0.25, 1/9).
  sle.N = Matrix::fromRows({{4, 0}, {0, 9}});
  sle.b = {8, 27};
  sle.solve();
  EXPECT_EQ(sle.x, (std::vector<double>{2, 3}));
  // The tolerance leaves room only for the rounding of 1/9.
  EXPECT_LT(maxAbsDifference(sle.P, Matrix::fromRows({{0.25, 0}, {0, 1.0 / 9.0}})), 1e-17);
  expectSumsCleared();
  EXPECT_EQ(out.str(), "");
}

TEST_F(LinearEstimator, AddDataWithTheWrongColumnCountAddsNothing) {
  sle.create(7);
  sle.N(0, 0) = 1.0;
  // A 3×6 design does not fit a 7-element state. The mismatch is printed to the stream rather than
  // thrown, and N, including the earlier N(0,0) = 1, and b are left unchanged.
  sle.addData(Matrix(3, 6, 1.0), std::vector<double>{1, 2, 3});
  EXPECT_EQ(out.str(),
            " error @subroutine addData.\n"
            " The number of columns in B should equal the dimension of x.\n");
  Matrix expected(7, 7);
  expected(0, 0) = 1.0;
  EXPECT_EQ(sle.N, expected);
  EXPECT_EQ(sle.b, std::vector<double>(7, 0.0));
}

TEST_F(LinearEstimator, TwoBatchesOneWeightedAgreeWithNumpy) {
  const auto c = referenceCases("matrices.txt", "batch").front();
  sle.create(4);
  // Both addData calls add into N and b before the single solve; the second batch takes its weight
  // matrix through a pointer.
  sle.addData(c.matrix("B1"), c.vector("y1"));
  const Matrix w2 = c.matrix("W2");
  sle.addData(c.matrix("B2"), c.vector("y2"), &w2);
  sle.solve();
  EXPECT_LT(relativeError(Matrix::column(sle.x), c.matrix("x")), 1e-13);
  EXPECT_LT(relativeError(sle.P, c.matrix("P")), 1e-13);
  expectSumsCleared();
}

TEST_F(LinearEstimator, InformationFormThenSolveReturnsTheAPrioriEstimate) {
  sle.create(3);
  sle.P = Matrix::fromRows({{4, 1, 0.5}, {1, 3, -0.2}, {0.5, -0.2, 2}});
  sle.x = {1.5, -2, 0.25};
  const Matrix P0 = sle.P;
  const std::vector<double> x0 = sle.x;
  // resetX zeroes x, yet solve still gives back P0 and x0. So the a-priori information must be
  // held where solve reads it, in N and b.
  sle.toInformation();
  sle.resetX();
  EXPECT_EQ(sle.x, std::vector<double>(3, 0.0));
  sle.solve();
  EXPECT_LT(relativeError(sle.P, P0), 1e-15);
  EXPECT_LT(relativeError(Matrix::column(sle.x), Matrix::column(x0)), 1e-15);
}

TEST_F(LinearEstimator, PredictWithAConstantVelocityModel) {
  // Position and velocity over dt = 2: Φ = ((1, 2), (0, 1)).
  sle.create(2);
  sle.x = {10, 3};
  sle.P = Matrix::fromRows({{1, 0}, {0, 0.25}});
  sle.N(1, 1) = 5.0;  // untouched by the prediction
  const Matrix phi = Matrix::fromRows({{1, 2}, {0, 1}});
  const Matrix q = Matrix::fromRows({{0.1, 0}, {0, 0.01}});
  // predict sets x to Φx = (10 + 2·3, 3) = (16, 3) and P to ΦPΦᵀ + Q, and leaves N alone.
  sle.predict(phi, &q);
  EXPECT_EQ(sle.x, (std::vector<double>{16, 3}));
  // Φ P Φᵀ = ((1 + 4·0.25, 2·0.25), (2·0.25, 0.25)), plus Q.
  EXPECT_EQ(sle.P, Matrix::fromRows({{2.1, 0.5}, {0.5, 0.26}}));
  EXPECT_EQ(sle.N(1, 1), 5.0);
  // Without Q only the state is checked: Φ(16, 3) = (16 + 6, 3) = (22, 3).
  sle.predict(phi);
  EXPECT_EQ(sle.x, (std::vector<double>{22, 3}));
}

TEST_F(LinearEstimator, ScalarFusion) {
  sle.create(2);
  sle.P = Matrix::fromRows({{4, 0}, {0, 1}});
  sle.x = {100, 100};  // the previous estimate does not enter
  // With K = (0.5, 0), x = K·z = (1, 0). P = (I − KH)P = diag(4 − 0.5·4, 1) = diag(2, 1).
  sle.dataFusion(Matrix::fromRows({{1, 0}}), std::vector<double>{2}, Matrix::fromRows({{4}}));
  // S = 8, K = (0.5, 0).
  EXPECT_EQ(sle.x, (std::vector<double>{1, 0}));
  EXPECT_EQ(sle.P, Matrix::fromRows({{2, 0}, {0, 1}}));
  expectSumsCleared();
  EXPECT_EQ(out.str(), "");
}

TEST_F(LinearEstimator, FusionOfThreeMeasurementsAgreesWithNumpy) {
  const auto c = referenceCases("matrices.txt", "fusion").front();
  sle.create(5);
  sle.P = c.matrix("P0");
  // x stays at the zeros left by create. Only P0 is set, so the prior estimate plays no part.
  sle.dataFusion(c.matrix("H"), c.vector("z"), c.matrix("R"));
  EXPECT_LT(relativeError(Matrix::column(sle.x), c.matrix("x")), 1e-13);
  EXPECT_LT(relativeError(sle.P, c.matrix("P")), 1e-13);
}

TEST_F(LinearEstimator, FusionWithoutAPrioriCovarianceSolvesFirst) {
  sle.create(2);
  // Only N and b are filled and P is still the zero matrix from create, which triggers the warning
  // and the automatic solve.
  sle.addData(Matrix::fromRows({{2, 0}, {0, 1}}), std::vector<double>{2, 3});  // N = diag(4, 1)
  sle.dataFusion(Matrix::fromRows({{1, 0}}), std::vector<double>{2}, Matrix::fromRows({{4}}));
  EXPECT_EQ(out.str(),
            " warning @subroutine dataFusion.\n"
            " it seems that x and P are not exist, use procedure 'solve' will be better.\n"
            " procedure 'solve' will be used automatically\n");
  // P = N⁻¹ = diag(0.25, 1); S = 4.25, K = (0.25/4.25, 0).
  EXPECT_DOUBLE_EQ(sle.x[0], 2.0 * 0.25 / 4.25);
  // Component 1 is not measured and its gain is 0, so x[1] ends at 0 and not at the solved value 3
  // (b = (4, 3), N = diag(4, 1)).
  EXPECT_EQ(sle.x[1], 0.0);
  EXPECT_DOUBLE_EQ(sle.P(0, 0), 0.25 - 0.25 * 0.25 / 4.25);
  EXPECT_EQ(sle.P(1, 1), 1.0);
}

TEST_F(LinearEstimator, FusionWithoutAnUpdateZeroesTheEstimate) {
  // S = 0 for one measurement, and a zero trace for two (the sum of two
  // covariances with zero trace is zero): no gain exists.
  struct Case {
    const char* name;
    Matrix H;
    std::vector<double> z;
    Matrix R;
  };
  const Case cases[] = {
      {"scalar S = 0", Matrix::fromRows({{1, 0}}), {5}, Matrix::fromRows({{0}})},
      {"trace(S) = 0", Matrix::fromRows({{1, 0}, {1, 0}}), {5, 6}, Matrix(2, 2)},
  };
  // Each case calls create(2) again, so N, b, x and P start from zeros before the nonzero values
  // below are written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sle.create(2);
    sle.P = Matrix::fromRows({{0, 0}, {0, 1}});  // the measured component is known exactly
    sle.x = {7, 8};
    sle.N(0, 0) = 3.0;
    sle.b = {1, 1};
    // The result must be all zeros and finite: the zero S must not feed a division that would
    // leave NaN or infinity in P.
    sle.dataFusion(c.H, c.z, c.R);
    EXPECT_EQ(sle.x, std::vector<double>(2, 0.0));
    EXPECT_TRUE(sle.P.allZero());
    EXPECT_TRUE(sle.P.allFinite());
    expectSumsCleared();
  }
  EXPECT_EQ(out.str(), "");
}

TEST_F(LinearEstimator, SingularNormalMatrixEndsTheRun) {
  sle.create(2);
  // The report names InvMatrix_LUsolver, so solve inverts N through that routine. The report goes
  // to the estimator's stream, and the run ends with ProgramStop.
  sle.addData(Matrix::fromRows({{1, 2}}), std::vector<double>{1});  // N = ((1, 2), (2, 4))
  EXPECT_THROW(sle.solve(), ProgramStop);
  EXPECT_EQ(out.str(),
            " Error:: failed to inverse a matrix. (subroutine InvMatrix_LUsolver)\n"
            " Input matrix is:\n"
            " 1 2\n"
            " 2 4\n");
}

TEST_F(LinearEstimator, ShapesThatDoNotFitThrow) {
  sle.create(2);
  // These shape errors throw invalid_argument: rows of B against y, W against the rows of B, a 3×3
  // Φ for n = 2, an empty measurement, and an R that does not match the one measurement.
  EXPECT_THROW(sle.addData(Matrix(3, 2), std::vector<double>{1, 2}), std::invalid_argument);
  const Matrix w(2, 2);
  EXPECT_THROW(sle.addData(Matrix(3, 2), std::vector<double>{1, 2, 3}, &w), std::invalid_argument);
  EXPECT_THROW(sle.predict(Matrix(3, 3)), std::invalid_argument);
  EXPECT_THROW(sle.dataFusion(Matrix(0, 2), std::vector<double>{}, Matrix(0, 0)),
               std::invalid_argument);
  EXPECT_THROW(sle.dataFusion(Matrix(1, 2), std::vector<double>{1}, Matrix(2, 2)),
               std::invalid_argument);
}

TEST_F(LinearEstimator, AnOverriddenOperationChangesCallsMadeThroughTheBase) {
  // dataFusion calls solve() through the table: a derived estimator's solve
  // is the one that runs.
  struct CountingEstimator : TYPE_SLE {
    using TYPE_SLE::TYPE_SLE;
    int solves = 0;
    // The override counts and then delegates, so the estimate itself is unchanged.
    void solve() override {
      ++solves;
      TYPE_SLE::solve();
    }
  };
  CountingEstimator counting(out);
  counting.create(1);
  counting.addData(Matrix::fromRows({{1}}), std::vector<double>{1});
  TYPE_SLE& base = counting;
  // P is zero after create, so dataFusion takes its solve-first path. A count of 1 shows that the
  // derived solve ran, once.
  base.dataFusion(Matrix::fromRows({{1}}), std::vector<double>{1}, Matrix::fromRows({{1}}));
  EXPECT_EQ(counting.solves, 1);
}

}  // namespace
}  // namespace kesta
