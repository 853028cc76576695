// Gauss's variational equations for the non-singular elements
// (a, i, Omega, xi = e cos w, eta = e sin w, lambda = w + M), canonical units.
// Written so that no term divides by the eccentricity.
#include <cmath>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/propagation/equations_of_motion.h"

namespace kesta {

namespace {

// Quantities of the osculating orbit that the rates need.
struct OrbitGeometry {
  double n;        // mean motion a^(-3/2)
  double na;       // n a
  double aOverR;   // a / r
  double s;        // sqrt(1 - e^2)
  double beta;     // 1 / (1 + s)
  double u;        // argument of latitude f + w
  double uTilde;   // E + w
  double pOverR;   // p / r
};

OrbitGeometry geometryOf(const State6& elements, State6& classical) {
  OrbitGeometry g{};
  const double a = elements[0];
  g.n = std::sqrt(a) / (a * a);
  g.na = a * g.n;
  classical = nonsingularToClassical(elements);
  const double e = classical[1];
  const double w = classical[4];
  const double E = solveKepler(e, classical[5]);
  const double eCosE = e * std::cos(E);
  g.aOverR = 1.0 / (1.0 - eCosE);
  g.s = std::sqrt(1.0 - e * e);
  g.beta = 1.0 / (1.0 + g.s);
  // f - E from e sin E without dividing by e.
  const double fMinusE = std::asin(e * std::sin(E) * g.aOverR * (1.0 - eCosE * g.beta));
  g.uTilde = E + w;
  g.u = fMinusE + g.uTilde;
  g.pOverR = (1.0 - e * e) * g.aOverR;
  return g;
}

State6 ratesOf(const State6& y, const OrbitGeometry& g, const Vec3& accel) {
  const double inclination = y[1];
  const double xi = y[3];
  const double eta = y[4];
  const double cosU = std::cos(g.u);
  const double sinU = std::sin(g.u);
  const double cosUt = std::cos(g.uTilde);
  const double sinUt = std::sin(g.uTilde);
  const double cosI = std::cos(inclination);
  const double sinI = std::sin(inclination);
  const Vec3 stw =
      rswComponentsFromTrig(std::cos(y[2]), std::sin(y[2]), cosI, sinI, cosU, sinU, accel);
  const double S = stw[0];
  const double T = stw[1];
  const double W = stw[2];
  const double eSinF = xi * sinU - eta * cosU;
  const double eCosF = xi * cosU + eta * sinU;
  const double eCosE = xi * cosUt + eta * sinUt;
  const double rOverP = 1.0 / g.pOverR;
  const double sOverNa = g.s / g.na;

  State6 rates;
  rates[0] = 2.0 * (eSinF * S + g.pOverR * T) / (g.n * g.s);
  rates[1] = W * cosU / (g.na * g.s * g.aOverR);
  rates[2] = W * sinU / (g.na * g.s * g.aOverR * sinI);
  rates[3] = eta * cosI * rates[2] +
             sOverNa * (S * sinU + (T / g.s) * (cosUt + g.s * cosU - g.beta * xi * eCosE));
  rates[4] = -xi * cosI * rates[2] -
             sOverNa * (S * cosU - (T / g.s) * (sinUt + g.s * sinU - g.beta * eta * eCosE));
  rates[5] = g.n - cosI * rates[2] +
             sOverNa * (g.beta * ((1.0 + rOverP) * T * eSinF - S * eCosF) -
                        2.0 * g.s * rOverP * S);
  return rates;
}

}  // namespace

State6 elementRates(double tTimeUnits, const State6& elements, ForceModel& model) {
  const double mjdUtc = tTimeUnits * kDaysPerTimeUnit;
  State6 classical;
  const OrbitGeometry g = geometryOf(elements, classical);
  // With no force term switched on the acceleration is exactly zero whatever
  // the state, so the Cartesian state is not formed.
  Vec3 accel{0.0, 0.0, 0.0};
  if (model.anyForceTerm()) {
    accel = perturbingAcceleration(mjdUtc, classicalToCartesian(classical), model);
  }
  return ratesOf(elements, g, accel);
}

State6 elementRatesForAcceleration(const State6& elements, const Vec3& accel) {
  State6 classical;
  const OrbitGeometry g = geometryOf(elements, classical);
  return ratesOf(elements, g, accel);
}

Vec3 rswComponentsFromState(const Vec3& position, const Vec3& velocity, const Vec3& accel) {
  const double r = std::sqrt(dotProduct(position, position));
  const Vec3 radial{position[0] / r, position[1] / r, position[2] / r};
  const Vec3 h = cross(position, velocity);
  const double hNorm = std::sqrt(dotProduct(h, h));
  const Vec3 normal{h[0] / hNorm, h[1] / hNorm, h[2] / hNorm};
  const Vec3 transverse = cross(normal, radial);
  return {dotProduct(accel, radial), dotProduct(accel, transverse), dotProduct(accel, normal)};
}

}  // namespace kesta
