// Lunar and solar point-mass attraction and their solid-Earth tides.
#include "kesta/forces/third_body.h"

#include <cmath>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/forces/force_terms.h"
#include "kesta/bodies/planets.h"
#include "kesta/time/epoch.h"

namespace kesta {

namespace {

const double kCosTidalLag = std::cos(kTidalLagRad);
const double kSinTidalLag = std::sin(kTidalLagRad);

}  // namespace

// Perturbing point-mass acceleration, -mu (b/|b|^3 + (r - b)/|r - b|^3), in
// canonical units; see third_body.h.
Vec3 pointMassPerturbation(const Vec3& rEarthRadii, const Vec3& bodyEarthRadii, double massRatio) {
  const Vec3& b = bodyEarthRadii;
  const Vec3 d{rEarthRadii[0] - b[0], rEarthRadii[1] - b[1], rEarthRadii[2] - b[2]};
  const double bNorm = norm(b);
  const double dNorm = norm(d);
  const double b3 = 1.0 / (bNorm * bNorm * bNorm);
  const double d3 = 1.0 / (dNorm * dNorm * dNorm);
  return {-massRatio * (b[0] * b3 + d[0] * d3), -massRatio * (b[1] * b3 + d[1] * d3),
          -massRatio * (b[2] * b3 + d[2] * d3)};
}

// Gradient of the lagged degree-2 tide potential, order by order; see
// third_body.h. With b^ the unit body vector, h its equatorial part turned by
// the lag (|h| = cos(delta)), p = h.r and q = sin(delta) z:
//   U0 = k0 K P2(sin delta) (1.5 z^2 - 0.5 r^2) / r^5
//   U1 = 3 k1 K p q / r^5                          (= 3 k sd cd sphi cphi cos(Delta) / r^3)
//   U2 = k2 K (1.5 p^2 - 0.75 cos^2(delta) rho^2) / r^5   (= 0.75 k cd^2 cphi^2 cos(2 Delta) / r^3)
// with K = mu / |b|^3. None of the terms divides by rho, so the z axis needs
// no special case.
Vec3 tide_perturbation(const Vec3& rEarthRadii, const Vec3& bodyEarthRadii, double massRatio) {
  const Vec3& r = rEarthRadii;
  const Vec3& b = bodyEarthRadii;
  const double bNorm = norm(b);
  const double K = massRatio / (bNorm * bNorm * bNorm);
  const double sinDelta = b[2] / bNorm;
  const double hx = (kCosTidalLag * b[0] - kSinTidalLag * b[1]) / bNorm;
  const double hy = (kSinTidalLag * b[0] + kCosTidalLag * b[1]) / bNorm;
  const double cos2Delta = (b[0] * b[0] + b[1] * b[1]) / (bNorm * bNorm);

  const double r2 = dot(r, r);
  const double inv2 = 1.0 / r2;
  const double inv5 = inv2 * inv2 / std::sqrt(r2);
  const double z = r[2];
  const double rho2 = r[0] * r[0] + r[1] * r[1];
  const double p = hx * r[0] + hy * r[1];
  const double q = sinDelta * z;

  Vec3 a{0.0, 0.0, 0.0};

  // Order 0 (zonal): k0 K P2(sd) [3 z z^ - (7.5 sphi^2 - 1.5) r] / r^5.
  {
    const double t0 = kLoveK2Order0 * (1.5 * sinDelta * sinDelta - 0.5) * K * inv5;
    const double radial = 7.5 * z * z * inv2 - 1.5;
    a[0] -= t0 * radial * r[0];
    a[1] -= t0 * radial * r[1];
    a[2] += t0 * (3.0 * z - radial * r[2]);
  }
  // Order 1: 3 k1 K [(q h + p sd z^) - 5 p q r / r^2] / r^5.
  {
    const double t1 = 3.0 * kLoveK2Order1 * K * inv5;
    const double radial = 5.0 * p * q * inv2;
    a[0] += t1 * (q * hx - radial * r[0]);
    a[1] += t1 * (q * hy - radial * r[1]);
    a[2] += t1 * (p * sinDelta - radial * r[2]);
  }
  // Order 2: k2 K [(3 p h - 1.5 cd^2 (x, y, 0)) - 5 (1.5 p^2 - 0.75 cd^2 rho^2) r / r^2] / r^5.
  {
    const double t2 = 4.0 * kLoveK2Order2Quarter * K * inv5;
    const double radial = 5.0 * (1.5 * p * p - 0.75 * cos2Delta * rho2) * inv2;
    a[0] += t2 * (3.0 * p * hx - 1.5 * cos2Delta * r[0] - radial * r[0]);
    a[1] += t2 * (3.0 * p * hy - 1.5 * cos2Delta * r[1] - radial * r[1]);
    a[2] += t2 * (-radial * r[2]);
  }
  return a;
}

// Sum of the switched-on bodies and tides; see third_body.h.
Vec3 thirdBodyAcceleration(const Vec3& rEarthRadii, const Vec3& moonEarthRadii,
                           const Vec3& sunEarthRadii, const ThirdBodySwitches& switches) {
  Vec3 a{0.0, 0.0, 0.0};
  auto add = [&a](const Vec3& term) {
    a[0] += term[0];
    a[1] += term[1];
    a[2] += term[2];
  };
  if (switches.lunar == 1) {
    add(pointMassPerturbation(rEarthRadii, moonEarthRadii, kMoonEarthMassRatio));
    if (switches.lunarTide == 1)
      add(tide_perturbation(rEarthRadii, moonEarthRadii, kMoonEarthMassRatio));
  }
  if (switches.solar == 1) {
    add(pointMassPerturbation(rEarthRadii, sunEarthRadii, kSunEarthMassRatio));
    if (switches.solarTide == 1)
      add(tide_perturbation(rEarthRadii, sunEarthRadii, kSunEarthMassRatio));
  }
  return a;
}

// Scales km to Earth radii, sums the canonical terms and returns m/s^2.
Vec3 thirdBodyPerturbationFromBodies(const Vec3& rKm, const Vec3& moonKm, const Vec3& sunKm,
                                     const ThirdBodySwitches& switches) {
  const Vec3 a = thirdBodyAcceleration(scaled(rKm, kEarthRadiiPerKm), scaled(moonKm, kEarthRadiiPerKm),
                                       scaled(sunKm, kEarthRadiiPerKm), switches);
  return scaled(a, kMS2PerAccelerationUnit);
}

// The Moon (body 10) and then the Sun (body 11) relative to the Earth
// (body 3) from planetsPV at the TT epoch, each fetched only when its switch
// is on.
Vec3 third_body_perturbation(PlanetPositions& planets, double mjdUtc, const Vec3& rKm, int K_lunar,
                             int K_lunarTide, int K_solor, int K_solarTide) {
  const double mjdTt = UTC2TT_MJD(mjdUtc);
  State6 pv{};
  Vec3 moonKm{0.0, 0.0, 0.0};
  Vec3 sunKm{0.0, 0.0, 0.0};
  if (K_lunar == 1) {
    planets.planetsPV(mjdTt, Body::kEarth, Body::kMoon, pv);
    moonKm = {pv[0], pv[1], pv[2]};
  }
  if (K_solor == 1) {
    planets.planetsPV(mjdTt, Body::kEarth, Body::kSun, pv);
    sunKm = {pv[0], pv[1], pv[2]};
  }
  return thirdBodyPerturbationFromBodies(rKm, moonKm, sunKm,
                                         {K_lunar, K_lunarTide, K_solor, K_solarTide});
}

}  // namespace kesta
