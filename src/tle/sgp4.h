#pragma once
// The SGP4/SDP4 analytical orbit model for objects given by two-line element
// sets, in the form of Vallado, Crawford, Hujsak and Kelso, "Revisiting
// Spacetrack Report #3", AIAA 2006-6753 (with Hoots and Roehrich, Spacetrack
// Report No. 3, 1980): near-Earth secular and periodic terms with drag, and
// for periods of 225 minutes or more the deep-space lunar-solar periodics and
// the 12 h and 24 h geopotential resonance integration.
//
// Positions are in km and velocities in km/s in the TEME frame of the
// element set (true equator, mean equinox of date); times are minutes since
// the element epoch.

#include <array>
#include <cstdint>

#include "kesta/core/vec3.h"

namespace kesta::tle {

// Gravity constant sets of the model, selected by their number.
enum class GravitySet : std::int32_t {
  Wgs72Old = 721,  // WGS-72 with the older mu and xke
  Wgs72 = 72,      // WGS-72: the set two-line elements are fitted with
  Wgs84 = 84,      // WGS-84
};

// The constants of one gravity set (AIAA 2006-6753, getgravconst).
struct GravityConstants {
  double muKm3S2;          // gravitational parameter, km^3/s^2
  double radiusKm;         // equatorial radius, km
  double xke;              // sqrt(mu) in Earth radii^1.5 per minute
  double minutesPerUnit;   // time unit of the model, minutes (1 / xke)
  double j2, j3, j4;       // zonal harmonics
  double j3OverJ2;
};

// The constants of the set with this selector (721, 72 or 84). Throws
// std::invalid_argument for any other selector: a model never runs on unset
// constants.
GravityConstants gravityConstants(std::int32_t selector);
GravityConstants gravityConstants(GravitySet set);

// Operation mode: 'a' reproduces the historical operational code (older
// sidereal time at epoch, node kept in [0, 2 pi) in the Lyddane branch); 'i'
// is the improved mode of AIAA 2006-6753.
enum class OperationMode : char { Afspc = 'a', Improved = 'i' };

// Error codes of the model.
enum class Sgp4Error : std::int32_t {
  None = 0,
  MeanEccentricity = 1,       // mean e >= 1 or < -0.001, or mean a < 0.95 Earth radii
  MeanMotion = 2,             // mean motion not positive
  PerturbedEccentricity = 3,  // perturbed e outside [0, 1]
  SemiLatusRectum = 4,        // semi-latus rectum negative
  SubOrbital = 5,             // epoch elements sub-orbital
  Decayed = 6,                // the object has decayed
};

// What an error code means, in words ("the object has decayed"); the text
// of warnings that name a code.
const char* sgp4ErrorText(Sgp4Error error) noexcept;

// Mean elements of one element set as the model takes them.
struct Sgp4Elements {
  double epochDaysFrom1950;  // Julian Date - 2433281.5 (days since 1949 Dec 31 0h)
  double bstar;              // drag term, 1/Earth radii
  double ndot;               // first derivative of mean motion / 2, rad/min^2 (not used by the model)
  double nddot;              // second derivative / 6, rad/min^3 (not used by the model)
  double ecc;                // eccentricity
  double argpRad;            // argument of perigee
  double inclRad;            // inclination
  double meanAnomalyRad;     // mean anomaly
  double meanMotionRadMin;   // Kozai mean motion, rad/min
  double raanRad;            // right ascension of the ascending node
};

struct Sgp4LaneAccess;  // the vector kernels' view of the coefficients (sgp4_batch.cpp)

// The model state of one object. Initialise once from mean elements, then
// propagate to any time. The state of the resonance integrator is cached
// between calls (results do not depend on the order of calls), so one object
// serves one thread at a time; give each thread its own objects.
class Sgp4 {
 public:
  // Initialises the model. Throws std::invalid_argument for an unknown
  // gravity selector. Returns the error code of the model at epoch (the
  // state at tsince = 0 is computed as part of the initialisation); on an
  // error other than None the object must not be propagated. A perigee below
  // the surface at epoch is not an error here (see subOrbitalAtEpoch()).
  Sgp4Error init(const Sgp4Elements& elements, std::int32_t gravitySelector,
                 OperationMode mode = OperationMode::Improved);

  // State at tsince minutes from epoch: position in km and velocity in km/s,
  // TEME. Returns the model's error code; on error the outputs are filled
  // only for Decayed (the last computed state) and are zero otherwise. After
  // an initialisation that refused the elements (codes 1 and 2 at epoch)
  // every call returns that code.
  // Throws std::logic_error when the object was never initialised.
  Sgp4Error propagate(double tsinceMin, Vec3& rKm, Vec3& vKmS);

  bool initialised() const noexcept { return initialised_; }
  bool deepSpace() const noexcept { return deepSpace_; }
  // True when the perigee of the epoch elements lies below the Earth's
  // surface (the historical error 5); the model still runs.
  bool subOrbitalAtEpoch() const noexcept { return subOrbital_; }
  // 1 for 24 h (synchronous) resonance, 2 for 12 h resonance, 0 for none.
  int resonance() const noexcept { return irez_; }
  const Sgp4Elements& elements() const noexcept { return el_; }
  const GravityConstants& constants() const noexcept { return gc_; }
  // Brouwer (un-Kozai'd) mean motion, rad/min, and semi-major axis, Earth radii.
  double meanMotionBrouwer() const noexcept { return no_; }
  double semiMajorAxis() const noexcept { return a_; }
  // Greenwich sidereal angle at epoch, radians.
  double gstoRad() const noexcept { return gsto_; }
  // The model's internal coefficients, for the scratch record.
  static constexpr int kCoefficientCount = 98;
  std::array<double, kCoefficientCount> coefficients() const noexcept;

 private:
  friend struct Sgp4LaneAccess;
  void initDeepSpace(double cosio, double sinio, double eccsq);
  void deepSecular(double t, double& em, double& argpm, double& inclm,
                   double& mm, double& nodem, double& nm);
  void lunarSolarPeriodics(double t, double& ep, double& inclp, double& nodep,
                           double& argpp, double& mp) const noexcept;

  Sgp4Elements el_{};
  GravityConstants gc_{};
  OperationMode mode_ = OperationMode::Improved;
  bool initialised_ = false;
  bool deepSpace_ = false;
  bool simple_ = false;  // perigee below 220 km: truncated drag terms
  bool subOrbital_ = false;
  Sgp4Error initError_ = Sgp4Error::None;  // elements refused before the model was set up

  // near-Earth
  double no_ = 0, a_ = 0, aoPow_ = 0, gsto_ = 0;
  double con41_ = 0, x1mth2_ = 0, x7thm1_ = 0;
  double cc1_ = 0, cc4_ = 0, cc5_ = 0, d2_ = 0, d3_ = 0, d4_ = 0;
  double delmo_ = 0, eta_ = 0, argpdot_ = 0, omgcof_ = 0, sinmao_ = 0;
  double t2cof_ = 0, t3cof_ = 0, t4cof_ = 0, t5cof_ = 0;
  double xlcof_ = 0, aycof_ = 0, xmcof_ = 0, nodecf_ = 0, mdot_ = 0, nodedot_ = 0;
  double cosio_ = 0, sinio_ = 0;

  // deep space: lunar-solar periodic coefficients
  double e3_ = 0, ee2_ = 0, se2_ = 0, se3_ = 0, sgh2_ = 0, sgh3_ = 0, sgh4_ = 0;
  double sh2_ = 0, sh3_ = 0, si2_ = 0, si3_ = 0, sl2_ = 0, sl3_ = 0, sl4_ = 0;
  double xgh2_ = 0, xgh3_ = 0, xgh4_ = 0, xh2_ = 0, xh3_ = 0, xi2_ = 0, xi3_ = 0;
  double xl2_ = 0, xl3_ = 0, xl4_ = 0, zmol_ = 0, zmos_ = 0;
  // deep space: secular rates and resonance
  int irez_ = 0;
  double dedt_ = 0, didt_ = 0, dmdt_ = 0, dnodt_ = 0, domdt_ = 0;
  double d2201_ = 0, d2211_ = 0, d3210_ = 0, d3222_ = 0, d4410_ = 0, d4422_ = 0;
  double d5220_ = 0, d5232_ = 0, d5421_ = 0, d5433_ = 0;
  double del1_ = 0, del2_ = 0, del3_ = 0, xfact_ = 0, xlamo_ = 0;
  // resonance integrator cache: time reached (min), mean longitude, mean motion
  double atime_ = 0, xli_ = 0, xni_ = 0;
};

// Greenwich mean sidereal time (IAU 1982 expression) of a UT1 Julian Date,
// radians in [0, 2 pi).
double gmst(double jdUt1);

// Two-part Julian Date of a calendar date and time: first part the Julian
// Date of 0 h (plus any whole days of the time), second part the day fraction.
struct TwoPartJd {
  double jd;
  double fraction;
};
TwoPartJd ymdhms2jd(std::int32_t year, std::int32_t month, std::int32_t day,
                    std::int32_t hour, std::int32_t minute, double second);

struct CalendarTime {
  std::int32_t year, month, day, hour, minute;
  double second;
};
// Month, day, hour, minute and second of a day of the year (1.0 = Jan 1 0h).
CalendarTime doy2mdhms(std::int32_t year, double dayOfYear);
// Calendar date and time of a two-part Julian Date.
CalendarTime jd2ymdhms(double jd, double fraction);

}  // namespace kesta::tle
