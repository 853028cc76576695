#pragma once
// Positions and velocities of the Sun, the Moon and the planets for the
// force models: a target body relative to a centre body at a TT epoch, in
// km and km/s, in the inertial frame of the integration (mean equator and
// equinox of J2000.0, the axes of the planetary ephemeris).
//
// Body numbers are those of the planetary ephemeris: 3 Earth, 10 Moon,
// 11 Sun, and the others of jplde/jpl_ephemeris.h.
//
// Sources (planetsEphType):
//   1 the planetary ephemeris file (default; the only one the program uses);
//   2 low-precision formulas: a trigonometric series for the Moon and mean
//     Keplerian elements for the Sun;
//   3 mean circular elements for the Moon.

#include <iosfwd>

#include "kesta/core/body_numbers.h"
#include "kesta/core/elements.h"
#include "kesta/core/vec3.h"

namespace kesta {

class JplEphemeris;

// Earth radii per AU (for an AU of 149597870 km) and canonical velocity
// units per AU/day, as stored. Ephemeris-file states are multiplied by
// these and then by the km per Earth radius and km/s per velocity unit.
inline constexpr double kEarthRadiiPerAu = 23454.79352644126;
inline constexpr double kVelocityUnitsPerAuPerDay = 219.02297703660653;

// The last computed result of planetsPV, kept so that a repeated request
// for the same pair at the same epoch (within 1e-8 day) costs nothing.
// It starts with zeros (no body) and is overwritten by every stored result,
// never cleared. Not thread-safe.
class PlanetPvCache {
 public:
  static constexpr double kSameEpochDays = 1e-8;

  // True, with the stored result in pv, when |mjdTt - stored epoch| < 1e-8
  // day and centre and target equal the stored ones.
  bool lookup(double mjdTt, int centre, int target, State6& pv) const noexcept;
  void store(double mjdTt, int centre, int target, const State6& pv) noexcept;

  double mjd() const noexcept { return mjd_; }
  int centre() const noexcept { return centre_; }
  int target() const noexcept { return target_; }

 private:
  double mjd_ = 0.0;
  int centre_ = 0;
  int target_ = 0;
  State6 pv_{};
};

// The run state of planetsPV: the source setting, the one-entry cache and
// the ephemeris reader it uses. Not thread-safe.
//
// Failures print their line on the message stream and throw ProgramStop{0}:
// an unsupported planetsEphType, or a pair that the analytical sources do
// not provide. Errors of the ephemeris file are those of JplEphemeris.
class PlanetPositions {
 public:
  // `ephemeris` null: the reader of defaultRunContext(), taken
  // on first use of type 1. Lines go to `messages`.
  explicit PlanetPositions(std::ostream& messages, JplEphemeris* ephemeris = nullptr);

  void setPlanetsEphType(int type) noexcept { planetsEphType_ = type; }
  int planetsEphType() const noexcept { return planetsEphType_; }

  // Target relative to centre at the TT Modified Julian Date mjdTt:
  // position in km, velocity in km/s. Type 1 asks the ephemeris file for
  // JD mjdTt + 2400000.5 (in AU, AU/day) and converts; type 2 gives the
  // geocentric Moon (position only, velocity 0) or Sun; type 3 the
  // geocentric Moon. Types 1 and 3 fill the cache, type 2 does not.
  void planetsPV(double mjdTt, int centre, int target, State6& pv);
  void planetsPV(double mjdTt, Body centre, Body target, State6& pv) {
    planetsPV(mjdTt, bodyNumber(centre), bodyNumber(target), pv);
  }

  const PlanetPvCache& cache() const noexcept { return cache_; }
  // Number of results computed (cache misses) so far.
  long computations() const noexcept { return computations_; }

 private:
  JplEphemeris& ephemeris();
  [[noreturn]] void stopUnsupportedPair(int centre, int target);

  std::ostream* messages_;
  JplEphemeris* ephemeris_;
  int planetsEphType_ = 1;
  PlanetPvCache cache_;
  long computations_ = 0;
};

// planetsPV without run state, on the program's force model, is in
// propagation/default_force_model.h.

// The geocentric Moon of the low-precision trigonometric series (ecliptic
// longitude, latitude and parallax, a few terms each; errors of a few
// tenths of a degree), rotated from the equator of date to J2000 with the
// transpose of the precession matrix. Earth radii.
Vec3 analytical_lunar_position(double mjdTt);

// The geocentric Sun from mean Keplerian elements referred to the equator
// (inclination = the obliquity), in canonical units (Earth radii, velocity
// unit 7.905366149846076 km/s). Writes
// " WARNING:it may be wrong! (subroutine mean_solar_position)" to
// `messages` on every call.
State6 mean_solar_position(double mjdTt, std::ostream& messages);

// The geocentric Moon from mean circular elements (a = 60.268389059042214
// Earth radii, e = 0, inclination 0.0895 rad, linear node, perigee and mean
// anomaly), converted as they stand, without a frame rotation. Canonical
// units.
State6 mean_lunar_position(double mjdTt);
// The same elements with the mean distance a = 60.32294747291619 Earth
// radii and eccentricity e = 0.05488000065088272.
State6 mean_lunar_position_eccentric(double mjdTt);

}  // namespace kesta
