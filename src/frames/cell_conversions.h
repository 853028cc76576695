#pragma once
// The conversion functions of the built-in frame cells and the models they
// use. Each cell function receives the epoch in the four time scales, appends
// its rotation series (applied from the cell's from-frame to its to-frame,
// angles in rad, rates in rad/s) and leaves the two offsets zero. Pole
// coordinates and UT1 - UTC come from the Earth-orientation lookup at the
// UTC epoch; a pending error of that lookup ends the function at once.
//
// Every angle carries its analytic rate, so that the rate matrix of a chain
// is the time derivative of its rotation (velocities agree with a numerical
// derivative of the converted position). The stored Earth-rotation rates
// are scaled by dUT1/dUTC = 1 + (daily rate of UT1 - UTC)/86400.
//
// References:
//  - IAU 1976 precession: Lieske et al. (1977) A&A 58, 1; Explanatory
//    Supplement to the Astronomical Almanac (1992), section 3.211.
//  - IAU 1980 nutation (106 terms): Seidelmann (1982) Celest. Mech. 27, 79;
//    Explanatory Supplement (1992), Table 3.222.1 and 3.222.2.
//  - IAU 1982 sidereal time: Aoki et al. (1982) A&A 105, 359; equation of
//    the equinoxes with the 1994 complementary terms (IERS Conventions 1996).
//  - IERS Conventions 2003 (McCarthy & Petit, IERS Technical Note 32),
//    chapter 5: IAU 2000 precession (eq. 5.39), frame bias (eq. 5.21),
//    IAU 2000B nutation (McCarthy & Luzum 2003, Celest. Mech. 85, 37),
//    Earth rotation angle and GST (eqs. 5.14, 5.32), complementary terms of
//    the equation of the equinoxes (Table 5.2e), TIO locator s' (eq. 5.13).

#include "kesta/core/vec3.h"
#include "kesta/frames/frame_conversions.h"

namespace kesta {

// Seconds per Julian century (36525 d): rates per century become per second
// by dividing by this.
inline constexpr double kSecondsPerJulianCentury = 3155760000.0;

// IAU 1976 precession angles zeta, z, theta (rad) from the epoch T0 to T0 + t
// (Julian centuries, TDB), with their rates (rad/s) with respect to t.
// r_end = R3(-z) R2(theta) R3(-zeta) r_start.
struct PrecessionAngles {
  double zeta, z, theta;
  double zetaRate, zRate, thetaRate;
};
PrecessionAngles precessionAngles1976(double t0Centuries, double tCenturies) noexcept;

// IAU 1980 nutation, all 106 terms, at T (Julian centuries since J2000.0,
// TDB): nutation in longitude and obliquity (rad) and their rates (rad/s).
struct NutationValues {
  double dPsi, dEps;
  double dPsiRate, dEpsRate;
};
NutationValues nutation1980(double tCenturies) noexcept;

// IAU 1976 mean obliquity (rad) and its rate (rad/s) at T (TDB centuries).
double meanObliquity1976(double tCenturies) noexcept;
double meanObliquity1976Rate(double tCenturies) noexcept;

// Greenwich apparent sidereal time (rad, in [0, 2 pi)): IAU 1982 GMST of the
// UT1 epoch plus dPsi cos(meanObliquity) plus the complementary terms
// 0.00264" sin(Omega) + 0.000063" sin(2 Omega), Omega the lunar node at
// `tCenturies` (TDB).
double apparentSiderealTime1982(double mjdUt1, double dPsi, double meanObliquity, double tCenturies) noexcept;

// The 20-term IAU 1980 set with rates of the J2000 -> Earth-fixed cell: the
// 20 largest nutation terms (fundamental arguments to T^2), precession to
// T^2, a linear mean obliquity, GMST 1982 from T of UT1 with its cubic term.
struct NutationRates1980 {
  double zeta, z, theta;  // rad
  double zetaRate, thetaRate;  // rad/s (z has the rate of zeta)
  double meanObliquity, meanObliquityRate;
  double dPsi, dEps, dPsiRate, dEpsRate;
  double gmst;  // rad, UT1
  double gast;  // gmst + dPsi cos(meanObliquity), not reduced again
};
NutationRates1980 nutationRates1980(double tTdbCenturies, double tUt1Centuries) noexcept;

// IERS Conventions 2003 equinox-based quantities at a TDB and a UT1 epoch
// (MJDs): IAU 2000 precession psiA, omegaA, chiA, epsA (with the precession
// rate corrections), IAU 2000B nutation, GST from the Earth rotation angle
// and the TIO locator s', all in rad with rates in rad/s (the GST rate
// without the UT1 - UTC rate factor).
struct Iers2003Quantities {
  double psiA, omegaA, chiA, epsA;
  double psiARate, omegaARate, chiARate, epsARate;
  double dPsi, dEps, dPsiRate, dEpsRate;
  double era;  // Earth rotation angle
  double gst;  // Greenwich sidereal time, equinox based
  double gstRate;  // rad/s: Earth rotation angle rate plus the polynomial and equation-of-equinoxes rates
  double sPrime;
  double sPrimeRate;
};
Iers2003Quantities iers2003Quantities(double mjdTdb, double mjdUt1) noexcept;

// Frame bias of the IERS Conventions 2003 and 2010 (rad).
inline constexpr double kFrameBiasDPsi = -2.0253091528350866e-07;    // -0.041775"
inline constexpr double kFrameBiasDEps = -3.3060414542221477e-08;    // -0.0068192"
inline constexpr double kFrameBiasDAlpha = -7.078279744199226e-08;   // -0.0146"
inline constexpr double kObliquityJ2000 = 0.40909280422232897;       // 84381.448"

// ---- the cell functions (fc01 ... fc08) ----
// fc01 J2000 -> WGS84: 20-term set with rates, GAST, polar motion.
void cellJ2000ToWgs84(const CellContext& context, const TimeScales& time, RotationSeries& series,
                      Vec3& positionOffset, Vec3& velocityOffset);
// fc02 J2000 -> CelestTrueOfDate: IAU 1976 precession, IAU 1980 nutation.
void cellJ2000ToTrueOfDate(const CellContext& context, const TimeScales& time, RotationSeries& series,
                           Vec3& positionOffset, Vec3& velocityOffset);
// fc03 J2000 -> TEMEofDate: as fc02 with the 1976 obliquity, then the
// equation of the equinoxes back (true equator, mean equinox of date).
void cellJ2000ToTeme(const CellContext& context, const TimeScales& time, RotationSeries& series,
                     Vec3& positionOffset, Vec3& velocityOffset);
// fc04 TEMEofDate -> WGS84: the equation of the equinoxes (the same
// nutation and obliquity as fc03, so that fc04 after fc03 cancels it
// exactly), GAST 1982, polar motion.
void cellTemeToWgs84(const CellContext& context, const TimeScales& time, RotationSeries& series,
                     Vec3& positionOffset, Vec3& velocityOffset);
// fc05 ITRF -> GCRF: IERS 2003 equinox-based chain with IAU 2000B nutation.
void cellItrfToGcrf(const CellContext& context, const TimeScales& time, RotationSeries& series,
                    Vec3& positionOffset, Vec3& velocityOffset);
// fc06 TerreTrueOfDate -> WGS84: polar motion R2(-xp) then R1(-yp).
void cellPolarMotion(const CellContext& context, const TimeScales& time, RotationSeries& series,
                     Vec3& positionOffset, Vec3& velocityOffset);
// fc07 MeanOfDate -> CelestTrueOfDate: IAU 1980 nutation, 1976 obliquity.
void cellMeanToTrueOfDate(const CellContext& context, const TimeScales& time, RotationSeries& series,
                          Vec3& positionOffset, Vec3& velocityOffset);
// fc08 GCRF -> J2000: the fixed frame bias B = R1(-dEps0) R2(dPsi0 sin
// eps0) R3(dAlpha0) (IERS Conventions 2010, eq. 5.21; dPsi0 = -0.041775",
// dEps0 = -0.0068192", dAlpha0 = -0.0146", eps0 = 84381.448"), about 23 mas,
// no rates. r_J2000 = B r_GCRF. It joins the IERS 2003 frames (GCRF, ITRF)
// to the IAU 1976/1980 frames.
void cellFrameBias(const CellContext& context, const TimeScales& time, RotationSeries& series,
                   Vec3& positionOffset, Vec3& velocityOffset);

}  // namespace kesta
