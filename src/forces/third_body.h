#pragma once
// Lunar and solar point-mass attraction and the degree-2 solid-Earth tide
// they raise, in canonical units (lengths in Earth radii, GM of the Earth = 1,
// accelerations in units of 9.79828762253515 m/s^2). The public force term
// third_body_perturbation (forces/force_terms.h) wraps these with the Sun and
// Moon positions of the planetary ephemeris.

#include "kesta/core/vec3.h"

namespace kesta {

// Moon / Earth and Sun / Earth gravitational-parameter ratios, as stored.
inline constexpr double kMoonEarthMassRatio = 0.012300037226627106;
inline constexpr double kSunEarthMassRatio = 332946.0386460711;

// Love number k2 of the three orders of the tide, as stored: order 0 uses
// 0.299, order 1 0.29899999999999993 and order 2 4 x 0.07474999999999998.
inline constexpr double kLoveK2Order0 = 0.299;
inline constexpr double kLoveK2Order1 = 0.29899999999999993;
inline constexpr double kLoveK2Order2Quarter = 0.07474999999999998;

// The tidal bulge leads the raising body by this angle in right ascension (rad).
inline constexpr double kTidalLagRad = 0.0436;

// Perturbing acceleration of a point mass on a geocentric satellite: the
// body's attraction on the satellite minus its attraction on the Earth,
//   -mu (b/|b|^3 + (r - b)/|r - b|^3).
// rEarthRadii, bodyEarthRadii: geocentric inertial positions (Earth radii);
// massRatio: body GM / Earth GM. Returns canonical acceleration. No softening:
// the term grows without bound as the satellite approaches the body.
Vec3 pointMassPerturbation(const Vec3& rEarthRadii, const Vec3& bodyEarthRadii, double massRatio);

// Degree-2 solid-Earth tide raised by one body, as the gradient of
//   U = k2 mu / (|b|^3 |r|^3) P2(cos theta'),
// theta' being the angle between r and the body direction advanced by
// kTidalLagRad about the z axis (the bulge leads the body). The potential is
// split by the addition theorem into its zonal, order-1 and order-2 parts,
// each with its stored k2, and each part is differentiated in Cartesian form,
// so the result is finite and continuous everywhere except at r = 0 -
// including on the z axis, where the right ascension of the satellite is
// undefined but the gradient is not.
// rEarthRadii, bodyEarthRadii: geocentric inertial positions (Earth radii);
// massRatio: body GM / Earth GM. Returns canonical acceleration.
Vec3 tide_perturbation(const Vec3& rEarthRadii, const Vec3& bodyEarthRadii, double massRatio);

// Switches of the third-body term; a switch is on when it equals 1.
struct ThirdBodySwitches {
  int lunar = 0;
  int lunarTide = 0;
  int solar = 0;
  int solarTide = 0;
};

// The whole third-body term from given Moon and Sun positions: each body's
// point-mass perturbation when its switch is on, plus its tide when the tide
// switch is on too (a tide switch without its body switch adds nothing).
// Positions geocentric inertial in Earth radii; returns canonical acceleration.
Vec3 thirdBodyAcceleration(const Vec3& rEarthRadii, const Vec3& moonEarthRadii,
                           const Vec3& sunEarthRadii, const ThirdBodySwitches& switches);

// The same from positions in km, in m/s^2: the third-body term once the Moon
// and Sun positions (geocentric, inertial, km) are known.
Vec3 thirdBodyPerturbationFromBodies(const Vec3& rKm, const Vec3& moonKm, const Vec3& sunKm,
                                     const ThirdBodySwitches& switches);

}  // namespace kesta
