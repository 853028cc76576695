/*
 * Computes a target body's state relative to a centre body for the force models, in km and km/s,
 * from one of three sources chosen by planetsEphType_. planetsPV first asks the one-entry
 * PlanetPvCache and returns on a hit. On a miss, type 1 reads the ephemeris file in AU and AU/day
 * and scales the result, type 2 uses the trigonometric lunar series or the mean solar elements,
 * and type 3 uses the circular mean lunar elements. Types 1 and 3 store their result back in the
 * cache. An unsupported type or body pair prints a line and throws ProgramStop.
 */
#include "kesta/bodies/planets.h"

#include <cmath>
#include <iostream>

#include "kesta/context/run_context.h"
#include "kesta/core/constants.h"
#include "kesta/core/stop.h"
#include "kesta/jplde/jpl_ephemeris.h"
#include "kesta/orientation/orientation.h"

namespace kesta {

namespace {

// Body numbers of the planetary ephemeris, taken from the Body enumeration so that the pair checks
// in planetsPV compare like with like.
constexpr int kEarth = bodyNumber(Body::kEarth);
constexpr int kMoon = bodyNumber(Body::kMoon);
constexpr int kSun = bodyNumber(Body::kSun);

// JD = MJD + 2400000.5, and 51544.5 is the MJD of J2000.0, the origin of the day counts d below.
constexpr double kJdMinusMjd = 2400000.5;
constexpr double kMjdJ2000 = 51544.5;

// One periodic term: coefficient x sin or cos(constant + rate T), radians,
// T in Julian centuries from J2000.0.
struct SeriesTerm {
  // The angle is constant + ratePerCentury * T in radians, and coefficient is in radians of
  // longitude, latitude or parallax.
  double coefficient;
  double constant;
  double ratePerCentury;
};

// Ecliptic longitude terms (6.29, -1.27, 0.66, 0.21, -0.19, -0.11 degrees).
constexpr SeriesTerm kLongitudeTerms[] = {
    {0.10978120995044333, 2.3544491609403506, 8328.691119230542},
    {-0.022165681500327987, 4.523893421169302, -7214.0632959819195},
    {0.011519173063162575, 4.113741046950635, 15542.754415212463},
    {0.003665191429188092, 4.7106436511326955, 16657.382238461083},
    {-0.0033161255787892262, 6.239552075879728, 628.3019500900648},
    {-0.0019198621771937625, 3.256784384221419, 16866.932577107906},
};
// Ecliptic latitude terms (5.13, 0.28, -0.28, 0.17 degrees).
constexpr SeriesTerm kLatitudeTerms[] = {
    {0.0895353906273091, 1.6283921921107094, 8433.468121149668},
    {0.004886921905584123, 3.98284135305106, 16762.157320518032},
    {-0.004886921905584123, 5.555383009097951, 104.7752565898732},
    {0.0029670597283903604, 3.797836452339661, -7109.288039392047},
};
// Horizontal parallax terms (0.0518, 0.0095, 0.0078, 0.0028 degrees).
constexpr SeriesTerm kParallaxTerms[] = {
    {0.0009040805525330627, 2.3544491609403506, 8328.691119230542},
    {0.0001658062789394613, 4.523893421169302, -7214.0632959819195},
    {0.0001361356816555577, 4.113741046950635, 15542.754415212463},
    {0.000048869219055841225, 4.7106436511326955, 16657.382238461083},
};
// Mean lunar longitude at T = 0 and its rate; the periodic longitude terms are added to this in
// analytical_lunar_position.
constexpr double kMeanLongitudeRad = 3.8104028229540203;
constexpr double kMeanLongitudeRatePerCentury = 8399.709142452844;
constexpr double kMeanParallaxRad = 0.016594590527962087;  // 0.9508 degrees
// The obliquity enters the series only through these rounded values.
constexpr double kSinObliquity = 0.3978;
// Used with kSinObliquity to turn ecliptic longitude and latitude into equatorial axes of date.
constexpr double kCosObliquity = 0.9175;

// Mean elements of the Sun (geocentric, referred to the equator).
constexpr double kSunSemiMajorAxisEarthRadii = 23454.817450330658;
constexpr double kSunEccentricity = 0.016709;
constexpr double kSunInclinationRad = 0.4090929593627069;  // the obliquity
constexpr double kSunPerigeeRad = 4.938187461702952;
// The rates are per day of d = mjdTt - 51544.5, so perigee and mean anomaly grow linearly and are
// never reduced modulo 2 pi.
constexpr double kSunPerigeeRatePerDay = 1.5291043412407542e-07;
constexpr double kSunMeanAnomalyRad = 6.240059966692059;
constexpr double kSunMeanAnomalyRatePerDay = 0.017201965107656113;

// Mean elements of the Moon (geocentric).
constexpr double kMoonSemiMajorAxisEarthRadii = 60.268389059042214;
// A different distance from the semi-major axis above: only mean_lunar_position_eccentric uses
// this one, paired with kMoonEccentricity.
constexpr double kMoonMeanDistanceEarthRadii = 60.32294747291619;
constexpr double kMoonEccentricity = 0.05488000065088272;
constexpr double kMoonInclinationRad = 0.08953189996880512;
constexpr double kMoonNodeRad = 2.1824399818393014;
constexpr double kMoonNodeRatePerDay = -0.0009242193345523101;
constexpr double kMoonPerigeeRad = 5.555534852742874;
constexpr double kMoonPerigeeRatePerDay = 0.0028685758519123227;
constexpr double kMoonMeanAnomalyRad = 2.355555699686115;
constexpr double kMoonMeanAnomalyRatePerDay = 0.22802726677305915;

// Orders the elements as a, e, inclination, node, argument of perigee and mean anomaly for
// classicalToCartesian. The angles are linear in days from J2000.0; for example, one day later the
// node has moved by -0.000924 rad.
State6 moonElements(double mjdTt, double semiMajorAxis, double eccentricity) {
  const double d = mjdTt - kMjdJ2000;
  return {semiMajorAxis,
          eccentricity,
          kMoonInclinationRad,
          kMoonNodeRad + kMoonNodeRatePerDay * d,
          kMoonPerigeeRad + kMoonPerigeeRatePerDay * d,
          kMoonMeanAnomalyRad + kMoonMeanAnomalyRatePerDay * d};
}

// Canonical position and velocity to km and km/s.
State6 canonicalToKm(const State6& s) {
  // The first three entries are positions in Earth radii and the last three are velocities in
  // canonical units, each scaled to km or km/s.
  return {s[0] * kKmPerEarthRadius,   s[1] * kKmPerEarthRadius,   s[2] * kKmPerEarthRadius,
          s[3] * kKmSPerVelocityUnit, s[4] * kKmSPerVelocityUnit, s[5] * kKmSPerVelocityUnit};
}

}  // namespace

// Both the epoch tolerance and the pair have to match. The initial zeros only match a request for
// body 0 to body 0 near MJD 0. The cache does not record the source type, so after
// setPlanetsEphType a matching request still returns the result of the earlier source.
bool PlanetPvCache::lookup(double mjdTt, int centre, int target, State6& pv) const noexcept {
  if (std::abs(mjdTt - mjd_) < kSameEpochDays && centre == centre_ && target == target_) {
    pv = pv_;
    return true;
  }
  return false;
}

// Overwrites the single entry, so alternating between two pairs never produces a hit.
void PlanetPvCache::store(double mjdTt, int centre, int target, const State6& pv) noexcept {
  mjd_ = mjdTt;
  centre_ = centre;
  target_ = target;
  pv_ = pv;
}

PlanetPositions::PlanetPositions(std::ostream& messages, JplEphemeris* ephemeris)
    : messages_(&messages), ephemeris_(ephemeris) {}

// The default reader is taken only when first needed, and only type 1 calls this.
JplEphemeris& PlanetPositions::ephemeris() {
  if (ephemeris_ == nullptr) ephemeris_ = &defaultRunContext().planetaryEphemeris();
  return *ephemeris_;
}

// Prints first and flushes, so the line reaches the stream before the exception unwinds. It never
// returns, which is why the callers below need no code after it.
void PlanetPositions::stopUnsupportedPair(int centre, int target) {
  *messages_ << " Error:analytical planets' ephemeris doesn't "
             << "support this object or origin! (subroutine planetsPV)" << '\n';
  messages_->flush();
  throw ProgramStop{0, "planetsPV: the analytical ephemeris of type " + std::to_string(planetsEphType_) +
                           " does not support target " + std::to_string(target) + " from centre " +
                           std::to_string(centre)};
}

void PlanetPositions::planetsPV(double mjdTt, int centre, int target, State6& pv) {
  // A hit returns before computations_ is incremented, so that counter counts only misses.
  if (cache_.lookup(mjdTt, centre, target, pv)) return;

  switch (planetsEphType_) {
    case 1: {
      State6 au{};
      // PVDE takes target before centre and a Julian Date, so the TT MJD is shifted by 2400000.5.
      ephemeris().PVDE(mjdTt + kJdMinusMjd, target, centre, au);
      ++computations_;
      // AU -> Earth radii -> km and AU/day -> velocity units -> km/s, in
      // that order.
      for (int j = 0; j < 3; ++j) {
        // For example, a position of 1 AU becomes 23454.79 Earth radii, then that times
        // kKmPerEarthRadius km.
        pv[j] = au[j] * kEarthRadiiPerAu * kKmPerEarthRadius;
        pv[3 + j] = au[3 + j] * kVelocityUnitsPerAuPerDay * kKmSPerVelocityUnit;
      }
      cache_.store(mjdTt, centre, target, pv);
      return;
    }
    case 2: {
      State6 canonical{};
      // Only the geocentric Moon and Sun exist for type 2; every other pair stops the run.
      if (centre == kEarth && target == kMoon) {
        const Vec3 r = analytical_lunar_position(mjdTt);
        canonical = {r[0], r[1], r[2], 0.0, 0.0, 0.0};  // the series gives no velocity
      } else if (centre == kEarth && target == kSun) {
        canonical = mean_solar_position(mjdTt, *messages_);
      } else {
        stopUnsupportedPair(centre, target);
      }
      ++computations_;
      // Type 2 results are converted but never cached, so repeated calls recompute and, for the
      // Sun, print the warning again.
      pv = canonicalToKm(canonical);
      return;
    }
    case 3: {
      // Type 3 accepts only the geocentric Moon; the Sun is not provided.
      if (centre != kEarth || target != kMoon) stopUnsupportedPair(centre, target);
      ++computations_;
      pv = canonicalToKm(mean_lunar_position(mjdTt));
      cache_.store(mjdTt, centre, target, pv);
      return;
    }
    default:
      *messages_ << " Error: unaccepted planets ephemeris type! (subroutine planetsPV)" << '\n';
      messages_->flush();
      throw ProgramStop{0, "planetsPV: unaccepted planets ephemeris type " + std::to_string(planetsEphType_)};
  }
}

Vec3 analytical_lunar_position(double mjdTt) {
  // T counts Julian centuries from J2000.0, the unit of every SeriesTerm rate.
  const double T = mjdTt * kCenturiesPerDay - kJ2000CenturyOffset;
  double lambda = kMeanLongitudeRad + kMeanLongitudeRatePerCentury * T;
  for (const auto& term : kLongitudeTerms) {
    lambda += term.coefficient * std::sin(term.constant + term.ratePerCentury * T);
  }
  double beta = 0.0;
  for (const auto& term : kLatitudeTerms) {
    beta += term.coefficient * std::sin(term.constant + term.ratePerCentury * T);
  }
  // The parallax series uses cosines, unlike the sine series for longitude and latitude.
  double parallax = kMeanParallaxRad;
  for (const auto& term : kParallaxTerms) {
    parallax += term.coefficient * std::cos(term.constant + term.ratePerCentury * T);
  }
  // The parallax is the angle one Earth radius subtends at the Moon. The mean value 0.01659 rad
  // alone gives r of about 60.3 Earth radii.
  const double r = 1.0 / std::sin(parallax);  // Earth radii

  const double cb = std::cos(beta), sb = std::sin(beta);
  const double cl = std::cos(lambda), sl = std::sin(lambda);
  // Equator and equinox of date.
  const Vec3 ofDate = {r * (cb * cl), r * (kCosObliquity * cb * sl - kSinObliquity * sb),
                       r * (kSinObliquity * cb * sl + kCosObliquity * sb)};
  // r_meanOfDate = P r_J2000, so r_J2000 = P^T r_meanOfDate.
  const Mat3 P = precession_matrix(T);
  // The indices of P are swapped in the sum, so this applies the transpose of P without building
  // it.
  Vec3 j2000{};
  for (int i = 0; i < 3; ++i) {
    j2000[i] = P[0][i] * ofDate[0] + P[1][i] * ofDate[1] + P[2][i] * ofDate[2];
  }
  return j2000;
}

State6 mean_solar_position(double mjdTt, std::ostream& messages) {
  // The warning is written on every call, before any result is computed.
  messages << " WARNING:it may be wrong! (subroutine mean_solar_position)" << '\n';
  const double d = mjdTt - kMjdJ2000;
  // The node is held at 0 and the inclination equals the obliquity, so the orbit is the ecliptic
  // seen in equatorial axes. Only perigee and mean anomaly move with d.
  const State6 elements = {kSunSemiMajorAxisEarthRadii,
                           kSunEccentricity,
                           kSunInclinationRad,
                           0.0,
                           kSunPerigeeRad + kSunPerigeeRatePerDay * d,
                           kSunMeanAnomalyRad + kSunMeanAnomalyRatePerDay * d};
  return classicalToCartesian(elements);
}

State6 mean_lunar_position(double mjdTt) {
  // e = 0 gives a circular orbit at the semi-major axis. The result stays in the element frame
  // with no rotation applied.
  return classicalToCartesian(moonElements(mjdTt, kMoonSemiMajorAxisEarthRadii, 0.0));
}

State6 mean_lunar_position_eccentric(double mjdTt) {
  // Differs from mean_lunar_position only in distance and eccentricity; the angles come from the
  // same moonElements.
  return classicalToCartesian(moonElements(mjdTt, kMoonMeanDistanceEarthRadii, kMoonEccentricity));
}

}  // namespace kesta
