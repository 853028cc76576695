// Natural cubic splines against scipy.interpolate.CubicSpline(bc_type=
// 'natural') (tests/fixtures/linalg/splines.txt), closed forms, and the
// failures of bad tables.

#include "kesta/linalg/spline.h"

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

TEST(Spline, AgreesWithScipyInsideAndOutsideTheTable) {
  for (const auto& c : referenceCases("splines.txt", "")) {
    SCOPED_TRACE(c.name);
    const std::vector<double> x = c.vector("x");
    const std::vector<double> y = c.vector("y");
    const std::vector<double> t = c.vector("t");
    const std::vector<double> expected = c.vector("value");
    const std::vector<double> expectedY2 = c.vector("y2");
    double yScale = 0.0;
    for (double v : y) yScale = std::max(yScale, std::abs(v));

    std::vector<double> y2(x.size());
    ASSERT_EQ(splineSecondDerivatives(x, y, y2), kSplineSuccess);
    for (std::size_t i = 0; i < x.size(); ++i) {
      EXPECT_NEAR(y2[i], expectedY2[i], 1e-9 * (1.0 + std::abs(expectedY2[i]))) << i;
    }
    EXPECT_EQ(y2.front(), 0.0);
    EXPECT_EQ(y2.back(), 0.0);

    std::ostringstream out;
    ErrorHeap heap(out);
    for (std::size_t k = 0; k < t.size(); ++k) {
      double value = 0.0;
      ASSERT_EQ(splineEvaluate(x, y, y2, t[k], value), kSplineSuccess);
      EXPECT_NEAR(value, expected[k], 1e-11 * yScale) << "t = " << t[k];
      EXPECT_EQ(splineInterpolate(heap, x, y, t[k]), value);
    }
    EXPECT_EQ(heap.depth(), 0);
    EXPECT_FALSE(heap.pending());
  }
}

TEST(Spline, NodesAndStraightLines) {
  std::ostringstream out;
  ErrorHeap heap(out);
  // Two nodes: the line through them, inside and outside.
  const std::vector<double> x2{1, 3};
  const std::vector<double> y2{2, 6};
  for (double t : {-4.0, 1.0, 2.5, 3.0, 10.0}) {
    EXPECT_DOUBLE_EQ(splineInterpolate(heap, x2, y2, t), 2.0 * t) << t;
  }
  // Three collinear nodes: every second derivative 0, the line everywhere.
  const std::vector<double> x3{0, 1, 4};
  const std::vector<double> y3{1, -1, -7};
  std::vector<double> second(3, 99.0);
  ASSERT_EQ(splineSecondDerivatives(x3, y3, second), kSplineSuccess);
  for (double v : second) EXPECT_NEAR(v, 0.0, 1e-15);
  for (double t : {-2.0, 0.5, 3.0, 6.0}) {
    EXPECT_NEAR(splineInterpolate(heap, x3, y3, t), 1.0 - 2.0 * t, 1e-14) << t;
  }
  // At a node the tabulated value comes back.
  const std::vector<double> x{0, 0.5, 2, 2.25, 7};
  const std::vector<double> y{3, -1, 4, 1, -5};
  for (std::size_t i = 0; i < x.size(); ++i) {
    EXPECT_NEAR(splineInterpolate(heap, x, y, x[i]), y[i], 1e-15) << i;
  }
  EXPECT_EQ(heap.depth(), 0);
  EXPECT_EQ(out.str(), "");
}

TEST(Spline, BadTablesAreReported) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<double> x;
    std::vector<double> y;
    double t;
    int code;
  };
  const Case cases[] = {
      {"different lengths", {0, 1, 2}, {0, 1}, 0.5, errc::kInterpolationDimensions},
      {"empty table", {}, {}, 0.5, errc::kInterpolationSameX},
      {"one node", {1}, {5}, 1.0, errc::kInterpolationSameX},
      // A repeated interior node used to give NaN; an unsorted table a
      // silently wrong value.
      {"repeated interior node", {0, 1, 1, 2}, {0, 1, 2, 3}, 0.5, errc::kInterpolationSameX},
      {"repeated end node", {0, 1, 2, 2}, {0, 1, 2, 3}, 2.0, errc::kInterpolationSameX},
      {"descending", {3, 2, 1}, {0, 1, 2}, 1.5, errc::kInvalidArguments},
      {"one node out of order", {0, 2, 1, 3}, {0, 1, 2, 3}, 0.5, errc::kInvalidArguments},
      {"NaN node", {0, nan, 2}, {0, 1, 2}, 0.5, errc::kInvalidArguments},
      {"NaN abscissa", {0, 1, 2}, {0, 1, 2}, nan, errc::kInvalidArguments},
      {"infinite value", {0, 1, 2}, {0, INFINITY, 2}, 0.5, errc::kInvalidArguments},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    ErrorHeap heap(out);
    EXPECT_EQ(splineInterpolate(heap, c.x, c.y, c.t), kSplineFailureValue);
    EXPECT_EQ(heap.errorCode(), c.code);
    EXPECT_EQ(heap.callingChain(), "spli.");
  }
}

TEST(Spline, BuildingBlocksReportFailureByStatus) {
  // A single node: no interval to evaluate in.
  std::vector<double> y2(1, 5.0);
  const std::vector<double> one{1};
  ASSERT_EQ(splineSecondDerivatives(one, one, y2), kSplineSuccess);
  EXPECT_EQ(y2[0], 0.0);
  double value = 42.0;
  EXPECT_EQ(splineEvaluate(one, one, y2, 1.0, value), kSplineFailure);
  EXPECT_EQ(value, 42.0);  // not written on failure

  // Empty tables and short arrays are refused, not read past their ends.
  const std::vector<double> none;
  EXPECT_EQ(splineSecondDerivatives(none, none, y2), kSplineFailure);
  EXPECT_EQ(splineEvaluate(none, none, none, 0.0, value), kSplineFailure);
  const std::vector<double> x{0, 1, 2};
  const std::vector<double> y{0, 1, 4};
  std::vector<double> shortY2(2);
  EXPECT_EQ(splineSecondDerivatives(x, y, shortY2), kSplineFailure);
  EXPECT_EQ(splineEvaluate(x, y, shortY2, 0.5, value), kSplineFailure);

  // Unsorted and repeated nodes are refused when the table is prepared.
  const std::vector<double> repeated{0, 1, 1, 2};
  const std::vector<double> unsorted{0, 2, 1, 3};
  const std::vector<double> four{0, 1, 2, 3};
  std::vector<double> y2four(4, 7.0);
  EXPECT_EQ(splineSecondDerivatives(repeated, four, y2four), kSplineFailure);
  EXPECT_EQ(splineSecondDerivatives(unsorted, four, y2four), kSplineFailure);
  EXPECT_EQ(y2four, std::vector<double>(4, 7.0));  // untouched
  // Evaluation does not scan the whole table, but a bracket that is not
  // increasing, or a non-finite result (the NaN second derivatives a
  // repeated node gives), is still a failure.
  const std::vector<double> descending{3, 2, 1, 0};
  const std::vector<double> zeros(4, 0.0);
  EXPECT_EQ(splineEvaluate(descending, four, zeros, 1.5, value), kSplineFailure);
  const std::vector<double> nanY2{0, std::numeric_limits<double>::quiet_NaN(), 0, 0};
  EXPECT_EQ(splineEvaluate(four, four, nanY2, 0.5, value), kSplineFailure);
  EXPECT_EQ(value, 42.0);
}

}  // namespace
}  // namespace kesta
