#pragma once
// A small dense matrix of doubles for the estimators, solvers and factorisations
// of the library.
//
// Storage is column-major in one contiguous block, element (i, j) at
// data()[j * rows() + i], with 0-based indices: the layout the numerical
// routines of this layer walk column by column. Element access does no
// allocation and no bounds check in release builds (assert in debug builds).
// Vectors are plain std::vector<double> / std::span<const double>.

#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

namespace kesta {

class Matrix {
 public:
  Matrix() = default;
  // rows x cols, every element `fill`. Negative extents throw std::invalid_argument.
  Matrix(int rows, int cols, double fill = 0.0);

  // A matrix written row by row, as it is printed: fromRows({{4, 2}, {2, 3}}).
  // Rows of different lengths throw std::invalid_argument.
  static Matrix fromRows(std::initializer_list<std::initializer_list<double>> rows);
  // The n x n identity.
  static Matrix identity(int n);
  // A one-column matrix holding the vector.
  static Matrix column(std::span<const double> values);

  int rows() const noexcept { return rows_; }
  int cols() const noexcept { return cols_; }
  bool empty() const noexcept { return data_.empty(); }
  bool isSquare() const noexcept { return rows_ == cols_; }
  std::size_t size() const noexcept { return data_.size(); }

  double& operator()(int i, int j) noexcept {
    assert(i >= 0 && i < rows_ && j >= 0 && j < cols_);
    return data_[static_cast<std::size_t>(j) * static_cast<std::size_t>(rows_) +
                 static_cast<std::size_t>(i)];
  }
  double operator()(int i, int j) const noexcept {
    assert(i >= 0 && i < rows_ && j >= 0 && j < cols_);
    return data_[static_cast<std::size_t>(j) * static_cast<std::size_t>(rows_) +
                 static_cast<std::size_t>(i)];
  }

  // Column j as a contiguous span.
  std::span<double> col(int j) noexcept;
  std::span<const double> col(int j) const noexcept;

  // The elements in storage order (column-major).
  double* data() noexcept { return data_.data(); }
  const double* data() const noexcept { return data_.data(); }
  std::span<double> elements() noexcept { return data_; }
  std::span<const double> elements() const noexcept { return data_; }

  // Discards the contents and makes the matrix rows x cols, every element `fill`.
  // Reuses the storage when it is large enough.
  void assign(int rows, int cols, double fill = 0.0);
  void fill(double value) noexcept;
  // Releases the storage; the matrix becomes 0 x 0.
  void clear() noexcept;

  // True when every element is finite (no NaN, no infinity).
  bool allFinite() const noexcept;
  // True when every element is exactly zero (an empty matrix counts as zero).
  bool allZero() const noexcept;

  Matrix transposed() const;

  Matrix& operator+=(const Matrix& other);
  Matrix& operator-=(const Matrix& other);
  Matrix& operator*=(double factor) noexcept;
  Matrix& operator/=(double divisor) noexcept;

  friend bool operator==(const Matrix&, const Matrix&) = default;

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<double> data_;
};

// Products; mismatched extents throw std::invalid_argument. Sums over the
// inner index run in increasing order.
Matrix operator*(const Matrix& a, const Matrix& b);
std::vector<double> operator*(const Matrix& a, std::span<const double> x);
// Aᵀ B without forming Aᵀ.
Matrix transposedTimes(const Matrix& a, const Matrix& b);
// Aᵀ x without forming Aᵀ.
std::vector<double> transposedTimes(const Matrix& a, std::span<const double> x);

Matrix operator+(Matrix a, const Matrix& b);
Matrix operator-(Matrix a, const Matrix& b);
Matrix operator*(double factor, Matrix a);

// Largest |a(i, j) - b(i, j)|; mismatched extents throw std::invalid_argument.
double maxAbsDifference(const Matrix& a, const Matrix& b);

}  // namespace kesta
