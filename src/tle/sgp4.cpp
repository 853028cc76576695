// SGP4/SDP4 after Vallado, Crawford, Hujsak and Kelso, "Revisiting Spacetrack
// Report #3", AIAA 2006-6753, and Hoots and Roehrich, Spacetrack Report No. 3
// (1980). The grouping of the terms follows the paper so that the numbers of
// its verification set are reproduced to well below a millimetre.

#include "kesta/tle/sgp4.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace kesta::tle {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoThirds = 2.0 / 3.0;
constexpr double kSmall = 1.5e-12;  // guard against 1 + cos i = 0
// Earth rotation rate, rad/min, used by the resonance terms.
constexpr double kEarthRotRadMin = 4.37526908801129966e-3;
// Lower bound of the mean semi-major axis, Earth radii: 0.95 as a single
// precision constant, the value the operational code compares with.
constexpr double kMinSemiMajorAxis = 0.949999988079071;

// Lunar and solar constants of the deep-space periodics (Spacetrack Report 3).
constexpr double kZns = 1.19459e-5, kZes = 0.01675;
constexpr double kZnl = 1.5835218e-4, kZel = 0.05490;

// x reduced by whole turns towards zero, keeping its sign: fmod(x, 2 pi)
// but cheaper, to within the rounding of x / 2 pi.
inline double reduceTurns(double x) noexcept {
  // The constant is 1 / (2 pi). trunc rounds towards zero, so x = -7 gives trunc(-1.114) = -1 and
  // a result of about -0.717, not the 5.566 that a floor-based reduction would give.
  constexpr double kTurnsPerRadian = 0.15915494309189535;
  return x - kTwoPi * std::trunc(x * kTurnsPerRadian);
}

}  // namespace

// Fills the constants of one gravity model from its selector. Set 721 carries a fixed xke, while
// 72 and 84 derive xke from mu and the radius. Any other selector throws instead of returning
// zeroed constants.
GravityConstants gravityConstants(std::int32_t selector) {
  GravityConstants g{};
  switch (selector) {
    case 721:
      g.muKm3S2 = 398600.79964;
      g.radiusKm = 6378.135;
      g.xke = 0.0743669161;
      g.j2 = 0.001082616;
      g.j3 = -0.00000253881;
      g.j4 = -0.00000165597;
      break;
    case 72:
      g.muKm3S2 = 398600.8;
      g.radiusKm = 6378.135;
      // sqrt(re^3 / mu) is the time, in seconds, for which mu = 1 in Earth radii. 60 divided by it
      // gives xke in units per minute, so mean motions in rad/min can be compared with it.
      g.xke = 60.0 / std::sqrt(g.radiusKm * g.radiusKm * g.radiusKm / g.muKm3S2);
      g.j2 = 0.001082616;
      g.j3 = -0.00000253881;
      g.j4 = -0.00000165597;
      break;
    case 84:
      g.muKm3S2 = 398600.5;
      g.radiusKm = 6378.137;
      g.xke = 60.0 / std::sqrt(g.radiusKm * g.radiusKm * g.radiusKm / g.muKm3S2);
      g.j2 = 0.00108262998905;
      g.j3 = -0.00000253215306;
      g.j4 = -0.00000161098761;
      break;
    default:
      throw std::invalid_argument("SGP4: unknown gravity constant set " + std::to_string(selector) +
                                  " (use 721, 72 or 84)");
  }
  // These are derived after the switch so every accepted set gets them. minutesPerUnit is the
  // model time unit in minutes, and init uses it to turn the Brouwer mean motion into a semi-major
  // axis.
  g.minutesPerUnit = 1.0 / g.xke;
  g.j3OverJ2 = g.j3 / g.j2;
  return g;
}

// Passes the enumerator's underlying value to the same switch, so the three values it accepts and
// the exception for any other are those of the integer overload.
GravityConstants gravityConstants(GravitySet set) {
  return gravityConstants(static_cast<std::int32_t>(set));
}

// Returns Greenwich mean sidereal time in radians in [0, 2 pi) for a UT1 Julian date. The
// subtracted constant is 2451545 / 36525, so t counts Julian centuries from JD 2451545.0.
double gmst(double jdUt1) {
  const double t = jdUt1 * (1.0 / 36525.0) - 67.11964407939767;
  // The polynomial is in seconds of time. Multiplying by 2 pi / 86400 = 7.27220521664304e-5 turns
  // it into radians.
  double theta = ((-6.2e-6 * t + 0.093104) * t * t + 3164400184.812866 * t) * 7.27220521664304e-5 +
                 4.894961212823059;
  // fmod keeps the sign of its argument, so a negative angle is lifted by one turn into [0, 2 pi).
  theta = std::fmod(theta, kTwoPi);
  if (theta < 0.0) theta += kTwoPi;
  return theta;
}

// ---------------------------------------------------------------------------
// Initialisation
// ---------------------------------------------------------------------------

Sgp4Error Sgp4::init(const Sgp4Elements& e, std::int32_t gravitySelector, OperationMode mode) {
  *this = Sgp4{};
  // An unknown selector throws here, before this call sets initialised_ or any element field.
  gc_ = gravityConstants(gravitySelector);
  el_ = e;
  mode_ = mode;
  const double re = gc_.radiusKm, xke = gc_.xke, j2 = gc_.j2, j4 = gc_.j4;
  const double ecco = e.ecc, inclo = e.inclRad, argpo = e.argpRad, mo = e.meanAnomalyRad;

  // Atmosphere boundary parameters: s = 78 km and q0 = 120 km above the surface.
  const double ss = 78.0 / re + 1.0;
  // This is ((q0 - s) / re)^4 with q0 = 120 km and s = 78 km. The drag coefficients below scale
  // with it.
  const double qzms2t = std::pow((120.0 - 78.0) / re, 4);

  // Error 1 on the epoch elements themselves, before anything divides by
  // 1 - e^2; error 2 for a mean motion that is not positive.
  if (!(ecco < 1.0) || ecco < -0.001) {
    initialised_ = true;
    return initError_ = Sgp4Error::MeanEccentricity;
  }
  // The negated comparison also turns away a NaN mean motion. A zero mean motion would divide by
  // zero in the pow below.
  if (!(e.meanMotionRadMin > 0.0)) {
    initialised_ = true;
    return initError_ = Sgp4Error::MeanMotion;
  }

  // Recover the Brouwer mean motion and semi-major axis from the Kozai mean
  // motion of the element set.
  const double eccsq = ecco * ecco;
  const double omeosq = 1.0 - eccsq;
  const double rteosq = std::sqrt(omeosq);
  const double cosio = std::cos(inclo);
  const double cosio2 = cosio * cosio;
  // ak is the Kozai semi-major axis in Earth radii, (xke / n)^(2/3). d1 is the J2 correction. del
  // is evaluated once with ak and once with the series-corrected adel, and then divides n to give
  // the Brouwer mean motion no_.
  const double ak = std::pow(xke / e.meanMotionRadMin, kTwoThirds);
  const double d1 = 0.75 * j2 * (3.0 * cosio2 - 1.0) / (rteosq * omeosq);
  double del = d1 / (ak * ak);
  const double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
  del = d1 / (adel * adel);
  no_ = e.meanMotionRadMin / (1.0 + del);
  const double ao = std::pow(xke / no_, kTwoThirds);
  aoPow_ = ao;
  const double sinio = std::sin(inclo);
  const double po = ao * omeosq;
  const double con42 = 1.0 - 5.0 * cosio2;
  // Since con42 = 1 - 5 cos^2 i, this equals 3 cos^2 i - 1. It vanishes near 54.7 degrees, where
  // the J2 terms in con41 drop out.
  con41_ = -con42 - cosio2 - cosio2;
  const double posq = po * po;
  const double rp = ao * (1.0 - ecco);
  cosio_ = cosio;
  sinio_ = sinio;

  if (mode == OperationMode::Afspc) {
    // Sidereal time of the historical operational code, from 1970 Jan 0.
    const double ts70 = e.epochDaysFrom1950 - 7305.0;
    // The 1e-8 makes an epoch that lies a rounding error below midnight count as the following
    // whole day, so ds70 does not fall short by one.
    const double ds70 = std::floor(ts70 + 1.0e-8);
    const double tfrac = ts70 - ds70;
    const double c1 = 1.72027916940703639e-2;
    const double thgr70 = 1.7321343856509374;
    const double fk5r = 5.07551419432269442e-15;
    // fmod may return a negative angle for epochs before the reference, and the next step moves it
    // into [0, 2 pi).
    gsto_ = std::fmod(thgr70 + c1 * ds70 + (c1 + kTwoPi) * tfrac + ts70 * ts70 * fk5r, kTwoPi);
    if (gsto_ < 0.0) gsto_ += kTwoPi;
  } else {
    // Adding 2433281.5 turns the day count of the element set into a Julian date for gmst.
    gsto_ = gmst(e.epochDaysFrom1950 + 2433281.5);
  }

  // This equals ao up to rounding but is computed as (no_ / xke)^(-2/3). In this file a_ is only
  // read by coefficients().
  a_ = std::pow(no_ * gc_.minutesPerUnit, -kTwoThirds);

  // The check is repeated after the Kozai-to-Brouwer step, since dividing by 1 + del can yield a
  // non-positive or NaN value even though the input mean motion was positive.
  if (!(no_ > 0.0)) {
    initialised_ = true;
    return initError_ = Sgp4Error::MeanMotion;
  }
  // Perigee below the surface: the historical error 5. The model runs on; a
  // decaying object is caught at each time by the radius test (error 6).
  subOrbital_ = rp < 1.0;

  // A perigee below 220 km selects the simplified drag model. The d2..d4 and t3cof..t5cof terms
  // are then neither set up here nor applied in propagate. For example, rp = 1.03 gives a perigee
  // of about 191 km, so simple_ is true.
  simple_ = rp < (220.0 / re + 1.0);
  double sfour = ss;
  double qzms24 = qzms2t;
  const double perigeeKm = (rp - 1.0) * re;
  // Lower the drag reference height s for perigees below 156 km.
  if (perigeeKm < 156.0) {
    sfour = perigeeKm - 78.0;
    if (perigeeKm < 98.0) sfour = 20.0;
    qzms24 = std::pow((120.0 - sfour) / re, 4);
    sfour = sfour / re + 1.0;
  }
  const double pinvsq = 1.0 / posq;
  // tsi is the inverse of the distance, in Earth radii, from the reference height to the mean
  // semi-major axis. eta, cc2, cc4, cc5 and d2..d4 all scale with powers of it.
  const double tsi = 1.0 / (ao - sfour);
  eta_ = ao * ecco * tsi;
  const double etasq = eta_ * eta_;
  const double eeta = ecco * eta_;
  // fabs keeps psisq non-negative, so the 3.5 power below stays real even if eta exceeds 1.
  const double psisq = std::fabs(1.0 - etasq);
  const double coef = qzms24 * std::pow(tsi, 4);
  const double coef1 = coef / std::pow(psisq, 3.5);
  const double cc2 = coef1 * no_ *
                     (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                      0.375 * j2 * tsi / psisq * con41_ * (8.0 + 3.0 * etasq * (8.0 + etasq)));
  // cc1_ is the leading drag coefficient. A zero bstar zeroes it, and with it nodecf_, t2cof_ and
  // the d terms.
  cc1_ = e.bstar * cc2;
  double cc3 = 0.0;
  // cc3 divides by the eccentricity, so it is left at zero for near-circular orbits with e <=
  // 1e-4. xmcof_ below uses the same guard because it divides by e * eta.
  if (ecco > 1.0e-4) cc3 = -2.0 * coef * tsi * gc_.j3OverJ2 * no_ * sinio / ecco;
  x1mth2_ = 1.0 - cosio2;
  cc4_ = 2.0 * no_ * coef1 * ao * omeosq *
         (eta_ * (2.0 + 0.5 * etasq) + ecco * (0.5 + 2.0 * etasq) -
          j2 * tsi / (ao * psisq) *
              (-3.0 * con41_ * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
               0.75 * x1mth2_ * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * argpo)));
  cc5_ = 2.0 * coef1 * ao * omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
  const double cosio4 = cosio2 * cosio2;
  const double temp1 = 1.5 * j2 * pinvsq * no_;
  const double temp2 = 0.5 * temp1 * j2 * pinvsq;
  const double temp3 = -0.46875 * j4 * pinvsq * pinvsq * no_;
  mdot_ = no_ + 0.5 * temp1 * rteosq * con41_ +
          0.0625 * temp2 * rteosq * (13.0 - 78.0 * cosio2 + 137.0 * cosio4);
  argpdot_ = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosio2 + 395.0 * cosio4) +
             temp3 * (3.0 - 36.0 * cosio2 + 49.0 * cosio4);
  const double xhdot1 = -temp1 * cosio;
  nodedot_ = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosio2) + 2.0 * temp3 * (3.0 - 7.0 * cosio2)) * cosio;
  omgcof_ = e.bstar * cc3 * std::cos(argpo);
  xmcof_ = 0.0;
  if (ecco > 1.0e-4) xmcof_ = -kTwoThirds * coef * e.bstar / eeta;
  nodecf_ = 3.5 * omeosq * xhdot1 * cc1_;
  t2cof_ = 1.5 * cc1_;
  // For an inclination of exactly 180 degrees, 1 + cos i is zero, and kSmall takes its place. This
  // keeps xlcof_ finite at the price of a large value.
  const double onePlusCos = std::fabs(cosio + 1.0) > kSmall ? 1.0 + cosio : kSmall;
  xlcof_ = -0.25 * gc_.j3OverJ2 * sinio * (3.0 + 5.0 * cosio) / onePlusCos;
  aycof_ = -0.5 * gc_.j3OverJ2 * sinio;
  // delmo_ is (1 + eta cos M)^3 at epoch. propagate subtracts it from the same cube at time t, so
  // the delm correction is zero at t = 0.
  delmo_ = std::pow(1.0 + eta_ * std::cos(mo), 3);
  sinmao_ = std::sin(mo);
  x7thm1_ = 7.0 * cosio2 - 1.0;

  // Deep space: periods of 225 minutes or more.
  if (kTwoPi / no_ >= 225.0) {
    deepSpace_ = true;
    simple_ = true;
    initDeepSpace(cosio, sinio, eccsq);
  }

  // The higher-order drag terms exist only for the full near-Earth model. Every other case leaves
  // d2_..t5cof_ at their reset values.
  if (!simple_) {
    const double cc1sq = cc1_ * cc1_;
    d2_ = 4.0 * ao * tsi * cc1sq;
    const double temp = d2_ * tsi * cc1_ / 3.0;
    d3_ = (17.0 * ao + sfour) * temp;
    d4_ = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * sfour) * cc1_;
    t3cof_ = d2_ + 2.0 * cc1sq;
    t4cof_ = 0.25 * (3.0 * d3_ + cc1_ * (12.0 * d2_ + 10.0 * cc1sq));
    t5cof_ = 0.2 * (3.0 * d4_ + 12.0 * cc1_ * d3_ + 6.0 * d2_ * d2_ + 15.0 * cc1sq * (2.0 * d2_ + cc1sq));
  }

  initialised_ = true;
  Vec3 r{}, v{};
  // A final run at t = 0 lets init report problems that only show at epoch, such as Decayed for a
  // radius below one Earth radius. The position and velocity themselves are discarded.
  return propagate(0.0, r, v);
}

// Lunar-solar coefficients (dscom) and deep-space secular rates with the
// resonance set-up (dsinit) of the paper.
void Sgp4::initDeepSpace(double cosio, double sinio, double eccsq) {
  // This runs inside init, after no_, gsto_, the secular rates and the trigonometric functions of
  // the inclination are set, since all of them are read here.
  const double epoch = el_.epochDaysFrom1950;
  const double ep = el_.ecc;
  const double c1ss = 2.9864797e-6, c1l = 4.7968065e-7;
  const double zsinis = 0.39785416, zcosis = 0.91744867;
  const double zcosgs = 0.1945905, zsings = -0.98088458;

  const double nm = no_;
  const double em = ep;
  const double snodm = std::sin(el_.raanRad), cnodm = std::cos(el_.raanRad);
  const double sinomm = std::sin(el_.argpRad), cosomm = std::cos(el_.argpRad);
  const double sinim = sinio, cosim = cosio;
  const double emsq = em * em;
  const double betasq = 1.0 - emsq;
  const double rtemsq = std::sqrt(betasq);

  const double day = epoch + 18261.5;  // days since 1900 Jan 0.5, tc = 0
  // These are the angles of the Moon's orbit as functions of the day count, from which its
  // inclination to the equator (zcosil, zsinil) and the quantities zsinhl, zcoshl and zx used for
  // the lunar pass are derived.
  const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, kTwoPi);
  const double stem = std::sin(xnodce), ctem = std::cos(xnodce);
  const double zcosil = 0.91375164 - 0.03568096 * ctem;
  const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
  const double zsinhl = 0.089683511 * stem / zsinil;
  const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
  const double gam = 5.8351514 + 0.0019443680 * day;
  double zx = 0.39785416 * stem / zsinil;
  const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
  zx = std::atan2(zx, zy);
  zx = gam + zx - xnodce;
  const double zcosgl = std::cos(zx), zsingl = std::sin(zx);

  // First pass the Sun, second pass the Moon.
  double zcosg = zcosgs, zsing = zsings, zcosi = zcosis, zsini = zsinis;
  double zcosh = cnodm, zsinh = snodm;
  double cc = c1ss;
  const double xnoi = 1.0 / nm;
  // Index 0 of s and ss is never used, so the indices match the paper's s1..s7. After the loop, s
  // and z hold the lunar values, while ss and sz hold the solar copy saved at the end of pass 1.
  double s[8]{}, z1 = 0, z2 = 0, z3 = 0, z11 = 0, z12 = 0, z13 = 0, z21 = 0, z22 = 0, z23 = 0;
  double z31 = 0, z32 = 0, z33 = 0;
  double ss[8]{}, sz1 = 0, sz2 = 0, sz3 = 0, sz11 = 0, sz12 = 0, sz13 = 0, sz21 = 0, sz22 = 0,
                  sz23 = 0, sz31 = 0, sz32 = 0, sz33 = 0;
  // The same formulas serve both bodies. Only the geometry (zcosg, zsing, zcosi, zsini, zcosh,
  // zsinh) and the coefficient cc change between the passes.
  for (int pass = 1; pass <= 2; ++pass) {
    const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
    const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
    const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
    const double a8 = zsing * zsini;
    const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
    const double a10 = zcosg * zsini;
    const double a2 = cosim * a7 + sinim * a8;
    const double a4 = cosim * a9 + sinim * a10;
    const double a5 = -sinim * a7 + cosim * a8;
    const double a6 = -sinim * a9 + cosim * a10;

    const double x1 = a1 * cosomm + a2 * sinomm;
    const double x2 = a3 * cosomm + a4 * sinomm;
    const double x3 = -a1 * sinomm + a2 * cosomm;
    const double x4 = -a3 * sinomm + a4 * cosomm;
    const double x5 = a5 * sinomm;
    const double x6 = a6 * sinomm;
    const double x7 = a5 * cosomm;
    const double x8 = a6 * cosomm;

    z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
    z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
    z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
    z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * emsq;
    z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * emsq;
    z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * emsq;
    z11 = -6.0 * a1 * a5 + emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
    z12 = -6.0 * (a1 * a6 + a3 * a5) + emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
    z13 = -6.0 * a3 * a6 + emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
    z21 = 6.0 * a2 * a5 + emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
    z22 = 6.0 * (a4 * a5 + a2 * a6) + emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
    z23 = 6.0 * a4 * a6 + emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
    // Each z1..z3 is doubled and gains the betasq-weighted z31..z33. Both steps need the values
    // just computed, so this must follow their first assignment.
    z1 = z1 + z1 + betasq * z31;
    z2 = z2 + z2 + betasq * z32;
    z3 = z3 + z3 + betasq * z33;
    s[3] = cc * xnoi;
    s[2] = -0.5 * s[3] / rtemsq;
    s[4] = s[3] * rtemsq;
    s[1] = -15.0 * em * s[4];
    s[5] = x1 * x3 + x2 * x4;
    s[6] = x2 * x3 + x1 * x4;
    s[7] = x2 * x4 - x1 * x3;

    // The Sun's results are copied before pass 2 overwrites s and z. The lunar node is taken
    // relative to the satellite's node through the angle-difference formulas for zcosh and zsinh.
    if (pass == 1) {
      for (int k = 1; k <= 7; ++k) ss[k] = s[k];
      sz1 = z1; sz2 = z2; sz3 = z3;
      sz11 = z11; sz12 = z12; sz13 = z13;
      sz21 = z21; sz22 = z22; sz23 = z23;
      sz31 = z31; sz32 = z32; sz33 = z33;
      zcosg = zcosgl;
      zsing = zsingl;
      zcosi = zcosil;
      zsini = zsinil;
      zcosh = zcoshl * cnodm + zsinhl * snodm;
      zsinh = snodm * zcoshl - cnodm * zsinhl;
      cc = c1l;
    }
  }

  // zmol_ and zmos_ are the epoch mean anomalies of the Moon and the Sun. lunarSolarPeriodics
  // advances them at the rates kZnl and kZns per minute.
  zmol_ = std::fmod(4.7199672 + 0.22997150 * day - gam, kTwoPi);
  zmos_ = std::fmod(6.2565837 + 0.017201977 * day, kTwoPi);

  // Solar periodic coefficients.
  se2_ = 2.0 * ss[1] * ss[6];
  se3_ = 2.0 * ss[1] * ss[7];
  si2_ = 2.0 * ss[2] * sz12;
  si3_ = 2.0 * ss[2] * (sz13 - sz11);
  sl2_ = -2.0 * ss[3] * sz2;
  sl3_ = -2.0 * ss[3] * (sz3 - sz1);
  sl4_ = -2.0 * ss[3] * (-21.0 - 9.0 * emsq) * kZes;
  sgh2_ = 2.0 * ss[4] * sz32;
  sgh3_ = 2.0 * ss[4] * (sz33 - sz31);
  sgh4_ = -18.0 * ss[4] * kZes;
  sh2_ = -2.0 * ss[2] * sz22;
  sh3_ = -2.0 * ss[2] * (sz23 - sz21);
  // Lunar periodic coefficients.
  ee2_ = 2.0 * s[1] * s[6];
  e3_ = 2.0 * s[1] * s[7];
  xi2_ = 2.0 * s[2] * z12;
  xi3_ = 2.0 * s[2] * (z13 - z11);
  xl2_ = -2.0 * s[3] * z2;
  xl3_ = -2.0 * s[3] * (z3 - z1);
  xl4_ = -2.0 * s[3] * (-21.0 - 9.0 * emsq) * kZel;
  xgh2_ = 2.0 * s[4] * z32;
  xgh3_ = 2.0 * s[4] * (z33 - z31);
  xgh4_ = -18.0 * s[4] * kZel;
  xh2_ = -2.0 * s[2] * z22;
  xh3_ = -2.0 * s[2] * (z23 - z21);

  // ---- secular rates (dsinit) ----
  const double q22 = 1.7891679e-6, q31 = 2.1460748e-6, q33 = 2.2123015e-7;
  const double root22 = 1.7891679e-6, root44 = 7.3636953e-9, root54 = 2.1765803e-9;
  const double root32 = 3.7393792e-7, root52 = 1.1428639e-7;
  const double inclm = el_.inclRad;

  irez_ = 0;
  // irez 1 covers mean motions for periods between 1200 and 1800 minutes, since 2 pi /
  // 0.0052359877 = 1200 and 2 pi / 0.0034906585 = 1800. irez 2 covers periods of about 680 to 761
  // minutes with e >= 0.5. The second test runs last, but the two ranges do not overlap.
  if (nm < 0.0052359877 && nm > 0.0034906585) irez_ = 1;
  if (nm >= 8.26e-3 && nm <= 9.24e-3 && em >= 0.5) irez_ = 2;

  const double ses = ss[1] * kZns * ss[5];
  const double sis = ss[2] * kZns * (sz11 + sz13);
  const double sls = -kZns * ss[3] * (sz1 + sz3 - 14.0 - 6.0 * emsq);
  const double sghs = ss[4] * kZns * (sz31 + sz33 - 6.0);
  double shs = -kZns * ss[2] * (sz21 + sz23);
  // 5.2359877e-2 rad is 3 degrees. Within 3 degrees of an equatorial orbit, prograde or
  // retrograde, the node rates are set to zero, and the later divisions by sin i are skipped
  // entirely only when sin i is exactly zero.
  const bool nearEquatorial = inclm < 5.2359877e-2 || inclm > kPi - 5.2359877e-2;
  if (nearEquatorial) shs = 0.0;
  if (sinim != 0.0) shs = shs / sinim;
  const double sgs = sghs - cosim * shs;

  dedt_ = ses + s[1] * kZnl * s[5];
  didt_ = sis + s[2] * kZnl * (z11 + z13);
  dmdt_ = sls - kZnl * s[3] * (z1 + z3 - 14.0 - 6.0 * emsq);
  const double sghl = s[4] * kZnl * (z31 + z33 - 6.0);
  double shll = -kZnl * s[2] * (z21 + z23);
  if (nearEquatorial) shll = 0.0;
  domdt_ = sgs + sghl;
  dnodt_ = shs;
  if (sinim != 0.0) {
    domdt_ = domdt_ - cosim / sinim * shll;
    dnodt_ = dnodt_ + shll / sinim;
  }

  // Non-resonant orbits need only the secular rates. The resonance fields keep their reset values,
  // and deepSecular returns before integrating.
  if (irez_ == 0) return;
  const double theta = std::fmod(gsto_, kTwoPi);
  // aonv is (n / xke)^(2/3), the inverse semi-major axis in Earth radii. Successive powers of it
  // scale the geopotential terms by degree.
  const double aonv = std::pow(nm / gc_.xke, kTwoThirds);
  const double mo = el_.meanAnomalyRad, nodeo = el_.raanRad, argpo = el_.argpRad;

  if (irez_ == 2) {
    // 12 h resonance: geopotential terms of degree 2 to 5 in the epoch
    // eccentricity (Hujsak 1979 fits, as in Spacetrack Report 3).
    const double cosisq = cosim * cosim;
    const double e = ep;
    const double esq = eccsq;
    const double eoc = e * esq;
    const double g201 = -0.306 - (e - 0.64) * 0.440;
    double g211, g310, g322, g410, g422, g520, g521, g532, g533;
    // These are piecewise polynomial fits in the epoch eccentricity. g211..g422 switch at e =
    // 0.65, g520 splits further at 0.715, and g533, g521 and g532 switch at 0.7.
    if (e <= 0.65) {
      g211 = 3.616 - 13.2470 * e + 16.2900 * esq;
      g310 = -19.302 + 117.3900 * e - 228.4190 * esq + 156.5910 * eoc;
      g322 = -18.9068 + 109.7927 * e - 214.6334 * esq + 146.5816 * eoc;
      g410 = -41.122 + 242.6940 * e - 471.0940 * esq + 313.9530 * eoc;
      g422 = -146.407 + 841.8800 * e - 1629.014 * esq + 1083.4350 * eoc;
      g520 = -532.114 + 3017.977 * e - 5740.032 * esq + 3708.2760 * eoc;
    } else {
      g211 = -72.099 + 331.819 * e - 508.738 * esq + 266.724 * eoc;
      g310 = -346.844 + 1582.851 * e - 2415.925 * esq + 1246.113 * eoc;
      g322 = -342.585 + 1554.908 * e - 2366.899 * esq + 1215.972 * eoc;
      g410 = -1052.797 + 4758.686 * e - 7193.992 * esq + 3651.957 * eoc;
      g422 = -3581.690 + 16178.110 * e - 24462.770 * esq + 12422.520 * eoc;
      if (e > 0.715)
        g520 = -5149.66 + 29936.92 * e - 54087.36 * esq + 31324.56 * eoc;
      else
        g520 = 1464.74 - 4664.75 * e + 3763.64 * esq;
    }
    if (e < 0.7) {
      g533 = -919.22770 + 4988.6100 * e - 9064.7700 * esq + 5542.21 * eoc;
      g521 = -822.71072 + 4568.6173 * e - 8491.4146 * esq + 5337.524 * eoc;
      g532 = -853.66600 + 4690.2500 * e - 8624.7700 * esq + 5341.4 * eoc;
    } else {
      g533 = -37995.780 + 161616.52 * e - 229838.20 * esq + 109377.94 * eoc;
      g521 = -51752.104 + 218913.95 * e - 309468.16 * esq + 146349.42 * eoc;
      g532 = -40023.880 + 170470.89 * e - 242699.48 * esq + 115605.82 * eoc;
    }
    const double sini2 = sinim * sinim;
    const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
    const double f221 = 1.5 * sini2;
    const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
    const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
    const double f441 = 35.0 * sini2 * f220;
    const double f442 = 39.3750 * sini2 * sini2;
    const double f522 = 9.84375 * sinim *
                        (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) +
                         0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
    const double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                                 6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
    const double f542 = 29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
    const double f543 = 29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));
    const double xno2 = nm * nm;
    const double ainv2 = aonv * aonv;
    double temp1 = 3.0 * xno2 * ainv2;
    double temp = temp1 * root22;
    d2201_ = temp * f220 * g201;
    d2211_ = temp * f221 * g211;
    temp1 = temp1 * aonv;
    temp = temp1 * root32;
    d3210_ = temp * f321 * g310;
    d3222_ = temp * f322 * g322;
    temp1 = temp1 * aonv;
    temp = 2.0 * temp1 * root44;
    d4410_ = temp * f441 * g410;
    d4422_ = temp * f442 * g422;
    temp1 = temp1 * aonv;
    temp = temp1 * root52;
    d5220_ = temp * f522 * g520;
    d5232_ = temp * f523 * g532;
    temp = 2.0 * temp1 * root54;
    d5421_ = temp * f542 * g521;
    d5433_ = temp * f543 * g533;
    // The resonance longitude for the 12 h case is M + 2 node - 2 theta. xfact_ is its rate apart
    // from the resonant mean motion itself, which deepSecular adds as xni_.
    xlamo_ = std::fmod(mo + nodeo + nodeo - theta - theta, kTwoPi);
    xfact_ = mdot_ + dmdt_ + 2.0 * (nodedot_ + dnodt_ - kEarthRotRadMin) - no_;
  } else {
    // 24 h (synchronous) resonance.
    const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
    const double g310 = 1.0 + 2.0 * emsq;
    const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
    const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
    const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
    double f330 = 1.0 + cosim;
    f330 = 1.875 * f330 * f330 * f330;
    del1_ = 3.0 * nm * nm * aonv * aonv;
    del2_ = 2.0 * del1_ * f220 * g200 * q22;
    del3_ = 3.0 * del1_ * f330 * g300 * q33 * aonv;
    del1_ = del1_ * f311 * g310 * q31 * aonv;
    // For the 24 h case the longitude is M + node + argp - theta. Its rate includes every secular
    // rate minus the Earth's rotation, with no_ removed because xni_ is added back during
    // integration.
    xlamo_ = std::fmod(mo + nodeo + argpo - theta, kTwoPi);
    const double xpidot = argpdot_ + nodedot_;
    xfact_ = mdot_ + xpidot - kEarthRotRadMin + dmdt_ + domdt_ + dnodt_ - no_;
  }
  // The integrator state starts at epoch. deepSecular reads and advances these three fields across
  // calls.
  xli_ = xlamo_;
  xni_ = no_;
  atime_ = 0.0;
}

// ---------------------------------------------------------------------------
// Deep-space secular effects and resonance integration (dspace)
// ---------------------------------------------------------------------------

void Sgp4::deepSecular(double t, double& em, double& argpm, double& inclm, double& mm,
                       double& nodem, double& nm) {
  constexpr double fasx2 = 0.13130908, fasx4 = 2.8843198, fasx6 = 0.37448087;
  constexpr double g22 = 5.7686396, g32 = 0.95240898, g44 = 1.8014998;
  constexpr double g52 = 1.0508330, g54 = 4.4108898;
  constexpr double stepp = 720.0, stepn = -720.0, step2 = 259200.0;

  // theta is the Greenwich sidereal angle at time t. It links the resonance longitude back to the
  // mean anomaly at the end.
  const double theta = std::fmod(gsto_ + t * kEarthRotRadMin, kTwoPi);
  // The lunar-solar secular rates are linear in t and are added to the already drag-corrected
  // elements passed in by propagate.
  em = em + dedt_ * t;
  inclm = inclm + didt_ * t;
  argpm = argpm + domdt_ * t;
  nodem = nodem + dnodt_ * t;
  mm = mm + dmdt_ * t;
  if (irez_ == 0) return;

  // Integrate the resonant mean motion and longitude in fixed 720-minute
  // steps from epoch, restarting from epoch when the cached point is not on
  // the way to t; the same steps are taken whatever the order of calls.
  if (atime_ == 0.0 || t * atime_ <= 0.0 || std::fabs(t) < std::fabs(atime_)) {
    atime_ = 0.0;
    xni_ = no_;
    xli_ = xlamo_;
  }
  const double delt = t > 0.0 ? stepp : stepn;
  double xndt = 0, xldot = 0, xnddt = 0, ft = 0;
  for (;;) {
    if (irez_ != 2) {
      xndt = del1_ * std::sin(xli_ - fasx2) + del2_ * std::sin(2.0 * (xli_ - fasx4)) +
             del3_ * std::sin(3.0 * (xli_ - fasx6));
      xldot = xni_ + xfact_;
      xnddt = del1_ * std::cos(xli_ - fasx2) + 2.0 * del2_ * std::cos(2.0 * (xli_ - fasx4)) +
              3.0 * del3_ * std::cos(3.0 * (xli_ - fasx6));
      xnddt = xnddt * xldot;
    } else {
      const double xomi = el_.argpRad + argpdot_ * atime_;
      const double x2omi = xomi + xomi;
      const double x2li = xli_ + xli_;
      xndt = d2201_ * std::sin(x2omi + xli_ - g22) + d2211_ * std::sin(xli_ - g22) +
             d3210_ * std::sin(xomi + xli_ - g32) + d3222_ * std::sin(-xomi + xli_ - g32) +
             d4410_ * std::sin(x2omi + x2li - g44) + d4422_ * std::sin(x2li - g44) +
             d5220_ * std::sin(xomi + xli_ - g52) + d5232_ * std::sin(-xomi + xli_ - g52) +
             d5421_ * std::sin(xomi + x2li - g54) + d5433_ * std::sin(-xomi + x2li - g54);
      xldot = xni_ + xfact_;
      xnddt = d2201_ * std::cos(x2omi + xli_ - g22) + d2211_ * std::cos(xli_ - g22) +
              d3210_ * std::cos(xomi + xli_ - g32) + d3222_ * std::cos(-xomi + xli_ - g32) +
              d5220_ * std::cos(xomi + xli_ - g52) + d5232_ * std::cos(-xomi + xli_ - g52) +
              2.0 * (d4410_ * std::cos(x2omi + x2li - g44) + d4422_ * std::cos(x2li - g44) +
                     d5421_ * std::cos(xomi + x2li - g54) + d5433_ * std::cos(-xomi + x2li - g54));
      xnddt = xnddt * xldot;
    }
    // The loop stops once t lies less than one step from atime_. ft, which can be zero, is then
    // the remaining time covered by the Taylor terms below.
    if (std::fabs(t - atime_) < stepp) {
      ft = t - atime_;
      break;
    }
    // Each step is a second-order Taylor update, with step2 = 720^2 / 2 = 259200. The derivatives
    // are those evaluated at the start of the step.
    xli_ = xli_ + xldot * delt + xndt * step2;
    xni_ = xni_ + xndt * delt + xnddt * step2;
    atime_ = atime_ + delt;
  }
  nm = xni_ + xndt * ft + xnddt * ft * ft * 0.5;
  const double xl = xli_ + xldot * ft + xndt * ft * ft * 0.5;
  // The mean anomaly is recovered from the resonance longitude by inverting the definition set in
  // initDeepSpace: xl = M + 2 node - 2 theta for irez 2, and xl = M + node + argp - theta for irez
  // 1.
  if (irez_ != 1)
    mm = xl - 2.0 * nodem + 2.0 * theta;
  else
    mm = xl - nodem - argpm + theta;
  const double dndt = nm - no_;
  nm = no_ + dndt;
}

// Lunar-solar periodics (dpper) applied to the mean elements at time t.
void Sgp4::lunarSolarPeriodics(double t, double& ep, double& inclp, double& nodep, double& argpp,
                               double& mp) const noexcept {
  // Sun
  double zm = zmos_ + kZns * t;
  // zf approximates the true anomaly of the Sun or Moon as M + 2 e sin M. f2 and f3 are the
  // angular factors that multiply the coefficients from initDeepSpace.
  double zf = zm + 2.0 * kZes * std::sin(zm);
  double sinzf = std::sin(zf);
  double f2 = 0.5 * sinzf * sinzf - 0.25;
  double f3 = -0.5 * sinzf * std::cos(zf);
  const double ses = se2_ * f2 + se3_ * f3;
  const double sis = si2_ * f2 + si3_ * f3;
  const double sls = sl2_ * f2 + sl3_ * f3 + sl4_ * sinzf;
  const double sghs = sgh2_ * f2 + sgh3_ * f3 + sgh4_ * sinzf;
  const double shs = sh2_ * f2 + sh3_ * f3;
  // Moon
  zm = zmol_ + kZnl * t;
  zf = zm + 2.0 * kZel * std::sin(zm);
  sinzf = std::sin(zf);
  f2 = 0.5 * sinzf * sinzf - 0.25;
  f3 = -0.5 * sinzf * std::cos(zf);
  const double sel = ee2_ * f2 + e3_ * f3;
  const double sil = xi2_ * f2 + xi3_ * f3;
  const double sll = xl2_ * f2 + xl3_ * f3 + xl4_ * sinzf;
  const double sghl = xgh2_ * f2 + xgh3_ * f3 + xgh4_ * sinzf;
  const double shll = xh2_ * f2 + xh3_ * f3;

  // The solar and lunar contributions are summed before they are applied, so each element receives
  // one combined periodic.
  const double pe = ses + sel;
  const double pinc = sis + sil;
  const double pl = sls + sll;
  double pgh = sghs + sghl;
  double ph = shs + shll;

  inclp = inclp + pinc;
  ep = ep + pe;
  const double sinip = std::sin(inclp), cosip = std::cos(inclp);
  // From an inclination of 0.2 rad (about 11.5 degrees) upward, the node and perigee periodics are
  // divided by sin i directly. Below it, that division is avoided because sin i approaches zero.
  if (inclp >= 0.2) {
    ph = ph / sinip;
    pgh = pgh - cosip * ph;
    argpp = argpp + pgh;
    nodep = nodep + ph;
    mp = mp + pl;
  } else {
    // Low inclination: apply the periodics to the non-singular node vector
    // (Lyddane 1963).
    const double sinop = std::sin(nodep), cosop = std::cos(nodep);
    double alfdp = sinip * sinop;
    double betdp = sinip * cosop;
    const double dalf = ph * cosop + pinc * cosip * sinop;
    const double dbet = -ph * sinop + pinc * cosip * cosop;
    alfdp = alfdp + dalf;
    betdp = betdp + dbet;
    nodep = std::fmod(nodep, kTwoPi);
    // Only Afspc mode lifts a negative node into [0, 2 pi). The other mode keeps the sign that
    // fmod returns, which then enters xls through cosip * nodep.
    if (nodep < 0.0 && mode_ == OperationMode::Afspc) nodep += kTwoPi;
    double xls = mp + argpp + cosip * nodep;
    const double dls = pl + pgh - pinc * nodep * sinip;
    xls = xls + dls;
    const double xnoh = nodep;
    nodep = std::atan2(alfdp, betdp);
    if (nodep < 0.0 && mode_ == OperationMode::Afspc) nodep += kTwoPi;
    // atan2 returns the node in (-pi, pi]. A jump of more than half a turn from the previous value
    // is undone, so the node stays continuous for the mean longitude that argpp is derived from.
    if (std::fabs(xnoh - nodep) > kPi) {
      if (nodep < xnoh)
        nodep += kTwoPi;
      else
        nodep -= kTwoPi;
    }
    mp = mp + pl;
    // argpp is derived from the perturbed mean longitude xls, so the periodics in the node vector
    // also appear in the argument of perigee.
    argpp = xls - mp - cosip * nodep;
  }
}

// ---------------------------------------------------------------------------
// Propagation
// ---------------------------------------------------------------------------

Sgp4Error Sgp4::propagate(double t, Vec3& rKm, Vec3& vKmS) {
  // Every return below first leaves rKm and vKmS zeroed, except Decayed, which keeps the computed
  // state.
  if (!initialised_) throw std::logic_error("SGP4: propagation of an object that was never initialised");
  rKm = {0.0, 0.0, 0.0};
  vKmS = {0.0, 0.0, 0.0};
  // Elements rejected at init give the same error at every t, with zero vectors.
  if (initError_ != Sgp4Error::None) return initError_;  // elements the model cannot take
  const double xke = gc_.xke, j2 = gc_.j2;
  const double bstar = el_.bstar;

  // Secular gravity and atmospheric drag.
  const double xmdf = el_.meanAnomalyRad + mdot_ * t;
  const double argpdf = el_.argpRad + argpdot_ * t;
  const double nodedf = el_.raanRad + nodedot_ * t;
  double argpm = argpdf;
  double mm = xmdf;
  const double t2 = t * t;
  double nodem = nodedf + nodecf_ * t2;
  double tempa = 1.0 - cc1_ * t;
  double tempe = bstar * cc4_ * t;
  double templ = t2cof_ * t2;
  // The full model adds the perigee and anomaly drag terms. Their sum temp moves mean anomaly and
  // perigee in opposite directions, so that M + argp changes only by the secular rates.
  if (!simple_) {
    const double delomg = omgcof_ * t;
    const double delmtemp = 1.0 + eta_ * std::cos(xmdf);
    const double delm = xmcof_ * (delmtemp * delmtemp * delmtemp - delmo_);
    const double temp = delomg + delm;
    mm = xmdf + temp;
    argpm = argpdf - temp;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    tempa = tempa - d2_ * t2 - d3_ * t3 - d4_ * t4;
    tempe = tempe + bstar * cc5_ * (std::sin(mm) - sinmao_);
    templ = templ + t3cof_ * t3 + t4 * (t4cof_ + t * t5cof_);
  }

  double nm = no_;
  double em = el_.ecc;
  double inclm = el_.inclRad;
  double am;
  if (deepSpace_) {
    deepSecular(t, em, argpm, inclm, mm, nodem, nm);
    if (nm <= 0.0) return Sgp4Error::MeanMotion;
    const double ratio = xke / nm;
    // cbrt(ratio^2) is (xke / nm)^(2/3), the semi-major axis for the resonance-integrated mean
    // motion. The tempa^2 factor applies drag.
    am = std::cbrt(ratio * ratio) * tempa * tempa;
  } else {
    if (nm <= 0.0) return Sgp4Error::MeanMotion;
    am = aoPow_ * tempa * tempa;  // nm is the epoch mean motion here
  }
  // The mean motion is recomputed from the drag-reduced semi-major axis, so nm grows as am decays.
  nm = xke / (am * std::sqrt(am));
  em = em - tempe;
  // Error 1, with the 0.95 Earth radii bound of the paper.
  if (em >= 1.0 || em < -0.001 || am < kMinSemiMajorAxis) return Sgp4Error::MeanEccentricity;
  // Eccentricity is floored at 1e-6 after the error test. A small negative drag result, down to
  // -0.001, thus propagates as nearly circular instead of failing.
  if (em < 1.0e-6) em = 1.0e-6;
  // templ carries the secular drag acceleration of the mean anomaly. It is scaled by the epoch
  // mean motion no_, not by the updated nm.
  mm = mm + no_ * templ;
  double xlm = mm + argpm + nodem;
  nodem = reduceTurns(nodem);
  argpm = reduceTurns(argpm);
  xlm = reduceTurns(xlm);
  // Node, perigee and mean longitude are reduced separately, and the mean anomaly is rebuilt from
  // their difference. This keeps the three angles consistent after each loses whole turns.
  mm = reduceTurns(xlm - argpm - nodem);

  // Lunar-solar periodics.
  double ep = em, xincp = inclm, argpp = argpm, nodep = nodem, mp = mm;
  double sinip, cosip;
  double aycof = aycof_, xlcof = xlcof_, con41 = con41_, x1mth2 = x1mth2_, x7thm1 = x7thm1_;
  if (deepSpace_) {
    lunarSolarPeriodics(t, ep, xincp, nodep, argpp, mp);
    // A periodic that drives the inclination negative is folded back by reversing the sign of i
    // and turning the node and perigee by half a turn. This describes the same orbit plane.
    if (xincp < 0.0) {
      xincp = -xincp;
      nodep = nodep + kPi;
      argpp = argpp - kPi;
    }
    // Unlike the mean-element test above, an eccentricity of exactly 1 passes here.
    if (ep < 0.0 || ep > 1.0) return Sgp4Error::PerturbedEccentricity;
    sinip = std::sin(xincp);
    cosip = std::cos(xincp);
    // Deep-space propagation recomputes the inclination-dependent short-period coefficients from
    // the perturbed inclination. Near-Earth propagation keeps the values init computed from the
    // epoch inclination.
    aycof = -0.5 * gc_.j3OverJ2 * sinip;
    const double onePlusCos = std::fabs(cosip + 1.0) > kSmall ? 1.0 + cosip : kSmall;
    xlcof = -0.25 * gc_.j3OverJ2 * sinip * (3.0 + 5.0 * cosip) / onePlusCos;
    const double cosisq = cosip * cosip;
    con41 = 3.0 * cosisq - 1.0;
    x1mth2 = 1.0 - cosisq;
    x7thm1 = 7.0 * cosisq - 1.0;
  } else {
    sinip = sinio_;
    cosip = cosio_;
  }

  // Long-period periodics.
  const double axnl = ep * std::cos(argpp);
  double temp = 1.0 / (am * (1.0 - ep * ep));
  const double aynl = ep * std::sin(argpp) + temp * aycof;
  const double xl = mp + argpp + nodep + temp * xlcof * axnl;

  // Kepler's equation in the non-singular variables.
  const double u = reduceTurns(xl - nodep);
  double eo1 = u;
  double tem5 = 9999.9;
  double sineo1 = 0.0, coseo1 = 0.0;
  // Newton's method on E + axnl sin E - aynl cos E... in the form u = E - axnl sin E + aynl cos E.
  // It stops once the step falls below 1e-12 or after 10 iterations. Each step is clamped to 0.95
  // rad so that highly eccentric orbits do not overshoot.
  for (int ktr = 1; std::fabs(tem5) >= 1.0e-12 && ktr <= 10; ++ktr) {
    sineo1 = std::sin(eo1);
    coseo1 = std::cos(eo1);
    tem5 = 1.0 - coseo1 * axnl - sineo1 * aynl;
    tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
    if (std::fabs(tem5) >= 0.95) tem5 = tem5 > 0.0 ? 0.95 : -0.95;
    eo1 = eo1 + tem5;
  }

  // Short-period periodics.
  const double ecose = axnl * coseo1 + aynl * sineo1;
  const double esine = axnl * sineo1 - aynl * coseo1;
  const double el2 = axnl * axnl + aynl * aynl;
  const double pl = am * (1.0 - el2);
  // A negative semi-latus rectum means the eccentricity vector has length above 1. The sqrt(pl)
  // below would then be NaN, so the call returns before it.
  if (pl < 0.0) return Sgp4Error::SemiLatusRectum;
  const double rl = am * (1.0 - ecose);
  const double rdotl = std::sqrt(am) * esine / rl;
  const double rvdotl = std::sqrt(pl) / rl;
  const double betal = std::sqrt(1.0 - el2);
  temp = esine / (1.0 + betal);
  const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
  const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
  const double sin2u = (cosu + cosu) * sinu;
  const double cos2u = 1.0 - 2.0 * sinu * sinu;
  temp = 1.0 / pl;
  const double temp1 = 0.5 * j2 * temp;
  const double temp2 = temp1 * temp;

  // mrt is the radius in Earth radii with the J2 short-period terms. mvt and rvdot below are the
  // radial and transverse velocity in model units, also with their J2 corrections.
  const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
  // Argument of latitude with its short-period term: su = u - du. Its sine
  // and cosine come from those of u (sinu, cosu) and of du, which spares the
  // arctangent and a second sine and cosine of su.
  const double du = 0.25 * temp2 * x7thm1 * sin2u;
  const double sindu = std::sin(du), cosdu = std::cos(du);
  // The node and inclination receive J2 short-period terms in 2u. They feed only the orientation
  // vectors, not the radius or velocity magnitudes.
  const double xnode = nodep + 1.5 * temp2 * cosip * sin2u;
  const double xinc = xincp + 1.5 * temp2 * cosip * sinip * cos2u;
  const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / xke;
  const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / xke;

  // Orientation vectors.
  // (sinu, cosu) is normalised first: when Kepler's equation stops short of
  // convergence its norm leaves 1 by the residual.
  const double invNorm = 1.0 / std::sqrt(sinu * sinu + cosu * cosu);
  const double sinsu = (sinu * cosdu - cosu * sindu) * invNorm;
  const double cossu = (cosu * cosdu + sinu * sindu) * invNorm;
  const double snod = std::sin(xnode), cnod = std::cos(xnode);
  const double sini = std::sin(xinc), cosi = std::cos(xinc);
  const double xmx = -snod * cosi;
  const double xmy = cnod * cosi;
  const double ux = xmx * sinsu + cnod * cossu;
  const double uy = xmy * sinsu + snod * cossu;
  const double uz = sini * sinsu;
  const double vx = xmx * cossu - cnod * sinsu;
  const double vy = xmy * cossu - snod * sinsu;
  const double vz = sini * cossu;

  const double re = gc_.radiusKm;
  // re * xke / 60 converts model velocity units (Earth radii per model time unit) into km/s.
  // Positions are scaled by re alone.
  const double vkmpersec = re * xke / 60.0;
  rKm = {mrt * ux * re, mrt * uy * re, mrt * uz * re};
  vKmS = {(mvt * ux + rvdot * vx) * vkmpersec, (mvt * uy + rvdot * vy) * vkmpersec,
          (mvt * uz + rvdot * vz) * vkmpersec};
  // Decay is reported after the vectors are filled, so callers still receive the sub-surface
  // position and velocity alongside the error.
  if (mrt < 1.0) return Sgp4Error::Decayed;
  return Sgp4Error::None;
}

std::array<double, Sgp4::kCoefficientCount> Sgp4::coefficients() const noexcept {
  return {no_, a_, aoPow_, gsto_, con41_, x1mth2_, x7thm1_, cc1_, cc4_, cc5_, d2_, d3_, d4_,
          delmo_, eta_, argpdot_, omgcof_, sinmao_, t2cof_, t3cof_, t4cof_, t5cof_, xlcof_,
          aycof_, xmcof_, nodecf_, mdot_, nodedot_, cosio_, sinio_,
          e3_, ee2_, se2_, se3_, sgh2_, sgh3_, sgh4_, sh2_, sh3_, si2_, si3_, sl2_, sl3_, sl4_,
          xgh2_, xgh3_, xgh4_, xh2_, xh3_, xi2_, xi3_, xl2_, xl3_, xl4_, zmol_, zmos_,
          static_cast<double>(irez_), dedt_, didt_, dmdt_, dnodt_, domdt_,
          d2201_, d2211_, d3210_, d3222_, d4410_, d4422_, d5220_, d5232_, d5421_, d5433_,
          del1_, del2_, del3_, xfact_, xlamo_, atime_, xli_, xni_,
          el_.epochDaysFrom1950, el_.bstar, el_.ndot, el_.nddot, el_.ecc, el_.argpRad,
          el_.inclRad, el_.meanAnomalyRad, el_.meanMotionRadMin, el_.raanRad,
          gc_.muKm3S2, gc_.radiusKm, gc_.xke, gc_.j2, gc_.j3, gc_.j4,
          deepSpace_ ? 1.0 : 0.0, simple_ ? 1.0 : 0.0};
}

// ---------------------------------------------------------------------------
// Calendar helpers
// ---------------------------------------------------------------------------

TwoPartJd ymdhms2jd(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                    std::int32_t minute, double second) {
  // This gives the Julian date of 0 h on the given calendar date. For 2000 Jan 1: 734000 +
  // 1721013.5 + 1 + 30 - 3500 = 2451544.5. The time of day is kept apart in the fraction to
  // preserve precision.
  const double jd = 367.0 * year + 1721013.5 + day + std::trunc(275.0 * month / 9.0) -
                    std::trunc(7.0 * (year + std::trunc((month + 9) / 12.0)) * 0.25);
  // For example, 18:00:00 gives 0.75. Hours of 24 or more give a fraction of at least 1, and the
  // whole days are then moved into jd.
  double fraction = (hour + (minute + second / 60.0) / 60.0) / 24.0;
  TwoPartJd out{jd, fraction};
  if (std::fabs(fraction) >= 1.0) {
    const double whole = std::trunc(fraction);
    out.jd += whole;
    out.fraction = fraction - whole;
  }
  return out;
}

namespace {
// February has 29 days in every year divisible by 4 and 28 otherwise. month must be 1 to 12,
// because it indexes the table directly.
int monthLength(int month, int year) {
  static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year % 4 == 0) return 29;
  return kLengths[month - 1];
}
}  // namespace

CalendarTime doy2mdhms(std::int32_t year, double dayOfYear) {
  CalendarTime c{};
  c.year = year;
  // A day number that is not finite or lies far beyond any year (a damaged
  // epoch) would make the conversions to int below undefined: it is taken
  // as day 0.
  if (!(std::fabs(dayOfYear) < 1.0e6)) dayOfYear = 0.0;
  // For example, day 60.5 of 2024 has whole = 60. January is passed because 60 > 31, but 60 > 31 +
  // 29 fails, so the result is February 29 at 12:00.
  const int whole = static_cast<int>(std::floor(dayOfYear));
  int month = 1, before = 0;
  while (month < 12 && whole > before + monthLength(month, year)) {
    before += monthLength(month, year);
    ++month;
  }
  c.month = month;
  c.day = whole - before;
  // The fractional day is split into hours, then minutes, each by floor, with the remainder kept
  // as seconds.
  double temp = (dayOfYear - whole) * 24.0;
  c.hour = static_cast<int>(std::floor(temp));
  temp = (temp - c.hour) * 60.0;
  c.minute = static_cast<int>(std::floor(temp));
  c.second = (temp - c.minute) * 60.0;
  return c;
}

CalendarTime jd2ymdhms(double jd, double fraction) {
  // Move whole days of the fraction into the first part, and put the first
  // part on a half day so the fraction carries the time of day.
  if (std::fabs(fraction) >= 1.0) {
    const double whole = std::trunc(fraction);
    jd += whole;
    fraction -= whole;
  }
  // half is the nearest x.5 at or below jd. For example, jd = 2451545.0 gives half = 2451544.5,
  // and the 0.5 day moves into the fraction. Offsets within 1e-8 are left in place.
  const double half = std::floor(jd + 0.5) - 0.5;
  if (std::fabs(jd - half) > 1.0e-8) {
    fraction += jd - half;
    jd = half;
  }
  // After the moves above, the fraction can lie slightly outside [0, 1). One day is shifted
  // between the parts so the time of day is in range.
  if (fraction < 0.0) {
    jd -= 1.0;
    fraction += 1.0;
  } else if (fraction >= 1.0) {
    jd += 1.0;
    fraction -= 1.0;
  }
  // Years counted from 1900 Jan 0 (JD 2415019.5), from the 0 h part alone
  // so the day never depends on the rounding of the fraction.
  const double daysFrom1900 = jd - 2415019.5;
  // This first estimate can overshoot by one year. For jd = 2451544.5, daysFrom1900 = 36525 gives
  // year 2000, leapDays(2000) = floor(99 / 4) = 24, and dayOfYear = 36525 - 36524 = 1, which is
  // January 1.
  int year = 1900 + static_cast<int>(std::trunc(daysFrom1900 / 365.25));
  auto leapDays = [](int y) { return std::floor((y - 1900 - 1) * 0.25); };
  double dayOfYear = daysFrom1900 - ((year - 1900) * 365.0 + leapDays(year));
  // A day number below 1 means the estimate landed one year too late, so the previous year is used
  // and the day is recomputed.
  if (dayOfYear < 1.0) {
    --year;
    dayOfYear = daysFrom1900 - ((year - 1900) * 365.0 + leapDays(year));
  }
  // jd sits on 0 h here, so the date comes from doy2mdhms, and its zero time of day is replaced by
  // the time from the fraction.
  CalendarTime c = doy2mdhms(year, dayOfYear);
  double temp = fraction * 24.0;
  c.hour = static_cast<int>(std::floor(temp));
  temp = (temp - c.hour) * 60.0;
  c.minute = static_cast<int>(std::floor(temp));
  c.second = (temp - c.minute) * 60.0;
  return c;
}

// Returns a string literal for each enumerator. A value outside them falls through to the final
// return.
const char* sgp4ErrorText(Sgp4Error error) noexcept {
  switch (error) {
    case Sgp4Error::None:
      return "no error";
    case Sgp4Error::MeanEccentricity:
      return "mean eccentricity outside [0, 1) or mean semi-major axis below 0.95 Earth radii";
    case Sgp4Error::MeanMotion:
      return "mean motion not positive";
    case Sgp4Error::PerturbedEccentricity:
      return "perturbed eccentricity outside [0, 1]";
    case Sgp4Error::SemiLatusRectum:
      return "semi-latus rectum negative";
    case Sgp4Error::SubOrbital:
      return "elements at epoch sub-orbital";
    case Sgp4Error::Decayed:
      return "the object has decayed";
  }
  return "unknown error";
}

}  // namespace kesta::tle
