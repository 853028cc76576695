#pragma once
// Geocentric positions and velocities of the Sun, the Moon and the planets
// under an ephemeris model chosen by name at every call:
//   "jplde" / "jpleph"   the planetary ephemeris file, every body;
//   "secular"            mean Keplerian elements, Sun and Moon;
//   "periodic"           a trigonometric lunar series (position only);
//   "fitspec"            fitted spectral series, Sun and Moon, valid from
//                        MJD 55197 (2010-01-01) to 62577 (2030-03-17),
//                        position only (Moon also "spectrum", "specfit").
// Model names are compared in lower case without trailing blanks.
//
// Body numbers: 1 Mercury, 2 Venus, 3 Earth, 4 Mars, 5 Jupiter, 6 Saturn,
// 10 Moon, 11 Sun; 7, 8 and 9 are valid numbers without a model.
// Results in km and km/s, axes of the mean equator and equinox of J2000.0;
// epochs are TDB MJDs.
//
// Errors go to the error heap (subnames "ceph", "ep10" ... "ep60", "eps0",
// "epl0", "epde", "sp2c"): 3014 body number outside 1..11, 3015 a model the
// body does not accept, 2 a body without a model or "secular" for a planet,
// 4017 the ephemeris file before its settings were checked (initDE).
//
// The fitted series were fitted to the planetary file DE440 by
// tools/fitspec.cpp (table in fitspec_table.cpp): per 180-day segment a
// constant, a rate and sine/cosine pairs at fixed periods.
//
// Not thread-safe: the one-time notes and the ephemeris reader are state.

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>

#include "kesta/core/body_numbers.h"
#include "kesta/core/elements.h"

namespace kesta {

class ErrorHeap;
class JplEphemeris;

// Result of a call besides the error heap: kOk; kError (an error is pending
// on the heap, pv not written); kOutsideFitRange (a "fitspec" epoch outside
// its span: zero position, two lines printed, no heap error).
enum class BodyStatus { kOk, kError, kOutsideFitRange };

// ---- the fitted spectral series ----

namespace fitspec {

inline constexpr double kFirstMjd = 55197.0;  // 2010-01-01
inline constexpr double kLastMjd = 62577.0;   // 2030-03-17
inline constexpr double kSegmentDays = 180.0;
inline constexpr int kSegments = 41;
// Coefficients per coordinate: constant, rate, then sine and cosine
// amplitudes of every term (room for the longest list, the Moon's y).
inline constexpr int kMaxTerms = 14;
inline constexpr int kMaxCoefficients = 2 + 2 * kMaxTerms;

// Frequencies (1/period, per day) of one coordinate's terms, then the
// angular rate of its last term (rad/day), given directly.
struct CoordinateTerms {
  std::span<const double> frequencies;
  double lastRate;
  int terms() const noexcept { return static_cast<int>(frequencies.size()) + 1; }
};

// Coordinates x, y, z of the Moon (body index 0) and the Sun (index 1).
const CoordinateTerms& terms(int bodyIndex, int coordinate) noexcept;

// The fitted table: reference epoch of each segment (MJD) and, per body,
// segment and coordinate, kMaxCoefficients values (unused ones 0), km and
// km/day.
struct Table {
  std::array<double, kSegments> referenceMjd;
  std::array<std::array<std::array<std::array<double, kMaxCoefficients>, 3>, kSegments>, 2> coefficients;
};
const Table& table() noexcept;

// Segment 1..41 of an epoch inside [kFirstMjd, kLastMjd] (the last one
// includes kLastMjd).
int segmentOf(double mjd) noexcept;

// The value of one coordinate at `mjd` from a row of coefficients.
double evaluate(const CoordinateTerms& t, std::span<const double> coefficients, double mjdMinusReference) noexcept;

}  // namespace fitspec

// The model facility: the error heap for reports, the ephemeris reader for
// "jplde", the stream for the free-form lines, and the one-time notes.
class BodyEphemeris {
 public:
  BodyEphemeris(ErrorHeap& heap, JplEphemeris& ephemeris, std::ostream& out) noexcept
      : heap_(&heap), ephemeris_(&ephemeris), out_(&out) {}

  // State of `target` relative to `centre` at the TDB epoch t (MJD; a value
  // above 2400000.5 is taken as a Julian Date, with a one-time note).
  // Target = centre gives zeros with a warning.
  BodyStatus body_ephemeris_pv(std::string_view model, double t, std::int32_t target, std::int32_t centre,
                               State6& pv);

  // Geocentric state of one body (1..11) at a TDB MJD.
  BodyStatus geocentricState(std::int32_t body, double mjd, std::string_view model, State6& pv);

 private:
  BodyStatus planet(std::int32_t body, double mjd, std::string_view model, State6& pv);
  BodyStatus sun(double mjd, std::string_view model, State6& pv);
  BodyStatus moon(double mjd, std::string_view model, State6& pv);
  // Ephemeris-file state in km, km/s; the reader's unit setting is put back
  // afterwards (planetsPV expects AU).
  BodyStatus fromFile(std::int32_t body, double mjd, State6& pv);
  BodyStatus fitted(int bodyIndex, double mjd, State6& pv);
  void lunarVelocityNote(std::string_view model);

  ErrorHeap* heap_;
  JplEphemeris* ephemeris_;
  std::ostream* out_;
  bool julianNoteShown_ = false;
  bool solarNoteShown_ = false;
  bool lunarNoteShown_ = false;
};

// The low-accuracy models on their own, geocentric, km and km/s.
// Sun from mean elements (velocity included).
State6 secularSun(double mjdTdb, ErrorHeap& heap);
// Moon from mean elements, rotated from the ecliptic (velocity included).
State6 secularMoon(double mjdTdb, ErrorHeap& heap);
// Moon from the trigonometric series (velocity 0). A few hundred km.
State6 periodicMoon(double mjdTdb) noexcept;

}  // namespace kesta
