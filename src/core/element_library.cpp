// The general element-conversion library.

#include "kesta/core/element_library.h"

#include <algorithm>
#include <cmath>

#include "kesta/core/constants.h"
#include "kesta/core/error_heap.h"

namespace kesta {

namespace {

// Catalogue codes of this library.

// 1/a below this is not an ellipse.
constexpr double kMinInverseA = 1e-15;
// Below this inclination (and above pi minus it) i is taken from sin i,
// which keeps its precision where acos(cos i) does not.
constexpr double kSmallInclination = 0.1;

// dot, norm, cross and scaled come from core/vec3.h.
Vec3 position(const State6& s) noexcept { return {s[0], s[1], s[2]}; }
Vec3 velocity(const State6& s) noexcept { return {s[3], s[4], s[5]}; }

// Lower-case copy of a keyword without trailing blanks, in a fixed buffer.
struct Keyword {
  std::array<char, 24> text{};
  std::size_t size = 0;
  // Trailing blanks are cut and ASCII capitals lowered, so "Normalize  " compares equal to
  // "normalize". Up to 24 characters are kept; a longer input gets size 0 and so equals no
  // non-empty keyword.
  explicit Keyword(std::string_view k) noexcept {
    while (!k.empty() && k.back() == ' ') k.remove_suffix(1);
    size = std::min(k.size(), text.size());
    for (std::size_t n = 0; n < size; ++n) {
      const char c = k[n];
      text[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (k.size() > text.size()) size = 0;  // longer than every keyword: matches none
  }
  bool operator==(std::string_view other) const noexcept { return std::string_view(text.data(), size) == other; }
};

// Newton steps on E - e sin E = Mr from E0; returns the last E.
KeplerSolution newtonReduced(double e, double Mr) noexcept {
  // Mr lies in [0, 2 pi). The start is Mr for e < 0.8 and pi above, where Mr itself can make the
  // first Newton steps overshoot.
  double E = e < 0.8 ? Mr : kPi;
  for (int n = 0; n < kKeplerMaxIterations; ++n) {
    const double step = (E - e * std::sin(E) - Mr) / (1.0 - e * std::cos(E));
    E -= step;
    if (std::fabs(step) <= kKeplerTolerance) return {E, true};
  }
  // Without convergence, one more Newton step is taken and the result is flagged false; callers
  // decide what to do with it.
  return {E - (E - e * std::sin(E) - Mr) / (1.0 - e * std::cos(E)), false};
}

// Unit vectors of the orbital plane for RAAN O, inclination i and an
// in-plane angle w measured from the node: direction at w and 90 deg ahead.
void planeAxes(double O, double i, double w, Vec3& P, Vec3& Q) noexcept {
  // P = R3(-O) R1(-i) (cos w, sin w, 0) and Q the same 90 deg ahead. With w the argument of
  // pericentre they are the perifocal axes, as keplerToPV uses them; with w the argument of
  // latitude they are the radial and transverse directions, as nonsingular1ToPV and
  // orbitFrameMatrix use them.
  const double cO = std::cos(O), sO = std::sin(O), ci = std::cos(i), si = std::sin(i);
  const double cw = std::cos(w), sw = std::sin(w);
  P = {cO * cw - ci * sO * sw, sO * cw + ci * cO * sw, si * sw};
  Q = {-cO * sw - ci * sO * cw, -sO * sw + ci * cO * cw, si * cw};
}

// An angle in (-2 pi, 2 pi) or so, brought into [0, 2 pi).
double toZeroTwoPi(double x) noexcept {
  // fmod keeps the sign of x, so a negative remainder is shifted up. For x = -1e-17 the sum rounds
  // to exactly 2 pi, which the last test turns into 0.
  x = std::fmod(x, kTwoPi);
  if (x < 0.0) x += kTwoPi;
  return x < kTwoPi ? x : 0.0;
}

// f - E (or u - u~) from e sin E and e cos E:
// tan((f - E)/2) = beta sin E / (1 - beta cos E), beta = e/(1 + sqrt(1 - e^2))
// (Broucke & Cefola 1972); defined for every e < 1, unlike the arcsine form.
double trueMinusEccentric(double eSinE, double eCosE, double sqrtOneMinusE2) noexcept {
  // beta = e b with b = 1/(1 + sqrt(1 - e^2)), so multiplying e sin E and e cos E by b gives beta
  // sin E and beta cos E. For e = 0, b = 0.5 and both products are 0, so f - E = 0.
  const double b = 1.0 / (1.0 + sqrtOneMinusE2);
  return 2.0 * std::atan2(eSinE * b, 1.0 - eCosE * b);
}

}  // namespace

// ---- solvers ----

KeplerSolution solveKeplerNewton(double e, double M) noexcept {
  // Whole turns are taken out before solving. M = 7 gives turns = 1 and Mr = 0.7168; M = -1 gives
  // turns = -1 and Mr = 5.2832.
  const double turns = std::floor(M * (1.0 / kTwoPi));
  const double Mr = M - turns * kTwoPi;
  const KeplerSolution s = newtonReduced(e, Mr);
  // E - M = (E - Mr) exactly as solved, so the whole turns come back
  // without rounding the solution.
  return {M + (s.E - Mr), s.converged};
}

KeplerSolution solveGeneralizedKepler(double xi, double eta, double lambda) noexcept {
  // With xi = e cos w, eta = e sin w, E = u~ - w and M = lambda - w the
  // equation is Kepler's: E - e sin E = M, and u~ = lambda + e sin E.
  const double e = std::sqrt(xi * xi + eta * eta);  // e < 1: no overflow to guard against
  // A circular orbit has u~ = lambda exactly, returned at once and flagged converged.
  if (e == 0.0) return {lambda, true};
  const double w = std::atan2(eta, xi);
  const double M = lambda - w;
  const double turns = std::floor(M * (1.0 / kTwoPi));
  const double Mr = M - turns * kTwoPi;
  const KeplerSolution s = newtonReduced(e, Mr);
  // u~ = E + w and E = M + (E - Mr) with M = lambda - w, so u~ = lambda + (s.E - Mr); w and the
  // whole turns cancel without rounding.
  return {lambda + (s.E - Mr), s.converged};
}

State6 keplerToNonsingular1(const State6& k) noexcept {
  // Kepler (a, e, i, O, w, M) becomes (a, i, O, e cos w, e sin w, w + M); angles are not wrapped,
  // so the last can exceed 2 pi.
  return {k[0], k[2], k[3], k[1] * std::cos(k[4]), k[1] * std::sin(k[4]), k[4] + k[5]};
}

State6 keplerToNonsingular2(const State6& k) noexcept {
  // The second set is (a, e cos(O+w), e sin(O+w), sin(i/2) cos O, sin(i/2) sin O, O + w + M). At i
  // = 0 its fourth and fifth entries are both 0.
  const double lonPeri = k[3] + k[4];
  const double s = std::sin(k[2] * 0.5);
  return {k[0], k[1] * std::cos(lonPeri), k[1] * std::sin(lonPeri), s * std::cos(k[3]), s * std::sin(k[3]),
          lonPeri + k[5]};
}

Kind4Anomalies kind4Anomalies(const State6& s) noexcept {
  // s is read as the second set: h and k as xi and eta, L as the mean longitude; s[3] and s[4]
  // play no part.
  const double a = s[0], h = s[1], k = s[2], L = s[5];
  const KeplerSolution sol = solveGeneralizedKepler(h, k, L);
  // Without convergence the mean longitude L stands in for the eccentric longitude F.
  const double F = sol.converged ? sol.E : L;
  const double eCosE = h * std::cos(F) + k * std::sin(F);
  const double eSinE = h * std::sin(F) - k * std::cos(F);
  const double e2 = h * h + k * k;
  // r = a (1 - e cos E), with e cos E rebuilt from h, k and F rather than from e and an angle.
  const double r = a * (1.0 - eCosE);
  return {r, F + trueMinusEccentric(eSinE, eCosE, std::sqrt(1.0 - e2)), F};
}

// ---- heap-reporting routines ----

bool ElementLibrary::fail(errc::Code code, std::string_view sub) {
  // Raising the error and returning false lets each routine reject its input in a single return
  // statement.
  heap_->raiseError(code, sub);
  return false;
}

bool ElementLibrary::scaleState(const State6& in, std::int32_t code, std::string_view keyword, State6& out,
                                std::optional<double> L, std::optional<double> T) {
  static constexpr std::string_view kSub = "scst";
  heap_->checkIn(kSub);
  // The flag is a member, so the warning is printed once per ElementLibrary object. It comes
  // before the code is checked, so an invalid code still triggers it.
  if ((!L || (code == 1 && !T)) && !unitWarningShown_) {
    heap_->printWarning("Default unit is used when necessary unit is absent. Further warnings suppressed.", kSub);
    unitWarningShown_ = true;
  }
  if (code < 1 || code > 4) return fail(errc::kInvalidStateType, kSub);
  // A missing unit defaults to 1, which leaves that quantity unscaled.
  const double l = L.value_or(1.0);
  const double t = T.value_or(1.0);
  const double d = kRadiansPerDegree;
  State6 scale{};
  switch (code) {
    case 1: scale = {1.0 / l, 1.0 / l, 1.0 / l, t / l, t / l, t / l}; break;
    // Kepler: a by length; e unscaled; i, O, w and M from degrees to radians.
    case 2: scale = {1.0 / l, 1.0, d, d, d, d}; break;
    // First nonsingular set: a by length; i, O and lambda from degrees; xi and eta dimensionless.
    case 3: scale = {1.0 / l, d, d, 1.0, 1.0, d}; break;
    // Second set: only a and the mean longitude are scaled, since h, k and the two sin(i/2)
    // components are dimensionless.
    default: scale = {1.0 / l, 1.0, 1.0, 1.0, 1.0, d}; break;
  }
  const Keyword k(keyword);
  if (k == "norm" || k == "normalize" || k == "normalise" || k == "normalization" || k == "normalisation") {
    for (std::size_t n = 0; n < 6; ++n) out[n] = in[n] * scale[n];
  } else if (k == "reset" || k == "restore" || k == "restoration") {
    for (std::size_t n = 0; n < 6; ++n) out[n] = in[n] / scale[n];
  } else {
    return fail(errc::kUnknownOperation, kSub);
  }
  heap_->checkOut(kSub);
  return true;
}

bool ElementLibrary::convertState(const State6& in, std::int32_t from, std::int32_t to, State6& out, double mu) {
  static constexpr std::string_view kSub = "cvst";
  heap_->checkIn(kSub);
  // out is cleared first, so an invalid or unimplemented pair leaves zeros.
  out = {};
  if (from < 1 || from > 4 || to < 1 || to > 4) return fail(errc::kInvalidStateType, kSub);
  // A pair is coded as from * 1000 + to, so Kepler to Cartesian is 2001. Pairs absent from the
  // switch, including from == to, fail as unimplemented.
  switch (from * 1000 + to) {
    case 1002:
      if (!pvToKepler(in, out, mu)) return false;
      break;
    case 1003: {
      // Cartesian to the first nonsingular set goes through Kepler elements.
      State6 kepler{};
      if (!pvToKepler(in, kepler, mu)) return false;
      // The inline helpers are bracketed in the heap with their own routine names, as the named
      // routines bracket themselves.
      heap_->checkIn("k2n1");
      out = keplerToNonsingular1(kepler);
      heap_->checkOut("k2n1");
      break;
    }
    case 2001:
      if (!keplerToPV(in, out, mu)) return false;
      break;
    case 2003:
      heap_->checkIn("k2n1");
      out = keplerToNonsingular1(in);
      heap_->checkOut("k2n1");
      break;
    case 2004:
      heap_->checkIn("k2n2");
      out = keplerToNonsingular2(in);
      heap_->checkOut("k2n2");
      break;
    case 3001:
      if (!nonsingular1ToPV(in, out, mu)) return false;
      break;
    case 3002:
      // The nonsingular-to-Kepler routines return no status; they can only warn, so the switch
      // goes on after them.
      nonsingular1ToKepler(in, &out);
      break;
    case 4002:
      nonsingular2ToKepler(in, &out);
      break;
    default:
      return fail(errc::kUnimplemented, kSub);
  }
  heap_->checkOut(kSub);
  return true;
}

bool ElementLibrary::convertAnomaly(std::string_view keyword, double e, double* M, double* E, double* f) {
  static constexpr std::string_view kSub = "cvan";
  heap_->checkIn(kSub);
  const Keyword k(keyword);
  // s = sqrt(1 - e^2) is formed before any check on e. Only the mean branch validates e, through
  // keplerNewton.
  const double s = std::sqrt(1.0 - e * e);
  if (k == "mean") {
    if (M == nullptr) return fail(errc::kMissingArguments, kSub);
    const double ecc = keplerNewton(e, *M);
    // keplerNewton signals failure only through the heap, so pending() is checked before its value
    // is used.
    if (heap_->pending()) return false;
    if (E != nullptr) *E = ecc;
    // f = atan2(sqrt(1 - e^2) sin E, cos E - e) lies in (-pi, pi]. For e = 0.5 and E = pi/2 it
    // gives atan2(0.866, -0.5) = 2.094 rad, or 120 deg.
    if (f != nullptr) *f = std::atan2(s * std::sin(ecc), std::cos(ecc) - e);
  } else if (k == "eccentric") {
    if (E == nullptr) return fail(errc::kMissingArguments, kSub);
    const double ecc = *E;
    if (f != nullptr) *f = std::atan2(s * std::sin(ecc), std::cos(ecc) - e);
    // Kepler's equation, evaluated directly for M.
    if (M != nullptr) *M = ecc - e * std::sin(ecc);
  } else if (k == "true") {
    if (f == nullptr) return fail(errc::kMissingArguments, kSub);
  } else {
    return fail(errc::kInvalidStateType, kSub);
  }
  heap_->checkOut(kSub);
  return true;
}

bool ElementLibrary::convertLongitude(std::string_view keyword, double xi, double eta, std::optional<double> lambda,
                                      double* uTilde, double* u) {
  static constexpr std::string_view kSub = "cvlo";
  heap_->checkIn(kSub);
  const Keyword k(keyword);
  // From the mean longitude lambda, u~ comes from the generalized Kepler equation and the true
  // longitude u from u~ by the same half-angle form as f from E.
  if (k == "mean") {
    if (!lambda) return fail(errc::kMissingArguments, kSub);
    const double e2 = xi * xi + eta * eta;
    // The negated test also rejects a NaN xi or eta.
    if (!(e2 < 1.0)) return fail(errc::kEccentricityFromXiEta, kSub);
    const double ut = keplerGeneralized(xi, eta, *lambda);
    if (heap_->pending()) return false;
    const double eCosE = xi * std::cos(ut) + eta * std::sin(ut);
    const double eSinE = xi * std::sin(ut) - eta * std::cos(ut);
    if (uTilde != nullptr) *uTilde = ut;
    if (u != nullptr) *u = ut + trueMinusEccentric(eSinE, eCosE, std::sqrt(1.0 - e2));
  } else if (k == "eccentric" || k == "true") {
    return fail(errc::kUnimplemented, kSub);
  } else {
    return fail(errc::kInvalidStateType, kSub);
  }
  heap_->checkOut(kSub);
  return true;
}

double ElementLibrary::keplerNewton(double e, double M) {
  // Returns E, or M itself when e is outside [0, 1) (NaN included), or the last iterate without
  // convergence; in both failure cases the error is left pending on the heap.
  static constexpr std::string_view kSub = "keq0";
  heap_->checkIn(kSub);
  if (!(e >= 0.0 && e < 1.0)) {
    heap_->raiseError(errc::kEccentricityOutOfRange, kSub);
    return M;
  }
  const KeplerSolution s = solveKeplerNewton(e, M);
  if (!s.converged) {
    heap_->raiseError(errc::kNoConvergence, kSub);
    return s.E;
  }
  heap_->checkOut(kSub);
  return s.E;
}

double ElementLibrary::keplerGeneralized(double xi, double eta, double lambda) {
  // There is no eccentricity check here; convertLongitude checks e^2 < 1 before calling. Without
  // convergence lambda itself is returned.
  static constexpr std::string_view kSub = "keq1";
  heap_->checkIn(kSub);
  const KeplerSolution s = solveGeneralizedKepler(xi, eta, lambda);
  if (!s.converged) {
    heap_->raiseError(errc::kNoConvergence, kSub);
    return lambda;
  }
  heap_->checkOut(kSub);
  return s.E;
}

bool ElementLibrary::keplerToPV(const State6& kep, State6& pv, double mu) {
  static constexpr std::string_view kSub = "k2pv";
  heap_->checkIn(kSub);
  // kep is (a, e, i, O, w, M), so planeAxes gets O, i and w in its own order.
  const double a = kep[0], e = kep[1];
  if (!(a > 0.0)) return fail(errc::kSemiMajorAxisNotPositive, kSub);
  if (!(e >= 0.0 && e < 1.0)) return fail(errc::kEccentricityOutOfRange, kSub);
  Vec3 P, Q;
  planeAxes(kep[3], kep[2], kep[4], P, Q);
  const double E = keplerNewton(e, kep[5]);
  if (heap_->pending()) return false;
  const double cE = std::cos(E), sE = std::sin(E), s = std::sqrt(1.0 - e * e);
  // Perifocal position a (cos E - e, sqrt(1 - e^2) sin E) and velocity sqrt(mu a)/r (-sin E,
  // sqrt(1 - e^2) cos E), with r = a (1 - e cos E). For e = 0 and E = 0 that is (a, 0) and (0,
  // sqrt(mu/a)).
  const double xp = a * (cE - e), yp = a * s * sE;
  const double vfac = std::sqrt(mu * a) / (a * (1.0 - e * cE));
  const double vxp = -sE * vfac, vyp = s * cE * vfac;
  for (std::size_t n = 0; n < 3; ++n) {
    pv[n] = xp * P[n] + yp * Q[n];
    pv[n + 3] = vxp * P[n] + vyp * Q[n];
  }
  heap_->checkOut(kSub);
  return true;
}

bool ElementLibrary::pvToKepler(const State6& pv, State6& kep, double mu) {
  static constexpr std::string_view kSub = "pv2k";
  heap_->checkIn(kSub);
  const Vec3 r = position(pv), v = velocity(pv);
  const double rn = norm(r), v2 = dot(v, v);
  // Vis-viva gives 1/a = 2/r - v^2/mu. Parabolic, hyperbolic and near-parabolic states with 1/a at
  // or below 1e-15 are rejected.
  const double invA = 2.0 / rn - v2 / mu;
  if (invA <= kMinInverseA) return fail(errc::kSemiMajorAxisNotPositive, kSub);
  const Vec3 h = cross(r, v);
  const double hn = norm(h);
  // This check comes after the 1/a test; r = 0 makes 1/a infinite, which passes that test, so this
  // is where it is caught.
  if (!(rn > 0.0) || !(hn > 0.0)) return fail(errc::kInvalidArguments, kSub);
  const double a = 1.0 / invA;
  const double sqrtMuA = std::sqrt(mu * a);
  // e sin E = r.v / sqrt(mu a) and e cos E = 1 - r/a. For a circle both are 0, so e, E and M all
  // stay 0.
  const double eSinE = dot(r, v) / sqrtMuA;
  const double eCosE = 1.0 - rn / a;
  const double e2 = eSinE * eSinE + eCosE * eCosE;
  // Any eccentricity above 0 is kept, however small: taking e < 3e-8 for a
  // circle would move the state by up to 2ae (0.44 m at a = 7000 km).
  double e = 0.0, E = 0.0;
  if (e2 > 0.0) {
    e = std::sqrt(e2);
    E = std::atan2(eSinE, eCosE);
  }
  if (e >= 1.0) return fail(errc::kEccentricityOutOfRange, kSub);
  const double M = E - (e == 0.0 ? 0.0 : eSinE);
  const double cE = std::cos(E), sE = std::sin(E);
  const double k = std::sqrt(a / mu);
  const double s = std::sqrt(1.0 - e * e);
  Vec3 P{}, Q{};
  for (std::size_t n = 0; n < 3; ++n) {
    // P = cos E r/|r| - sin E sqrt(a/mu) v and Q = (sin E r/|r| + (cos E - e) sqrt(a/mu) v) /
    // sqrt(1 - e^2). For a circle at E = 0 these are r-hat and v-hat.
    P[n] = cE * r[n] / rn - sE * k * v[n];
    Q[n] = (sE * r[n] / rn + (cE - e) * k * v[n]) / s;
  }
  const Vec3 hu = scaled(h, 1.0 / hn);
  const double sinI = std::sqrt(hu[0] * hu[0] + hu[1] * hu[1]);  // components of a unit vector
  // Near 0 and pi, acos of cos i loses precision; i = 1e-9 has cos i round to 1, giving 0, while
  // sin i still holds 1e-9.
  double i = std::acos(std::clamp(hu[2], -1.0, 1.0));
  if (i < kSmallInclination) {
    i = std::asin(std::min(sinI, 1.0));
  } else if (i > kPi - kSmallInclination) {
    i = kPi - std::asin(std::min(sinI, 1.0));
  }
  double O = 0.0, w = 0.0;
  if (sinI != 0.0) {
    // The unit normal is (sin i sin O, -sin i cos O, cos i), which gives O = atan2(hx, -hy). In
    // planeAxes P_z = sin i sin w and Q_z = sin i cos w, which gives w.
    O = std::atan2(hu[0], -hu[1]);
    w = std::atan2(P[2], Q[2]);
  } else {
    // In the plane of the equator the node is undefined: RAAN = 0, and argp
    // is the angle from the x axis in the sense of motion (clockwise seen
    // from +z for a retrograde orbit).
    O = 0.0;
    const double sense = hu[2] > 0.0 ? 1.0 : -1.0;
    // For e = 0, M is 0 and w takes the position angle. A circular prograde orbit at r = (0, 1, 0)
    // gets w = pi/2; the retrograde one gets atan2(-1, 0) = -pi/2, which is wrapped to 3 pi/2.
    w = e == 0.0 ? std::atan2(sense * r[1], r[0]) : std::atan2(sense * P[1], P[0]);
  }
  // Angles in [0, 2 pi). A non-negative angle is kept as it is (adding
  // 2 pi first would round a small inclination or node to 2 pi's ulp).
  kep = {a, e, i, toZeroTwoPi(O), toZeroTwoPi(w), toZeroTwoPi(M)};
  heap_->checkOut(kSub);
  return true;
}

bool ElementLibrary::nonsingular1ToPV(const State6& ns, State6& pv, double mu) {
  static constexpr std::string_view kSub = "12pv";
  heap_->checkIn(kSub);
  // ns is (a, i, O, xi, eta, lambda), as keplerToNonsingular1 builds it.
  const double a = ns[0], i = ns[1], O = ns[2], xi = ns[3], eta = ns[4];
  if (!(a > 0.0)) return fail(errc::kSemiMajorAxisNotPositive, kSub);
  const double e2 = xi * xi + eta * eta;
  if (!(e2 < 1.0)) return fail(errc::kEccentricityFromXiEta, kSub);
  double ut = 0.0, u = 0.0;
  if (!convertLongitude("mean", xi, eta, ns[5], &ut, &u)) return false;
  // r = a (1 - e cos E), written with xi and eta and the eccentric longitude u~.
  const double r = a * (1.0 - xi * std::cos(ut) - eta * std::sin(ut));
  const double eSinE = xi * std::sin(ut) - eta * std::cos(ut);
  Vec3 rh, th;
  // u is the true argument of latitude, so planeAxes returns the radial and transverse unit
  // vectors.
  planeAxes(O, i, u, rh, th);
  const double s = std::sqrt(1.0 - e2);
  const double vt = std::sqrt(mu * a * (1.0 - e2)) / r;
  // vt = sqrt(mu p)/r, and vr = vt e sin E / sqrt(1 - e^2) equals mu e sin f / h. For a circle vr
  // = 0 and vt = sqrt(mu/a).
  const double vr = vt * eSinE / s;
  for (std::size_t n = 0; n < 3; ++n) {
    pv[n] = r * rh[n];
    pv[n + 3] = vr * rh[n] + vt * th[n];
  }
  heap_->checkOut(kSub);
  return true;
}

void ElementLibrary::nonsingular1ToKepler(const State6& ns, State6* kepler, double* a, double* e, double* i) {
  static constexpr std::string_view kSub = "n12k";
  heap_->checkIn(kSub);
  const double ecc = std::hypot(ns[3], ns[4]);
  if (a != nullptr) *a = ns[0];
  if (e != nullptr) *e = ecc;
  if (i != nullptr) *i = ns[1];
  if (kepler != nullptr) {
    if (ecc > 0.0001) {
      // w = atan2(eta, xi) and M = lambda - w, left unwrapped. For xi = 0 and eta = 0.01, w = pi/2
      // and M = lambda - pi/2.
      const double w = std::atan2(ns[4], ns[3]);
      *kepler = {ns[0], ecc, ns[1], ns[2], w, ns[5] - w};
    } else {
      // Below e = 1e-4, w is set to 0 and M takes all of lambda; the warning is printed on every
      // such call.
      heap_->printWarning("Orbital eccentricity is too small. Arg. of Pericenter is not determined.", kSub);
      *kepler = {ns[0], ecc, ns[1], ns[2], 0.0, ns[5]};
    }
  }
  heap_->checkOut(kSub);
}

void ElementLibrary::nonsingular2ToKepler(const State6& s, State6* kepler, double* a, double* e, double* i) {
  static constexpr std::string_view kSub = "n22k";
  heap_->checkIn(kSub);
  const double ecc = std::hypot(s[1], s[2]);
  // The clamp keeps a rounded hypot(p, q) just above 1 inside asin's domain. hypot = 0.004 gives
  // inc of about 0.008, under the 0.01 limit.
  const double inc = 2.0 * std::asin(std::min(std::hypot(s[3], s[4]), 1.0));
  if (a != nullptr) *a = s[0];
  if (e != nullptr) *e = ecc;
  if (i != nullptr) *i = inc;
  if (kepler != nullptr) {
    const double O0 = std::atan2(s[4], s[3]);
    // atan2(k, h) is the longitude of pericentre O + w, so w = w0 - O0 and M = L - w0.
    const double w0 = std::atan2(s[2], s[1]);
    const double L = s[5];
    const bool eccentric = ecc > 0.001, inclined = inc > 0.01;
    if (eccentric && inclined) {
      *kepler = {s[0], ecc, inc, O0, w0 - O0, L - w0};
    } else if (!eccentric && !inclined) {
      heap_->printWarning(
          "Orbital eccentricity and inclination are both too small. Arg. of Pericenter and RAAN are not determined.",
          kSub);
      *kepler = {s[0], ecc, inc, 0.0, 0.0, L};
    } else if (!eccentric) {
      // Circular but inclined: w = 0, and M = L - O takes the argument of latitude.
      heap_->printWarning("Orbital eccentricity is too small. Arg. of Pericenter is not determined.", kSub);
      *kepler = {s[0], ecc, inc, O0, 0.0, L - O0};
    } else {
      // Equatorial but eccentric: O = 0, so w takes the whole longitude of pericentre.
      heap_->printWarning("Orbital inclination is too small. RAAN is not determined.", kSub);
      *kepler = {s[0], ecc, inc, 0.0, w0, L - w0};
    }
  }
  heap_->checkOut(kSub);
}

bool ElementLibrary::orbitFrameMatrix(const State6* cartesian, const State6* reserved, const State6* nonsingular,
                                      Mat3& m) {
  static constexpr std::string_view kSub = "c2rm";
  heap_->checkIn(kSub);
  m = {};
  // Exactly one of the three states must be given; a reserved state always fails as unimplemented.
  const int given = (cartesian != nullptr) + (reserved != nullptr) + (nonsingular != nullptr);
  if (given > 1) return fail(errc::kInvalidArguments, kSub);
  if (given == 0) return fail(errc::kMissingArguments, kSub);
  if (reserved != nullptr) return fail(errc::kUnimplemented, kSub);
  if (cartesian != nullptr) {
    const Vec3 r = position(*cartesian), v = velocity(*cartesian);
    const Vec3 h = cross(r, v);
    const double rn = norm(r), hn = norm(h);
    if (!(rn > 0.0) || !(hn > 0.0)) return fail(errc::kInvalidArguments, kSub);
    const Vec3 rh = scaled(r, 1.0 / rn), hh = scaled(h, 1.0 / hn);
    // The vectors are radial, along-track (h-hat x r-hat) and orbit normal, in that order.
    m = {rh, cross(hh, rh), hh};
  } else {
    const State6& ns = *nonsingular;
    double u = 0.0;
    // u is the true argument of latitude from the mean longitude; u~ is not needed, so nullptr is
    // passed for it.
    if (!convertLongitude("mean", ns[3], ns[4], ns[5], nullptr, &u)) return false;
    Vec3 rh, th;
    planeAxes(ns[2], ns[1], u, rh, th);
    const double si = std::sin(ns[1]);
    // The third vector is the orbit normal (sin i sin O, -sin i cos O, cos i), the same expression
    // pvToKepler inverts.
    m = {rh, th, Vec3{si * std::sin(ns[2]), -si * std::cos(ns[2]), std::cos(ns[1])}};
  }
  heap_->checkOut(kSub);
  return true;
}

bool ElementLibrary::stateElementPartials(const State6& pv, std::int32_t code, Partials3x6* dr, Partials3x6* dv,
                                          double mu) {
  static constexpr std::string_view kSub = "dcdx";
  heap_->checkIn(kSub);
  if (dr == nullptr && dv == nullptr) return fail(errc::kMissingArguments, kSub);
  if (code == 4) return fail(errc::kUnimplemented, kSub);
  if (code != 2 && code != 3) return fail(errc::kInvalidStateType, kSub);
  const Vec3 r = position(pv), v = velocity(pv);
  // Column col holds the partials with respect to element col; a null matrix is skipped.
  auto setColumn = [](Partials3x6* m, std::size_t col, const Vec3& c) {
    if (m == nullptr) return;
    for (std::size_t n = 0; n < 3; ++n) (*m)[n][col] = c[n];
  };

  if (code == 2) {
    State6 kep{};
    if (!convertState(pv, 1, 2, kep, mu)) return false;
    const double a = kep[0], e = kep[1], O = kep[3];
    const double E = keplerNewton(e, kep[5]);
    if (heap_->pending()) return false;
    const double n = std::sqrt(mu / (a * a * a));
    const double p = a * (1.0 - e * e);
    const double rn = a * (1.0 - e * std::cos(E));
    const Vec3 h = cross(r, v);
    const Vec3 hu = scaled(h, 1.0 / norm(h));
    const Vec3 node{std::cos(O), std::sin(O), 0.0};
    // The e column is dr/de = ce v - cr r, with ce = sin E (1 + r/p)/n and cr = (e + cos E) a/p,
    // where p = a (1 - e^2).
    const double ce = std::sin(E) * (1.0 + rn / p) / n, cr = (e + std::cos(E)) * a / p;
    if (dr != nullptr) {
      // With M held, dr/da = r/a. dr/dO = z x r, dr/dw = h-hat x r, and dr/dM = v/n.
      setColumn(dr, 0, scaled(r, 1.0 / a));
      setColumn(dr, 1, {ce * v[0] - cr * r[0], ce * v[1] - cr * r[1], ce * v[2] - cr * r[2]});
      setColumn(dr, 2, cross(node, r));  // rotation about the line of nodes
      setColumn(dr, 3, {-r[1], r[0], 0.0});
      setColumn(dr, 4, cross(hu, r));
      setColumn(dr, 5, scaled(v, 1.0 / n));
    }
    if (dv != nullptr) return fail(errc::kUnimplemented, kSub);
    heap_->checkOut(kSub);
    return true;
  }

  // Code 3. In the node frame (P0 along the node, Q0 = h x P0) the state is
  // (Broucke & Cefola 1972, with the node in place of the equinox)
  //   x'/a = (1 - eta^2 b) cos u~ + xi eta b sin u~ - xi
  //   y'/a = (1 - xi^2 b) sin u~ + xi eta b cos u~ - eta
  //   v'   = (n a / rho) w,  w = (xi eta b cos u~ - (1 - eta^2 b) sin u~,
  //                                (1 - xi^2 b) cos u~ - xi eta b sin u~)
  // with b = 1/(1 + sqrt(1 - e^2)), rho = r/a = 1 - xi cos u~ - eta sin u~,
  // and u~ tied to lambda by u~ - xi sin u~ + eta cos u~ = lambda, so that
  // du~/dxi = sin u~/rho and du~/deta = -cos u~/rho. Differentiating these
  // gives the xi and eta columns with no division by e.
  State6 ns{};
  if (!convertState(pv, 1, 3, ns, mu)) return false;
  const double a = ns[0], inc = ns[1], O = ns[2], xi = ns[3], eta = ns[4];
  double ut = 0.0;
  if (!convertLongitude("mean", xi, eta, ns[5], &ut, nullptr)) return false;
  const double n = std::sqrt(mu / (a * a * a));
  const double e2 = xi * xi + eta * eta;
  const double s = std::sqrt(1.0 - e2);
  const double b = 1.0 / (1.0 + s);
  // From b = 1/(1 + s) and ds/dxi = -xi/s: db/dxi = xi b^2 / s, and likewise for eta.
  const double bXi = xi * b * b / s, bEta = eta * b * b / s;  // db/dxi, db/deta
  const double cu = std::cos(ut), su = std::sin(ut);
  const double rho = 1.0 - xi * cu - eta * su;
  const double wx = xi * eta * b * cu - (1.0 - eta * eta * b) * su;
  const double wy = (1.0 - xi * xi * b) * cu - xi * eta * b * su;
  const double wxU = -xi * eta * b * su - (1.0 - eta * eta * b) * cu;  // dw/du~
  const double wyU = -(1.0 - xi * xi * b) * su - xi * eta * b * cu;
  const double eSinE = xi * su - eta * cu;
  const double uXi = su / rho, uEta = -cu / rho;
  // Explicit derivatives (u~ held) of X = x'/a, Y = y'/a and of w.
  const double XXi = -eta * eta * bXi * cu + (eta * b + xi * eta * bXi) * su - 1.0;
  const double YXi = -(2.0 * xi * b + xi * xi * bXi) * su + (eta * b + xi * eta * bXi) * cu;
  const double XEta = -(2.0 * eta * b + eta * eta * bEta) * cu + (xi * b + xi * eta * bEta) * su;
  const double YEta = -xi * xi * bEta * su + (xi * b + xi * eta * bEta) * cu - 1.0;
  const double wxXi = (eta * b + xi * eta * bXi) * cu + eta * eta * bXi * su;
  const double wyXi = -(2.0 * xi * b + xi * xi * bXi) * cu - (eta * b + xi * eta * bXi) * su;
  const double wxEta = (xi * b + xi * eta * bEta) * cu + (2.0 * eta * b + eta * eta * bEta) * su;
  const double wyEta = -xi * xi * bEta * cu - (xi * b + xi * eta * bEta) * su;
  // d rho / dxi = -cos u~ + (xi sin u~ - eta cos u~) du~/dxi: the explicit part plus the part
  // carried by u~.
  const double rhoXi = -cu + eSinE * uXi, rhoEta = -su + eSinE * uEta;

  const double cO = std::cos(O), sO = std::sin(O), ci = std::cos(inc), si = std::sin(inc);
  const Vec3 P0{cO, sO, 0.0};
  // Q0 = h-hat x P0, with P0 along the ascending node, so inPlane maps node-frame coordinates to
  // inertial ones.
  const Vec3 Q0{-ci * sO, ci * cO, si};
  auto inPlane = [&](double x, double y) -> Vec3 {
    return {x * P0[0] + y * Q0[0], x * P0[1] + y * Q0[1], x * P0[2] + y * Q0[2]};
  };
  const double na = n * a;
  // Position: a (explicit + w du~), velocity: n a d(w/rho).
  const Vec3 drXi = inPlane(a * (XXi + wx * uXi), a * (YXi + wy * uXi));
  const Vec3 drEta = inPlane(a * (XEta + wx * uEta), a * (YEta + wy * uEta));
  auto dVel = [&](double wxD, double wyD, double uD, double rhoD) -> Vec3 {
    const double dx = ((wxD + wxU * uD) - wx * rhoD / rho) / rho;
    const double dy = ((wyD + wyU * uD) - wy * rhoD / rho) / rho;
    return inPlane(na * dx, na * dy);
  };
  const double rn = norm(r);
  if (dr != nullptr) {
    setColumn(dr, 0, scaled(r, 1.0 / a));
    // dr/di = node x r, with node = (cos O, sin O, 0), written out component by component.
    setColumn(dr, 1, {r[2] * sO, -r[2] * cO, r[1] * cO - r[0] * sO});
    setColumn(dr, 2, {-r[1], r[0], 0.0});
    setColumn(dr, 3, drXi);
    setColumn(dr, 4, drEta);
    setColumn(dr, 5, scaled(v, 1.0 / n));
  }
  if (dv != nullptr) {
    // With lambda held, v scales as a^-1/2, so dv/da = -v/(2a).
    setColumn(dv, 0, scaled(v, -0.5 / a));
    setColumn(dv, 1, {v[2] * sO, -v[2] * cO, v[1] * cO - v[0] * sO});
    setColumn(dv, 2, {-v[1], v[0], 0.0});
    setColumn(dv, 3, dVel(wxXi, wyXi, uXi, rhoXi));
    setColumn(dv, 4, dVel(wxEta, wyEta, uEta, rhoEta));
    // dv/dlambda is the acceleration over n: -mu r / (n r^3).
    setColumn(dv, 5, scaled(r, -mu / (n * rn * rn * rn)));
  }
  heap_->checkOut(kSub);
  return true;
}

bool ElementLibrary::j2SecularRates(const std::array<double, 3>& aei, std::span<const std::string_view> names,
                                    std::span<double> rates, std::optional<double> J2) {
  static constexpr std::string_view kSub = "j2rt";
  heap_->checkIn(kSub);
  // names and rates must pair up one for one. Rates are zeroed first, so an unknown name fails
  // with earlier entries set and later ones at 0.
  if (names.size() != rates.size()) return fail(errc::kInvalidArguments, kSub);
  std::fill(rates.begin(), rates.end(), 0.0);
  const double a = aei[0], e = aei[1], i = aei[2];
  const double K = J2 ? 1.5 * *J2 : kDefaultOnePointFiveJ2;
  const double oneMinusE2 = 1.0 - e * e;
  // w = K a^-3.5 / (1 - e^2)^2 is (3/2) J2 n / (a^2 (1 - e^2)^2) with n = a^-1.5, that is, with GM
  // and the radius unit both 1.
  const double w = K * std::pow(a, -3.5) / (oneMinusE2 * oneMinusE2);
  const double si2 = std::sin(i) * std::sin(i);
  for (std::size_t n = 0; n < names.size(); ++n) {
    const Keyword k(names[n]);
    if (k == "raan") {
      rates[n] = -w * std::cos(i);
    } else if (k == "longan") {
      // This is the sum of the secular rates of the argument of pericentre and the mean anomaly.
      // At i = 0 and e = 0, raan gives -w and longan gives 3w.
      rates[n] = w * (2.0 - 2.5 * si2 + (1.0 - 1.5 * si2) * std::sqrt(oneMinusE2));
    } else {
      return fail(errc::kUnknownElement, kSub);
    }
  }
  heap_->checkOut(kSub);
  return true;
}

bool ElementLibrary::lvlhMatrix(const State6& pv, Mat3* m, Vec3* rInFrame) {
  static constexpr std::string_view kSub = "lvlh";
  heap_->checkIn(kSub);
  const Vec3 r = position(pv), v = velocity(pv);
  const double rn = norm(r), vn = norm(v);
  if (!(rn > 0.0) || !(vn > 0.0)) return fail(errc::kInvalidArguments, kSub);
  // z points to the centre, y is along -h, and x = y x z lies along the velocity for a circular
  // orbit.
  const Vec3 z = scaled(r, -1.0 / rn);
  const Vec3 yRaw = cross(z, scaled(v, 1.0 / vn));
  const double yn = norm(yRaw);
  // A velocity parallel to r leaves y undefined and is rejected.
  if (!(yn > 0.0)) return fail(errc::kInvalidArguments, kSub);
  const Vec3 y = scaled(yRaw, 1.0 / yn);
  const Vec3 xRaw = cross(y, z);
  const Vec3 x = scaled(xRaw, 1.0 / norm(xRaw));
  const Mat3 frame{x, y, z};
  if (m != nullptr) *m = frame;
  // Since z = -r-hat, r in the frame is (0, 0, -|r|). For r = (7000, 0, 0) and v = (0, 7.5, 0): x
  // = (0, 1, 0), y = (0, 0, -1), and r becomes (0, 0, -7000).
  if (rInFrame != nullptr) *rInFrame = {dot(x, r), dot(y, r), dot(z, r)};
  heap_->checkOut(kSub);
  return true;
}

}  // namespace kesta
