#include "kesta/linalg/spline.h"

#include <cmath>
#include <new>
#include <vector>

namespace kesta {

namespace {

constexpr double kOneSixth = 0.16666666666666666;

enum class NodeOrder { increasing, repeated, unsorted };

// Strictly increasing, or the first defect found: two equal nodes, or a node
// not above its predecessor (also a NaN, which compares false).
NodeOrder nodeOrder(std::span<const double> x) {
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (x[i] == x[i - 1]) return NodeOrder::repeated;
    if (!(x[i] > x[i - 1])) return NodeOrder::unsorted;
  }
  return NodeOrder::increasing;
}

// The tridiagonal sweep on checked input: x strictly increasing, all spans n long.
void secondDerivatives(std::span<const double> x, std::span<const double> y, std::span<double> y2,
                       std::span<double> u) {
  const std::size_t n = x.size();
  if (n <= 2) {
    for (std::size_t i = 0; i < n; ++i) y2[i] = 0.0;
    return;
  }
  y2[0] = 0.0;
  u[0] = 0.0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double sigma = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const double p = sigma * y2[i - 1] + 2.0;
    y2[i] = (sigma - 1.0) / p;
    const double slopeJump = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    u[i] = (6.0 * slopeJump / (x[i + 1] - x[i - 1]) - sigma * u[i - 1]) / p;
  }
  y2[n - 1] = 0.0;
  for (std::size_t k = n - 1; k-- > 0;) y2[k] = y2[k] * y2[k + 1] + u[k];
}

// Bracket by bisection and the cubic of that piece. Returns false when the
// bracketing nodes are not increasing or the value is not finite.
bool evaluate(std::span<const double> x, std::span<const double> y, std::span<const double> y2,
              double t, double& value) {
  std::size_t lo = 0;
  std::size_t hi = x.size() - 1;
  while (hi - lo > 1) {
    const std::size_t k = (hi + lo) / 2;
    if (t < x[k]) {
      hi = k;
    } else {
      lo = k;
    }
  }
  const double h = x[hi] - x[lo];
  if (!(h > 0.0)) return false;
  const double a = (x[hi] - t) / h;
  const double b = (t - x[lo]) / h;
  const double result =
      a * y[lo] + b * y[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) * kOneSixth;
  if (!std::isfinite(result)) return false;
  value = result;
  return true;
}

}  // namespace

int splineSecondDerivatives(std::span<const double> x, std::span<const double> y,
                            std::span<double> y2, std::span<double> work) {
  const std::size_t n = x.size();
  if (n == 0 || y.size() < n || y2.size() < n || work.size() < n) return kSplineFailure;
  if (nodeOrder(x) != NodeOrder::increasing) return kSplineFailure;
  secondDerivatives(x, y.first(n), y2.first(n), work.first(n));
  return kSplineSuccess;
}

int splineSecondDerivatives(std::span<const double> x, std::span<const double> y,
                            std::span<double> y2) {
  std::vector<double> work(x.size());
  return splineSecondDerivatives(x, y, y2, work);
}

int splineEvaluate(std::span<const double> x, std::span<const double> y,
                   std::span<const double> y2, double t, double& value) {
  const std::size_t n = x.size();
  if (n == 0 || y.size() < n || y2.size() < n) return kSplineFailure;
  return evaluate(x, y, y2, t, value) ? kSplineSuccess : kSplineFailure;
}

double splineInterpolate(ErrorHeap& heap, std::span<const double> x, std::span<const double> y,
                         double t) {
  constexpr std::string_view kSub = "spli";
  heap.checkIn(kSub);
  if (x.size() != y.size()) {
    heap.raiseError(errc::kInterpolationDimensions, kSub);
    return kSplineFailureValue;
  }
  // An empty table has no interval, like a table of one node.
  if (x.empty()) {
    heap.raiseError(errc::kInterpolationSameX, kSub);
    return kSplineFailureValue;
  }
  switch (nodeOrder(x)) {
    case NodeOrder::increasing:
      break;
    case NodeOrder::repeated:
      heap.raiseError(errc::kInterpolationSameX, kSub);
      return kSplineFailureValue;
    case NodeOrder::unsorted:
      heap.raiseError(errc::kInvalidArguments, kSub);
      return kSplineFailureValue;
  }
  std::vector<double> work;
  try {
    work.resize(2 * x.size());
  } catch (const std::bad_alloc&) {
    heap.raiseError(errc::kMemory, kSub);
    return kSplineFailureValue;
  }
  const std::span<double> y2 = std::span<double>(work).first(x.size());
  const std::span<double> u = std::span<double>(work).last(x.size());
  secondDerivatives(x, y, y2, u);
  double value = 0.0;
  if (!evaluate(x, y, y2, t, value)) {
    // The nodes are checked: what is left is a table of one node (no
    // interval) or a value that is not finite (t or y not finite).
    heap.raiseError(x.size() == 1 ? errc::kInterpolationSameX : errc::kInvalidArguments, kSub);
    return kSplineFailureValue;
  }
  heap.checkOut(kSub);
  return value;
}

}  // namespace kesta
