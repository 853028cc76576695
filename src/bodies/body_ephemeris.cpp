// Body ephemeris models by name.

#include "kesta/bodies/body_ephemeris.h"

#include <cmath>

#include "kesta/core/constants.h"
#include "kesta/core/element_library.h"
#include "kesta/core/error_heap.h"
#include "kesta/jplde/jpl_ephemeris.h"

namespace kesta {

namespace {

// Offset between Julian day and modified Julian day: body_ephemeris_pv subtracts it from times
// above it, and fromFile adds it back because the JPL reader is called with a Julian day.
constexpr double kJdMinusMjd = 2400000.5;

// Units of the element models: their own Earth radius and velocity unit,
// not the canonical units of the force models.
constexpr double kModelKmPerEarthRadius = 6378.137;
// scaledState multiplies by these to turn the element models' canonical output into km and km/s: a
// position component of 1 unit becomes 6378.137 km.
constexpr double kModelKmSPerVelocityUnit = 7.905366932280298;
// Obliquity of the ecliptic at J2000.0 [rad] used by the lunar models.
constexpr double kObliquity = 0.40909280420293637;
constexpr double kRadPerArcsec = 4.84813681109536e-6;
// Degrees to radians as the lunar series stores it (single and doubled).
constexpr double kSeriesRadPerDeg = 0.017453292519943292;
// Used with the angles that appear doubled in the lunar series, so sin(l2) is sin(2l) with l in
// degrees.
constexpr double kSeriesRadPerTwoDeg = 0.034906585039886584;
constexpr double kDegreesPerArcsecond = 0.0002777777777777778;  // 1/3600

// Model name in lower case without trailing blanks, in a fixed buffer.
class ModelName {
 public:
  // Trims trailing blanks and lowercases only A to Z; other characters are kept as given, so
  // "JPLDE  " matches "jplde".
  explicit ModelName(std::string_view name) noexcept {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // A name longer than the 16-character buffer keeps size 0, so it matches none of the model
    // names compared in planet, sun and moon.
    if (name.size() > text_.size()) return;  // longer than any model name
    size_ = name.size();
    for (std::size_t k = 0; k < size_; ++k) {
      const char c = name[k];
      text_[k] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  bool is(std::string_view other) const noexcept { return std::string_view(text_.data(), size_) == other; }
  // Either spelling selects the JPL file reader in planet, sun and moon.
  bool isFile() const noexcept { return is("jplde") || is("jpleph"); }

 private:
  std::array<char, 16> text_{};
  std::size_t size_ = 0;
};

// R1(-eps): ecliptic components to equatorial ones.
Vec3 eclipticToEquator(const Vec3& v) noexcept {
  // Rotation about the x axis by the obliquity: x is kept and y and z are mixed, applied alike to
  // positions and to velocities.
  const double c = std::cos(kObliquity), s = std::sin(kObliquity);
  return {v[0], c * v[1] - s * v[2], s * v[1] + c * v[2]};
}

State6 scaledState(const State6& canonical) noexcept {
  State6 out{};
  for (std::size_t k = 0; k < 3; ++k) {
    out[k] = canonical[k] * kModelKmPerEarthRadius;
    out[k + 3] = canonical[k + 3] * kModelKmSPerVelocityUnit;
  }
  return out;
}

// Puts the reader's unit setting back at the end of the scope.
class KeepUnits {
 public:
  // Records the reader's unit flag on construction, so the destructor restores it on every return
  // of fromFile, including the error return after checkedPVDE.
  explicit KeepUnits(JplEphemeris& de) noexcept : de_(de), useKm_(de.useKm()) {}
  ~KeepUnits() { de_.setDEUnits(useKm_); }
  KeepUnits(const KeepUnits&) = delete;
  KeepUnits& operator=(const KeepUnits&) = delete;

 private:
  JplEphemeris& de_;
  bool useKm_;
};

}  // namespace

// ---- low-accuracy models ----

State6 secularSun(double mjd, ErrorHeap& heap) {
  // Mean elements of the geocentric solar orbit referred to the equator
  // (inclination = obliquity, node at the equinox), Earth radii.
  const double x = mjd;
  // Angles are reduced modulo 360 degrees before conversion to radians; fmod keeps the sign of a
  // negative argument, which keplerToPV still receives as a valid angle.
  const State6 el{23454.81487616641,
                  0.016709,
                  0.4090929593627069,
                  0.0,
                  std::fmod(8.761122518822724e-06 * x + 282.48571232032856, 360.0) * kRadiansPerDegree,
                  std::fmod(0.9856 * x - 50444.7301, 360.0) * kRadiansPerDegree};
  ElementLibrary lib(heap);
  State6 pv{};
  // The elements and the gravitational parameter are in the model's own units, so the state is
  // scaled to km and km/s only afterwards.
  lib.keplerToPV(el, pv, 332946.0);
  return scaledState(pv);
}

State6 secularMoon(double mjd, ErrorHeap& heap) {
  // Mean lunar elements on the ecliptic with linear node, perigee and mean
  // anomaly (degrees), Earth radii; mu = Earth + Moon in Earth masses.
  const double d = mjd - 51544.5;
  // d counts days from MJD 51544.5 (J2000.0); in these elements the node regresses, while the
  // perigee and the mean anomaly advance linearly in d.
  const State6 el{60.32294085247777,
                  0.05488,
                  0.08953189996880512,
                  std::fmod(125.0446 - 0.0529537627652293 * d, 360.0) * kRadiansPerDegree,
                  std::fmod(318.3087 + 0.16435728668309377 * d, 360.0) * kRadiansPerDegree,
                  std::fmod(134.9634 + 13.06499315537 * d, 360.0) * kRadiansPerDegree};
  ElementLibrary lib(heap);
  State6 ecl{};
  lib.keplerToPV(el, ecl, 1.01230002);
  // Position and velocity are rotated separately from the ecliptic to the equator, and only then
  // scaled.
  const Vec3 r = eclipticToEquator({ecl[0], ecl[1], ecl[2]});
  const Vec3 v = eclipticToEquator({ecl[3], ecl[4], ecl[5]});
  return scaledState({r[0], r[1], r[2], v[0], v[1], v[2]});
}

State6 periodicMoon(double mjd) noexcept {
  // Low-precision lunar longitude, latitude and distance from the largest
  // periodic terms in the Delaunay arguments l, l', F, D (compare
  // Montenbruck & Gill, Satellite Orbits (2000), section 3.3.2); ecliptic
  // and equinox of J2000.0, a few hundred km.
  const double T = mjd * kCenturiesPerDay - kJ2000CenturyOffset;
  const double T2 = T * T;
  const double l = std::fmod((1717915922.633 * T + 31.31 * T2) * kDegreesPerArcsecond + 134.9629813889, 360.0);
  const double lp = std::fmod((129596581.224 * T - 0.577 * T2) * kDegreesPerArcsecond + 357.5277233333, 360.0);
  const double F = std::fmod((1739527263.137 * T - 13.257 * T2) * kDegreesPerArcsecond + 93.2719102778, 360.0);
  const double D = std::fmod((1602961601.328 * T - 6.891 * T2) * kDegreesPerArcsecond + 297.8503630556, 360.0);
  const double r1 = kSeriesRadPerDeg, r2 = kSeriesRadPerTwoDeg;
  const double lr = l * r1, lpr = lp * r1, Fr = F * r1, Dr = D * r1;
  const double l2 = l * r2, F2 = F * r2, D2 = D * r2;

  const double L0 = 8399.684719711557 * T + 3.810335976843669;
  const double longitudeTerms = 22640 * std::sin(lr) + 769 * std::sin(l2) - 4586 * std::sin(lr - D2) +
                                2370 * std::sin(D2) - 668 * std::sin(lpr) - 412 * std::sin(F2) -
                                212 * std::sin(l2 - D2) - 206 * std::sin(lr + lpr - D2) + 192 * std::sin(lr + D2) -
                                165 * std::sin(lpr - D2) + 148 * std::sin(lr - lpr) - 125 * std::sin(Dr) -
                                110 * std::sin(lr + lpr) - 55 * std::sin(F2 - D2);
  // Longitude in radians: L0 is a mean longitude already in radians, and the periodic terms are
  // summed in arcseconds before they are converted.
  const double lambda = L0 + longitudeTerms * kRadPerArcsec;
  const double beta =
      (18520 * std::sin(Fr + lambda - L0 + (412 * std::sin(F2) + 541 * std::sin(lpr)) * kRadPerArcsec) -
       526 * std::sin(Fr - D2) + 44 * std::sin(lr + Fr - D2) - 31 * std::sin(-lr + Fr - D2) -
       25 * std::sin(-l2 + Fr) - 23 * std::sin(lpr + Fr - D2) + 21 * std::sin(-lr + Fr) +
       11 * std::sin(-lpr + Fr - D2)) *
      kRadPerArcsec;
  // The distance comes out in km directly, around 385000, so unlike the element models this result
  // is not passed through scaledState.
  const double r = 385000 - 20905 * std::cos(lr) - 3699 * std::cos(D2 - lr) - 2956 * std::cos(D2) -
                   570 * std::cos(l2) + 246 * std::cos(l2 - D2) - 205 * std::cos(lpr - D2) -
                   171 * std::cos(lr + D2) - 152 * std::cos(lr + lpr - D2);
  const double cb = std::cos(beta);
  const Vec3 p = eclipticToEquator({r * cb * std::cos(lambda), r * cb * std::sin(lambda), r * std::sin(beta)});
  // Only position is modelled; the velocity is zero, which moon reports once through
  // lunarVelocityNote.
  return {p[0], p[1], p[2], 0.0, 0.0, 0.0};
}

// ---- the facility ----

BodyStatus BodyEphemeris::body_ephemeris_pv(std::string_view model, double t, std::int32_t target,
                                            std::int32_t centre, State6& pv) {
  static constexpr std::string_view kSub = "ceph";
  heap_->checkIn(kSub);
  if (target < 1 || target > 11 || centre < 1 || centre > 11) {
    heap_->raiseError(errc::kInvalidBodyId, kSub);
    return BodyStatus::kError;
  }
  // Equal ids return a zero state with a warning, whatever the model name.
  if (target == centre) {
    heap_->printWarning("Target and Central are the same. Return zero vector.", kSub);
    pv = {};
    heap_->checkOut(kSub);
    return BodyStatus::kOk;
  }
  double mjd = t;
  // Times above 2400000.5 are taken as Julian days and shifted, so t = 2460000.5 becomes MJD
  // 60000; the note is printed only once per object.
  if (t > kJdMinusMjd) {
    if (!julianNoteShown_) {
      *out_ << " Input TDB is greater than 2400000.5 and will be processed as Julidan day.\n";
      julianNoteShown_ = true;
    }
    mjd = t - kJdMinusMjd;
  }
  // Both bodies are fetched as geocentric states and subtracted, so pv is the target relative to
  // the centre; a pending heap error from either one returns kError.
  State6 a{}, b{};
  const BodyStatus sa = geocentricState(target, mjd, model, a);
  if (heap_->pending()) return BodyStatus::kError;
  const BodyStatus sb = geocentricState(centre, mjd, model, b);
  if (heap_->pending()) return BodyStatus::kError;
  for (std::size_t k = 0; k < 6; ++k) pv[k] = a[k] - b[k];
  heap_->checkOut(kSub);
  // kOutsideFitRange from either body is passed on, and the body that was out of range contributed
  // a zero state to pv.
  return (sa == BodyStatus::kOutsideFitRange || sb == BodyStatus::kOutsideFitRange) ? BodyStatus::kOutsideFitRange
                                                                                    : BodyStatus::kOk;
}

BodyStatus BodyEphemeris::geocentricState(std::int32_t body, double mjd, std::string_view model, State6& pv) {
  switch (body) {
    // Body 3 is the origin of the geocentric states, so its state is zero and it needs no model.
    case 3:
      pv = {};
      return BodyStatus::kOk;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
      return planet(body, mjd, model, pv);
    case 10:
      return moon(mjd, model, pv);
    case 11:
      return sun(mjd, model, pv);
    // Ids 7 to 9 pass the range check in body_ephemeris_pv but have no model here.
    case 7:
    case 8:
    case 9:
      heap_->raiseError(errc::kUnimplemented, "ceph");
      return BodyStatus::kError;
    default:
      heap_->raiseError(errc::kInvalidBodyId, "ceph");
      return BodyStatus::kError;
  }
}

BodyStatus BodyEphemeris::planet(std::int32_t body, double mjd, std::string_view model, State6& pv) {
  // Indexed by body - 1; the empty entry for body 3 is never reached, because geocentricState
  // answers body 3 itself.
  static constexpr std::string_view kSubs[] = {"ep10", "ep20", "", "ep40", "ep50", "ep60"};
  const std::string_view sub = kSubs[body - 1];
  heap_->checkIn(sub);
  const ModelName name(model);
  // Planets come only from the JPL file; "secular" is a known name with no planet model, and any
  // other name is an invalid type.
  if (name.isFile()) {
    if (fromFile(body, mjd, pv) == BodyStatus::kError) return BodyStatus::kError;
  } else if (name.is("secular")) {
    heap_->raiseError(errc::kUnimplemented, sub);
    return BodyStatus::kError;
  } else {
    heap_->raiseError(errc::kInvalidBodyEphemerisType, sub);
    return BodyStatus::kError;
  }
  heap_->checkOut(sub);
  return BodyStatus::kOk;
}

BodyStatus BodyEphemeris::sun(double mjd, std::string_view model, State6& pv) {
  static constexpr std::string_view kSub = "eps0";
  heap_->checkIn(kSub);
  const ModelName name(model);
  BodyStatus status = BodyStatus::kOk;
  if (name.isFile()) {
    // Each branch leaves pv filled or an error pending; the pending check after the chain turns
    // any heap error raised by a model into kError.
    status = fromFile(bodyNumber(Body::kSun), mjd, pv);
  } else if (name.is("secular")) {
    pv = secularSun(mjd, *heap_);
  } else if (name.is("fitspec")) {
    // Index 1 selects the solar rows of the fitted table; a time outside its range returns
    // kOutsideFitRange without the velocity note.
    status = fitted(1, mjd, pv);
    if (status == BodyStatus::kOk && !solarNoteShown_) {
      *out_ << " [+] Solar velocity is not available in \"fitspec\" model.\n";
      solarNoteShown_ = true;
    }
  } else {
    heap_->raiseError(errc::kInvalidBodyEphemerisType, kSub);
    return BodyStatus::kError;
  }
  if (heap_->pending()) return BodyStatus::kError;
  heap_->checkOut(kSub);
  return status;
}

BodyStatus BodyEphemeris::moon(double mjd, std::string_view model, State6& pv) {
  static constexpr std::string_view kSub = "epl0";
  heap_->checkIn(kSub);
  const ModelName name(model);
  BodyStatus status = BodyStatus::kOk;
  if (name.isFile()) {
    status = fromFile(bodyNumber(Body::kMoon), mjd, pv);
  } else if (name.is("secular")) {
    pv = secularMoon(mjd, *heap_);
  } else if (name.is("periodic")) {
    // The periodic series runs under its own check-in name, so errors raised inside it are
    // attributed to sp2c.
    heap_->checkIn("sp2c");
    pv = periodicMoon(mjd);
    heap_->checkOut("sp2c");
    lunarVelocityNote("periodic");
  } else if (name.is("fitspec") || name.is("spectrum") || name.is("specfit")) {
    status = fitted(0, mjd, pv);
    if (status == BodyStatus::kOk) lunarVelocityNote("fitspec");
  } else {
    heap_->raiseError(errc::kInvalidBodyEphemerisType, kSub);
    return BodyStatus::kError;
  }
  if (heap_->pending()) return BodyStatus::kError;
  heap_->checkOut(kSub);
  return status;
}

void BodyEphemeris::lunarVelocityNote(std::string_view model) {
  // The periodic and fitspec models share this one flag, so only the first of them to be used
  // prints its note.
  if (lunarNoteShown_) return;
  *out_ << " [+] Lunar velocity is not available in \"" << model << "\" model.\n";
  lunarNoteShown_ = true;
}

BodyStatus BodyEphemeris::fromFile(std::int32_t body, double mjd, State6& pv) {
  // Kilometres for this call only: the reader's setting is put back, so
  // that planetsPV keeps the AU it expects.
  const KeepUnits keep(*ephemeris_);
  // Kilometre units apply for this lookup only; keep restores the previous setting when the
  // function returns.
  ephemeris_->setDEUnits(true);
  StateVector6 state{};
  // The JPL reader takes a Julian day, hence the offset added back; 3 is passed as the centre, the
  // same number that geocentricState treats as the origin.
  ephemeris_->checkedPVDE(*heap_, mjd + kJdMinusMjd, body, 3, state);
  if (heap_->pending()) return BodyStatus::kError;
  for (std::size_t k = 0; k < 6; ++k) pv[k] = state[k];
  return BodyStatus::kOk;
}

BodyStatus BodyEphemeris::fitted(int bodyIndex, double mjd, State6& pv) {
  // The negated test also rejects a NaN time; outside the fit range pv is zeroed, and the second
  // message line names the body that gets zeros.
  if (!(mjd >= fitspec::kFirstMjd && mjd <= fitspec::kLastMjd)) {
    *out_ << " [ERROR] Make sure TDB is between 55197 (2010/1/1) and 62577 (2030/3/17).\n"
          << (bodyIndex == 0 ? "         Lunar positions are returned as zeros.\n"
                             : "         Solar positions are returned as zeros.\n");
    pv = {};
    return BodyStatus::kOutsideFitRange;
  }
  // Segments are numbered from 1, so both the reference MJD and the coefficient rows are indexed
  // by segment - 1; dt is counted in days from that segment's reference.
  const int segment = fitspec::segmentOf(mjd);
  const fitspec::Table& table = fitspec::table();
  const double dt = mjd - table.referenceMjd[static_cast<std::size_t>(segment - 1)];
  const auto& rows = table.coefficients[static_cast<std::size_t>(bodyIndex)][static_cast<std::size_t>(segment - 1)];
  for (int c = 0; c < 3; ++c) {
    // Each position component is evaluated as its own series with its own term list; only
    // positions are fitted, so the velocity is set to zero afterwards.
    pv[static_cast<std::size_t>(c)] = fitspec::evaluate(fitspec::terms(bodyIndex, c), rows[static_cast<std::size_t>(c)], dt);
  }
  pv[3] = pv[4] = pv[5] = 0.0;
  return BodyStatus::kOk;
}

}  // namespace kesta
