#pragma once
// Rotation between the inertial frame of the integration (mean equator and
// equinox of J2000.0) and the Earth-fixed frame: IAU 1976 precession (to T^2),
// IAU 1980 nutation truncated to its 20 largest terms (amplitudes read from
// the nutation file of the data directory, see context/data_context.h), Greenwich apparent sidereal time from the 1982
// mean sidereal time plus the equation of the equinoxes, and polar motion.
//
// Elementary frame rotations by an angle a (c = cos a, s = sin a), by rows:
//   R1(a) = [[1, 0, 0], [0, c, s], [0, -s, c]]
//   R2(a) = [[c, 0, -s], [0, 1, 0], [s, 0, c]]
//   R3(a) = [[c, s, 0], [-s, c, 0], [0, 0, 1]]
// Matrices are Mat3, row-major: M[row][column].
//
// Reference: Seidelmann (ed.), Explanatory Supplement to the Astronomical
// Almanac (1992), sections 3.21-3.22 (precession, nutation) and 2.24
// (sidereal time); Lieske et al. (1977) A&A 58, 1.

#include <string>

#include "kesta/core/vec3.h"

namespace kesta {

class EarthOrientationTables;  // time/leap_eop.h

// Radians per arcsecond as stored for the nutation and precession angles.
inline constexpr double kRadiansPerArcsecond = 4.84813681109536e-6;

// Amplitudes of the 20-term IAU 1980 nutation series, in radians (rates in
// radians per Julian century). Term k belongs to row k of the argument
// multipliers built into nutation_angles. Immutable after construction.
class NutationCoefficients {
 public:
  static constexpr int kTerms = 20;

  // Reads 80 free-format values (blanks, commas and line breaks all separate
  // values): A1..A20 (dpsi, arcsec), B1..B20 (dpsi rate, arcsec/century),
  // C1..C20 (deps, arcsec), D1..D20 (deps rate, arcsec/century). Throws
  // DataFileError naming the file when it is missing or unreadable, or does
  // not hold exactly 80 numbers (a slash ending the values early counts the
  // values before it; text after the 80th value is ignored).
  explicit NutationCoefficients(const std::string& path);

  // Coefficients given directly in arcseconds, in the file's order (80 values).
  static NutationCoefficients fromArcseconds(const double (&values)[80]);

  const double* A() const noexcept { return a_; }
  const double* B() const noexcept { return b_; }
  const double* C() const noexcept { return c_; }
  const double* D() const noexcept { return d_; }

 private:
  NutationCoefficients() = default;
  void setFromArcseconds(const double* values);
  double a_[kTerms] = {};
  double b_[kTerms] = {};
  double c_[kTerms] = {};
  double d_[kTerms] = {};
};

// Results of the nutation series, radians.
struct NutationAngles {
  double dPsiCosEps;  // dpsi * cos(mean obliquity): the equation of the equinoxes
  double dPsiSinEps;  // dpsi * sin(mean obliquity)
  double dEps;        // nutation in obliquity
};

// Julian centuries since J2000.0 (MJD 51544.5) from an MJD, with the stored
// doubles for 1/36525 and 51544.5/36525.
double julianCenturies(double mjd);

// IAU 1980 nutation, 20 terms, at `tCenturies` Julian centuries since J2000.0
// (TT for the nutation matrix, UT1 for the equation of the equinoxes). The
// mean obliquity is 0.40909280422232897 - 0.00022696552481142927 T rad.
// (The forms without coefficients, on the command line's context, are in
// context/defaults.h.)
NutationAngles nutation_angles(const NutationCoefficients& coefficients, double tCenturies);

// Nutation matrix N = R1(-deps) R2(dpsi sin eps) R3(-dpsi cos eps) at T (TT
// centuries): returns N such that r_trueOfDate = N * r_meanOfDate.
Mat3 nutation_matrix(const NutationCoefficients& coefficients, double tCenturies);
// The same matrix from angles already evaluated.
Mat3 nutation_matrix(const NutationAngles& angles);

// IAU 1976 precession to T^2, P = R3(-z) R2(theta) R3(-zeta), at
// `tTtCenturies` Julian centuries (TT) since J2000.0: returns P such that
// r_meanOfDate = P * r_J2000. The identity at T = 0.
Mat3 precession_matrix(double tTtCenturies);

// Polar motion W = R2(-xp) R1(-yp), pole coordinates in radians: returns W
// such that r_fixed = W * r_pseudoFixed (the frame of true equator and
// Greenwich apparent sidereal time). The identity for xp = yp = 0.
Mat3 polar_motion_matrix(double xpRad, double ypRad);

// Full rotation M = W S N P at a UTC MJD, S = R3(GAST): returns M such that
// r_fixed = M * r_inertial (inertial = mean equator and equinox of J2000.0);
// its transpose maps back. Polar motion and UT1 - UTC come from the
// Earth-orientation lookup (zero outside the table); TT is UTC + 69.184 s
// whatever the date. Any finite MJD gives a matrix. Throws DataFileError
// when the tables' first lookup cannot load them.
Mat3 inertial_to_fixed_matrix(double mjdUtc, EarthOrientationTables& tables,
                              const NutationCoefficients& coefficients);

// The factors of inertial_to_fixed_matrix at a UTC MJD, for callers that
// need the pieces (stations, sidereal time): M = W * S * N * P.
struct EarthRotationChain {
  Mat3 W;       // polar motion
  Mat3 S;       // R3(GAST)
  Mat3 N;       // nutation at T_TT
  Mat3 P;       // precession at T_TT
  double gastRad;  // Greenwich apparent sidereal time (not reduced after adding the equation of the equinoxes)
};
EarthRotationChain earth_rotation_chain(double mjdUtc, EarthOrientationTables& tables,
                                        const NutationCoefficients& coefficients);

// Position and velocity in canonical units (Earth radii, Earth radii per
// canonical time unit).
struct RotatedState {
  Vec3 r;
  Vec3 v;
};

// r_fixed = M * r_inertial, with M = inertial_to_fixed_matrix(mjdUtc, tables,
// coefficients). Any length unit.
Vec3 inertial_to_fixed_position(double mjdUtc, EarthOrientationTables& tables,
                                const NutationCoefficients& coefficients, const Vec3& rInertial);
// r_inertial = M^T * r_fixed.
Vec3 fixed_to_inertial_position(double mjdUtc, EarthOrientationTables& tables,
                                const NutationCoefficients& coefficients, const Vec3& rFixed);

// State into the Earth-fixed frame: r' = M r, v' = M v + Mdot r, with Mdot a
// forward difference over 0.1 s scaled to the canonical time unit. r in
// Earth radii, v in canonical velocity units.
RotatedState inertial_to_fixed_state(double mjdUtc, EarthOrientationTables& tables,
                                     const NutationCoefficients& coefficients, const Vec3& rEarthRadii,
                                     const Vec3& vCanonical);
// State back to the inertial frame: r' = M^T r, v' = M^T v + (M^T)dot r.
RotatedState fixed_to_inertial_state(double mjdUtc, EarthOrientationTables& tables,
                                     const NutationCoefficients& coefficients, const Vec3& rEarthRadii,
                                     const Vec3& vCanonical);

}  // namespace kesta
