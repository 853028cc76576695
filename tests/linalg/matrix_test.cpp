// The dense matrix type: layout, shapes and products.

#include "kesta/linalg/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace kesta {
namespace {

TEST(Matrix, ColumnMajorLayoutAndColumnSpans) {
  // fromRows takes rows, but storage is column-major, so the stored sequence walks down each
  // column.
  const Matrix m = Matrix::fromRows({{1, 2, 3}, {4, 5, 6}});
  ASSERT_EQ(m.rows(), 2);
  ASSERT_EQ(m.cols(), 3);
  const std::vector<double> stored(m.data(), m.data() + m.size());
  EXPECT_EQ(stored, (std::vector<double>{1, 4, 2, 5, 3, 6}));
  // col(j) views column j, which is contiguous in this layout.
  EXPECT_EQ(m.col(2)[0], 3.0);
  EXPECT_EQ(m.col(2)[1], 6.0);
  EXPECT_EQ(m.transposed(), Matrix::fromRows({{1, 4}, {2, 5}, {3, 6}}));
}

TEST(Matrix, ProductsAgreeWithTheWrittenOutSums) {
  const Matrix a = Matrix::fromRows({{1, 2}, {3, 4}, {5, 6}});  // 3 x 2
  const Matrix b = Matrix::fromRows({{7, 8, 9}, {10, 11, 12}});  // 2 x 3
  EXPECT_EQ(a * b, Matrix::fromRows({{27, 30, 33}, {61, 68, 75}, {95, 106, 117}}));
  // transposedTimes(a, b) gives aᵀb, and it must equal the product with an explicit transpose
  // exactly.
  EXPECT_EQ(transposedTimes(a, a), a.transposed() * a);
  const std::vector<double> x{1, -1};
  EXPECT_EQ(a * x, (std::vector<double>{-1, -1, -1}));
  const std::vector<double> y{1, 0, 2};
  // aᵀy = (1·1 + 5·2, 2·1 + 6·2) = (11, 14).
  EXPECT_EQ(transposedTimes(a, y), (std::vector<double>{11, 14}));
}

TEST(Matrix, MismatchedExtentsThrow) {
  const Matrix a(3, 2);
  EXPECT_THROW(a * a, std::invalid_argument);
  EXPECT_THROW(transposedTimes(a, Matrix(2, 2)), std::invalid_argument);
  EXPECT_THROW(a * std::vector<double>(3), std::invalid_argument);
  EXPECT_THROW(Matrix(2, 2) += a, std::invalid_argument);
  // Negative extents and ragged rows are rejected when the matrix is built.
  EXPECT_THROW(Matrix(-1, 2), std::invalid_argument);
  EXPECT_THROW(Matrix::fromRows({{1, 2}, {3}}), std::invalid_argument);
}

TEST(Matrix, FinitenessAndZeroChecks) {
  Matrix m(2, 2);
  EXPECT_TRUE(m.allZero());
  EXPECT_TRUE(m.allFinite());
  m(1, 0) = -0.0;
  EXPECT_TRUE(m.allZero());  // a signed zero is zero
  m(0, 1) = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(m.allZero());
  EXPECT_FALSE(m.allFinite());
  // A NaN anywhere in the difference must come back as NaN, not be dropped by a max.
  EXPECT_TRUE(std::isnan(maxAbsDifference(m, Matrix(2, 2))));  // a NaN is never hidden
}

}  // namespace
}  // namespace kesta
