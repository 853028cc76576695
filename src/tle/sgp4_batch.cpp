// SGP4 near-Earth propagation with one object (or one time) per SIMD lane.
// The kernel below is the near-Earth path of Sgp4::propagate (sgp4.cpp)
// transcribed to whole vectors: the same terms, in the same order of
// evaluation, with per-lane masks where the scalar code branches (the
// truncated drag terms of low perigees, the error codes, the iterations of
// Kepler's equation). This file is compiled once per instruction set by the
// SIMD library's foreach_target and the best one is chosen at run time.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kesta/tle/sgp4_batch.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kesta/tle/sgp4_batch.cpp"
#include "hwy/foreach_target.h"  // re-includes this file once per target
#include "hwy/highway.h"
#include "hwy/contrib/math/math-inl.h"

#ifndef KESTA_TLE_SGP4_BATCH_SHARED
#define KESTA_TLE_SGP4_BATCH_SHARED

namespace kesta::tle::lanes {

// The per-object numbers the near-Earth kernel reads, one row each.
enum Field : std::size_t {
  kBstar, kEcc, kArgpo, kInclo, kMo, kRaan,
  kNo, kAo, kXke, kJ2, kRadius,
  kCon41, kX1mth2, kX7thm1,
  kCc1, kCc4, kCc5, kD2, kD3, kD4,
  kDelmo, kEta, kArgpdot, kOmgcof, kSinmao,
  kT2cof, kT3cof, kT4cof, kT5cof,
  kXlcof, kAycof, kXmcof, kNodecf, kMdot, kNodedot,
  kCosio, kSinio,
  kFull,  // 1 where the full drag terms apply (perigee at or above 220 km), 0 otherwise
  kFieldCount
};

// Widest vector of doubles on any target (AVX-512: 8 lanes).
constexpr std::size_t kMaxLanes = 8;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kTurnsPerRadian = 0.15915494309189535;
// Lower bound of the mean semi-major axis, Earth radii (the single-precision
// 0.95 of the scalar model).
constexpr double kMinSemiMajorAxis = 0.949999988079071;
// 2 pi in three parts of 30 significant bits or fewer (the first two), so
// that k times each is exact for |k| < 2^22 (Cody and Waite, "Software
// Manual for the Elementary Functions", 1980): arguments up to
// kReducibleRad are brought to [-pi, pi] to within a rounding of the result.
constexpr double kTwoPiPart1 = 6.283185303211212;
constexpr double kTwoPiPart2 = 3.9683743166540886e-09;
constexpr double kTwoPiPart3 = 2.068073192717642e-18;
constexpr double kReducibleRad = 2.5e7;

}  // namespace kesta::tle::lanes

#endif  // KESTA_TLE_SGP4_BATCH_SHARED

HWY_BEFORE_NAMESPACE();
namespace kesta::tle {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using namespace lanes;  // NOLINT: the field names read like the model's symbols

template <class D>
using V = hn::Vec<D>;

// x brought to [-pi, pi] by whole turns (exact to a rounding of the result
// for |x| up to kReducibleRad).
template <class D>
HWY_INLINE V<D> ReduceForTrig(D d, V<D> x) {
  const V<D> k = hn::Round(hn::Mul(x, hn::Set(d, kTurnsPerRadian)));
  return hn::Sub(hn::Sub(hn::Sub(x, hn::Mul(k, hn::Set(d, kTwoPiPart1))), hn::Mul(k, hn::Set(d, kTwoPiPart2))),
                 hn::Mul(k, hn::Set(d, kTwoPiPart3)));
}

// Lanes beyond kReducibleRad take the C library's sine (kWhich 0) or cosine
// (kWhich 1) instead of the vector value.
template <int kWhich, class D>
HWY_INLINE V<D> FarLanes(D d, V<D> x, V<D> value) {
  const auto far = hn::Gt(hn::Abs(x), hn::Set(d, kReducibleRad));
  if (HWY_LIKELY(hn::AllFalse(d, far))) return value;
  HWY_ALIGN double xs[kMaxLanes], vs[kMaxLanes];
  hn::Store(x, d, xs);
  hn::Store(value, d, vs);
  for (std::size_t i = 0; i < hn::Lanes(d); ++i) {
    if (std::fabs(xs[i]) > kReducibleRad) vs[i] = kWhich == 0 ? std::sin(xs[i]) : std::cos(xs[i]);
  }
  return hn::Load(d, vs);
}

// Sine and cosine of every lane, within a few units in the last place of
// the C library's values: the argument is reduced to [-pi, pi] first (the
// vector functions lose accuracy on large arguments).
template <class D>
HWY_INLINE void SinCos(D d, V<D> x, V<D>& s, V<D>& c) {
  const V<D> r = ReduceForTrig(d, x);
  s = FarLanes<0>(d, x, hn::Sin(d, r));
  c = FarLanes<1>(d, x, hn::Cos(d, r));
}
template <class D>
HWY_INLINE V<D> SinOf(D d, V<D> x) {
  return FarLanes<0>(d, x, hn::Sin(d, ReduceForTrig(d, x)));
}
template <class D>
HWY_INLINE V<D> CosOf(D d, V<D> x) {
  return FarLanes<1>(d, x, hn::Cos(d, ReduceForTrig(d, x)));
}

// x reduced by whole turns towards zero, keeping its sign.
template <class D>
HWY_INLINE V<D> ReduceTurns(D d, V<D> x) {
  return hn::Sub(x, hn::Mul(hn::Set(d, kTwoPi), hn::Trunc(hn::Mul(x, hn::Set(d, kTurnsPerRadian)))));
}

// The near-Earth state of each lane at time t (minutes). `c(f)` gives the
// vector of field f. Outputs in km and km/s; `code` is the model's error
// code of each lane (0, 1, 4 or 6), with zero states for 1 and 4.
template <class D, class Coef>
HWY_INLINE void NearEarth(D d, const Coef& c, V<D> t, V<D> out[6], V<D>& code) {
  const V<D> one = hn::Set(d, 1.0);
  const V<D> bstar = c(kBstar);

  // Secular gravity and atmospheric drag.
  const V<D> xmdf = hn::Add(c(kMo), hn::Mul(c(kMdot), t));
  const V<D> argpdf = hn::Add(c(kArgpo), hn::Mul(c(kArgpdot), t));
  const V<D> nodedf = hn::Add(c(kRaan), hn::Mul(c(kNodedot), t));
  V<D> argpm = argpdf;
  V<D> mm = xmdf;
  const V<D> t2 = hn::Mul(t, t);
  V<D> nodem = hn::Add(nodedf, hn::Mul(c(kNodecf), t2));
  V<D> tempa = hn::Sub(one, hn::Mul(c(kCc1), t));
  V<D> tempe = hn::Mul(hn::Mul(bstar, c(kCc4)), t);
  V<D> templ = hn::Mul(c(kT2cof), t2);
  const auto full = hn::Gt(c(kFull), hn::Zero(d));
  if (!hn::AllFalse(d, full)) {
    const V<D> delomg = hn::Mul(c(kOmgcof), t);
    const V<D> delmtemp = hn::Add(one, hn::Mul(c(kEta), CosOf(d, xmdf)));
    const V<D> delm =
        hn::Mul(c(kXmcof), hn::Sub(hn::Mul(hn::Mul(delmtemp, delmtemp), delmtemp), c(kDelmo)));
    const V<D> temp = hn::Add(delomg, delm);
    const V<D> mmFull = hn::Add(xmdf, temp);
    const V<D> argpmFull = hn::Sub(argpdf, temp);
    const V<D> t3 = hn::Mul(t2, t);
    const V<D> t4 = hn::Mul(t3, t);
    const V<D> tempaFull = hn::Sub(
        hn::Sub(hn::Sub(tempa, hn::Mul(c(kD2), t2)), hn::Mul(c(kD3), t3)), hn::Mul(c(kD4), t4));
    const V<D> tempeFull =
        hn::Add(tempe, hn::Mul(hn::Mul(bstar, c(kCc5)), hn::Sub(SinOf(d, mmFull), c(kSinmao))));
    const V<D> templFull = hn::Add(hn::Add(templ, hn::Mul(c(kT3cof), t3)),
                                   hn::Mul(t4, hn::Add(c(kT4cof), hn::Mul(t, c(kT5cof)))));
    mm = hn::IfThenElse(full, mmFull, mm);
    argpm = hn::IfThenElse(full, argpmFull, argpm);
    tempa = hn::IfThenElse(full, tempaFull, tempa);
    tempe = hn::IfThenElse(full, tempeFull, tempe);
    templ = hn::IfThenElse(full, templFull, templ);
  }

  const V<D> xke = c(kXke);
  const V<D> am = hn::Mul(hn::Mul(c(kAo), tempa), tempa);
  const V<D> nm = hn::Div(xke, hn::Mul(am, hn::Sqrt(am)));
  V<D> em = hn::Sub(c(kEcc), tempe);
  // Error 1, with the 0.95 Earth radii bound.
  const auto error1 = hn::Or(hn::Or(hn::Ge(em, one), hn::Lt(em, hn::Set(d, -0.001))),
                             hn::Lt(am, hn::Set(d, kMinSemiMajorAxis)));
  em = hn::IfThenElse(hn::Lt(em, hn::Set(d, 1.0e-6)), hn::Set(d, 1.0e-6), em);
  mm = hn::Add(mm, hn::Mul(c(kNo), templ));
  V<D> xlm = hn::Add(hn::Add(mm, argpm), nodem);
  nodem = ReduceTurns(d, nodem);
  argpm = ReduceTurns(d, argpm);
  xlm = ReduceTurns(d, xlm);
  mm = ReduceTurns(d, hn::Sub(hn::Sub(xlm, argpm), nodem));

  const V<D> ep = em;
  const V<D> sinip = c(kSinio), cosip = c(kCosio);

  // Long-period periodics.
  V<D> sinArgp, cosArgp;
  SinCos(d, argpm, sinArgp, cosArgp);
  const V<D> axnl = hn::Mul(ep, cosArgp);
  V<D> temp = hn::Div(one, hn::Mul(am, hn::Sub(one, hn::Mul(ep, ep))));
  const V<D> aynl = hn::Add(hn::Mul(ep, sinArgp), hn::Mul(temp, c(kAycof)));
  const V<D> xl = hn::Add(hn::Add(hn::Add(mm, argpm), nodem), hn::Mul(hn::Mul(temp, c(kXlcof)), axnl));

  // Kepler's equation in the non-singular variables; a lane stops when its
  // correction falls below 1e-12 rad, after ten at most.
  const V<D> u = ReduceTurns(d, hn::Sub(xl, nodem));
  V<D> eo1 = u;
  V<D> sineo1 = hn::Zero(d), coseo1 = hn::Zero(d);
  auto active = hn::Not(error1);
  const V<D> limit = hn::Set(d, 0.95);
  for (int ktr = 1; ktr <= 10 && !hn::AllFalse(d, active); ++ktr) {
    V<D> s, co;
    SinCos(d, eo1, s, co);
    sineo1 = hn::IfThenElse(active, s, sineo1);
    coseo1 = hn::IfThenElse(active, co, coseo1);
    V<D> tem5 = hn::Sub(hn::Sub(one, hn::Mul(coseo1, axnl)), hn::Mul(sineo1, aynl));
    tem5 = hn::Div(hn::Sub(hn::Add(hn::Sub(u, hn::Mul(aynl, coseo1)), hn::Mul(axnl, sineo1)), eo1), tem5);
    const auto big = hn::Ge(hn::Abs(tem5), limit);
    tem5 = hn::IfThenElse(big, hn::IfThenElse(hn::Gt(tem5, hn::Zero(d)), limit, hn::Neg(limit)), tem5);
    eo1 = hn::IfThenElse(active, hn::Add(eo1, tem5), eo1);
    active = hn::And(active, hn::Ge(hn::Abs(tem5), hn::Set(d, 1.0e-12)));
  }

  // Short-period periodics.
  const V<D> ecose = hn::Add(hn::Mul(axnl, coseo1), hn::Mul(aynl, sineo1));
  const V<D> esine = hn::Sub(hn::Mul(axnl, sineo1), hn::Mul(aynl, coseo1));
  const V<D> el2 = hn::Add(hn::Mul(axnl, axnl), hn::Mul(aynl, aynl));
  const V<D> pl = hn::Mul(am, hn::Sub(one, el2));
  const auto error4 = hn::Lt(pl, hn::Zero(d));
  const V<D> rl = hn::Mul(am, hn::Sub(one, ecose));
  const V<D> rdotl = hn::Div(hn::Mul(hn::Sqrt(am), esine), rl);
  const V<D> rvdotl = hn::Div(hn::Sqrt(pl), rl);
  const V<D> betal = hn::Sqrt(hn::Sub(one, el2));
  temp = hn::Div(esine, hn::Add(one, betal));
  const V<D> amOverRl = hn::Div(am, rl);
  const V<D> sinu = hn::Mul(amOverRl, hn::Sub(hn::Sub(sineo1, aynl), hn::Mul(axnl, temp)));
  const V<D> cosu = hn::Mul(amOverRl, hn::Add(hn::Sub(coseo1, axnl), hn::Mul(aynl, temp)));
  const V<D> sin2u = hn::Mul(hn::Add(cosu, cosu), sinu);
  const V<D> cos2u = hn::Sub(one, hn::Mul(hn::Mul(hn::Set(d, 2.0), sinu), sinu));
  temp = hn::Div(one, pl);
  const V<D> temp1 = hn::Mul(hn::Mul(hn::Set(d, 0.5), c(kJ2)), temp);
  const V<D> temp2 = hn::Mul(temp1, temp);
  const V<D> con41 = c(kCon41), x1mth2 = c(kX1mth2);

  const V<D> mrt = hn::Add(
      hn::Mul(rl, hn::Sub(one, hn::Mul(hn::Mul(hn::Mul(hn::Set(d, 1.5), temp2), betal), con41))),
      hn::Mul(hn::Mul(hn::Mul(hn::Set(d, 0.5), temp1), x1mth2), cos2u));
  const V<D> du = hn::Mul(hn::Mul(hn::Mul(hn::Set(d, 0.25), temp2), c(kX7thm1)), sin2u);
  V<D> sindu, cosdu;
  SinCos(d, du, sindu, cosdu);
  const V<D> k15temp2cosip = hn::Mul(hn::Mul(hn::Set(d, 1.5), temp2), cosip);
  const V<D> xnode = hn::Add(nodem, hn::Mul(k15temp2cosip, sin2u));
  const V<D> xinc = hn::Add(c(kInclo), hn::Mul(hn::Mul(k15temp2cosip, sinip), cos2u));
  const V<D> nmTemp1 = hn::Mul(nm, temp1);
  const V<D> mvt = hn::Sub(rdotl, hn::Div(hn::Mul(hn::Mul(nmTemp1, x1mth2), sin2u), xke));
  const V<D> rvdot = hn::Add(
      rvdotl,
      hn::Div(hn::Mul(nmTemp1, hn::Add(hn::Mul(x1mth2, cos2u), hn::Mul(hn::Set(d, 1.5), con41))), xke));

  // Orientation vectors, with (sinu, cosu) normalised first.
  const V<D> invNorm = hn::Div(one, hn::Sqrt(hn::Add(hn::Mul(sinu, sinu), hn::Mul(cosu, cosu))));
  const V<D> sinsu = hn::Mul(hn::Sub(hn::Mul(sinu, cosdu), hn::Mul(cosu, sindu)), invNorm);
  const V<D> cossu = hn::Mul(hn::Add(hn::Mul(cosu, cosdu), hn::Mul(sinu, sindu)), invNorm);
  V<D> snod, cnod, sini, cosi;
  SinCos(d, xnode, snod, cnod);
  SinCos(d, xinc, sini, cosi);
  const V<D> xmx = hn::Mul(hn::Neg(snod), cosi);
  const V<D> xmy = hn::Mul(cnod, cosi);
  const V<D> ux = hn::Add(hn::Mul(xmx, sinsu), hn::Mul(cnod, cossu));
  const V<D> uy = hn::Add(hn::Mul(xmy, sinsu), hn::Mul(snod, cossu));
  const V<D> uz = hn::Mul(sini, sinsu);
  const V<D> vx = hn::Sub(hn::Mul(xmx, cossu), hn::Mul(cnod, sinsu));
  const V<D> vy = hn::Sub(hn::Mul(xmy, cossu), hn::Mul(snod, sinsu));
  const V<D> vz = hn::Mul(sini, cossu);

  const V<D> re = c(kRadius);
  const V<D> vkmpersec = hn::Div(hn::Mul(re, xke), hn::Set(d, 60.0));
  const auto refused = hn::Or(error1, error4);
  out[0] = hn::IfThenZeroElse(refused, hn::Mul(hn::Mul(mrt, ux), re));
  out[1] = hn::IfThenZeroElse(refused, hn::Mul(hn::Mul(mrt, uy), re));
  out[2] = hn::IfThenZeroElse(refused, hn::Mul(hn::Mul(mrt, uz), re));
  out[3] = hn::IfThenZeroElse(refused, hn::Mul(hn::Add(hn::Mul(mvt, ux), hn::Mul(rvdot, vx)), vkmpersec));
  out[4] = hn::IfThenZeroElse(refused, hn::Mul(hn::Add(hn::Mul(mvt, uy), hn::Mul(rvdot, vy)), vkmpersec));
  out[5] = hn::IfThenZeroElse(refused, hn::Mul(hn::Add(hn::Mul(mvt, uz), hn::Mul(rvdot, vz)), vkmpersec));
  code = hn::IfThenElseZero(hn::Lt(mrt, one), hn::Set(d, 6.0));
  code = hn::IfThenElse(error4, hn::Set(d, 4.0), code);
  code = hn::IfThenElse(error1, hn::Set(d, 1.0), code);
}

// Stores one vector of results into the caller's arrays, lane j going to
// entry target(j) for the first `valid` lanes.
template <class D, class Target>
HWY_INLINE void Scatter(D d, const V<D> out[6], V<D> code, std::size_t valid, const Target& target,
                        Vec3* HWY_RESTRICT rKm, Vec3* HWY_RESTRICT vKmS, Sgp4Error* HWY_RESTRICT errors) {
  HWY_ALIGN double lanesOut[7][kMaxLanes];
  for (std::size_t k = 0; k < 6; ++k) hn::Store(out[k], d, lanesOut[k]);
  hn::Store(code, d, lanesOut[6]);
  for (std::size_t j = 0; j < valid; ++j) {
    const std::size_t o = target(j);
    rKm[o] = {lanesOut[0][j], lanesOut[1][j], lanesOut[2][j]};
    vKmS[o] = {lanesOut[3][j], lanesOut[4][j], lanesOut[5][j]};
    errors[o] = static_cast<Sgp4Error>(static_cast<std::int32_t>(lanesOut[6][j]));
  }
}

// Objects in lanes: field f of lane k at coef[f * stride + k] (stride a
// multiple of the widest vector); lane k is object index[k], at
// tsince[index[k]] or, when oneTime, at tsince[0].
void PropagateObjects(const double* HWY_RESTRICT coef, std::size_t stride, std::size_t laneCount,
                      const std::uint32_t* HWY_RESTRICT index, const double* HWY_RESTRICT tsince,
                      bool oneTime, Vec3* HWY_RESTRICT rKm, Vec3* HWY_RESTRICT vKmS,
                      Sgp4Error* HWY_RESTRICT errors) {
  const hn::ScalableTag<double> d;
  const std::size_t n = hn::Lanes(d);
  HWY_ALIGN double times[kMaxLanes];
  for (std::size_t k = 0; k < laneCount; k += n) {
    const std::size_t valid = std::min(n, laneCount - k);
    for (std::size_t j = 0; j < n; ++j) times[j] = j < valid ? tsince[oneTime ? 0 : index[k + j]] : 0.0;
    const auto c = [&](Field f) { return hn::LoadU(d, coef + f * stride + k); };
    V<decltype(d)> out[6], code;
    NearEarth(d, c, hn::Load(d, times), out, code);
    Scatter(d, out, code, valid, [&](std::size_t j) { return std::size_t{index[k + j]}; }, rKm, vKmS, errors);
  }
}

// One object (coef[f] for field f) at count times.
void PropagateTimes(const double* HWY_RESTRICT coef, const double* HWY_RESTRICT tsince, std::size_t count,
                    Vec3* HWY_RESTRICT rKm, Vec3* HWY_RESTRICT vKmS, Sgp4Error* HWY_RESTRICT errors) {
  const hn::ScalableTag<double> d;
  const std::size_t n = hn::Lanes(d);
  V<decltype(d)> fields[kFieldCount];
  for (std::size_t f = 0; f < kFieldCount; ++f) fields[f] = hn::Set(d, coef[f]);
  const auto c = [&](Field f) { return fields[f]; };
  HWY_ALIGN double times[kMaxLanes];
  for (std::size_t k = 0; k < count; k += n) {
    const std::size_t valid = std::min(n, count - k);
    V<decltype(d)> t;
    if (valid == n) {
      t = hn::LoadU(d, tsince + k);
    } else {
      for (std::size_t j = 0; j < n; ++j) times[j] = j < valid ? tsince[k + j] : 0.0;
      t = hn::Load(d, times);
    }
    V<decltype(d)> out[6], code;
    NearEarth(d, c, t, out, code);
    Scatter(d, out, code, valid, [&](std::size_t j) { return k + j; }, rKm, vKmS, errors);
  }
}

std::int64_t ActiveTarget() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace kesta::tle
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace kesta::tle {

HWY_EXPORT(PropagateObjects);
HWY_EXPORT(PropagateTimes);
HWY_EXPORT(ActiveTarget);

// The near-Earth numbers of an initialised model, for the kernels.
struct Sgp4LaneAccess {
  static bool inLanes(const Sgp4& m) noexcept {
    return m.initialised_ && !m.deepSpace_ && m.initError_ == Sgp4Error::None;
  }
  // Field f into out[f * stride].
  static void fill(const Sgp4& m, double* out, std::size_t stride) noexcept {
    using namespace lanes;
    const auto set = [&](Field f, double value) { out[f * stride] = value; };
    set(kBstar, m.el_.bstar);
    set(kEcc, m.el_.ecc);
    set(kArgpo, m.el_.argpRad);
    set(kInclo, m.el_.inclRad);
    set(kMo, m.el_.meanAnomalyRad);
    set(kRaan, m.el_.raanRad);
    set(kNo, m.no_);
    set(kAo, m.aoPow_);
    set(kXke, m.gc_.xke);
    set(kJ2, m.gc_.j2);
    set(kRadius, m.gc_.radiusKm);
    set(kCon41, m.con41_);
    set(kX1mth2, m.x1mth2_);
    set(kX7thm1, m.x7thm1_);
    set(kCc1, m.cc1_);
    set(kCc4, m.cc4_);
    set(kCc5, m.cc5_);
    set(kD2, m.d2_);
    set(kD3, m.d3_);
    set(kD4, m.d4_);
    set(kDelmo, m.delmo_);
    set(kEta, m.eta_);
    set(kArgpdot, m.argpdot_);
    set(kOmgcof, m.omgcof_);
    set(kSinmao, m.sinmao_);
    set(kT2cof, m.t2cof_);
    set(kT3cof, m.t3cof_);
    set(kT4cof, m.t4cof_);
    set(kT5cof, m.t5cof_);
    set(kXlcof, m.xlcof_);
    set(kAycof, m.aycof_);
    set(kXmcof, m.xmcof_);
    set(kNodecf, m.nodecf_);
    set(kMdot, m.mdot_);
    set(kNodedot, m.nodedot_);
    set(kCosio, m.cosio_);
    set(kSinio, m.sinio_);
    set(kFull, m.simple_ ? 0.0 : 1.0);
  }
};

namespace {

void requireSize(std::size_t expected, std::size_t got, const char* what) {
  if (got != expected) {
    throw std::invalid_argument(std::string("SGP4 batch: ") + what + " holds " + std::to_string(got) +
                                " entries for " + std::to_string(expected));
  }
}

}  // namespace

Sgp4Batch::Sgp4Batch(std::span<const Sgp4> models) : count_(models.size()) {
  for (std::size_t i = 0; i < models.size(); ++i) {
    if (Sgp4LaneAccess::inLanes(models[i])) {
      laneIndex_.push_back(static_cast<std::uint32_t>(i));
    } else {
      scalarModels_.push_back(models[i]);
      scalarIndex_.push_back(static_cast<std::uint32_t>(i));
    }
  }
  // Padding lanes repeat the first object, so every full-vector load reads
  // numbers the kernel can work with; their results are never stored.
  paddedLanes_ = (laneIndex_.size() + lanes::kMaxLanes - 1) / lanes::kMaxLanes * lanes::kMaxLanes;
  coefficients_.assign(lanes::kFieldCount * paddedLanes_, 0.0);
  for (std::size_t k = 0; k < paddedLanes_; ++k) {
    const Sgp4& m = models[laneIndex_[k < laneIndex_.size() ? k : 0]];
    Sgp4LaneAccess::fill(m, coefficients_.data() + k, paddedLanes_);
  }
}

void Sgp4Batch::propagate(std::span<const double> tsinceMin, std::span<Vec3> rKm, std::span<Vec3> vKmS,
                          std::span<Sgp4Error> errors) {
  requireSize(count_, tsinceMin.size(), "the time list");
  requireSize(count_, rKm.size(), "the position list");
  requireSize(count_, vKmS.size(), "the velocity list");
  requireSize(count_, errors.size(), "the error list");
  if (!laneIndex_.empty()) {
    HWY_DYNAMIC_DISPATCH(PropagateObjects)(coefficients_.data(), paddedLanes_, laneIndex_.size(),
                                           laneIndex_.data(), tsinceMin.data(), false, rKm.data(),
                                           vKmS.data(), errors.data());
  }
  for (std::size_t s = 0; s < scalarIndex_.size(); ++s) {
    const std::uint32_t i = scalarIndex_[s];
    errors[i] = scalarModels_[s].propagate(tsinceMin[i], rKm[i], vKmS[i]);
  }
}

void Sgp4Batch::propagate(double tsinceMin, std::span<Vec3> rKm, std::span<Vec3> vKmS,
                          std::span<Sgp4Error> errors) {
  requireSize(count_, rKm.size(), "the position list");
  requireSize(count_, vKmS.size(), "the velocity list");
  requireSize(count_, errors.size(), "the error list");
  if (!laneIndex_.empty()) {
    HWY_DYNAMIC_DISPATCH(PropagateObjects)(coefficients_.data(), paddedLanes_, laneIndex_.size(),
                                           laneIndex_.data(), &tsinceMin, true, rKm.data(), vKmS.data(),
                                           errors.data());
  }
  for (std::size_t s = 0; s < scalarIndex_.size(); ++s) {
    const std::uint32_t i = scalarIndex_[s];
    errors[i] = scalarModels_[s].propagate(tsinceMin, rKm[i], vKmS[i]);
  }
}

void propagateTimes(Sgp4& model, std::span<const double> tsinceMin, std::span<Vec3> rKm, std::span<Vec3> vKmS,
                    std::span<Sgp4Error> errors) {
  const std::size_t n = tsinceMin.size();
  requireSize(n, rKm.size(), "the position list");
  requireSize(n, vKmS.size(), "the velocity list");
  requireSize(n, errors.size(), "the error list");
  if (!Sgp4LaneAccess::inLanes(model)) {
    for (std::size_t k = 0; k < n; ++k) errors[k] = model.propagate(tsinceMin[k], rKm[k], vKmS[k]);
    return;
  }
  double coef[lanes::kFieldCount];
  Sgp4LaneAccess::fill(model, coef, 1);
  HWY_DYNAMIC_DISPATCH(PropagateTimes)(coef, tsinceMin.data(), n, rKm.data(), vKmS.data(), errors.data());
}

std::vector<std::int64_t> sgp4BatchTargets() {
  std::vector<std::int64_t> targets;
  for (std::int64_t t = hwy::SupportedTargets() & HWY_TARGETS; t != 0; t &= t - 1) targets.push_back(t & -t);
  return targets;
}

void restrictSgp4BatchTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }

std::string sgp4BatchTargetName(std::int64_t target) { return hwy::TargetName(target); }

std::string sgp4BatchActiveTarget() { return sgp4BatchTargetName(HWY_DYNAMIC_DISPATCH(ActiveTarget)()); }

}  // namespace kesta::tle

#endif  // HWY_ONCE
