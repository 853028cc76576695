#pragma once
// Partial derivatives of a satellite's elements for orbit determination:
//   - elementTransition: the 8 x 8 matrix Phi of the elements (and the drag
//     and radiation-pressure parameters) at an epoch with respect to their
//     values at the reference epoch, from two-body motion plus the
//     first-order secular rates of J2 and an optional drag column;
//   - cartesianPartials: the 6 x 6 matrix C of the Cartesian state with
//     respect to the elements at the same epoch.
//
// Units are canonical (length: Earth radius 6378.1363 km, GM = 1, time unit
// 806.8109913067326 s), angles in radians. Element kinds as in
// core/elements.h: 1 classical (a, e, i, RAAN, argp, M), 2 Cartesian,
// 3 non-singular (a, i, RAAN, xi, eta, lambda), 4 (a, h, k, p, q, L).
//
// The secular model (Vallado, Fundamentals of Astrodynamics, 4th ed., sec.
// 9.6): with p = a (1 - e^2), K = 1.5 J2 n / p^2,
//   RAAN' = -K cos i,  argp' = K (2 - 2.5 sin^2 i),
//   M' = n + K sqrt(1 - e^2) (1 - 1.5 sin^2 i);
// the matrix is the derivative of the elements after dt under these rates
// (for kind 3 to first order in argp' dt), always in the undivided forms,
// so nothing divides by zero at the critical inclinations (sin^2 i = 2/3,
// 0.8) or at i = 90 degrees.
//
// The drag column (King-Hele, Satellite Orbits in an Atmosphere, 1987,
// ch. 4): in an exponential atmosphere rho = rho_ref exp((r0 - a) / H) the
// semi-major axis decays at da/dt = -Cd (A/m) rho_ref R exp((r0 - a)/H)
// I0(a e / H) a^2 n, with I0 the modified Bessel function of order 0 that
// averages the density over an eccentric orbit. Column 7 holds the
// derivatives of a and of the mean anomaly (through n) with respect to the
// area-to-mass ratio A/m in m^2/kg, given dragScale = Cd rho_ref R (rho_ref
// in kg/m^3 at r0, R = 6378136.3 m).
//
// Pure functions (elementTransition prints one line for the
// radiation-pressure flag); reentrant.

#include <array>
#include <iostream>
#include <ostream>

#include "kesta/core/elements.h"

namespace kesta {

// Phi[row][column], 0-based: rows and columns 0-5 the elements of the kind,
// 6 the drag parameter, 7 the radiation-pressure parameter.
using Matrix8 = std::array<std::array<double, 8>, 8>;
// C[row][column], 0-based.
using Matrix6 = std::array<std::array<double, 6>, 6>;

// 1.5 J2 (canonical).
inline constexpr double kOneAndHalfJ2 = 0.0016239449835000002;
// Exponential atmosphere of the drag column: reference radius r0 and scale
// height H, Earth radii (r0 is 443.2 km above the Earth's radius).
inline constexpr double kDragReferenceRadius = 1.069482963912503;
inline constexpr double kDragScaleHeight = 0.009328742860180018;
// Below this |dt| (time units) Phi is the identity.
inline constexpr double kTransitionTinySpan = 1e-10;

// The modified Bessel function I0(x) by its series sum_k (x/2)^(2k) / (k!)^2,
// summed term by term until the next term is below 1e-13 of the sum. x >= 0.
double besselI0Series(double x) noexcept;

// The normalised density exp((r0 - a) / H) times I0(a e / H): the mean
// density over an orbit of semi-major axis a and eccentricity e, in units of
// the density at r0.
double dragDensityFactor(int kind, double a, double e) noexcept;

// Phi for element kind 1 or 3 at the reference elements x0, over dt (time
// units, either sign). With `drag` set, column 6 holds the drag derivatives
// scaled by dragScale (see above; 0 leaves the column at the identity's
// zeros below the diagonal); without it, column 6 is that of the identity.
// With `srp` set the line "unfinished part!" is written to `out` and
// Phi[7][7] = 1: no radiation-pressure derivatives are formed. Throws
// std::invalid_argument for kinds 2 and 4 (no transition matrix is
// provided for them) and for a <= 0, e >= 1 or non-finite elements.
Matrix8 elementTransition(int kind, const State6& x0, double dt, bool drag, bool srp,
                          double dragScale, std::ostream& out);

// C: derivatives of (x, y, z, vx, vy, vz) with respect to the six elements
// of the kind, at the elements `el` (GM = 1), for the conversions of
// core/elements.h; the identity for kind 2. Computed exactly (forward-mode
// differentiation of closed-form conversions); smooth through e = 0 for
// kinds 3 and 4 and through i = 0 for kind 4. Throws std::invalid_argument
// for a kind outside 1-4 and for elements off an ellipse (a <= 0, e >= 1).
Matrix6 cartesianPartials(int kind, const State6& el);

}  // namespace kesta
