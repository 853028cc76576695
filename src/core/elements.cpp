/*
 * Converts six-component orbital states among classical, Cartesian, non-singular and kind-4
 * elements in canonical units where mu is 1, scales them to and from kilometres and degrees, and
 * solves Kepler's equation by fixed-point iteration to get the anomalies. Every routine is a free
 * function with no shared state. The kind-3 and kind-4 conversions to and from Cartesian pass
 * through the classical set. Two local helpers recover e, argp and M, or e, i, RAAN and the
 * longitude of perigee, for the conversions that need them. Lagrange interpolation and a dot
 * product over spans complete the set; the dot product is also used by the node-keeping conversion
 * at the end.
 */
#include "kesta/core/elements.h"

#include <cmath>
#include <cstddef>
#include <ostream>

#include "kesta/core/constants.h"

namespace kesta {

namespace {

// e, argp and M of a non-singular state: e = |(xi, eta)|, argp in [0, 2 pi]
// from its cosine (0 for a circular orbit), M = fmod(lambda - argp, 2 pi).
struct EccentricityArgpM {
  double e;
  double argp;
  double M;
};

// The quadrant of argp comes from the sign of eta: acos(xi/e) alone gives [0, pi], so eta < 0
// mirrors it to 2 pi - acos. Example xi = 0, eta = -0.1: e = 0.1, acos(0) = pi/2, argp = 3 pi/2.
// Only an exactly zero e2 skips the division, leaving argp 0 and M = lambda. The final fmod keeps
// the sign, so lambda = 1 gives M = 1 - 3 pi/2 = -3.712, which stays as it is.
EccentricityArgpM eccentricityArgpM(double xi, double eta, double lambda) noexcept {
  const double e2 = xi * xi + eta * eta;
  const double e = std::sqrt(e2);
  double argp = 0.0;
  double M = lambda;
  if (e2 != 0.0) {
    argp = std::acos(xi / e);
    if (eta < 0.0) argp = kTwoPi - argp;
    M = lambda - argp;
  }
  M = std::fmod(M, kTwoPi);
  return {e, argp, M};
}

// e, i, RAAN and the longitude of perigee of a kind-4 state.
struct Kind4Angles {
  double e;
  double i;
  double raan;
  double lonPerigee;
};

// p and q are sin(i/2) times (cos RAAN, sin RAAN), so i is 2 asin of their length. atan(q/p)
// covers only (-pi/2, pi/2); adding pi for p < 0 reaches the other half, and fmod leaves a
// negative result negative (p = 1, q = -1 gives -pi/4). The longitude of perigee takes its half
// from the sign of k: h = 0, k = 0.1 gives e = 0.1 and pi/2.
Kind4Angles kind4Angles(const State6& k4) noexcept {
  const double h = k4[1];
  const double k = k4[2];
  const double p = k4[3];
  const double q = k4[4];
  const double e = std::sqrt(h * h + k * k);
  const double i = 2.0 * std::asin(std::sqrt(p * p + q * q));
  double raan = std::atan(q / p);
  if (p < 0.0) raan += kPi;
  raan = std::fmod(raan, kTwoPi);
  const double lonPerigee = angleFromCos(k / e, h / e);
  return {e, i, raan, lonPerigee};
}

}  // namespace

// Only a and the four angles are scaled; e at index 1 is dimensionless and passes through
// unchanged, here and in classicalToKmDeg.
State6 elementsToCanonical(const State6& kmDeg) noexcept {
  return {kmDeg[0] * kEarthRadiiPerKm,          kmDeg[1],
          kmDeg[2] * kRadiansPerDegree,         kmDeg[3] * kRadiansPerDegree,
          kmDeg[4] * kRadiansPerDegree,         kmDeg[5] * kRadiansPerDegree};
}

State6 classicalToKmDeg(const State6& classical) noexcept {
  return {classical[0] * kKmPerEarthRadius,     classical[1],
          classical[2] * kDegreesPerRadian,     classical[3] * kDegreesPerRadian,
          classical[4] * kDegreesPerRadian,     classical[5] * kDegreesPerRadian};
}

// Indices 0 to 2 use the length factor and indices 3 to 5 the velocity factor.
State6 cartesianToCanonical(const State6& kmKms) noexcept {
  return {kmKms[0] * kEarthRadiiPerKm,     kmKms[1] * kEarthRadiiPerKm,
          kmKms[2] * kEarthRadiiPerKm,     kmKms[3] * kVelocityUnitsPerKmS,
          kmKms[4] * kVelocityUnitsPerKmS, kmKms[5] * kVelocityUnitsPerKmS};
}

State6 cartesianToKmKms(const State6& cartesian) noexcept {
  return {cartesian[0] * kKmPerEarthRadius,   cartesian[1] * kKmPerEarthRadius,
          cartesian[2] * kKmPerEarthRadius,   cartesian[3] * kKmSPerVelocityUnit,
          cartesian[4] * kKmSPerVelocityUnit, cartesian[5] * kKmSPerVelocityUnit};
}

// lambda = argp + M is neither wrapped nor reduced, so argp = 5 and M = 4 give lambda = 9.
State6 classicalToNonsingular(const State6& c) noexcept {
  const double e = c[1];
  const double argp = c[4];
  return {c[0], c[2], c[3], e * std::cos(argp), e * std::sin(argp), argp + c[5]};
}

State6 nonsingularToClassical(const State6& n) noexcept {
  const EccentricityArgpM em = eccentricityArgpM(n[3], n[4], n[5]);
  return {n[0], em.e, n[1], n[2], em.argp, em.M};
}

State6 classicalToCartesian(const State6& c) noexcept {
  const double a = c[0];
  const double e = c[1];
  const double ci = std::cos(c[2]);
  const double si = std::sin(c[2]);
  const double cO = std::cos(c[3]);
  const double sO = std::sin(c[3]);
  const double cw = std::cos(c[4]);
  const double sw = std::sin(c[4]);
  // Unit vectors towards perigee (P) and 90 degrees ahead of it in the orbit (Q).
  const Vec3 P{cO * cw - ci * sO * sw, sO * cw + ci * cO * sw, si * sw};
  const Vec3 Q{-cO * sw - ci * sO * cw, -sO * sw + ci * cO * cw, si * cw};

  // floor, unlike fmod, maps a negative M into [0, 2 pi): M = -1 becomes 2 pi - 1 = 5.283.
  const double M = c[5] - kTwoPi * std::floor(c[5] * kOneOverTwoPi);
  double E = M;
  for (int k = 0; k < 5; ++k) {  // five Newton steps, no convergence test
    // Each step is Newton's correction for E - e sin E - M = 0; with e = 0 the first step already
    // gives E = M and the rest change nothing.
    E = E + (M - E + e * std::sin(E)) / (1.0 - e * std::cos(E));
  }
  const double cE = std::cos(E);
  const double sE = std::sin(E);
  const double rootOneMinusE2 = std::sqrt(1.0 - e * e);

  // These are the perifocal coordinates: a(cos E - e) along P, and b sin E along Q with b = a
  // sqrt(1 - e^2).
  const double xP = a * (cE - e);
  const double xQ = a * rootOneMinusE2 * sE;
  State6 out{};
  for (int j = 0; j < 3; ++j) out[j] = xP * P[j] + xQ * Q[j];
  const double r = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  // With mu = 1 the velocity is sqrt(a)/r times (-sin E P + sqrt(1 - e^2) cos E Q), the time
  // derivative of the position above.
  const double scale = std::sqrt(a) / r;
  for (int j = 0; j < 3; ++j) out[3 + j] = scale * (rootOneMinusE2 * cE * Q[j] - sE * P[j]);
  return out;
}

State6 cartesianToClassical(const State6& x) noexcept {
  const Vec3 pos{x[0], x[1], x[2]};
  const Vec3 vel{x[3], x[4], x[5]};
  const double r = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]);
  const double v = std::sqrt(vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2]);
  // Vis-viva with mu = 1 gives 1/a = 2/r - v^2. Then e sin E = r.v / sqrt(a) and e cos E = 1 - r/a
  // give E and e together. Example r = (1,0,0), v = (0,1,0): 1/a = 1 and both terms are 0, so E =
  // atan2(0, 0) = 0 and e = 0.
  const double inverseA = 2.0 / r - v * v;
  const double a = 1.0 / inverseA;
  const double rootA = std::sqrt(a);

  const double eSinE = (pos[0] * vel[0] + pos[1] * vel[1] + pos[2] * vel[2]) / rootA;
  const double eCosE = 1.0 - r / a;
  const double E = std::atan2(eSinE, eCosE);
  const double e = std::sqrt(eSinE * eSinE + eCosE * eCosE);
  const double cE = std::cos(E);
  const double sE = std::sin(E);

  const double qScale = 1.0 / std::sqrt(1.0 - e * e);
  Vec3 P{};
  Vec3 Q{};
  for (int j = 0; j < 3; ++j) {
    // P, the perigee direction, and Q, the direction 90 degrees ahead of it, are rebuilt from r
    // and v through E; Q is divided by sqrt(1 - e^2).
    P[j] = cE * pos[j] / r - rootA * sE * vel[j];
    Q[j] = qScale * ((cE - e) * rootA * vel[j] + sE * pos[j] / r);
  }
  const Vec3 rxv = cross(pos, vel);
  // With mu = 1, |r x v| = sqrt(a(1 - e^2)), so dividing by it gives the unit orbit normal.
  const double hNorm = std::sqrt(a * (1.0 - e * e));
  const Vec3 hUnit{rxv[0] / hNorm, rxv[1] / hNorm, rxv[2] / hNorm};
  const double i = std::acos(hUnit[2]);
  // The node line points along (h_x, -h_y) in the x-y plane, and atan2 turns that direction into
  // RAAN.
  const double raan = std::atan2(hUnit[0], -hUnit[1]);
  // P_z = sin i sin argp and Q_z = sin i cos argp, so for 0 < i < pi their atan2 is argp.
  const double argp = std::atan2(P[2], Q[2]);
  const double M = E - e * std::sin(E);
  return {a, e, i, raan, argp, M};
}

State6 nonsingularToCartesian(const State6& n) noexcept {
  return classicalToCartesian(nonsingularToClassical(n));
}

State6 cartesianToNonsingular(const State6& x) noexcept {
  return classicalToNonsingular(cartesianToClassical(x));
}

// The longitude of perigee w~ = RAAN + argp carries the eccentricity direction, and sin(i/2)
// scales the node direction; no angle is reduced.
State6 classicalToKind4(const State6& c) noexcept {
  const double lonPerigee = c[3] + c[4];
  const double halfI = std::sin(c[2] * 0.5);
  return {c[0],
          c[1] * std::cos(lonPerigee),
          c[1] * std::sin(lonPerigee),
          halfI * std::cos(c[3]),
          halfI * std::sin(c[3]),
          lonPerigee + c[5]};
}

State6 kind4ToClassical(const State6& k4) noexcept {
  const Kind4Angles ang = kind4Angles(k4);
  // argp = w~ - RAAN and M = L - w~ are left unreduced and may be negative or above 2 pi.
  const double argp = ang.lonPerigee - ang.raan;
  const double M = k4[5] - ang.lonPerigee;
  return {k4[0], ang.e, ang.i, ang.raan, argp, M};
}

State6 nonsingularToKind4(const State6& n) noexcept {
  // e, argp and the fmod-reduced M come from the shared helper, so L = w~ + M can differ from RAAN
  // + lambda by whole turns.
  const EccentricityArgpM em = eccentricityArgpM(n[3], n[4], n[5]);
  const double raan = n[2];
  const double lonPerigee = raan + em.argp;
  const double halfI = std::sin(n[1] * 0.5);
  return {n[0],
          em.e * std::cos(lonPerigee),
          em.e * std::sin(lonPerigee),
          halfI * std::cos(raan),
          halfI * std::sin(raan),
          lonPerigee + em.M};
}

State6 kind4ToNonsingular(const State6& k4) noexcept {
  const Kind4Angles ang = kind4Angles(k4);
  const double argp = ang.lonPerigee - ang.raan;
  // The last component, L - RAAN, equals argp + M, the non-singular lambda.
  return {k4[0], ang.i, ang.raan, ang.e * std::cos(argp), ang.e * std::sin(argp),
          k4[5] - ang.raan};
}

State6 kind4ToCartesian(const State6& k4) noexcept {
  return classicalToCartesian(kind4ToClassical(k4));
}

double solveKepler(double e, double meanAnomaly) noexcept {
  double E = meanAnomaly;
  // The fixed point E <- M + e sin E shrinks the error by at most a factor of e each pass, so a
  // high eccentricity may stop at 20 passes with a visible residual. With e = 0 the loop stops
  // after the first pass, since the change is 0.
  for (int k = 0; k < 20; ++k) {
    const double next = meanAnomaly + e * std::sin(E);
    const double change = std::fabs(next - E);
    E = next;
    if (change < 1e-13) break;
  }
  return E;
}

GeneralizedKeplerSolution solveGeneralizedKeplerFixedPoint(double xi, double eta, double lambda) noexcept {
  double u = lambda;
  for (int k = 0; k < 50; ++k) {
    const double next = lambda + xi * std::sin(u) - eta * std::cos(u);
    // On success the newest iterate is returned; after 50 passes the result falls back to lambda,
    // not to the last iterate.
    if (std::fabs(next - u) <= 1e-12) return {next, true};
    u = next;
  }
  return {lambda, false};
}

double SolveGeneralizedKeplerEquation(double xi, double eta, double lambda, std::ostream& out) {
  const GeneralizedKeplerSolution solution = solveGeneralizedKeplerFixedPoint(xi, eta, lambda);
  if (!solution.converged) {
    out << " @subroutine SolveGeneralizedKeplerEquation\n"
        << " EEROR: failed to calculate u_tilde.\n";
  }
  return solution.uTilde;
}

ClassicalAnomalies classicalAnomalies(const State6& c) noexcept {
  const double a = c[0];
  const double e = c[1];
  const double E = solveKepler(e, c[5]);
  const double eCosE = e * std::cos(E);
  const double r = a * (1.0 - eCosE);
  // f - E = asin(e sin E (1 - e cos E / (1 + sqrt(1 - e^2))) a / r), a value within [-pi/2, pi/2];
  // e = 0 gives f = E.
  const double f =
      E + std::asin(e * std::sin(E) * a * (1.0 - eCosE / (1.0 + std::sqrt(1.0 - e * e))) / r);
  return {r, E, f};
}

NonsingularAnomalies nonsingularAnomalies(const State6& n) noexcept {
  const double a = n[0];
  const double xi = n[3];
  const double eta = n[4];
  const double lambda = n[5];
  const GeneralizedKeplerSolution solution = solveGeneralizedKeplerFixedPoint(xi, eta, lambda);
  const double uTilde = solution.uTilde;
  // e cos E = xi cos u~ + eta sin u~, and uTilde - lambda supplies e sin E, so e and argp are
  // never recovered separately.
  const double eCosE = xi * std::cos(uTilde) + eta * std::sin(uTilde);
  const double r = a * (1.0 - eCosE);
  const double e2 = xi * xi + eta * eta;
  // uTilde - lambda is e sin E by Kepler's equation.
  const double u =
      uTilde + std::asin((1.0 - eCosE / (1.0 + std::sqrt(1.0 - e2))) * (uTilde - lambda) * a / r);
  return {r, u, uTilde, solution.converged};
}

double angleFromCos(double s, double c) noexcept {
  const double angle = std::acos(c);
  return s < 0.0 ? kTwoPi - angle : angle;
}

void lagrangeInterpolate(std::span<const double> x, std::span<const double> y,
                         std::span<const double> t, std::span<double> result) noexcept {
  // Only the first min(x.size, y.size) nodes are used, and evaluation stops at the shorter of t
  // and result. Example x = {0, 1}, y = {0, 2}, t = 0.5: the node terms are 0 * (-0.5)/(-1) and 2
  // * 0.5/1, so the result is 1.
  const std::size_t n = x.size() < y.size() ? x.size() : y.size();
  for (std::size_t j = 0; j < t.size() && j < result.size(); ++j) {
    double sum = 0.0;
    for (std::size_t l = 0; l < n; ++l) {
      double numerator = 1.0;
      double denominator = 1.0;
      for (std::size_t k = 0; k < n; ++k) {
        if (k == l) continue;
        numerator *= t[j] - x[k];
        denominator *= x[l] - x[k];
      }
      sum += y[l] * numerator / denominator;
    }
    result[j] = sum;
  }
}

double lagrangeInterpolate(std::span<const double> x, std::span<const double> y,
                           double t) noexcept {
  double value = 0.0;
  // The single point and its result are wrapped as one-element spans over the local variables.
  lagrangeInterpolate(x, y, std::span<const double>(&t, 1), std::span<double>(&value, 1));
  return value;
}

double dotProduct(std::span<const double> x, std::span<const double> y) noexcept {
  // Extra elements of the longer span are ignored.
  const std::size_t n = x.size() < y.size() ? x.size() : y.size();
  double sum = 0.0;
  for (std::size_t k = 0; k < n; ++k) sum += x[k] * y[k];
  return sum;
}

State6 cartesianToNonsingularKeepingNode(const State6& cartesian, double referenceRaan) {
  const Vec3 r{cartesian[0], cartesian[1], cartesian[2]};
  const Vec3 v{cartesian[3], cartesian[4], cartesian[5]};
  const auto dot = [](const Vec3& p, const Vec3& q) { return dotProduct(p, q); };
  const Vec3 h = cross(r, v);
  const double hNorm = std::sqrt(dot(h, h));
  const Vec3 hUnit{h[0] / hNorm, h[1] / hNorm, h[2] / hNorm};
  // Taking i as atan2 of the equatorial and polar parts of the unit normal keeps precision near 0
  // and pi.
  const double hEquatorial = std::hypot(hUnit[0], hUnit[1]);
  const double inclination = std::atan2(hEquatorial, hUnit[2]);
  // When the equatorial part of the unit normal is at most 1e-13, the node comes from
  // referenceRaan instead of atan2 of near-zero components.
  const double raan = hEquatorial > 1.0e-13 ? std::atan2(hUnit[0], -hUnit[1]) : referenceRaan;
  // In-plane axes: `ahead` 90 degrees along the motion from the node
  // direction, `node` the node direction projected into the orbit plane.
  const Vec3 nodeGuess{std::cos(raan), std::sin(raan), 0.0};
  // Two cross products project the node guess into the orbit plane, so node and ahead are
  // perpendicular unit vectors in that plane even when referenceRaan's direction does not lie in
  // it.
  Vec3 ahead = cross(hUnit, nodeGuess);
  const double aheadNorm = std::sqrt(dot(ahead, ahead));
  ahead = {ahead[0] / aheadNorm, ahead[1] / aheadNorm, ahead[2] / aheadNorm};
  const Vec3 node = cross(ahead, hUnit);

  const double radius = std::sqrt(dot(r, r));
  const Vec3 vxh = cross(v, h);
  // With mu = 1, the eccentricity vector is v x h - r/|r|.
  const Vec3 eccentricity{vxh[0] - r[0] / radius, vxh[1] - r[1] / radius, vxh[2] - r[2] / radius};
  const double xi = dot(eccentricity, node);
  const double eta = dot(eccentricity, ahead);
  const double u = std::atan2(dot(r, ahead), dot(r, node));
  const double a = 1.0 / (2.0 / radius - dot(v, v));
  // u~ = w + E from the in-plane position, written without dividing by e.
  const double s = std::sqrt(1.0 - (xi * xi + eta * eta));
  const double betaOverS = 1.0 / ((1.0 + s) * s);
  const double rOverA = radius / a;
  const double cosU = std::cos(u);
  const double sinU = std::sin(u);
  const double cosUt =
      rOverA * (cosU * (1.0 + eta * eta * betaOverS) - sinU * xi * eta * betaOverS) + xi;
  const double sinUt =
      rOverA * (sinU * (1.0 + xi * xi * betaOverS) - cosU * xi * eta * betaOverS) + eta;
  const double uTilde = std::atan2(sinUt, cosUt);
  // lambda follows directly from the generalised Kepler equation, with no iteration. Example r =
  // (1,0,0), v = (0,1,0), referenceRaan = 0.3: i = 0, Omega = 0.3, xi = eta = 0, u = -0.3, a = 1
  // and u~ = lambda = -0.3, so Omega + lambda is the true longitude 0.
  const double lambda = uTilde - xi * std::sin(uTilde) + eta * std::cos(uTilde);
  return {a, inclination, raan, xi, eta, lambda};
}

}  // namespace kesta
