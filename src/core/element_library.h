#pragma once
// The general element-conversion library: conversions between Cartesian,
// Keplerian and two non-singular element sets with an explicit
// gravitational parameter, Kepler-equation solvers, the orbital and LVLH
// frame matrices, position/velocity partials with respect to the elements,
// and the J2 secular rates.
//
// State-type codes of this library (not the element kinds of a satellite):
//   1 Cartesian      (x, y, z, vx, vy, vz)
//   2 Keplerian      (a, e, i, RAAN, argp, M)
//   3 non-singular   (a, i, RAAN, xi = e cos argp, eta = e sin argp,
//                     lambda = argp + M)
//   4 second non-singular (a, h = e cos w~, k = e sin w~,
//                     p = sin(i/2) cos RAAN, q = sin(i/2) sin RAAN,
//                     L = w~ + M), w~ = RAAN + argp
// Angles in radians; lengths, velocities and mu in any consistent units,
// mu = 1 (canonical units) when not given.
//
// Routines that can fail report through the error heap given to
// ElementLibrary (check in under their subname, raise and return at once,
// return false) and print their angle warnings there. Matrices map inertial
// components to the frame whose axes are their rows.
//
// References: Vallado, Fundamentals of Astrodynamics and Applications,
// 4th ed. (2013), sections 2.2-2.3 (Kepler's equation) and 2.5-2.6
// (element conversions); Broucke & Cefola, Celestial Mechanics 5 (1972)
// 303-310 (equinoctial elements, the eccentric-longitude form used for the
// non-singular sets); Danby, Fundamentals of Celestial Mechanics (1988),
// section 6.6 (starting value for high eccentricity).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "kesta/core/elements.h"
#include "kesta/core/vec3.h"

namespace kesta {

class ErrorHeap;
namespace errc {
enum Code : int;  // kesta/core/error_heap.h
}

// State-type codes of this library.
enum class StateType : std::int32_t { kCartesian = 1, kKeplerian = 2, kNonsingular = 3, kNonsingular2 = 4 };

// Partial derivatives of three components with respect to six elements:
// M[component][element].
using Partials3x6 = std::array<std::array<double, 6>, 3>;

// Solver settings: |last Newton step| <= 1e-12 rad, at most 50 steps.
inline constexpr double kKeplerTolerance = 1e-12;
inline constexpr int kKeplerMaxIterations = 50;

// Default J2 factor 1.5 J2 (J2 = 0.0010826359) of j2SecularRates.
inline constexpr double kDefaultOnePointFiveJ2 = 0.00162395385;

// Newton solution of Kepler's equation E - e sin E = M without the heap:
// M is reduced to [0, 2 pi), solved from E = M (e < 0.8) or E = pi
// (e >= 0.8), and the whole turns are added back, so E - M = e sin E to
// rounding. `converged` is false when 50 steps did not get below 1e-12.
struct KeplerSolution {
  double E;
  bool converged;
};
KeplerSolution solveKeplerNewton(double e, double M) noexcept;

// u~ with u~ = lambda + xi sin u~ - eta cos u~ (the generalised Kepler
// equation), solved by Newton's method on that equation (through
// e = |(xi, eta)|, argp = atan2(eta, xi)); e >= 1 may not converge.
KeplerSolution solveGeneralizedKepler(double xi, double eta, double lambda) noexcept;

// (a, i, RAAN, e cos argp, e sin argp, argp + M); no checks.
State6 keplerToNonsingular1(const State6& kepler) noexcept;
// (a, e cos w~, e sin w~, sin(i/2) cos RAAN, sin(i/2) sin RAAN, w~ + M),
// w~ = RAAN + argp; no checks.
State6 keplerToNonsingular2(const State6& kepler) noexcept;

// Radius, true longitude w~ + f and eccentric longitude F of a second
// non-singular state. Touches no heap; when the solver does not converge
// F = L is used.
struct Kind4Anomalies {
  double r;
  double trueLongitude;
  double F;
};
Kind4Anomalies kind4Anomalies(const State6& nonsingular2) noexcept;

class ElementLibrary {
 public:
  explicit ElementLibrary(ErrorHeap& heap) noexcept : heap_(&heap) {}

  ErrorHeap& heap() const noexcept { return *heap_; }

  // Scales a state between physical units and canonical units ("norm",
  // "normalize", "normalise", "normalization", "normalisation": multiply;
  // "reset", "restore", "restoration": divide). L and T are the canonical
  // length and time units in the caller's units (L = 6378.1363 for km);
  // angles go between degrees and radians. An absent L (or T for code 1)
  // is taken as 1, the state's units being the canonical ones already,
  // with a one-time warning. Raises 2003 (code) and 2004 (keyword; `out`
  // is not written). "scst".
  bool scaleState(const State6& in, std::int32_t code, std::string_view keyword, State6& out,
                  std::optional<double> L = std::nullopt, std::optional<double> T = std::nullopt);

  // Converts between codes: 1->2, 1->3, 2->1, 2->3, 2->4, 3->1, 3->2, 4->2.
  // `out` is zeroed first. Raises 2003 for a code outside 1-4 and 2 for
  // another pair (equal pairs included). "cvst".
  bool convertState(const State6& in, std::int32_t from, std::int32_t to, State6& out, double mu = 1.0);

  // "mean": E (and f) from M; "eccentric": M (and f) from E; "true": f must
  // be given, nothing is computed. Raises 7 when the needed input is absent,
  // 2003 for another keyword. "cvan".
  bool convertAnomaly(std::string_view keyword, double e, double* M, double* E, double* f);

  // "mean": u~ and u = argp + f from lambda of a non-singular state. Raises
  // 7 without lambda, 2006 for e >= 1, 1002 when the solver fails, 2 for
  // "eccentric" and "true", 2003 for another keyword. "cvlo".
  bool convertLongitude(std::string_view keyword, double xi, double eta, std::optional<double> lambda,
                        double* uTilde, double* u);

  // E of Kepler's equation (see solveKeplerNewton). Raises 2002 for e
  // outside [0, 1), 1002 without convergence (the last E is returned).
  // "keq0".
  double keplerNewton(double e, double M);
  // u~ of the generalised equation; 1002 without convergence, lambda is then
  // returned. "keq1".
  double keplerGeneralized(double xi, double eta, double lambda);

  // Keplerian -> Cartesian. Raises 2001 (a <= 0), 2002 (e outside [0, 1)).
  // "k2pv".
  bool keplerToPV(const State6& kepler, State6& pv, double mu = 1.0);
  // Cartesian -> Keplerian, angles in [0, 2 pi). Planar orbits (i = 0 or
  // pi) get RAAN = 0 and argp measured from the x axis in the sense of
  // motion. A small eccentricity is kept as computed (e = 0 only when
  // e sin E and e cos E are both exactly 0), so a round trip restores the
  // state at any e. Raises 2001 when 1/a <= 1e-15 (not an ellipse), 16 when
  // r x v = 0 (radial or zero state), 2002 when e comes out >= 1. "pv2k".
  bool pvToKepler(const State6& pv, State6& kepler, double mu = 1.0);
  // Non-singular -> Cartesian. Raises 2001 (a <= 0), 2006 (xi^2 + eta^2 >=
  // 1). "12pv".
  bool nonsingular1ToPV(const State6& nonsingular, State6& pv, double mu = 1.0);
  // Non-singular -> Keplerian (argp = 0 with a warning for e <= 1e-4).
  // "n12k".
  void nonsingular1ToKepler(const State6& nonsingular, State6* kepler, double* a = nullptr, double* e = nullptr,
                            double* i = nullptr);
  // Second non-singular -> Keplerian (RAAN and/or argp = 0 with a warning
  // for e <= 1e-3, i <= 1e-2). "n22k".
  void nonsingular2ToKepler(const State6& nonsingular2, State6* kepler, double* a = nullptr,
                            double* e = nullptr, double* i = nullptr);

  // Rows: radial, along-track (h x r), cross-track (angular momentum),
  // from exactly one of a Cartesian state, the reserved input (raises 2)
  // or a non-singular state. Raises 16 for two or three inputs or r x v = 0,
  // 7 for none. `m` is zeroed first. "c2rm".
  bool orbitFrameMatrix(const State6* cartesian, const State6* reserved, const State6* nonsingular, Mat3& m);

  // Partials of position (and for code 3 velocity) with respect to the
  // Keplerian (code 2) or non-singular (code 3) elements of a Cartesian
  // state, in closed form. Code 2 has no velocity partials: asking for them
  // raises 2 after the position partials are written. Raises 7 when neither
  // output is given, 2 for code 4, 2003 for another code. "dcdx".
  bool stateElementPartials(const State6& pv, std::int32_t code, Partials3x6* dr, Partials3x6* dv,
                            double mu = 1.0);

  // Secular J2 rates [rad per canonical time unit] of (a [Earth radii], e, i)
  // for each name: "raan" (node) or "longan" (argp + M without the mean
  // motion). All rates are zeroed first; raises 16 when the sizes differ,
  // 2005 for an unknown name (the rates before it stay). "j2rt".
  bool j2SecularRates(const std::array<double, 3>& aei, std::span<const std::string_view> names,
                      std::span<double> rates, std::optional<double> J2 = std::nullopt);

  // Local vertical/local horizontal frame: z toward the centre, y opposite
  // the angular momentum, x completing (along the velocity for a circular
  // orbit); the position in that frame. Raises 16 when r or v is zero or
  // they are parallel. "lvlh".
  bool lvlhMatrix(const State6& pv, Mat3* m, Vec3* rInFrame = nullptr);

  bool unitWarningShown() const noexcept { return unitWarningShown_; }

 private:
  // Raises `code` on the heap and returns false.
  bool fail(errc::Code code, std::string_view sub);

  ErrorHeap* heap_;
  bool unitWarningShown_ = false;
};

}  // namespace kesta
