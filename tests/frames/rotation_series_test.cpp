// Rotation series: evaluation against hand-written elementary matrices, the
// analytic rate matrix against a finite difference, inversion, combination
// (including with itself) and the axis errors.

#include <gtest/gtest.h>

#include <cmath>

#include "frames/frames_fixture.h"

namespace kesta {
namespace {

using frames_test::maxAbsDifference;

// The frame rotations written out by rows, independently of the code.
Mat3 R1(double a) { return Mat3{{{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}}; }
// R2 carries the minus sine in its top row, opposite to R1 and R3, as a frame rotation about y
// requires.
Mat3 R2(double a) { return Mat3{{{std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)}}}; }
Mat3 R3(double a) { return Mat3{{{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}}}; }

// build wraps every append in EXPECT_TRUE, so a refused element fails the test instead of silently
// leaving a shorter series.
struct SeriesTest : ::testing::Test {
  std::ostringstream out;
  ErrorHeap heap{out};
  RotationSeries build(std::initializer_list<Rotation> rs) {
    RotationSeries s;
    for (const Rotation& r : rs) EXPECT_TRUE(appendRotation(heap, s, r.axis, r.angle, r.rate));
    return s;
  }
};

// An empty series must succeed, giving the identity and an all-zero rate.
TEST_F(SeriesTest, EmptySeriesIsIdentityWithZeroRate) {
  RotationSeries s;
  Mat3 m, d;
  ASSERT_TRUE(rotationMatrixAndRate(heap, s, m, d));
  EXPECT_EQ(m, identityMatrix());
  EXPECT_EQ(d, Mat3{});
}

TEST_F(SeriesTest, ElementsApplyInListOrder) {
  // (3, a), (1, b), (2, c) evaluates to R2(c) R1(b) R3(a).
  const RotationSeries s = build({{3, 0.7, 0.0}, {1, -1.1, 0.0}, {2, 2.5, 0.0}});
  Mat3 m;
  ASSERT_TRUE(rotationMatrix(heap, s, m));
  // Each later element multiplies on the left of the product so far.
  EXPECT_LT(maxAbsDifference(m, multiplyMatrices(R2(2.5), multiplyMatrices(R1(-1.1), R3(0.7)))), 1e-15);
  Vec3 v;
  ASSERT_TRUE(rotateVector(heap, s, {1.0, 2.0, 3.0}, v));
  const Vec3 expected = multiplyMatrixVector(m, {1.0, 2.0, 3.0});
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(v[i], expected[i]);
  // The error heap's depth must still be 0 after the calls above.
  EXPECT_EQ(heap.depth(), 0);
}

TEST_F(SeriesTest, RateMatrixIsTheTimeDerivative) {
  // angle_k(t) = a_k + w_k t; central difference of M(t) at t = 0.
  const Rotation base[] = {{3, 0.3, 0.02}, {1, -0.8, -0.5}, {2, 1.9, 0.0}, {3, -2.2, 1.3}, {1, 0.1, 7e-5}};
  auto at = [&](double t) {
    RotationSeries s;
    // Only the angle moves with t; the rate is passed unchanged. The analytic d at t = 0 is
    // compared with (M(h) - M(-h)) / 2h, whose truncation and rounding errors at h = 1e-5 stay
    // well under 1e-9.
    for (const Rotation& r : base) appendRotation(heap, s, r.axis, r.angle + r.rate * t, r.rate);
    return s;
  };
  Mat3 m, d, mPlus, mMinus;
  ASSERT_TRUE(rotationMatrixAndRate(heap, at(0.0), m, d));
  const double h = 1e-5;
  ASSERT_TRUE(rotationMatrix(heap, at(h), mPlus));
  ASSERT_TRUE(rotationMatrix(heap, at(-h), mMinus));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(d[i][j], (mPlus[i][j] - mMinus[i][j]) / (2 * h), 1e-9) << i << j;
  Mat3 dOnly;
  ASSERT_TRUE(rotationMatrixRate(heap, at(0.0), dOnly));
  // The rate-only call must match the combined call bit for bit.
  EXPECT_EQ(dOnly, d);
}

// With every rate zero, both evaluations must give the identical matrix and an exactly zero rate.
TEST_F(SeriesTest, ZeroRatesGiveZeroRateMatrixAndSameMatrix) {
  const RotationSeries s = build({{3, 0.3, 0.0}, {2, 0.4, 0.0}});
  Mat3 m1, m2, d;
  ASSERT_TRUE(rotationMatrix(heap, s, m1));
  ASSERT_TRUE(rotationMatrixAndRate(heap, s, m2, d));
  EXPECT_EQ(m1, m2);
  EXPECT_EQ(d, Mat3{});
}

// NaN != 0 is true, so a NaN rate takes the rate path and the NaN reaches the rate matrix instead
// of being skipped as zero.
TEST_F(SeriesTest, NanRateCountsAsNonZero) {
  const RotationSeries s = build({{3, 0.3, std::nan("")}});
  Mat3 m, d;
  ASSERT_TRUE(rotationMatrixAndRate(heap, s, m, d));
  EXPECT_TRUE(std::isnan(d[0][0]));
}

TEST_F(SeriesTest, InverseEvaluatesToTransposeAndTwiceRestores) {
  const RotationSeries original = build({{3, 0.3, 0.02}, {1, -0.8, -0.5}, {2, 1.9, 0.25}});
  RotationSeries s = original;
  invertRotationSeries(heap, s);
  Mat3 m, d, mi, di;
  ASSERT_TRUE(rotationMatrixAndRate(heap, original, m, d));
  ASSERT_TRUE(rotationMatrixAndRate(heap, s, mi, di));
  EXPECT_LT(maxAbsDifference(mi, transposeMatrix(m)), 1e-15);
  // The rate of a transpose is the transpose of the rate, so both must match. Inverting a second
  // time must bring back each element exactly.
  EXPECT_LT(maxAbsDifference(di, transposeMatrix(d)), 1e-15);
  invertRotationSeries(heap, s);
  ASSERT_EQ(s.size(), original.size());
  for (std::size_t k = 0; k < s.size(); ++k) EXPECT_TRUE(sameRotation(s.elements()[k], original.elements()[k]));
}

TEST_F(SeriesTest, CombineIsSecondAfterFirstAndLeavesSecondOwnCopy) {
  RotationSeries first = build({{3, 0.3, 0.0}});
  const RotationSeries second = build({{1, 0.5, 0.0}});
  Mat3 m;
  combineRotationSeries(heap, first, second);
  ASSERT_TRUE(rotationMatrix(heap, first, m));
  // After combining, the second series' rotation applies after the first's, giving R1(0.5)
  // R3(0.3); second itself keeps its one element.
  EXPECT_LT(maxAbsDifference(m, multiplyMatrices(R1(0.5), R3(0.3))), 1e-15);
  EXPECT_EQ(second.size(), 1u);
  // An empty first series becomes the second.
  RotationSeries empty;
  combineRotationSeries(heap, empty, second);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(sameRotation(empty.elements()[0], second.elements()[0]));
}

TEST_F(SeriesTest, CombiningWithItselfDoublesAndEnds) {
  RotationSeries s = build({{3, 0.3, 0.0}, {1, 0.2, 0.0}});
  Mat3 single;
  ASSERT_TRUE(rotationMatrix(heap, s, single));
  // Combining a series with itself must append exactly its two original elements and stop, giving
  // the square of its matrix.
  combineRotationSeries(heap, s, s);
  EXPECT_EQ(s.size(), 4u);
  Mat3 doubled;
  ASSERT_TRUE(rotationMatrix(heap, s, doubled));
  EXPECT_LT(maxAbsDifference(doubled, multiplyMatrices(single, single)), 1e-15);
}

TEST_F(SeriesTest, DeleteEmptiesTheSeries) {
  RotationSeries s = build({{3, 0.3, 0.0}});
  deleteRotationSeries(heap, s);
  EXPECT_TRUE(s.empty());
}

// appendRotation refuses axis 4 with 3010 and keeps the series. Elements pushed straight into the
// vector skip that check, so evaluation must refuse them too: axis 0 gives 3011, and -1 and 7 give
// 3010. m, pre-set with 42, must come back unchanged, and the rate-only call must give the same
// codes.
TEST_F(SeriesTest, AxisErrors) {
  RotationSeries s = build({{3, 0.3, 0.0}});
  EXPECT_FALSE(appendRotation(heap, s, 4, 1.0, 0.0));
  EXPECT_EQ(heap.errorCode(), 3010);
  EXPECT_EQ(s.size(), 1u);

  struct Case {
    std::int32_t axis;
    int code;
  };
  for (const Case c : {Case{0, 3011}, Case{-1, 3010}, Case{7, 3010}}) {
    std::ostringstream o;
    ErrorHeap h{o};
    RotationSeries broken = s;
    broken.elements().push_back(Rotation{c.axis, 0.1, 0.0});
    Mat3 m = identityMatrix();
    m[0][1] = 42.0;
    const Mat3 before = m;
    EXPECT_FALSE(rotationMatrix(h, broken, m));
    EXPECT_EQ(h.errorCode(), c.code) << c.axis;
    EXPECT_EQ(m, before);
    std::ostringstream o2;
    ErrorHeap h2{o2};
    Mat3 d;
    EXPECT_FALSE(rotationMatrixRate(h2, broken, d));
    EXPECT_EQ(h2.errorCode(), c.code);
  }
}

}  // namespace
}  // namespace kesta
