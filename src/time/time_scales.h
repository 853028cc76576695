#pragma once
// One instant in the four scales UT1, UTC, TT and TDB, converted from the
// scale named by a keyword; GNSS week/second to day/second; ISO 8601 date
// texts to an MJD; arithmetic on day/second pairs.
//
// TT - UTC comes from the leap-second table (TAI - UTC) plus 32.184 s,
// UT1 - UTC from the Earth-orientation table, and TDB - TT from a
// seven-term periodic series (Fairhead & Bretagnon 1990, truncated as in
// Seidelmann (ed.), Explanatory Supplement to the Astronomical Almanac
// (1992), eq. 2.222-1; about 10 us from the full series).
//
// The tables are those of an EarthOrientationTables passed in; their lookups
// change its current values (taiMinusUtc, ut1MinusUtc ...). When the tables
// are not loaded yet, the first lookup reads its two data files (a missing
// or unreadable file throws DataFileError naming it).
//
// Error-heap subnames: convertTimeScales "synt", convertTimeScalesDS "syt2",
// week2DaySec "wtod", iso2MJD "is2m". Not thread-safe (the tables' current
// values are shared).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesta {

class EarthOrientationTables;
class ErrorHeap;

// TT - TAI = 32.184 s, in days (32.184/86400 as stored).
inline constexpr double kTtMinusTaiDays = 0.00037249999999999995;
inline constexpr double kTtMinusTaiSeconds = 32.184;

// One instant as fractional MJDs in each scale.
struct TimeScales {
  double ut1 = 0.0;
  double utc = 0.0;
  double tt = 0.0;
  double tdb = 0.0;
};

// A day number and seconds into (or beyond) that day.
struct DaySecond {
  double day = 0.0;
  double sec = 0.0;
};

// One instant as day/second pairs. A filled vector carries the day number
// of the given scale in all four pairs; only the seconds differ, and they
// may fall below 0 or reach 86400: the pairs are never normalised.
struct TimeScalesDS {
  DaySecond ut1;
  DaySecond utc;
  DaySecond tt;
  DaySecond tdb;
};

// A GNSS week and second of week.
struct GnssTime {
  std::int32_t week = 0;
  double origin = 0.0;      // MJD of week 0 day 0; <= 0: taken from `system`
  double weekOffset = 0.0;  // added to the week number (whole rollovers)
  double secondOfWeek = 0.0;
  std::string system;       // "gps"/"gpst" or "beidou"/"bd"/"bdt" (any case)
};

// Fills the three scales other than the one named by `keyword` ("tt",
// "utc", "ut1" or "tdb"; blanks around it are ignored, letters are
// case-sensitive). Raises 3001 for another keyword (the vector is left as it
// was), 3004 for an instant before the first leap-second row, and whatever
// the table lookups raise; on an error the vector may be partly filled.
// Returns false when an error was raised.
bool convertTimeScales(EarthOrientationTables& tables, std::string_view keyword, TimeScales& t);

// The same on day/second pairs: every derived pair takes the day number of
// the given scale and only its seconds are shifted, so no precision is lost
// through a fractional MJD. A UTC pair is the label of a day and second;
// a positive leap second is labelled on its own day, (d, 86400 + f) for
// 23:59:60.f, and read so in both directions: TT -> UTC gives that label for
// an instant inside the leap second (on day d even when the TT pair is on
// d + 1, the one exception to the day-number rule), and UTC -> TT reads it
// with the TAI - UTC of day d, so the round trip returns the same instant.
// UT1 of a leap-second label takes UT1 - UTC of day d (before the step).
// Any other pair reads as the label of day + sec/86400.
bool convertTimeScalesDS(EarthOrientationTables& tables, std::string_view keyword, TimeScalesDS& t);

// TDB - TT [s] at the TT MJD `mjdTt` (geocentric; the series above).
double tdbMinusTT(double mjdTt) noexcept;

// The day number and second of day in the GNSS scale of a week and second
// of week: day = trunc(sow/86400) + (week + weekOffset)*7 + origin,
// second = fmod(sow, 86400). Raises 3024 (and gives zeros) when origin <= 0
// and the system name is unknown.
DaySecond week2DaySec(ErrorHeap& heap, const GnssTime& g);

// MJD of an ISO 8601 date text, in whatever scale the text is taken to be.
// Accepted layouts, after removing leading and trailing blanks ("f..." is a
// fraction of a second of one or more digits):
//   YYYY-MM-DD
//   YYYY-MM-DDThh:mm:ss   YYYY-MM-DDThh:mm:ss.f...
//   YYYYMMDDThhmmss       YYYYMMDDThhmmss.f...
//   YYYY-DDD              YYYY-DDDThh:mm:ss[.f...]   (year and day of year)
// The date/time separator is "T" or one blank. Every field is range-checked:
// month 1-12, the day within its month (Gregorian), day of year within the
// year, hour 0-23, minute 0-59, second below 60 (below 61 at 23:59, a leap
// second). Any other character, or anything left over, refuses the text.
// A refused text gives 0 with the warning "Given ISO time string is not
// supported. Zero is returned." on the heap.
double iso2MJD(ErrorHeap& heap, std::string_view text);

// The same without a warning: nullopt when the text is not accepted.
std::optional<double> parseIso8601(std::string_view text) noexcept;

// Adds `seconds` to the pair and brings its seconds into [0, 86400),
// moving whole days into `day`.
void addSeconds(DaySecond& p, double seconds) noexcept;

// (q.sec - p.sec) + 86400 (q.day - p.day), in seconds.
double secondsBetween(const DaySecond& p, const DaySecond& q) noexcept;

// True when every pair of `a` and `b` agrees within the tolerances:
// |day difference| <= dayTolerance and |second difference| <= secTolerance.
bool sameEpochs(const TimeScalesDS& a, const TimeScalesDS& b, double dayTolerance = 1e-11,
                double secTolerance = 1e-6) noexcept;

}  // namespace kesta
