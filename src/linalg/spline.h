#pragma once
// Natural cubic spline interpolation of a tabulated function (second
// derivative zero at both end nodes). Press et al., Numerical Recipes, 2nd
// ed., section 3.3. Outside [x(1), x(n)] the end cubic is extended.
//
// splineInterpolate works on the error heap (subname "spli"); the two
// building blocks report failure by a status instead. All three require
// strictly increasing nodes: a repeated node would divide by zero and an
// unsorted table would be bracketed wrongly.

#include <span>

#include "kesta/core/error_heap.h"

namespace kesta {

// Value splineInterpolate returns on every failure.
inline constexpr double kSplineFailureValue = 9999.0;

// Status of the building blocks.
inline constexpr int kSplineSuccess = 0;
inline constexpr int kSplineFailure = 1;

// The spline's second derivatives y2 at the nodes x (strictly increasing)
// with values y, by the tridiagonal sweep; y2 at both ends is 0, and with
// n ≤ 2 every y2 is 0. `work` is scratch of n doubles. Returns kSplineFailure,
// y2 untouched, when n = 0, the nodes are not strictly increasing (or hold a
// NaN), or y, y2 or work are shorter than x. Allocates nothing.
int splineSecondDerivatives(std::span<const double> x, std::span<const double> y,
                            std::span<double> y2, std::span<double> work);
// As above with its own scratch (one allocation).
int splineSecondDerivatives(std::span<const double> x, std::span<const double> y,
                            std::span<double> y2);

// Value at t of the spline with nodes x, values y and second derivatives y2
// (n = size of x), the bracketing piece found by bisection. Returns
// kSplineSuccess and writes `value`, or kSplineFailure (value untouched)
// when n = 0, y or y2 is shorter than x, the bracketing nodes are not
// increasing (a single node, a repeated or an unsorted node), or the result
// is not finite (a NaN second derivative of a table with a repeated node).
// Allocates nothing; does not check the order of the whole table (use
// splineSecondDerivatives, which does, once per table).
int splineEvaluate(std::span<const double> x, std::span<const double> y,
                   std::span<const double> y2, double t, double& value);

// Value at t of the natural cubic spline through (x, y). Raises, and returns
// kSplineFailureValue:
//   1007 when x and y differ in length;
//   1008 when the table is empty or two nodes are equal (a table of one node
//        has no interval either);
//   16   when the nodes are not increasing (or hold a NaN), or the value is
//        not finite (t or a value y not finite);
//   13   when the work array cannot be obtained.
double splineInterpolate(ErrorHeap& heap, std::span<const double> x, std::span<const double> y,
                         double t);

}  // namespace kesta
