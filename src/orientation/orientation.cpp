// Precession, nutation, sidereal time and polar motion between the inertial
// frame (mean equator and equinox of J2000.0) and the Earth-fixed frame.

#include "kesta/orientation/orientation.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>

#include "kesta/core/constants.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"
#include "kesta/time/leap_eop.h"

namespace kesta {

namespace {

// 69.184 s in days: TT is always UTC + 69.184 s here, whatever the date.
constexpr double kTtMinusUtcDays = 0.0008007407407407408;

// Step of the forward difference for the rotation rate: 0.1 s in days, and
// the factor that turns a change over 0.1 s into a rate per canonical time
// unit (806.81099130673265 s / 0.1 s).
constexpr double kRateStepDays = 1.1574074074074074e-6;
constexpr double kRatePerCanonicalTimeUnit = 8068.1099130673265;

// Argument multipliers of the 20 terms: l, l', F, D, Omega.
constexpr int kMultipliers[NutationCoefficients::kTerms][5] = {
    {0, 0, 0, 0, 1},  {0, 0, 2, -2, 2}, {0, 0, 2, 0, 2},  {0, 0, 0, 0, 2},  {0, 1, 0, 0, 0},
    {1, 0, 0, 0, 0},  {0, 1, 2, -2, 2}, {0, 0, 2, 0, 1},  {1, 0, 2, 0, 2},  {0, -1, 2, -2, 2},
    {1, 0, 0, -2, 0}, {0, 0, 2, -2, 1}, {-1, 0, 2, 0, 2}, {1, 0, 0, 0, 1},  {0, 0, 0, 2, 0},
    {-1, 0, 2, 2, 2}, {-1, 0, 0, 0, 1}, {1, 0, 2, 0, 1},  {2, 0, 0, -2, 0}, {-2, 0, 2, 0, 1}};

// Fundamental arguments: polynomial in degrees (constant, T, T^2) plus whole
// revolutions per century in radians.
struct FundamentalArgument {
  double c0Deg, c1Deg, c2Deg, revolutionsRad;
};
constexpr FundamentalArgument kFundamental[5] = {
    // l, mean anomaly of the Moon (1325 rev/century)
    {134.96298138888886, 198.86739805555555, 0.008697222222222223, 8325.220532012952},
    // l', mean anomaly of the Sun (99 rev/century)
    {357.5277233333333, 359.05034, -0.00016027777777777777, 622.0353454107791},
    // F, Moon's argument of latitude (1342 rev/century)
    {93.27191027777778, 82.01753805555555, -0.0036825, 8432.034682235004},
    // D, elongation of the Moon from the Sun (1236 rev/century)
    {297.8503630555556, 307.11148000000003, -0.0019141666666666667, 7766.017039673969},
    // Omega, ascending node of the Moon (-5 rev/century)
    {125.04452222222223, -134.13626083333332, 0.0020708333333333334, -31.41592653589793},
};

Mat3 multiply(const Mat3& a, const Mat3& b) noexcept {
  Mat3 m{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      m[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
  }
  return m;
}

Vec3 rotate(const Mat3& m, const Vec3& r) noexcept {
  return {m[0][0] * r[0] + m[0][1] * r[1] + m[0][2] * r[2],
          m[1][0] * r[0] + m[1][1] * r[1] + m[1][2] * r[2],
          m[2][0] * r[0] + m[2][1] * r[1] + m[2][2] * r[2]};
}

Vec3 rotateBack(const Mat3& m, const Vec3& r) noexcept {
  return {m[0][0] * r[0] + m[1][0] * r[1] + m[2][0] * r[2],
          m[0][1] * r[0] + m[1][1] * r[1] + m[2][1] * r[2],
          m[0][2] * r[0] + m[1][2] * r[1] + m[2][2] * r[2]};
}

// R3(a) as a frame rotation.
Mat3 rotation3(double a) noexcept {
  const double c = std::cos(a);
  const double s = std::sin(a);
  return Mat3{{{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}}};
}

// Greenwich mean sidereal time (1982), radians, reduced keeping the sign of
// its argument, from UT1 Julian centuries. The constants are hours:
// 18.6973746 h = 4.894961223731366 rad, 879000.0513367 h per century,
// 0.093104 s / 3600; 0.2617993877991494 = pi/12 turns hours into radians.
double greenwichMeanSiderealTime(double tUt1) noexcept {
  return std::fmod((0.000025862222222222222 * tUt1 + 879000.0513367) * tUt1 * 0.2617993877991494 +
                       4.894961223731366,
                   kTwoPi);
}

// The rotation of inertial_to_fixed_matrix from its inputs; `chain` receives
// the factors when given.
Mat3 rotationAt(double mjdUtc, EarthOrientationTables& tables, const NutationCoefficients& nc,
                EarthRotationChain* chain) {
  const EopValues& eop = tables.syncEOP(mjdUtc);
  const double tUt1 = julianCenturies(mjdUtc + eop.ut1MinusUtc * kDaysPerSecond);
  const double tTt = julianCenturies(mjdUtc + kTtMinusUtcDays);

  const Mat3 W = polar_motion_matrix(eop.xp, eop.yp);
  // The series is evaluated twice on purpose: at UT1 for the equation of the
  // equinoxes and at TT for the nutation matrix.
  const double equationOfEquinoxes = nutation_angles(nc, tUt1).dPsiCosEps;
  const double gast = greenwichMeanSiderealTime(tUt1) + equationOfEquinoxes;  // not reduced again
  const Mat3 S = rotation3(gast);
  const Mat3 N = nutation_matrix(nutation_angles(nc, tTt));
  const Mat3 P = precession_matrix(tTt);
  if (chain != nullptr) {
    *chain = EarthRotationChain{W, S, N, P, gast};
  }
  return multiply(multiply(W, S), multiply(N, P));
}

Mat3 rateOf(const Mat3& m0, const Mat3& m1) noexcept {
  Mat3 d{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      d[i][j] = (m1[i][j] - m0[i][j]) * kRatePerCanonicalTimeUnit;
    }
  }
  return d;
}

}  // namespace

// ---- nutation coefficients ----

NutationCoefficients::NutationCoefficients(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    throw DataFileError(path, "cannot be opened");
  }
  // One read of up to 81 values: exactly 80 must come before the end of
  // the file. NaN marks a value not read, since a slash ends the read and
  // leaves the rest as they were, which must not pass for coefficients of
  // 0; an 81st value means the series is shifted by an extra line or value.
  constexpr double kUnread = std::numeric_limits<double>::quiet_NaN();
  double values[4 * kTerms + 1];
  std::fill(std::begin(values), std::end(values), kUnread);
  const auto countRead = [&values] {
    return std::count_if(std::begin(values), std::end(values), [](double v) { return !std::isnan(v); });
  };
  try {
    fortran::listRead(in, {std::span<double>(values)});
  } catch (const fortran::EndOfInput&) {
    // counted below
  } catch (const fortran::ReadError& e) {
    // Text after the 80th value is a comment; text before it is damage.
    if (countRead() < 4 * kTerms) {
      throw DataFileError(path, std::string("unreadable nutation coefficient: ") + e.what());
    }
  }
  const auto read = countRead();
  if (read < 4 * kTerms) {
    throw DataFileError(path, "holds " + std::to_string(read) + " nutation coefficients, fewer than 80");
  }
  if (read > 4 * kTerms) {
    throw DataFileError(path, "holds more than 80 nutation coefficients");
  }
  setFromArcseconds(values);
}

NutationCoefficients NutationCoefficients::fromArcseconds(const double (&values)[80]) {
  NutationCoefficients c;
  c.setFromArcseconds(values);
  return c;
}

void NutationCoefficients::setFromArcseconds(const double* values) {
  for (int k = 0; k < kTerms; ++k) {
    a_[k] = values[k] * kRadiansPerArcsecond;
    b_[k] = values[kTerms + k] * kRadiansPerArcsecond;
    c_[k] = values[2 * kTerms + k] * kRadiansPerArcsecond;
    d_[k] = values[3 * kTerms + k] * kRadiansPerArcsecond;
  }
}

// ---- time argument ----

double julianCenturies(double mjd) { return mjd * kCenturiesPerDay - kJ2000CenturyOffset; }

// ---- nutation ----

NutationAngles nutation_angles(const NutationCoefficients& nc, double t) {
  // Unit phasors of the fundamental arguments and of their doubles. The
  // sine and cosine of each term's argument (a combination of the five with
  // multipliers from -2 to 2) are then products of these phasors: 5 sine and
  // cosine evaluations instead of 20. The products agree with sin and cos of
  // the summed argument to a few units in the last place, well below 1e-18
  // rad in the angles (4e-20 rad over a million epochs within a century of
  // J2000), at half the cost of the series.
  double cosArg[2][5];
  double sinArg[2][5];
  for (int i = 0; i < 5; ++i) {
    const FundamentalArgument& f = kFundamental[i];
    const double arg =
        std::fmod((f.c0Deg + (f.c1Deg + f.c2Deg * t) * t) * kRadiansPerDegree + f.revolutionsRad * t, kTwoPi);
    const double c = std::cos(arg);
    const double s = std::sin(arg);
    cosArg[0][i] = c;
    sinArg[0][i] = s;
    cosArg[1][i] = c * c - s * s;
    sinArg[1][i] = 2.0 * s * c;
  }
  const double* A = nc.A();
  const double* B = nc.B();
  const double* C = nc.C();
  const double* D = nc.D();
  double dPsi = 0.0;
  double dEps = 0.0;
  for (int k = 0; k < NutationCoefficients::kTerms; ++k) {
    const int* m = kMultipliers[k];
    double c = 1.0;  // cos and sin of the term's argument, built factor by factor
    double s = 0.0;
    for (int i = 0; i < 5; ++i) {
      if (m[i] == 0) {
        continue;
      }
      const int power = (m[i] > 0 ? m[i] : -m[i]) - 1;  // 0 for |m| = 1, 1 for |m| = 2
      const double fc = cosArg[power][i];
      const double fs = m[i] > 0 ? sinArg[power][i] : -sinArg[power][i];
      const double nextC = c * fc - s * fs;
      s = s * fc + c * fs;
      c = nextC;
    }
    dPsi += (A[k] + B[k] * t) * s;
    dEps += (C[k] + D[k] * t) * c;
  }
  const double meanObliquity = 0.40909280422232897 - 0.00022696552481142927 * t;
  return {dPsi * std::cos(meanObliquity), dPsi * std::sin(meanObliquity), dEps};
}

Mat3 nutation_matrix(const NutationCoefficients& coefficients, double tCenturies) {
  return nutation_matrix(nutation_angles(coefficients, tCenturies));
}

Mat3 nutation_matrix(const NutationAngles& angles) {
  // N = R1(-e) R2(b) R3(-a), composed from the three small angles.
  const double ca = std::cos(angles.dPsiCosEps), sa = std::sin(angles.dPsiCosEps);
  const double cb = std::cos(angles.dPsiSinEps), sb = std::sin(angles.dPsiSinEps);
  const double ce = std::cos(angles.dEps), se = std::sin(angles.dEps);
  return Mat3{{{ca * cb, -sa * cb, -sb},
               {ce * sa - se * sb * ca, ce * ca + se * sb * sa, -se * cb},
               {se * sa + ce * sb * ca, se * ca - ce * sb * sa, ce * cb}}};
}

// ---- precession ----

Mat3 precession_matrix(double t) {
  // IAU 1976 angles in arcseconds, stopped at T^2.
  const double zeta = (2306.2181 * t + 0.30188 * t * t) * kRadiansPerArcsecond;
  const double z = (2306.2181 * t + 1.09468 * t * t) * kRadiansPerArcsecond;
  const double theta = (2004.3109 * t - 0.42665 * t * t) * kRadiansPerArcsecond;
  const double cz = std::cos(z), sz = std::sin(z);
  const double ct = std::cos(theta), st = std::sin(theta);
  const double cZ = std::cos(zeta), sZ = std::sin(zeta);
  // P = R3(-z) R2(theta) R3(-zeta)
  return Mat3{{{cz * ct * cZ - sz * sZ, -cz * ct * sZ - sz * cZ, -cz * st},
               {sz * ct * cZ + cz * sZ, -sz * ct * sZ + cz * cZ, -sz * st},
               {st * cZ, -st * sZ, ct}}};
}

// ---- polar motion ----

Mat3 polar_motion_matrix(double xp, double yp) {
  // W = R2(-xp) R1(-yp)
  const double cx = std::cos(xp), sx = std::sin(xp);
  const double cy = std::cos(yp), sy = std::sin(yp);
  return Mat3{{{cx, sx * sy, sx * cy}, {0.0, cy, -sy}, {-sx, cx * sy, cx * cy}}};
}

// ---- the full rotation ----

Mat3 inertial_to_fixed_matrix(double mjdUtc, EarthOrientationTables& tables,
                              const NutationCoefficients& coefficients) {
  return rotationAt(mjdUtc, tables, coefficients, nullptr);
}

EarthRotationChain earth_rotation_chain(double mjdUtc, EarthOrientationTables& tables,
                                        const NutationCoefficients& coefficients) {
  EarthRotationChain chain{};
  rotationAt(mjdUtc, tables, coefficients, &chain);
  return chain;
}

Vec3 inertial_to_fixed_position(double mjdUtc, EarthOrientationTables& tables,
                                const NutationCoefficients& coefficients, const Vec3& rInertial) {
  return rotate(inertial_to_fixed_matrix(mjdUtc, tables, coefficients), rInertial);
}

Vec3 fixed_to_inertial_position(double mjdUtc, EarthOrientationTables& tables,
                                const NutationCoefficients& coefficients, const Vec3& rFixed) {
  return rotateBack(inertial_to_fixed_matrix(mjdUtc, tables, coefficients), rFixed);
}

RotatedState inertial_to_fixed_state(double mjdUtc, EarthOrientationTables& tables,
                                     const NutationCoefficients& coefficients, const Vec3& r, const Vec3& v) {
  const Mat3 m0 = inertial_to_fixed_matrix(mjdUtc, tables, coefficients);
  const Mat3 m1 = inertial_to_fixed_matrix(mjdUtc + kRateStepDays, tables, coefficients);
  const Mat3 mDot = rateOf(m0, m1);
  const Vec3 mv = rotate(m0, v);
  const Vec3 mDotR = rotate(mDot, r);
  return {rotate(m0, r), {mv[0] + mDotR[0], mv[1] + mDotR[1], mv[2] + mDotR[2]}};
}

RotatedState fixed_to_inertial_state(double mjdUtc, EarthOrientationTables& tables,
                                     const NutationCoefficients& coefficients, const Vec3& r, const Vec3& v) {
  const Mat3 m0 = inertial_to_fixed_matrix(mjdUtc, tables, coefficients);
  const Mat3 m1 = inertial_to_fixed_matrix(mjdUtc + kRateStepDays, tables, coefficients);
  const Mat3 mDot = rateOf(m0, m1);
  const Vec3 mv = rotateBack(m0, v);
  const Vec3 mDotR = rotateBack(mDot, r);
  return {rotateBack(m0, r), {mv[0] + mDotR[0], mv[1] + mDotR[1], mv[2] + mDotR[2]}};
}

}  // namespace kesta
