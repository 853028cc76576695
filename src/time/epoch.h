#pragma once
// Epochs, evenly spaced series of epochs, calendar arithmetic and the
// conversions between UTC, TDT (= TT), BDT and GPST that need no data file.
//
// Time-scale codes (TYPE_T::tType): 1 UTC, 2 TDT, 3 reserved (no
// conversion), 4 BDT, 5 GPST. For UTC and TDT, `day` counts MJD days; for
// BDT it counts days since 2006-01-01 (MJD 53736); for GPST days since
// 1980-01-06 (MJD 44244).
//
// Seconds become days by multiplying with kDaysPerSecond
// (0.000011574074074074073), never by dividing by 86400: every `mjd` written
// here is sec * kDaysPerSecond + day.
//
// Console lines (warnings, error lines, the invalid-date line) go to the
// stream `out` that each printing routine takes last (always given: the
// command line passes its console), so a run with its own console gets them
// there. Nothing here keeps
// state between calls.

#include <array>
#include <iostream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

// Time-scale codes of TYPE_T::tType.
inline constexpr int kTimeUtc = 1;
inline constexpr int kTimeTdt = 2;
inline constexpr int kTimeReserved = 3;
inline constexpr int kTimeBdt = 4;
inline constexpr int kTimeGpst = 5;

// 69.184 s in days: TT - UTC with the fixed 37 leap seconds of this system.
inline constexpr double kTtMinusUtcDays = 0.0008007407407407408;
// The BDT origin MJD 53736 plus 65.184 s, written to ten decimals. Used as
// written, not as 53736 + 65.184/86400.
inline constexpr double kBdtOriginTtMjd = 53736.0007544444;

// The epoch record: a time-scale code, a day count, seconds into that day
// and (for UTC and TDT) the fractional MJD day + sec/86400.
//
// `day` need not be integral and `sec` is brought into [0, 86400) only by the
// operations that say so. For BDT and GPST records `mjd` is not maintained.
//
// The operations are virtual, in this table order: 1 createMJD(value),
// 2 create, 3 createMJD(value, seconds) (the same operation as slot 1),
// 4 date, 5 toUTC, 6 toTDT, 7 toReserved, 8 toGPST, 9 toBDST. A type derived
// from TYPE_T that overrides one changes every call made through it.
struct TYPE_T {
  int tType = kTimeUtc;
  double day = 0.0;
  double sec = 0.0;
  double mjd = 0.0;

  TYPE_T() = default;
  TYPE_T(int timeType, double dayCount, double seconds, double mjdValue)
      : tType(timeType), day(dayCount), sec(seconds), mjd(mjdValue) {}
  TYPE_T(const TYPE_T&) = default;
  TYPE_T& operator=(const TYPE_T&) = default;
  virtual ~TYPE_T() = default;

  // Field-by-field equality (exact comparison of the doubles).
  friend bool operator==(const TYPE_T& a, const TYPE_T& b) {
    return a.tType == b.tType && a.day == b.day && a.sec == b.sec && a.mjd == b.mjd;
  }

  // Sets the epoch from a fractional day value: day = floor(value),
  // sec = (value - floor(value)) * 86400, mjd = value. tType is kept.
  virtual void createMJD(double value);

  // Sets the epoch from a text.
  //   strType "date": six free-format numbers year month day hour minute
  //     second (blanks or commas between them); sec = hour*3600 +
  //     (minute*60 + second), not range-checked; day from date2MJD.
  //   strType "MJD": two free-format numbers, day and sec, stored as given.
  // strType is compared case-sensitively after removing trailing blanks.
  // tType becomes 1 and mjd is set. Returns false (and prints the
  // invalid-date line) for a date in 1582-10-05 .. 1582-10-14; the epoch is
  // then {1, 0, 0, 0}.
  // Throws ProgramStop(0) after printing its lines for an unknown strType or
  // for a text that does not hold the numbers required (or holds a number
  // that is not finite). Lines go to `out`.
  virtual bool create(std::string_view strType, std::string_view text,
                      std::ostream& out);

  // Sets the epoch to day = value, sec = seconds, mjd = value + seconds/86400.
  // tType is kept.
  virtual void createMJD(double value, double seconds);

  // The calendar text of a UTC epoch in 28 characters,
  // "YYYY-MM-DD hh:mm:ss.sss" followed by five blanks, seconds rounded to the
  // millisecond. An epoch within half a millisecond of midnight reads hour 24
  // of the same date (the carry stops at the hour). For tType != 1 or a JD
  // out of range it prints its error lines on `out` and returns 28 blanks.
  virtual std::string date(std::ostream& out) const;

  // Converts to UTC in place. From TDT it always subtracts 69.184 s (37 leap
  // seconds), whatever the date. Other scales print warnings on `out` and
  // change nothing.
  virtual void toUTC(std::ostream& out);

  // Converts to TDT in place: from UTC with the built-in leap-second steps
  // (see UTC2TDT), from BDT (+53736 days, +65.184 s) and from GPST (via BDT).
  // Warnings (and the out-of-range line of UTC2TDT) go to `out`.
  virtual void toTDT(std::ostream& out);

  // Prints "unfinished part." on `out` and changes nothing.
  virtual void toReserved(std::ostream& out);

  // Converts to GPST in place (via toBDST through the table) and gives the
  // GPS week and second of week [s]. Warnings go to `out`.
  virtual void toGPST(double& week, double& secondOfWeek, std::ostream& out);

  // Converts to BDT in place and gives the BDT week and second of week [s].
  // A BDT record is left unchanged; a GPST record becomes BDT. Warnings go
  // to `out`.
  virtual void toBDST(double& week, double& secondOfWeek, std::ostream& out);

  // Sets mjd = sec * (1/86400) + day.
  void setMjd() noexcept;
};

// Writes "{tType, day, sec, mjd}" with round-trip digits (for diagnostics).
std::ostream& operator<<(std::ostream& out, const TYPE_T& epoch);

// An evenly spaced series of epochs. Epoch i (1-based) is epochs[i - 1].
// The series owns its array; filling it again releases the previous one.
// One table operation: createSeries.
struct TYPE_TIMESERIES {
  int n = 0;
  double step = 0.0;  // spacing [s]
  TYPE_T first;
  TYPE_T last;
  double span = 0.0;  // (n - 1) * step, in days
  std::vector<TYPE_T> epochs;

  TYPE_TIMESERIES() = default;
  TYPE_TIMESERIES(const TYPE_TIMESERIES&) = default;
  TYPE_TIMESERIES& operator=(const TYPE_TIMESERIES&) = default;
  virtual ~TYPE_TIMESERIES() = default;

  // Fills n epochs from `start` spaced by `stepSeconds` (negative: backwards
  // in time), each with the tType and day of the start, seconds rolled into
  // [0, 86400) in the direction of the step. The start's own mjd is not used.
  // For n <= 0 the series is left empty (n = 0, span 0).
  virtual void createSeries(const TYPE_T& start, double stepSeconds, int count);
};

// Releases the array of a series and sets n to 0.
void clearSeries(TYPE_TIMESERIES& series);

// while sec >= 86400: day + 1, sec - 86400. Past 64 days of seconds the
// result is formed in closed form (the same for integral day counts), so an
// absurd second count cannot keep the loop running.
void rollSecondsUp(double& day, double& sec) noexcept;
// while sec < 0: day - 1, sec + 86400 (closed form past 64 days likewise).
void rollSecondsDown(double& day, double& sec) noexcept;

// (a.day - b.day) + (a.sec - b.sec)/86400, in days. Scale codes are ignored.
double daysBetween(const TYPE_T& a, const TYPE_T& b) noexcept;

// A copy of `source` (tType included) moved by `days` (no seconds given):
// sec = days*86400 + sec, rolled in the direction of the span only.
TYPE_T addSpan(const TYPE_T& source, double days);
// The same moved by `days` and `seconds`: day + days, sec + seconds, then
// rolled into [0, 86400) both ways.
TYPE_T addSpan(const TYPE_T& source, double days, double seconds);

// UTC epoch from a fractional MJD: day = floor(value), sec = (value - day)*86400.
TYPE_T MJD2T(double value);

// sec * (1/86400) + day.
double getMJD(const TYPE_T& epoch) noexcept;

// UTC epoch of a calendar date; seconds into the day. An invalid date
// (1582-10-05 .. 1582-10-14) prints the invalid-date line on `out` and gives
// {1, 0, 0, 0}.
TYPE_T date2T(double year, double month, double day, double seconds,
              std::ostream& out);

// ---- calendar functions ----------------------------------------------------

// MJD day number of a calendar date (Julian calendar before 1582-10-15,
// Gregorian from then on; any fraction of `day` is carried) and the seconds
// passed through unchanged. Returns false, printing
// "Subroutine:date2JD, This is an invalid calendar date!!!!!" on `out`, for a
// date from 1582-10-05 to 1582-10-14; the outputs are then not written.
bool date2MJD(double year, double month, double day, double seconds, double& mjdDay,
              double& secondsOut, std::ostream& out);

// Julian Date of a calendar date (the same computation as date2MJD with the
// JD origin). Returns false for the invalid dates as date2MJD (its line on
// `out`).
bool date2JD(double year, double month, double day, double& jd, std::ostream& out);

// MJD of a Gregorian date and time from integers, in 32-bit integer
// arithmetic truncating toward zero (valid for dates after 4801 BC March 1).
double ymdhms2MJD(int year, int month, int day, int hour, int minute, double second);

// Calendar date of a two-part Julian Date jd1 + jd2 (the split is free).
struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  double fraction = 0.0;  // fraction of the day in [0, 1)
  int status = 0;         // 0 good, -1 out of range (nothing else set)
};
// Gregorian calendar, valid for -68569.5 <= jd1 + jd2 <= 1e9
// (compensated summation of the two fractions). Status -1 outside that
// range, for a sum that is not a number, and for a part beyond 2^62 days.
CalendarDate JD2date(double jd1, double jd2);

// 1 to 12 for "Jan" .. "Dec" (case-sensitive, first 3 characters), else 0.
double monthNumber(std::string_view text);

// Seconds into the day of a text laid out "HH:MM:SS.SSS".
// Throws fortran::ReadError when a field is not a number.
double hms2sec(std::string_view text);

// ---- fixed-offset conversions on bare numbers ------------------------------

// TT MJD = UTC MJD + 69.184 s, whatever the date.
double UTC2TT_MJD(double mjdUtc) noexcept;
// UTC MJD = TT MJD - 69.184 s, whatever the date.
double TT2UTC_MJD(double mjdTt) noexcept;
// seconds * (1/86400) + day.
double daysec2MJD(double day, double seconds) noexcept;

// TT day and seconds to UTC: sec - 69.184, borrowing one day when negative.
void TT2UTC(double dayTt, double secTt, double& dayUtc, double& secUtc) noexcept;

// UTC day and seconds to TDT with the built-in leap-second steps from
// 1997-07-01 (MJD 50630) on. Before that it prints
// "Out of range of this subroutine: UTC2TDT" on `out` and goes on with the
// historical TAI - UTC count (10 s before 1972).
void UTC2TDT(double dayUtc, double secUtc, double& dayTdt, double& secTdt,
             std::ostream& out);

// TT day and seconds to the BDT week and second of week [s].
void TT2BDT(double dayTt, double secTt, double& week, double& secondOfWeek) noexcept;
// TT MJD to the BDT week and second of week [s].
void TT2BDT_MJD(double mjdTt, int& week, double& secondOfWeek) noexcept;
// BDT week and second of week to TT day and seconds.
void BDT2TT(double week, double secondOfWeek, double& dayTt, double& secTt) noexcept;
// BDT week and second of week to a TT MJD. Returns week*7 + 53736.0007544444
// (the start of the week in TT) and gives that + secondOfWeek/86400 in mjdTt.
double BDT2TT_MJD(int week, double secondOfWeek, double& mjdTt) noexcept;

}  // namespace kesta
