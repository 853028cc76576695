#include "kesta/od/element_transition.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace kesta {

namespace {

// ---- the exponential atmosphere in the forms of kind 1 ----------------------
// (r0 - a) / H = -a / H + r0 / H and a e / (2 H), with the constants stored.
constexpr double kInverseScaleHeight = 107.19557983193278;  // 1 / H
constexpr double kReferenceOverScaleHeight = 114.6438464369748;  // r0 / H
constexpr double kHalfInverseScaleHeight = 53.59778991596639;  // 1 / (2 H)

void requireEllipse(int kind, double a, double e, const State6& x) {
  for (double v : x) {
    if (!std::isfinite(v)) throw std::invalid_argument("element transition: element not finite");
  }
  if (!(a > 0.0) || !(e < 1.0)) {
    throw std::invalid_argument("element transition for kind " + std::to_string(kind) +
                                ": a <= 0 or e >= 1 is not an ellipse");
  }
}

Matrix8 identity8() {
  Matrix8 phi{};
  for (int k = 0; k < 8; ++k) phi[k][k] = 1.0;
  return phi;
}

// The secular rates of one element set.
struct SecularRates {
  double n;      // mean motion
  double K;      // 1.5 J2 n / p^2
  double raan;   // RAAN'
  double argp;   // argp'
  double mean2;  // J2 part of M'
  double sinI, cosI, sin2I;
  double oneMinusE2;
};

SecularRates secularRates(double a, double e, double i) {
  SecularRates s{};
  s.n = std::pow(a, -1.5);
  s.oneMinusE2 = 1.0 - e * e;
  const double p = a * s.oneMinusE2;
  s.K = kOneAndHalfJ2 * s.n / (p * p);
  s.sinI = std::sin(i);
  s.cosI = std::cos(i);
  s.sin2I = std::sin(2.0 * i);
  const double sin2 = s.sinI * s.sinI;
  s.raan = -s.K * s.cosI;
  s.argp = s.K * (2.0 - 2.5 * sin2);
  s.mean2 = s.K * std::sqrt(s.oneMinusE2) * (1.0 - 1.5 * sin2);
  return s;
}

}  // namespace

double besselI0Series(double x) noexcept {
  const double w = 0.25 * x * x;
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 100000; ++k) {
    const double next = term * w / (static_cast<double>(k) * static_cast<double>(k));
    if (next / sum < 1e-13) break;
    sum += next;
    term = next;
  }
  return sum;
}

double dragDensityFactor(int kind, double a, double e) noexcept {
  if (kind == 1) {
    const double rho = std::exp(-kInverseScaleHeight * a + kReferenceOverScaleHeight);
    const double halfArg = kHalfInverseScaleHeight * a * e;
    return rho * besselI0Series(2.0 * halfArg);
  }
  const double rho = std::exp((kDragReferenceRadius - a) / kDragScaleHeight);
  return rho * besselI0Series(a * e / kDragScaleHeight);
}

Matrix8 elementTransition(int kind, const State6& x0, double dt, bool drag, bool srp,
                          double dragScale, std::ostream& out) {
  if (kind != 1 && kind != 3) {
    throw std::invalid_argument("element transition: no transition matrix for element kind " +
                                std::to_string(kind));
  }
  Matrix8 phi = identity8();
  phi[7][7] = 0.0;
  const double a = x0[0];
  const double e = kind == 1 ? x0[1] : std::hypot(x0[3], x0[4]);
  requireEllipse(kind, a, e, x0);

  if (std::fabs(dt) >= kTransitionTinySpan) {
    const double i = kind == 1 ? x0[2] : x0[1];
    const SecularRates s = secularRates(a, e, i);
    const double q = 1.0 / s.oneMinusE2;
    // d(argp')/di and d(M2')/di, undivided (see the header).
    const double dArgpDi = -2.5 * s.K * s.sin2I;
    const double dMean2Di = -1.5 * s.K * std::sqrt(s.oneMinusE2) * s.sin2I;
    const double dRaanDi = s.K * s.sinI;
    if (kind == 1) {
      phi[3][0] = -3.5 * s.raan * dt / a;
      phi[4][0] = -3.5 * s.argp * dt / a;
      phi[5][0] = -1.5 * s.n * dt / a - 3.5 * s.mean2 * dt / a;
      phi[3][1] = 4.0 * e * dt * s.raan * q;
      phi[4][1] = 4.0 * e * dt * s.argp * q;
      phi[5][1] = 3.0 * e * dt * s.mean2 * q;
      phi[3][2] = dt * dRaanDi;
      phi[4][2] = dt * dArgpDi;
      phi[5][2] = dt * dMean2Di;
    } else {
      const double xi = x0[3], eta = x0[4];
      const double dOmega = dt * dArgpDi;  // change of argp with i over dt
      phi[2][0] = -3.5 * s.raan * dt / a;
      phi[3][0] = 3.5 * eta * s.argp * dt / a;
      phi[4][0] = -3.5 * xi * s.argp * dt / a;
      phi[5][0] = -1.5 * s.n * dt / a - 3.5 * (s.argp + s.mean2) * dt / a;
      phi[2][1] = dt * dRaanDi;
      phi[3][1] = -eta * dOmega;
      phi[4][1] = xi * dOmega;
      phi[5][1] = dt * (dArgpDi + dMean2Di);
      phi[2][3] = 4.0 * xi * dt * s.raan * q;
      phi[3][3] = 1.0 - 4.0 * xi * eta * dt * s.argp * q;
      phi[4][3] = dt * s.argp * (1.0 + 4.0 * xi * xi * q);
      phi[5][3] = xi * dt * (4.0 * s.argp + 3.0 * s.mean2) * q;
      phi[2][4] = 4.0 * eta * dt * s.raan * q;
      phi[3][4] = -dt * s.argp * (1.0 + 4.0 * eta * eta * q);
      phi[4][4] = 1.0 + 4.0 * xi * eta * dt * s.argp * q;
      phi[5][4] = eta * dt * (4.0 * s.argp + 3.0 * s.mean2) * q;
    }
    if (drag) {
      const double sRho = dragDensityFactor(kind, a, e) * dragScale;
      const double nDt = s.n * dt;
      phi[0][6] = -a * a * nDt * sRho;
      phi[5][6] = 0.75 * a * nDt * nDt * sRho;
    }
  }
  if (srp) {
    out << " unfinished part!\n";
    phi[7][7] = 1.0;
  }
  return phi;
}

// ---- Cartesian partials by forward-mode differentiation ---------------------

namespace {

// A value with its derivatives with respect to the six elements.
struct Jet {
  double v = 0.0;
  std::array<double, 6> d{};
};

Jet constant(double v) { return Jet{v, {}}; }
Jet variable(double v, int k) {
  Jet j{v, {}};
  j.d[static_cast<std::size_t>(k)] = 1.0;
  return j;
}
Jet operator+(const Jet& x, const Jet& y) {
  Jet r{x.v + y.v, {}};
  for (std::size_t k = 0; k < 6; ++k) r.d[k] = x.d[k] + y.d[k];
  return r;
}
Jet operator-(const Jet& x, const Jet& y) {
  Jet r{x.v - y.v, {}};
  for (std::size_t k = 0; k < 6; ++k) r.d[k] = x.d[k] - y.d[k];
  return r;
}
Jet operator-(const Jet& x) {
  Jet r{-x.v, {}};
  for (std::size_t k = 0; k < 6; ++k) r.d[k] = -x.d[k];
  return r;
}
Jet operator*(const Jet& x, const Jet& y) {
  Jet r{x.v * y.v, {}};
  for (std::size_t k = 0; k < 6; ++k) r.d[k] = x.d[k] * y.v + x.v * y.d[k];
  return r;
}
Jet operator*(double c, const Jet& x) {
  Jet r{c * x.v, {}};
  for (std::size_t k = 0; k < 6; ++k) r.d[k] = c * x.d[k];
  return r;
}
Jet operator/(const Jet& x, const Jet& y) {
  const double q = x.v / y.v;
  Jet r{q, {}};
  for (std::size_t k = 0; k < 6; ++k) r.d[k] = (x.d[k] - q * y.d[k]) / y.v;
  return r;
}
// f(x) with f'(x) given.
Jet chain(const Jet& x, double f, double df) {
  Jet r{f, {}};
  for (std::size_t k = 0; k < 6; ++k) r.d[k] = df * x.d[k];
  return r;
}
Jet sin(const Jet& x) { return chain(x, std::sin(x.v), std::cos(x.v)); }
Jet cos(const Jet& x) { return chain(x, std::cos(x.v), -std::sin(x.v)); }
Jet sqrt(const Jet& x) {
  const double s = std::sqrt(x.v);
  return chain(x, s, 0.5 / s);
}

using JetVec = std::array<Jet, 3>;

// Cartesian state from the equinoctial form: (k, h) the eccentricity vector
// in the in-plane frame (f, g), lambda the mean longitude measured from f.
// F = E + angle of the eccentricity vector solves lambda = F + h cos F -
// k sin F; in-plane position and velocity (Broucke and Cefola, Celestial
// Mechanics 5 (1972) 303):
//   X = a [(1 - h^2 b) cos F + h k b sin F - k]
//   Y = a [(1 - k^2 b) sin F + h k b cos F - h],  b = 1 / (1 + sqrt(1 - h^2 - k^2))
//   X' = a^2 n / r [h k b cos F - (1 - h^2 b) sin F]
//   Y' = a^2 n / r [(1 - k^2 b) cos F - h k b sin F],  r = a (1 - k cos F - h sin F).
std::array<Jet, 6> equinoctialToCartesian(const Jet& a, const Jet& k, const Jet& h,
                                          const Jet& lambda, const JetVec& f, const JetVec& g) {
  // Solve the generalised Kepler equation in doubles, then one Newton step
  // in jets, which carries the exact derivatives of the root.
  double F = lambda.v;
  for (int it = 0; it < 60; ++it) {
    const double res = F + h.v * std::cos(F) - k.v * std::sin(F) - lambda.v;
    const double step = res / (1.0 - h.v * std::sin(F) - k.v * std::cos(F));
    F -= step;
    if (std::fabs(step) < 1e-15) break;
  }
  const Jet F0 = constant(F);
  const Jet res = F0 + h * cos(F0) - k * sin(F0) - lambda;
  const Jet Fj = F0 - res / constant(1.0 - h.v * std::sin(F) - k.v * std::cos(F));

  const Jet one = constant(1.0);
  const Jet b = one / (one + sqrt(one - h * h - k * k));
  const Jet cF = cos(Fj), sF = sin(Fj);
  const Jet X = a * ((one - h * h * b) * cF + h * k * b * sF - k);
  const Jet Y = a * ((one - k * k * b) * sF + h * k * b * cF - h);
  const Jet r = a * (one - k * cF - h * sF);
  const Jet n = one / (a * sqrt(a));
  const Jet vScale = a * a * n / r;
  const Jet Xd = vScale * (h * k * b * cF - (one - h * h * b) * sF);
  const Jet Yd = vScale * ((one - k * k * b) * cF - h * k * b * sF);
  std::array<Jet, 6> out;
  for (std::size_t c = 0; c < 3; ++c) {
    out[c] = X * f[c] + Y * g[c];
    out[c + 3] = Xd * f[c] + Yd * g[c];
  }
  return out;
}

// The node frame: P along the ascending node, Q in the plane 90 degrees
// ahead.
void nodeFrame(const Jet& i, const Jet& raan, JetVec& P, JetVec& Q) {
  const Jet cO = cos(raan), sO = sin(raan), ci = cos(i), si = sin(i);
  P = {cO, sO, constant(0.0)};
  Q = {-(ci * sO), ci * cO, si};
}

}  // namespace

Matrix6 cartesianPartials(int kind, const State6& el) {
  Matrix6 C{};
  if (kind == 2) {
    for (int k = 0; k < 6; ++k) C[k][k] = 1.0;
    return C;
  }
  if (kind < 1 || kind > 4) {
    throw std::invalid_argument("cartesianPartials: unknown element kind " + std::to_string(kind));
  }
  std::array<Jet, 6> x;
  for (int k = 0; k < 6; ++k) x[static_cast<std::size_t>(k)] = variable(el[static_cast<std::size_t>(k)], k);
  std::array<Jet, 6> cart;
  if (kind == 1) {
    requireEllipse(kind, el[0], el[1], el);
    JetVec P, Q;
    nodeFrame(x[2], x[3], P, Q);
    // Eccentricity vector in the node frame and the mean argument of latitude.
    cart = equinoctialToCartesian(x[0], x[1] * cos(x[4]), x[1] * sin(x[4]), x[4] + x[5], P, Q);
  } else if (kind == 3) {
    requireEllipse(kind, el[0], std::hypot(el[3], el[4]), el);
    JetVec P, Q;
    nodeFrame(x[1], x[2], P, Q);
    cart = equinoctialToCartesian(x[0], x[3], x[4], x[5], P, Q);
  } else {
    requireEllipse(kind, el[0], std::hypot(el[1], el[2]), el);
    // p = sin(i/2) cos RAAN, q = sin(i/2) sin RAAN: the frame rotated back by
    // RAAN from the node frame, smooth through i = 0:
    //   f = (1 - 2 q^2, 2 p q, -2 q c),  g = (2 p q, 1 - 2 p^2, 2 p c),
    //   c = cos(i/2) = sqrt(1 - p^2 - q^2).
    const Jet& p = x[3];
    const Jet& q = x[4];
    const Jet one = constant(1.0);
    const Jet c = sqrt(one - p * p - q * q);
    const JetVec f = {one - 2.0 * (q * q), 2.0 * (p * q), -2.0 * (q * c)};
    const JetVec g = {2.0 * (p * q), one - 2.0 * (p * p), 2.0 * (p * c)};
    cart = equinoctialToCartesian(x[0], x[1], x[2], x[5], f, g);
  }
  for (std::size_t j = 0; j < 6; ++j) {
    for (std::size_t k = 0; k < 6; ++k) C[j][k] = cart[j].d[k];
  }
  return C;
}

}  // namespace kesta
