#pragma once
// Orbital-element conversions between the four element kinds of a satellite
// state, unit conversions between canonical and physical units, Kepler
// solvers, Lagrange interpolation and small vector utilities.
//
// Element kinds (canonical units: Earth radius 6378.1363 km, velocity unit
// 7.905366149846076 km/s, GM = 1; angles in radians):
//   1 classical     (a, e, i, RAAN, argp, M)
//   2 Cartesian     (x, y, z, vx, vy, vz), inertial frame
//   3 non-singular  (a, i, RAAN, xi = e cos argp, eta = e sin argp, argp + M)
//   4               (a, h = e cos w~, k = e sin w~, p = sin(i/2) cos RAAN,
//                    q = sin(i/2) sin RAAN, L = w~ + M), w~ = RAAN + argp
//
// The conversions compute blindly: e >= 1, a <= 0, e = 0 in kind 4 or a zero
// inclination in kind 4 give non-numbers, as the formulas do. Angle
// reductions use fmod, which keeps the sign of its first argument, so
// reduced angles lie in (-2 pi, 2 pi). All functions are pure and reentrant;
// the one that reports a failure (SolveGeneralizedKeplerEquation) writes only
// on the stream its caller passes, never on std::cout.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>

#include "kesta/core/constants.h"
#include "kesta/core/vec3.h"

namespace kesta {

// A six-component state of one element kind.
using State6 = std::array<double, 6>;

// The element kinds; their numbers are the codes a satellite's `eleType`,
// the settings and the ephemeris files carry.
enum class ElementKind : std::int32_t { kClassical = 1, kCartesian = 2, kNonsingular = 3, kKind4 = 4 };

// The code of an element kind, for the interfaces and records that hold it
// as a number.
constexpr std::int32_t elementKindCode(ElementKind kind) noexcept { return static_cast<std::int32_t>(kind); }

inline constexpr double kOneOverTwoPi = 0.15915494309189535;

// ---- unit conversions -------------------------------------------------------

// Kind 1 with a in km and angles in degrees -> kind 1 canonical.
State6 elementsToCanonical(const State6& kmDeg) noexcept;
// Kind 1 canonical -> kind 1 with a in km and angles in degrees.
State6 classicalToKmDeg(const State6& classical) noexcept;
// Kind 2 in km and km/s -> canonical.
State6 cartesianToCanonical(const State6& kmKms) noexcept;
// Kind 2 canonical -> km and km/s.
State6 cartesianToKmKms(const State6& cartesian) noexcept;

// ---- element-kind conversions ---------------------------------------------

// Kind 1 -> kind 3: (a, i, RAAN, e cos argp, e sin argp, argp + M); no angle
// is reduced.
State6 classicalToNonsingular(const State6& classical) noexcept;

// Kind 3 -> kind 1. argp in [0, 2 pi] (0 for a circular orbit, where M = the
// mean argument of latitude), M = fmod(lambda - argp, 2 pi).
State6 nonsingularToClassical(const State6& nonsingular) noexcept;

// Kind 1 -> kind 2. M is reduced to [0, 2 pi) and Kepler's equation is
// solved by exactly five Newton steps from E = M, without a convergence test.
State6 classicalToCartesian(const State6& classical) noexcept;

// Kind 2 -> kind 1 (elliptic orbits). RAAN, argp and M lie in (-pi, pi];
// nothing is wrapped to [0, 2 pi). For the equatorial circular state
// ((1,0,0),(0,1,0)) RAAN is pi (atan2(+0, -0)).
State6 cartesianToClassical(const State6& cartesian) noexcept;

// Kind 3 -> kind 2 (via kind 1).
State6 nonsingularToCartesian(const State6& nonsingular) noexcept;
// Kind 2 -> kind 3 (via kind 1).
State6 cartesianToNonsingular(const State6& cartesian) noexcept;

// Kind 1 -> kind 4.
State6 classicalToKind4(const State6& classical) noexcept;
// Kind 4 -> kind 1. RAAN = fmod(atan(q/p) (+ pi when p < 0), 2 pi); argp and
// M are not reduced.
State6 kind4ToClassical(const State6& kind4) noexcept;
// Kind 3 -> kind 4 (e, argp and M as in nonsingularToClassical).
State6 nonsingularToKind4(const State6& nonsingular) noexcept;
// Kind 4 -> kind 3: (a, i, RAAN, e cos argp, e sin argp, L - RAAN).
State6 kind4ToNonsingular(const State6& kind4) noexcept;
// Kind 4 -> kind 2 (via kind 1).
State6 kind4ToCartesian(const State6& kind4) noexcept;

// ---- Kepler's equation and anomalies --------------------------------------

// Eccentric anomaly E [rad] of mean anomaly M [rad]: fixed-point iteration
// E <- M + e sin E from E = M until the change is below 1e-13 or after 20
// iterations; returns the last iterate (visibly unconverged for e near 1).
double solveKepler(double e, double meanAnomaly) noexcept;

// u~ = E + argp [rad] from the non-singular xi, eta, lambda: fixed-point
// iteration u~ <- lambda + xi sin u~ - eta cos u~ from u~ = lambda, done when
// the change is <= 1e-12, at most 50 iterations. Without convergence
// `converged` is false and uTilde is lambda. Prints nothing.
struct GeneralizedKeplerSolution {
  double uTilde;
  bool converged;
};
GeneralizedKeplerSolution solveGeneralizedKeplerFixedPoint(double xi, double eta, double lambda) noexcept;

// solveGeneralizedKeplerFixedPoint's u~; without convergence it prints two lines
// (" @subroutine SolveGeneralizedKeplerEquation",
// " EEROR: failed to calculate u_tilde.") on `out` and returns lambda.
double SolveGeneralizedKeplerEquation(double xi, double eta, double lambda, std::ostream& out);

// Radius r, eccentric anomaly E and true anomaly f [rad] of a kind-1 state.
struct ClassicalAnomalies {
  double r;
  double E;
  double f;
};
ClassicalAnomalies classicalAnomalies(const State6& classical) noexcept;

// Radius r, argument of latitude u = f + argp and u~ = E + argp [rad] of a
// kind-3 state. When the generalized Kepler iteration does not converge,
// `converged` is false and the values are those of u~ = lambda; the caller
// decides whether to report it (SolveGeneralizedKeplerEquation's lines).
struct NonsingularAnomalies {
  double r;
  double u;
  double uTilde;
  bool converged;
};
NonsingularAnomalies nonsingularAnomalies(const State6& nonsingular) noexcept;

// acos(c), or 2 pi - acos(c) when s < 0: an angle in [0, 2 pi] from its
// cosine and the sign of its sine. c is not clamped (|c| > 1 gives NaN).
double angleFromCos(double s, double c) noexcept;

// ---- interpolation and vectors ---------------------------------------------

// Lagrange polynomial of degree n - 1 through the n nodes (x, y), evaluated
// directly (not barycentric) at each point of t into result (t.size() values).
// x and y have the same size n; with n < 1 every result is 0. Duplicate
// nodes divide by zero. Allocates nothing.
void lagrangeInterpolate(std::span<const double> x, std::span<const double> y,
                         std::span<const double> t, std::span<double> result) noexcept;
// The same at one point.
double lagrangeInterpolate(std::span<const double> x, std::span<const double> y,
                           double t) noexcept;

// Sum of x[k] * y[k] over the common length; 0 for empty vectors.
double dotProduct(std::span<const double> x, std::span<const double> y) noexcept;

// ---- the conversion of (nearly) equatorial orbits ----------------------------

// Non-singular elements (a, i, Omega, xi, eta, lambda) of a canonical
// Cartesian state, well defined for every bound orbit that is not
// rectilinear, equatorial and circular ones included: i = atan2(|h_xy|, h_z)
// in [0, pi]; Omega = atan2(h_x, -h_y) unless the node is undefined to
// working precision (|h_xy| <= 1e-13 |h|), where `referenceRaan` is kept;
// xi, eta are the eccentricity vector's components along the node and 90
// degrees ahead of it in the orbit plane; lambda = u~ - xi sin u~ + eta cos u~
// with u~ = w + E from the in-plane position. Angles are not wrapped
// (Omega, u~ in (-pi, pi]).
State6 cartesianToNonsingularKeepingNode(const State6& cartesian, double referenceRaan);

}  // namespace kesta
