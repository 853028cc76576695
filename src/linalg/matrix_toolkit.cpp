#include "kesta/linalg/matrix_toolkit.h"

#include <cctype>
#include <cmath>
#include <string>

namespace kesta {

namespace {

constexpr double kNotSquareAsymmetry = -9999.0;

enum class Factor { lower, upper };

// The factor a flag text asks for; an unknown text warns and gives lower.
Factor factorFromFlag(ErrorHeap& heap, std::optional<std::string_view> flag,
                      std::string_view subname) {
  if (!flag) return Factor::lower;
  std::string lower(*flag);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "u" || lower == "up" || lower == "upper") return Factor::upper;
  if (lower == "l" || lower == "lo" || lower == "low" || lower == "lower") return Factor::lower;
  heap.printWarning(
      "Unknown LU flag is specified for Cholesky decomposition. Output lower by default.", subname);
  return Factor::lower;
}

// Lower Cholesky factor of a / scale into `l`, column by column. Returns 0 on
// success or the 1-based column whose diagonal radicand is zero or below.
int factorLower(const Matrix& a, double scale, Matrix& l) {
  const int n = a.rows();
  l.assign(n, n);
  for (int j = 0; j < n; ++j) {
    double radicand = a(j, j) / scale;
    for (int k = 0; k < j; ++k) radicand -= l(j, k) * l(j, k);
    if (!(radicand > 0.0)) return j + 1;
    const double ljj = std::sqrt(radicand);
    l(j, j) = ljj;
    for (int i = j + 1; i < n; ++i) {
      double sum = a(i, j) / scale;
      for (int k = 0; k < j; ++k) sum -= l(i, k) * l(j, k);
      l(i, j) = sum / ljj;
    }
  }
  return 0;
}

// The factor in the requested form: L, or U = Lᵀ.
void finishFactor(Matrix& result, Factor factor) {
  if (factor == Factor::upper) result = result.transposed();
}

}  // namespace

void identityMatrix(ErrorHeap& heap, Matrix& result, int n) {
  heap.checkIn("feye");
  result = Matrix::identity(n);
  heap.checkOut("feye");
}

void invertPositiveDefinite(ErrorHeap& heap, const Matrix& source, Matrix& result) {
  constexpr std::string_view kSub = "ispm";
  heap.checkIn(kSub);
  if (!source.isSquare()) {
    heap.raiseError(errc::kMatrixNotSquare, kSub);
    return;
  }
  if (!source.allFinite()) {
    heap.raiseError(errc::kInvalidArguments, kSub);
    return;
  }
  result = source;
  Matrix& a = result;
  const int n = a.rows();
  // Pivot row and column of the sweep, kept before the in-place update
  // overwrites them.
  std::vector<double> pivotCol(static_cast<std::size_t>(n));
  std::vector<double> pivotRow(static_cast<std::size_t>(n));
  for (int sweep = 0; sweep < n; ++sweep) {
    const double p = a(0, 0);
    if (p + 1.0 == 1.0) {
      heap.raiseError(errc::kMatrixNotPositiveDefinite, kSub);
      return;
    }
    for (int k = 0; k < n; ++k) {
      pivotCol[static_cast<std::size_t>(k)] = a(k, 0);
      pivotRow[static_cast<std::size_t>(k)] = a(0, k);
    }
    // Exchange of the pivot variable, written one place up and to the left:
    // element (i, j) of the exchanged table goes to (i − 1, j − 1), and the
    // pivot's own row and column go last. Columns are visited in increasing
    // order, so (i − 1, j − 1) has been read before it is overwritten.
    for (int j = 1; j < n; ++j) {
      const double factor = pivotRow[static_cast<std::size_t>(j)] / p;
      for (int i = 1; i < n; ++i) {
        a(i - 1, j - 1) = a(i, j) - pivotCol[static_cast<std::size_t>(i)] * factor;
      }
    }
    for (int k = 1; k < n; ++k) {
      a(n - 1, k - 1) = -pivotRow[static_cast<std::size_t>(k)] / p;
      a(k - 1, n - 1) = pivotCol[static_cast<std::size_t>(k)] / p;
    }
    a(n - 1, n - 1) = 1.0 / p;
  }
  for (int j = 1; j < n; ++j) {
    for (int i = 0; i < j; ++i) a(j, i) = a(i, j);
  }
  heap.checkOut(kSub);
}

double asymmetry(ErrorHeap& heap, const Matrix& a) {
  heap.checkIn("cksy");
  if (!a.isSquare()) {
    heap.checkOut("cksy");
    return kNotSquareAsymmetry;
  }
  const int n = a.rows();
  double sum = 0.0;
  for (int j = 1; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      if (a(i, j) != a(j, i)) {
        const double d = a(i, j) - a(j, i);
        sum += d * d;
      }
    }
  }
  // The divisor counts the diagonal too.
  const double pairs = 0.5 * static_cast<double>(n) * static_cast<double>(n + 1);
  heap.checkOut("cksy");
  return n == 0 ? 0.0 : std::sqrt(sum / pairs);
}

double trace(ErrorHeap& heap, const Matrix& a) {
  heap.checkIn("trac");
  if (!a.isSquare()) {
    heap.raiseError(errc::kMatrixNotSquare, "trac");
    return 0.0;
  }
  double sum = 0.0;
  for (int i = 0; i < a.rows(); ++i) sum += a(i, i);
  heap.checkOut("trac");
  return sum;
}

namespace {

// The input checks of both Cholesky forms: a square matrix (error 1005)
// of finite numbers.
bool factorInputAccepted(ErrorHeap& heap, const Matrix& a, std::string_view sub) {
  if (!a.isSquare()) {
    heap.raiseError(errc::kMatrixNotSquare, sub);
    return false;
  }
  if (!a.allFinite()) {
    heap.raiseError(errc::kInvalidArguments, sub);
    return false;
  }
  return true;
}

}  // namespace

void cholesky(ErrorHeap& heap, Matrix& result, const Matrix& a,
              std::optional<std::string_view> flag) {
  constexpr std::string_view kSub = "chol";
  heap.checkIn(kSub);
  result.clear();
  if (!factorInputAccepted(heap, a, kSub)) return;
  const Factor factor = factorFromFlag(heap, flag, kSub);
  if (factorLower(a, 1.0, result) != 0) {
    heap.raiseError(errc::kMatrixNotPositiveDefinite, kSub);
    return;
  }
  finishFactor(result, factor);
  heap.checkOut(kSub);
}

void choleskyChecked(ErrorHeap& heap, Matrix& result, const Matrix& a,
                     std::optional<std::string_view> flag, std::optional<bool> normalise) {
  constexpr std::string_view kSub = "cho2";
  heap.checkIn(kSub);
  result.clear();
  if (!factorInputAccepted(heap, a, kSub)) return;
  const Factor factor = factorFromFlag(heap, flag, kSub);
  double scale = 1.0;
  if (normalise.value_or(false)) {
    scale = trace(heap, a);
    if (heap.pending()) return;
    // A positive-definite matrix has a positive trace; otherwise factorise
    // unscaled so the failing column is reported as it is.
    if (!(scale > 0.0)) scale = 1.0;
  }
  const int failedColumn = factorLower(a, scale, result);
  if (failedColumn != 0) {
    heap.printWarning(
        "Cholesky decomposition failed due to column #" + std::to_string(failedColumn) + ".",
        kSub);
    heap.raiseError(errc::kMatrixSingular, kSub);
    return;
  }
  if (scale != 1.0) result *= std::sqrt(scale);
  finishFactor(result, factor);
  heap.checkOut(kSub);
}

void matrixTimesVector(ErrorHeap& heap, std::vector<double>& result, const Matrix& a,
                       std::span<const double> x) {
  constexpr std::string_view kSub = "mxv ";
  heap.checkIn(kSub);
  result.assign(x.size(), 0.0);
  if (!a.isSquare() || static_cast<std::size_t>(a.rows()) != x.size()) {
    heap.raiseError(errc::kInvalidArguments, kSub);
    return;
  }
  const int n = a.rows();
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += a(i, j) * x[static_cast<std::size_t>(j)];
    result[static_cast<std::size_t>(i)] = sum;
  }
  heap.checkOut(kSub);
}

}  // namespace kesta
