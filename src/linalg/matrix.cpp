/*
 * Implements the column-major dense matrix: construction and reshaping through assign, contiguous
 * column views, whole-matrix checks, and products whose inner loops run down contiguous columns.
 * Element (i, j) lives at j*rows+i, the offset that index and the element operators compute. Every
 * shape mismatch throws std::invalid_argument with both extents in the message. The binary + and −
 * copy their left operand and reuse the compound operators, so they share those shape checks.
 */
#include "kesta/linalg/matrix.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace kesta {

namespace {

// Column-major offset: in a 3-row matrix, (1, 2) sits at 2*3+1 = 7. Each factor is widened to
// size_t before the multiply, so large extents do not overflow int.
std::size_t index(int rows, int i, int j) {
  return static_cast<std::size_t>(j) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(i);
}

// Both extents must agree; only then do the two storage blocks line up element for element.
void requireSameShape(const Matrix& a, const Matrix& b, const char* operation) {
  if (a.rows() != b.rows() || a.cols() != b.cols()) {
    throw std::invalid_argument(std::string(operation) + ": matrices of " +
                                std::to_string(a.rows()) + "x" + std::to_string(a.cols()) +
                                " and " + std::to_string(b.rows()) + "x" +
                                std::to_string(b.cols()) + " do not match");
  }
}

}  // namespace

// Delegates to assign, so the negative-extent check lives in one place.
Matrix::Matrix(int rows, int cols, double fill) { assign(rows, cols, fill); }

Matrix Matrix::fromRows(std::initializer_list<std::initializer_list<double>> rows) {
  const int nRows = static_cast<int>(rows.size());
  // An empty list gives 0 x 0; otherwise the first row fixes the column count. For {{4, 2}, {2,
  // 3}} the result is 2 x 2 with m(0, 1) = 2.
  const int nCols = nRows == 0 ? 0 : static_cast<int>(rows.begin()->size());
  Matrix m(nRows, nCols);
  int i = 0;
  for (const auto& row : rows) {
    // A later row of another length throws partway through, and the half-filled matrix is
    // discarded.
    if (static_cast<int>(row.size()) != nCols) {
      throw std::invalid_argument("Matrix::fromRows: rows of different lengths");
    }
    int j = 0;
    for (double value : row) m(i, j++) = value;
    ++i;
  }
  return m;
}

Matrix Matrix::identity(int n) {
  Matrix m(n, n);
  for (int i = 0; i < n; ++i) m(i, i) = 1.0;
  return m;
}

Matrix Matrix::column(std::span<const double> values) {
  Matrix m(static_cast<int>(values.size()), 1);
  // A single column stores its elements in vector order, so a straight copy fills it.
  std::copy(values.begin(), values.end(), m.data_.begin());
  return m;
}

std::span<double> Matrix::col(int j) noexcept {
  assert(j >= 0 && j < cols_);
  // Column j starts at offset j*rows and runs rows elements, contiguous because of the
  // column-major layout.
  return std::span<double>(data_).subspan(index(rows_, 0, j), static_cast<std::size_t>(rows_));
}

std::span<const double> Matrix::col(int j) const noexcept {
  assert(j >= 0 && j < cols_);
  return std::span<const double>(data_).subspan(index(rows_, 0, j),
                                                static_cast<std::size_t>(rows_));
}

void Matrix::assign(int rows, int cols, double fill) {
  if (rows < 0 || cols < 0) {
    throw std::invalid_argument("Matrix: negative extent " + std::to_string(rows) + "x" +
                                std::to_string(cols));
  }
  rows_ = rows;
  cols_ = cols;
  // Every element is reset to fill; old contents are not kept, even when the extents are
  // unchanged.
  data_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), fill);
}

void Matrix::fill(double value) noexcept { std::fill(data_.begin(), data_.end(), value); }

void Matrix::clear() noexcept {
  rows_ = 0;
  cols_ = 0;
  data_.clear();
  // Unlike assign, which keeps its capacity, this also asks the vector to give its storage back.
  data_.shrink_to_fit();
}

bool Matrix::allFinite() const noexcept {
  return std::all_of(data_.begin(), data_.end(), [](double v) { return std::isfinite(v); });
}

bool Matrix::allZero() const noexcept {
  return std::all_of(data_.begin(), data_.end(), [](double v) { return v == 0.0; });
}

Matrix Matrix::transposed() const {
  Matrix t(cols_, rows_);
  for (int j = 0; j < cols_; ++j) {
    for (int i = 0; i < rows_; ++i) t(j, i) = (*this)(i, j);
  }
  return t;
}

Matrix& Matrix::operator+=(const Matrix& other) {
  requireSameShape(*this, other, "Matrix +=");
  for (std::size_t k = 0; k < data_.size(); ++k) data_[k] += other.data_[k];
  return *this;
}

Matrix& Matrix::operator-=(const Matrix& other) {
  requireSameShape(*this, other, "Matrix -=");
  for (std::size_t k = 0; k < data_.size(); ++k) data_[k] -= other.data_[k];
  return *this;
}

Matrix& Matrix::operator*=(double factor) noexcept {
  for (double& v : data_) v *= factor;
  return *this;
}

Matrix& Matrix::operator/=(double divisor) noexcept {
  for (double& v : data_) v /= divisor;
  return *this;
}

Matrix operator*(const Matrix& a, const Matrix& b) {
  if (a.cols() != b.rows()) {
    throw std::invalid_argument("Matrix product: " + std::to_string(a.rows()) + "x" +
                                std::to_string(a.cols()) + " times " + std::to_string(b.rows()) +
                                "x" + std::to_string(b.cols()));
  }
  // The constructor fills c with zeros, which the += accumulation below relies on.
  Matrix c(a.rows(), b.cols());
  // Column by column of the result, accumulating columns of a: the inner
  // loop runs down contiguous columns.
  for (int j = 0; j < b.cols(); ++j) {
    for (int k = 0; k < a.cols(); ++k) {
      const double bkj = b(k, j);
      // Loop order j, k, i: the inner loop walks column k of a and column j of c, both contiguous.
      for (int i = 0; i < a.rows(); ++i) c(i, j) += a(i, k) * bkj;
    }
  }
  return c;
}

std::vector<double> operator*(const Matrix& a, std::span<const double> x) {
  if (static_cast<std::size_t>(a.cols()) != x.size()) {
    throw std::invalid_argument("Matrix-vector product: " + std::to_string(a.rows()) + "x" +
                                std::to_string(a.cols()) + " times a vector of " +
                                std::to_string(x.size()));
  }
  std::vector<double> y(static_cast<std::size_t>(a.rows()), 0.0);
  // y is built as the columns of a scaled by x[k], added in increasing k.
  for (int k = 0; k < a.cols(); ++k) {
    const double xk = x[static_cast<std::size_t>(k)];
    for (int i = 0; i < a.rows(); ++i) y[static_cast<std::size_t>(i)] += a(i, k) * xk;
  }
  return y;
}

Matrix transposedTimes(const Matrix& a, const Matrix& b) {
  if (a.rows() != b.rows()) {
    throw std::invalid_argument("Matrix transposed product: rows " + std::to_string(a.rows()) +
                                " and " + std::to_string(b.rows()));
  }
  Matrix c(a.cols(), b.cols());
  for (int j = 0; j < b.cols(); ++j) {
    for (int i = 0; i < a.cols(); ++i) {
      double sum = 0.0;
      // Each entry is the dot product of column i of a with column j of b, both contiguous, so Aᵀ
      // is never formed.
      for (int k = 0; k < a.rows(); ++k) sum += a(k, i) * b(k, j);
      c(i, j) = sum;
    }
  }
  return c;
}

std::vector<double> transposedTimes(const Matrix& a, std::span<const double> x) {
  if (static_cast<std::size_t>(a.rows()) != x.size()) {
    throw std::invalid_argument("Matrix transposed-vector product: rows " +
                                std::to_string(a.rows()) + " and a vector of " +
                                std::to_string(x.size()));
  }
  std::vector<double> y(static_cast<std::size_t>(a.cols()), 0.0);
  for (int i = 0; i < a.cols(); ++i) {
    double sum = 0.0;
    // Column i of a against x, summed in increasing k.
    for (int k = 0; k < a.rows(); ++k) sum += a(k, i) * x[static_cast<std::size_t>(k)];
    y[static_cast<std::size_t>(i)] = sum;
  }
  return y;
}

// The left operand is a by-value copy, so the caller's matrix is untouched.
Matrix operator+(Matrix a, const Matrix& b) { return a += b; }
Matrix operator-(Matrix a, const Matrix& b) { return a -= b; }
Matrix operator*(double factor, Matrix a) { return a *= factor; }

double maxAbsDifference(const Matrix& a, const Matrix& b) {
  requireSameShape(a, b, "maxAbsDifference");
  double worst = 0.0;
  // The flat data can be compared index for index because the shapes were checked to match.
  for (std::size_t k = 0; k < a.size(); ++k) {
    const double d = std::abs(a.data()[k] - b.data()[k]);
    // std::max(worst, NaN) would keep worst, because a comparison with NaN is false, so a NaN is
    // returned at once instead.
    if (std::isnan(d)) return d;  // a NaN difference is never hidden
    worst = std::max(worst, d);
  }
  return worst;
}

}  // namespace kesta
