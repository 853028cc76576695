// Conversion functions of the built-in frame cells and the precession,
// nutation and sidereal-time models behind them.

#include "kesta/frames/cell_conversions.h"

#include <cmath>

#include "kesta/core/constants.h"
#include "kesta/core/error_heap.h"
#include "kesta/frames/nutation_tables.h"
#include "kesta/orientation/orientation.h"
#include "kesta/time/leap_eop.h"

namespace kesta {

namespace {

namespace nt = nutation_tables;

constexpr double kArcsec = kRadiansPerArcsecond;          // 4.84813681109536e-6 rad
constexpr double kArcsecPerRevolution = 1296000.0;
constexpr double kTenthMicroarcsec = 4.84813681109536e-13;  // rad per 0.1 microarcsec
constexpr double kIau1980Unit = 4.84813681109536e-10;     // rad per 0.0001"
constexpr double kSecondsPerDay = 86400.0;
constexpr double kRadiansPerSecondOfTime = 7.27220521664304e-5;  // 2 pi / 86400

// Stored constants of the 20-term set with rates.
constexpr double kPoleArcsec = 4.848136811121129e-6;      // rad per arcsecond of that set
constexpr double kZetaRate20 = 3.543001009292161e-12;     // rad/s, also dz/dt
constexpr double kThetaRate20 = 3.079186457532043e-12;    // rad/s
constexpr double kObliquity20 = 0.4090928042029363;
constexpr double kObliquity20PerCentury = -0.00022696558298907098;
constexpr double kObliquity20Rate = -7.192105324519957e-14;  // rad/s
constexpr double kEarthRotation20 = 7.292115855304869e-5;    // rad/s
constexpr double kEarthRotationPerUt1Rate = 8.416904185929442e-10;  // rad/s per (s/day) of UT1 - UTC
constexpr double kEarthRotation1982 = 7.292115855306529e-5;  // rad/s
// Rate of the Earth rotation angle, 2 pi 1.00273781191135448 per UT1 day.
constexpr double kEraRate = kTwoPi * 1.00273781191135448 / 86400.0;  // rad/s
// Rates of l, l', F, D, Omega of the 20-term set, rad/s.
constexpr double kFundamentalRates20[5] = {2.639203051856974e-6, 1.990968755632633e-7, 2.67240416202857e-6,
                                           2.4626008144510193e-6, -1.069696235896676e-8};
// Fundamental arguments of the 20-term set: degrees (constant, T, T^2) and
// whole revolutions per century in radians (as the Earth-orientation model).
constexpr double kFundamental20[5][4] = {
    {134.96298138888886, 198.86739805555555, 0.008697222222222223, 8325.220532012952},
    {357.5277233333333, 359.05034, -0.00016027777777777777, 622.0353454107791},
    {93.27191027777778, 82.01753805555555, -0.0036825, 8432.034682235004},
    {297.8503630555556, 307.11148000000003, -0.0019141666666666667, 7766.017039673969},
    {125.04452222222223, -134.13626083333332, 0.0020708333333333334, -31.41592653589793},
};

// IAU 1980 fundamental arguments (Explanatory Supplement 1992, Table
// 3.222.2): arcseconds (constant, T, T^2, T^3) plus whole revolutions per
// century.
constexpr double kFundamental1980[5][5] = {
    {485866.733, 715922.633, 31.310, 0.064, 1325.0},
    {1287099.804, 1292581.224, -0.577, -0.012, 99.0},
    {335778.877, 295263.137, -13.257, 0.011, 1342.0},
    {1072261.307, 1105601.328, -6.891, 0.019, 1236.0},
    {450160.280, -482890.539, 7.455, 0.008, -5.0},
};

// IERS 2003 fundamental arguments (eq. 5.43), arcseconds, to t^4.
constexpr double kFundamental2003[5][5] = {
    {485868.249036, 1717915923.2178, 31.8792, 0.051635, -0.00024470},
    {1287104.793048, 129596581.0481, -0.5532, 0.000136, -0.00001149},
    {335779.526232, 1739527262.8478, -12.7512, -0.001037, 0.00000417},
    {1072260.703692, 1602961601.2090, -6.3706, 0.006593, -0.00003169},
    {450160.398036, -6962890.5431, 7.4722, 0.007702, -0.00005939},
};
// Planetary mean longitudes (eq. 5.44), rad: constant and rate per century.
constexpr double kPlanetary2003[8][2] = {
    {4.402608842, 2608.7903141574}, {3.176146697, 1021.3285546211}, {1.753470314, 628.3075849991},
    {6.203480913, 334.0612426700},  {0.599546497, 52.9690962641},   {0.874016757, 21.3299104960},
    {5.481293872, 7.4781598567},    {5.311886287, 3.8133035638},
};
// IAU 2000B fundamental arguments (McCarthy & Luzum 2003): linear in t,
// arcseconds.
constexpr double kFundamental2000B[5][2] = {
    {485868.249036, 1717915923.2178}, {1287104.79305, 129596581.0481}, {335779.526232, 1739527262.8478},
    {1072260.70369, 1602961601.2090}, {450160.398036, -6962890.5431},
};

double centuries(double mjd) noexcept { return julianCenturies(mjd); }

void push(RotationSeries& series, std::int32_t axis, double angle, double rate) {
  series.elements().push_back(Rotation{axis, angle, rate});
}

// Earth rotation scaled by dUT1/dUTC.
double ut1Factor(double ut1RateSecondsPerDay) noexcept { return 1.0 + ut1RateSecondsPerDay / kSecondsPerDay; }

// IAU 1982 GMST (rad, [0, 2 pi)) of a UT1 MJD, with the day fraction kept
// apart from the polynomial in T: 24110.54841 s + 8640184.812866 s T +
// 0.093104 s T^2 - 6.2e-6 s T^3 + the seconds of the UT1 day.
double gmst1982(double mjdUt1) noexcept {
  const double t = centuries(mjdUt1);
  const double dayFraction = mjdUt1 - std::floor(mjdUt1);
  const double seconds = 24110.54841 + (8640184.812866 + (0.093104 - 6.2e-6 * t) * t) * t;
  double g = std::fmod(seconds / kSecondsPerDay + dayFraction, 1.0) * kTwoPi;
  if (g < 0.0) g += kTwoPi;
  return g;
}

double reduceAngle(double a) noexcept {
  double r = std::fmod(a, kTwoPi);
  if (r < 0.0) r += kTwoPi;
  return r;
}

// IAU 1980 node of the Moon (rad) at T.
double lunarNode1980(double t) noexcept {
  const double* f = kFundamental1980[4];
  return std::fmod(f[0] + (f[1] + (f[2] + f[3] * t) * t) * t, kArcsecPerRevolution) * kArcsec +
         std::fmod(f[4] * t, 1.0) * kTwoPi;
}

// The argument of a nutation term (rad), its multipliers times the five
// fundamental arguments `arg`, and its rate from their rates `argRate`.
struct TermArgument {
  double a;
  double ad;
};
TermArgument termArgument(const std::int8_t (&multipliers)[5], const double (&arg)[5],
                          const double (&argRate)[5]) noexcept {
  double a = 0.0, ad = 0.0;
  for (int i = 0; i < 5; ++i) {
    a += multipliers[i] * arg[i];
    ad += multipliers[i] * argRate[i];
  }
  return {a, ad};
}

// Running sums of the IAU 1980 series, in units of 0.0001 arcsec (rates per
// the unit of the argument rates given).
struct Iau1980Sums {
  double dPsi = 0.0, dEps = 0.0, dPsiRate = 0.0, dEpsRate = 0.0;
};

// Adds one term of the IAU 1980 series at t (Julian centuries) to `sums`:
// the argument is the term's combination of the five fundamental arguments
// `arg` (rad), its rate that of `argRate`. With kAmplitudeRates the rates
// also take the derivative of the amplitudes' terms in t; without, only the
// argument's rate enters. Callers choose the order of the terms, which
// decides the rounding of the sums.
template <bool kAmplitudeRates>
void addIau1980Term(const nt::Iau1980Term& term, const double (&arg)[5], const double (&argRate)[5], double t,
                    Iau1980Sums& sums) noexcept {
  const auto [a, ad] = termArgument(term.multipliers, arg, argRate);
  const double s = std::sin(a);
  const double c = std::cos(a);
  const double psiAmp = static_cast<double>(term.dPsi) + static_cast<double>(term.dPsiRate) * t;
  const double epsAmp = static_cast<double>(term.dEps) + static_cast<double>(term.dEpsRate) * t;
  sums.dPsi += psiAmp * s;
  sums.dEps += epsAmp * c;
  if constexpr (kAmplitudeRates) {
    sums.dPsiRate += psiAmp * c * ad + static_cast<double>(term.dPsiRate) * s;
    sums.dEpsRate += -epsAmp * s * ad + static_cast<double>(term.dEpsRate) * c;
  } else {
    sums.dPsiRate += psiAmp * c * ad;
    sums.dEpsRate -= epsAmp * s * ad;
  }
}

// IAU 2000B nutation (rad) with rates (rad/s) at t (TDB centuries),
// including the fixed offsets standing for the planetary terms.
NutationValues nutation2000B(double t) noexcept {
  double arg[5];
  double argRate[5];  // rad per century
  for (int i = 0; i < 5; ++i) {
    arg[i] = std::fmod(kFundamental2000B[i][0] + kFundamental2000B[i][1] * t, kArcsecPerRevolution) * kArcsec;
    argRate[i] = kFundamental2000B[i][1] * kArcsec;
  }
  double dPsi = 0.0, dEps = 0.0, dPsiRate = 0.0, dEpsRate = 0.0;
  // Smallest terms first, to keep the rounding of the sum down.
  for (int k = nt::kIau2000BTerms - 1; k >= 0; --k) {
    const nt::Iau2000Term& term = nt::kIau2000B[k];
    const auto [a, ad] = termArgument(term.multipliers, arg, argRate);
    const double s = std::sin(a);
    const double c = std::cos(a);
    const double psiAmp = term.psiSin + term.psiSinT * t;
    const double epsAmp = term.epsCos + term.epsCosT * t;
    dPsi += psiAmp * s + term.psiCos * c;
    dEps += epsAmp * c + term.epsSin * s;
    dPsiRate += (psiAmp * c - term.psiCos * s) * ad + term.psiSinT * s;
    dEpsRate += (-epsAmp * s + term.epsSin * c) * ad + term.epsCosT * c;
  }
  NutationValues v{};
  v.dPsi = dPsi * kTenthMicroarcsec - 0.000135 * kArcsec;
  v.dEps = dEps * kTenthMicroarcsec + 0.000388 * kArcsec;
  v.dPsiRate = dPsiRate * kTenthMicroarcsec / kSecondsPerJulianCentury;
  v.dEpsRate = dEpsRate * kTenthMicroarcsec / kSecondsPerJulianCentury;
  return v;
}

// Complementary terms of the equation of the equinoxes (rad), IERS 2003
// Table 5.2e, at t (TDB centuries).
double equinoxComplementary2003(double t) noexcept {
  double arg[14];
  for (int i = 0; i < 5; ++i) {
    const double* f = kFundamental2003[i];
    arg[i] = std::fmod(f[0] + (f[1] + (f[2] + (f[3] + f[4] * t) * t) * t) * t, kArcsecPerRevolution) * kArcsec;
  }
  for (int i = 0; i < 8; ++i) {
    arg[5 + i] = std::fmod(kPlanetary2003[i][0] + kPlanetary2003[i][1] * t, kTwoPi);
  }
  arg[13] = (0.02438175 + 0.00000538691 * t) * t;
  double sum = 0.0;
  for (int k = nt::kEquinoxTerms - 1; k >= 0; --k) {
    const nt::EquinoxTerm& term = nt::kEquinoxComplementary[k];
    double a = 0.0;
    for (int i = 0; i < 14; ++i) a += term.multipliers[i] * arg[i];
    sum += term.sinArcsec * std::sin(a) + term.cosArcsec * std::cos(a);
  }
  // The one term in t: -0.87 microarcsec t sin(Omega).
  sum += -0.87e-6 * t * std::sin(arg[4]);
  return sum * kArcsec;
}

// Pole coordinates and UT1 - UTC at the UTC epoch; false with the error of
// the lookup pending.
bool lookupEop(const CellContext& context, const TimeScales& time, EopValues& eop) {
  eop = context.tables.syncEOP(time.utc);
  return !context.heap.pending();
}

}  // namespace

// ---- models ----

PrecessionAngles precessionAngles1976(double t0, double t) noexcept {
  const double w = 2306.2181 + (1.39656 - 0.000139 * t0) * t0;
  const double zetaA = 0.30188 - 0.000344 * t0;
  const double zA = 1.09468 + 0.000066 * t0;
  const double thetaW = 2004.3109 + (-0.85330 - 0.000217 * t0) * t0;
  // The T^2 coefficient of theta is negative: -0.42665" - 0.000217" T0.
  const double thetaA = -0.42665 - 0.000217 * t0;
  PrecessionAngles p{};
  p.zeta = (w + (zetaA + 0.017998 * t) * t) * t * kArcsec;
  p.z = (w + (zA + 0.018203 * t) * t) * t * kArcsec;
  p.theta = (thetaW + (thetaA - 0.041833 * t) * t) * t * kArcsec;
  p.zetaRate = (w + (2.0 * zetaA + 3.0 * 0.017998 * t) * t) * kArcsec / kSecondsPerJulianCentury;
  p.zRate = (w + (2.0 * zA + 3.0 * 0.018203 * t) * t) * kArcsec / kSecondsPerJulianCentury;
  p.thetaRate = (thetaW + (2.0 * thetaA - 3.0 * 0.041833 * t) * t) * kArcsec / kSecondsPerJulianCentury;
  return p;
}

NutationValues nutation1980(double t) noexcept {
  double arg[5];
  double argRate[5];  // rad per century
  for (int i = 0; i < 5; ++i) {
    const double* f = kFundamental1980[i];
    arg[i] = std::fmod(f[0] + (f[1] + (f[2] + f[3] * t) * t) * t, kArcsecPerRevolution) * kArcsec +
             std::fmod(f[4] * t, 1.0) * kTwoPi;
    argRate[i] = (f[1] + (2.0 * f[2] + 3.0 * f[3] * t) * t) * kArcsec + f[4] * kTwoPi;
  }
  Iau1980Sums sums;
  for (int k = nt::kIau1980Terms - 1; k >= 0; --k) {
    addIau1980Term<true>(nt::kIau1980[k], arg, argRate, t, sums);
  }
  return {sums.dPsi * kIau1980Unit, sums.dEps * kIau1980Unit,
          sums.dPsiRate * kIau1980Unit / kSecondsPerJulianCentury,
          sums.dEpsRate * kIau1980Unit / kSecondsPerJulianCentury};
}

double meanObliquity1976(double t) noexcept {
  return kObliquityJ2000 + (-46.815 + (-0.00059 + 0.001813 * t) * t) * t * kArcsec;
}

double meanObliquity1976Rate(double t) noexcept {
  return (-46.815 + (-2.0 * 0.00059 + 3.0 * 0.001813 * t) * t) * kArcsec / kSecondsPerJulianCentury;
}

double apparentSiderealTime1982(double mjdUt1, double dPsi, double meanObliquity, double t) noexcept {
  const double om = lunarNode1980(t);
  const double ee = dPsi * std::cos(meanObliquity) + (0.00264 * std::sin(om) + 0.000063 * std::sin(2.0 * om)) * kArcsec;
  return reduceAngle(gmst1982(mjdUt1) + ee);
}

NutationRates1980 nutationRates1980(double t, double tUt1) noexcept {
  NutationRates1980 q{};
  q.zeta = (2306.2181 * t + 0.30188 * t * t) * kPoleArcsec;
  q.z = (2306.2181 * t + 1.09468 * t * t) * kPoleArcsec;
  q.theta = (2004.3109 * t - 0.42665 * t * t) * kPoleArcsec;
  q.zetaRate = kZetaRate20;
  q.thetaRate = kThetaRate20;
  q.meanObliquity = kObliquity20 + kObliquity20PerCentury * t;
  q.meanObliquityRate = kObliquity20Rate;
  double arg[5];
  for (int i = 0; i < 5; ++i) {
    const double* f = kFundamental20[i];
    arg[i] = std::fmod((f[0] + (f[1] + f[2] * t) * t) * kRadiansPerDegree + f[3] * t, kTwoPi);
  }
  Iau1980Sums sums;
  for (int k = 0; k < 20; ++k) {
    addIau1980Term<false>(nt::kIau1980[k], arg, kFundamentalRates20, t, sums);
  }
  q.dPsi = sums.dPsi * kIau1980Unit;
  q.dEps = sums.dEps * kIau1980Unit;
  q.dPsiRate = sums.dPsiRate * kIau1980Unit;
  q.dEpsRate = sums.dEpsRate * kIau1980Unit;
  // GMST 1982 in hours from T of UT1, with its cubic term -6.2e-6 s T^3.
  q.gmst = std::fmod((0.000025862222222222222 * tUt1 + 879000.0513367) * tUt1 * 0.2617993877991494 +
                         4.894961223731366 - 6.2e-6 * tUt1 * tUt1 * tUt1 * kRadiansPerSecondOfTime,
                     kTwoPi);
  q.gast = q.gmst + q.dPsi * std::cos(q.meanObliquity);
  return q;
}

Iers2003Quantities iers2003Quantities(double mjdTdb, double mjdUt1) noexcept {
  const double t = centuries(mjdTdb);
  Iers2003Quantities q{};
  // IAU 2000 precession (IERS 2003 eq. 5.39) with the precession-rate
  // corrections -0.29965"/cy in psiA (-3.977396838999931e-11 rad per day)
  // and -0.02524"/cy in omegaA and epsA.
  const double days = mjdTdb - 51544.5;
  constexpr double kPsiCorrectionPerDay = -3.977396838999931e-11;
  constexpr double kEpsCorrection = -0.02524;  // arcsec per century
  q.psiA = (5038.7784 + (-1.07259 - 0.001147 * t) * t) * t * kArcsec + kPsiCorrectionPerDay * days;
  q.omegaA = kObliquityJ2000 + (kEpsCorrection + (0.05127 - 0.007726 * t) * t) * t * kArcsec;
  q.chiA = (10.5526 + (-2.38064 - 0.001125 * t) * t) * t * kArcsec;
  q.epsA = kObliquityJ2000 + (-46.815 + kEpsCorrection + (-0.00059 + 0.001813 * t) * t) * t * kArcsec;
  q.psiARate = (5038.7784 + (-2.0 * 1.07259 - 3.0 * 0.001147 * t) * t) * kArcsec / kSecondsPerJulianCentury +
               kPsiCorrectionPerDay / kSecondsPerDay;
  q.omegaARate = (kEpsCorrection + (2.0 * 0.05127 - 3.0 * 0.007726 * t) * t) * kArcsec / kSecondsPerJulianCentury;
  q.chiARate = (10.5526 + (-2.0 * 2.38064 - 3.0 * 0.001125 * t) * t) * kArcsec / kSecondsPerJulianCentury;
  q.epsARate = (-46.815 + kEpsCorrection + (-2.0 * 0.00059 + 3.0 * 0.001813 * t) * t) * kArcsec /
               kSecondsPerJulianCentury;
  const NutationValues n = nutation2000B(t);
  q.dPsi = n.dPsi;
  q.dEps = n.dEps;
  q.dPsiRate = n.dPsiRate;
  q.dEpsRate = n.dEpsRate;
  // Earth rotation angle 2 pi (0.7790572732640 + 1.00273781191135448 Tu),
  // Tu = JD(UT1) - 2451545.0, with the whole days of Tu dropped first.
  const double tu = mjdUt1 - 51544.5;
  const double tuFraction = tu - std::floor(tu);
  q.era = reduceAngle(kTwoPi * (tuFraction + 0.7790572732640 + 0.00273781191135448 * tu));
  // GST = ERA + polynomial (IERS 2003 eq. 5.32) + equation of the equinoxes.
  const double poly = (0.014506 + (4612.15739966 + (1.39667721 + (-0.00009344 + 0.00001882 * t) * t) * t) * t) * kArcsec;
  const double ee = q.dPsi * std::cos(q.epsA) + equinoxComplementary2003(t);
  q.gst = reduceAngle(q.era + poly + ee);
  q.gstRate = kEraRate +
              (4612.15739966 + (2.0 * 1.39667721 + (-3.0 * 0.00009344 + 4.0 * 0.00001882 * t) * t) * t) * kArcsec /
                  kSecondsPerJulianCentury +
              q.dPsiRate * std::cos(q.epsA) - q.dPsi * std::sin(q.epsA) * q.epsARate;
  // TIO locator s' = -47 microarcsec per century.
  q.sPrime = -6.2385333366593265e-15 * days;
  q.sPrimeRate = -6.2385333366593265e-15 / kSecondsPerDay;
  return q;
}

// ---- cells ----

void cellJ2000ToWgs84(const CellContext& context, const TimeScales& time, RotationSeries& series, Vec3&, Vec3&) {
  context.heap.checkIn("fc01");
  EopValues eop;
  if (!lookupEop(context, time, eop)) return;
  const NutationRates1980 q = nutationRates1980(centuries(time.tdb), centuries(time.ut1));
  push(series, 3, -q.zeta, -q.zetaRate);
  push(series, 2, q.theta, q.thetaRate);
  push(series, 3, -q.z, -q.zetaRate);
  push(series, 1, q.meanObliquity, q.meanObliquityRate);
  push(series, 3, -q.dPsi, -q.dPsiRate);
  push(series, 1, -(q.meanObliquity + q.dEps), -(q.meanObliquityRate + q.dEpsRate));
  push(series, 3, q.gast,
       kEarthRotation20 + q.dPsiRate * std::cos(q.meanObliquity) + kEarthRotationPerUt1Rate * eop.ut1Rate);
  push(series, 2, -eop.xp, -eop.xpRate / kSecondsPerDay);
  push(series, 1, -eop.yp, -eop.ypRate / kSecondsPerDay);
  context.heap.checkOut("fc01");
}

namespace {

// Precession J2000 -> mean of date and nutation -> true of date with the
// given obliquity model; shared by fc02 and fc03.
void precessionNutation1980(RotationSeries& series, double t, double eps, double epsRate, const NutationValues& n) {
  const PrecessionAngles p = precessionAngles1976(0.0, t);
  push(series, 3, -p.zeta, -p.zetaRate);
  push(series, 2, p.theta, p.thetaRate);
  push(series, 3, -p.z, -p.zRate);
  push(series, 1, eps, epsRate);
  push(series, 3, -n.dPsi, -n.dPsiRate);
  push(series, 1, -(n.dEps + eps), -(n.dEpsRate + epsRate));
}

// The equation of the equinoxes of TEME, dPsi cos(eps + dEps), and its rate.
void temeEquinox(const NutationValues& n, double eps, double epsRate, double& angle, double& rate) {
  const double trueEps = eps + n.dEps;
  angle = n.dPsi * std::cos(trueEps);
  rate = n.dPsiRate * std::cos(trueEps) - n.dPsi * std::sin(trueEps) * (epsRate + n.dEpsRate);
}

}  // namespace

void cellJ2000ToTrueOfDate(const CellContext& context, const TimeScales& time, RotationSeries& series, Vec3&,
                           Vec3&) {
  context.heap.checkIn("fc02");
  const double t = centuries(time.tdb);
  const double eps = kObliquity20 + kObliquity20PerCentury * t;
  precessionNutation1980(series, t, eps, kObliquity20Rate, nutation1980(t));
  context.heap.checkOut("fc02");
}

void cellJ2000ToTeme(const CellContext& context, const TimeScales& time, RotationSeries& series, Vec3&, Vec3&) {
  context.heap.checkIn("fc03");
  const double t = centuries(time.tdb);
  const double eps = meanObliquity1976(t);
  const double epsRate = meanObliquity1976Rate(t);
  const NutationValues n = nutation1980(t);
  precessionNutation1980(series, t, eps, epsRate, n);
  double ee = 0.0, eeRate = 0.0;
  temeEquinox(n, eps, epsRate, ee, eeRate);
  push(series, 3, ee, eeRate);
  context.heap.checkOut("fc03");
}

void cellTemeToWgs84(const CellContext& context, const TimeScales& time, RotationSeries& series, Vec3&, Vec3&) {
  context.heap.checkIn("fc04");
  EopValues eop;
  if (!lookupEop(context, time, eop)) return;
  const double t = centuries(time.tdb);
  const double eps = meanObliquity1976(t);
  const double epsRate = meanObliquity1976Rate(t);
  const NutationValues n = nutation1980(t);
  double ee = 0.0, eeRate = 0.0;
  temeEquinox(n, eps, epsRate, ee, eeRate);
  const double gast = apparentSiderealTime1982(time.ut1, n.dPsi, eps, t);
  const double gastRate = kEarthRotation1982 * ut1Factor(eop.ut1Rate) + n.dPsiRate * std::cos(eps) -
                          n.dPsi * std::sin(eps) * epsRate;
  push(series, 3, -ee, -eeRate);
  push(series, 3, gast, gastRate);
  push(series, 2, -eop.xp, -eop.xpRate / kSecondsPerDay);
  push(series, 1, -eop.yp, -eop.ypRate / kSecondsPerDay);
  context.heap.checkOut("fc04");
}

void cellItrfToGcrf(const CellContext& context, const TimeScales& time, RotationSeries& series, Vec3&, Vec3&) {
  context.heap.checkIn("fc05");
  EopValues eop;
  if (!lookupEop(context, time, eop)) return;
  const Iers2003Quantities q = iers2003Quantities(time.tdb, time.ut1);
  const double gstRate = q.gstRate + kEraRate * (ut1Factor(eop.ut1Rate) - 1.0);
  push(series, 1, eop.yp, eop.ypRate / kSecondsPerDay);
  push(series, 2, eop.xp, eop.xpRate / kSecondsPerDay);
  push(series, 3, -q.sPrime, -q.sPrimeRate);
  push(series, 3, -q.gst, -gstRate);
  push(series, 1, q.epsA + q.dEps, q.epsARate + q.dEpsRate);
  push(series, 3, q.dPsi, q.dPsiRate);
  push(series, 1, -q.epsA, -q.epsARate);
  push(series, 3, -q.chiA, -q.chiARate);
  push(series, 1, q.omegaA, q.omegaARate);
  push(series, 3, q.psiA, q.psiARate);
  push(series, 1, -kObliquityJ2000, 0.0);
  push(series, 1, kFrameBiasDEps, 0.0);
  push(series, 2, -kFrameBiasDPsi * std::sin(kObliquityJ2000), 0.0);
  push(series, 3, -kFrameBiasDAlpha, 0.0);
  context.heap.checkOut("fc05");
}

void cellPolarMotion(const CellContext& context, const TimeScales& time, RotationSeries& series, Vec3&, Vec3&) {
  context.heap.checkIn("fc06");
  EopValues eop;
  if (!lookupEop(context, time, eop)) return;
  push(series, 2, -eop.xp, -eop.xpRate / kSecondsPerDay);
  push(series, 1, -eop.yp, -eop.ypRate / kSecondsPerDay);
  context.heap.checkOut("fc06");
}

void cellMeanToTrueOfDate(const CellContext& context, const TimeScales& time, RotationSeries& series, Vec3&,
                          Vec3&) {
  context.heap.checkIn("fc07");
  const double t = centuries(time.tdb);
  const double eps = meanObliquity1976(t);
  const double epsRate = meanObliquity1976Rate(t);
  const NutationValues n = nutation1980(t);
  push(series, 1, eps, epsRate);
  push(series, 3, -n.dPsi, -n.dPsiRate);
  push(series, 1, -(eps + n.dEps), -(epsRate + n.dEpsRate));
  context.heap.checkOut("fc07");
}

void cellFrameBias(const CellContext& context, const TimeScales&, RotationSeries& series, Vec3&, Vec3&) {
  context.heap.checkIn("fc08");
  // Applied first to last: R3(dAlpha0), then R2(dPsi0 sin eps0), then
  // R1(-dEps0); the inverse of the last three rotations of fc05.
  push(series, 3, kFrameBiasDAlpha, 0.0);
  push(series, 2, kFrameBiasDPsi * std::sin(kObliquityJ2000), 0.0);
  push(series, 1, -kFrameBiasDEps, 0.0);
  context.heap.checkOut("fc08");
}

}  // namespace kesta
