/*
 * Implements the epoch record, the evenly spaced epoch series and the calendar and time-scale
 * arithmetic declared in the header. An epoch is a day count plus seconds. rollSecondsUp and
 * rollSecondsDown move whole days between the two, and series filling, addSpan, toBDST and BDT2TT
 * use them. The scale conversions on TYPE_T switch on tType, call the free functions (UTC2TDT,
 * TT2BDT) or the file-local BDT and GPST helpers, and then refresh mjd with setMjd. Calendar dates
 * become day numbers through one shared formula with an MJD or JD origin, and JD2date turns a
 * two-part Julian Date back into a Gregorian date.
 */
#include "kesta/time/epoch.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string>

#include "kesta/core/constants.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"

namespace kesta {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kDaysPerHour = 0.041666666666666664;      // 1/24
constexpr double kDaysPerMinute = 0.0006944444444444445;   // 1/1440
constexpr double kWeeksPerDay = 0.14285714285714285;       // 1/7
// 30.6001 held in single precision, as the calendar formula has always used it.
constexpr double kMonthDays = 30.600099563598633;
// The two origins differ by 2400000.5, the offset between JD and MJD, so date2MJD and date2JD give
// the same date in both counts.
constexpr double kMjdCalendarOrigin = -679006.0;
constexpr double kJdCalendarOrigin = 1720994.5;
constexpr double kBdtOriginMjd = 53736.0;
// TT - TAI. UTC2TDT adds it to the leap-second count.
constexpr double kTtMinusTaiSeconds = 32.184;
constexpr int kDateTextWidth = 28;

// Number of single-day steps above which the roll-over loops switch to a
// closed form. Subtracting 86400 from a second count below 2^59 is exact, so
// both forms give the same seconds; the closed form only keeps absurd second
// counts (1e20 s) from running for ever.
constexpr double kMaxRollSteps = 64.0;

}  // namespace

void rollSecondsUp(double& day, double& sec) noexcept {
  // The negated test also returns for a NaN. Example: sec = 90000 loops once and gives day + 1,
  // sec = 3600.
  if (!(sec >= kSecondsPerDay)) return;
  if (sec < kSecondsPerDay * kMaxRollSteps) {
    while (sec >= kSecondsPerDay) {
      day += 1.0;
      sec -= kSecondsPerDay;
    }
    return;
  }
  // Only an infinite second count gets here unchanged.
  if (!std::isfinite(sec)) return;
  // Closed form: sec = 1e7 gives rest = 64000 and (1e7 - 64000)/86400 = 115 days. The rounding
  // removes the error of the division.
  const double rest = std::fmod(sec, kSecondsPerDay);
  day += std::round((sec - rest) / kSecondsPerDay);
  sec = rest;
}

void rollSecondsDown(double& day, double& sec) noexcept {
  // As above, a NaN returns at once.
  if (!(sec < 0.0)) return;
  if (sec > -kSecondsPerDay * kMaxRollSteps) {
    while (sec < 0.0) {
      day -= 1.0;
      sec += kSecondsPerDay;
    }
    return;
  }
  if (!std::isfinite(sec)) return;
  // Example: sec = -1e7 gives rest = -64000 and 115 days. The negative rest then borrows one more
  // day, giving sec = 22400 and day - 116.
  double rest = std::fmod(sec, kSecondsPerDay);  // in (-86400, 0]
  double days = std::round((rest - sec) / kSecondsPerDay);
  if (rest < 0.0) {
    rest += kSecondsPerDay;
    days += 1.0;
  }
  day -= days;
  sec = rest;
}

namespace {

// Julian (false) or Gregorian (true) calendar for a date; nullopt-like
// result -1 for the ten days dropped in October 1582.
int calendarOf(double year, double month, double day) noexcept {
  // Example: 1582-10-04 gives 0 and 1582-10-15 gives 1. The test uses the unshifted year and
  // month.
  if (year < 1582.0) return 0;
  if (year > 1582.0) return 1;
  if (month < 10.0) return 0;
  if (month > 10.0) return 1;
  if (day <= 4.0) return 0;
  if (day > 14.0) return 1;
  return -1;
}

// Shared day-number formula of date2MJD and date2JD; `origin` is -679006 for
// MJD and 1720994.5 for JD. Returns false for an invalid date.
bool calendarDayNumber(double year, double month, double day, double origin,
                       double& result, std::ostream& out) {
  double Y = year;
  double M = month;
  // January and February count as months 13 and 14 of the previous year, so a leap day falls at
  // the end of the counted year.
  if (month <= 2.0) {
    Y = year - 1.0;
    M = month + 12.0;
  }
  const int calendar = calendarOf(year, month, day);
  // For a date in the dropped days, result is not written.
  if (calendar < 0) {
    out << " Subroutine:date2JD, This is an invalid calendar date!!!!!\n";
    return false;
  }
  double B = 0.0;
  if (calendar == 1) {
    // A is the century, and B = 2 - A + floor(A/4) is the correction added to a Julian day count.
    const double A = std::trunc(Y * 0.01);
    B = 2.0 - A + std::floor(A * 0.25);
  }
  const double c0 = Y < 0.0 ? -0.75 : 0.0;
  const double C = std::floor(365.25 * Y + c0);
  // M runs from 3 (March) to 14 (February), and floor(30.6001 * (M + 1)) gives the days counted up
  // to that month.
  const double D = std::floor(kMonthDays * M + kMonthDays);
  // Example: for 2000-01-01, Y = 1999, M = 13, A = 19, B = -13, C = 730134 and D = 428. With the
  // MJD origin the result is 428 - 679006 - 13 + 730134 + 1 = 51544.
  result = D + origin + B + C + day;
  return true;
}

// TAI - UTC [s] for a UTC MJD before 1997-07-01: the historical steps from
// 1972 on, 10 s before 1972 (when UTC had no whole-second steps).
double historicalLeapSeconds(double mjdUtc) noexcept {
  struct Step {
    double mjd;
    double seconds;
  };
  static constexpr Step kSteps[] = {
      {50083, 30}, {49534, 29}, {49169, 28}, {48804, 27}, {48257, 26}, {47892, 25},
      {47161, 24}, {46247, 23}, {45516, 22}, {45151, 21}, {44786, 20}, {44239, 19},
      {43874, 18}, {43509, 17}, {43144, 16}, {42778, 15}, {42413, 14}, {42048, 13},
      {41683, 12}, {41499, 11}};
  // The table is scanned newest first, and the first step at or before the date wins. Example: MJD
  // 45000 gives 20 s.
  for (const Step& step : kSteps) {
    if (mjdUtc >= step.mjd) return step.seconds;
  }
  return 10.0;
}

// BDT -> TDT on day and sec (day counts days since MJD 53736).
void bdtToTdt(double& day, double& sec) noexcept {
  // Adding 53736 turns a BDT day count into a TT MJD day. Since 86334.816 = 86400 - 65.184, the
  // first branch stores s - 86400 on the following day.
  const double s = sec + 65.184;
  if (s >= kSecondsPerDay) {
    day += kBdtOriginMjd + 1.0;
    sec -= 86334.816;
  } else {
    day += kBdtOriginMjd;
    sec = s;
  }
}

// GPST -> BDT on day and sec.
void gpstToBdt(double& day, double& sec) noexcept {
  // 9492 is the gap in days between the BDT origin (MJD 53736) and the GPST origin (MJD 44244). A
  // borrow adds one more day, and 86386 = 86400 - 14.
  const double s = sec - 14.0;
  if (s < 0.0) {
    day -= 9493.0;
    sec += 86386.0;
  } else {
    day -= 9492.0;
    sec = s;
  }
}

void printUnfinished(std::ostream& out, const char* routine) {
  out << " warning @" << routine << ".\n unfinished part.\n";
}

void printInvalidType(std::ostream& out, const char* routine, int tType) {
  out << " warning @" << routine << ".\n invalid parameter, tType = " << tType << '\n';
}

}  // namespace

// ---- TYPE_T -----------------------------------------------------------------

void TYPE_T::setMjd() noexcept { mjd = sec * kDaysPerSecond + day; }

// Example: 51544.75 gives day 51544 and sec 64800.
void TYPE_T::createMJD(double value) {
  day = std::floor(value);
  sec = (value - day) * kSecondsPerDay;
  mjd = value;
}

// day is not floored, and sec is kept even beyond one day.
void TYPE_T::createMJD(double value, double seconds) {
  day = value;
  sec = seconds;
  mjd = value + seconds * kDaysPerSecond;
}

bool TYPE_T::create(std::string_view strType, std::string_view text, std::ostream& out) {
  // Only trailing blanks are removed. A leading blank or a different case is rejected.
  const std::string_view kind = trimRight(strType);
  const bool isDate = kind == "date";
  if (!isDate && kind != "MJD") {
    out << " error @suboruitne create.\n invalid input. strType = " << strType << '\n';
    throw ProgramStop{0, "create: unknown epoch text type \"" + std::string(kind) + "\""};
  }
  // NaN marks a value the read left unset, which the isfinite check below catches.
  constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
  double v[6] = {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset};
  const int needed = isDate ? 6 : 2;
  bool readable = true;
  try {
    if (isDate) {
      fortran::listRead(text, {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]});
    } else {
      fortran::listRead(text, {&v[0], &v[1]});
    }
  } catch (const fortran::ReadError&) {
    readable = false;
  }
  // A slash ends a free-format read early and leaves values unset; a value
  // that is not finite is no time either.
  for (int k = 0; k < needed && readable; ++k) readable = std::isfinite(v[k]);
  if (!readable) {
    out << " error @subroutine create: input conversion error, cannot read " << needed
        << " numbers from the text: " << trimRight(text) << '\n';
    throw ProgramStop{0, "create: cannot read the epoch text \"" + std::string(trimRight(text)) + "\""};
  }

  if (isDate) {
    // The result is not range-checked. Hour 25 simply gives more than 86400 s, which date2MJD
    // passes through and create does not roll.
    const double secondsOfDay = v[3] * 3600.0 + (v[4] * 60.0 + v[5]);
    double dayNumber = 0.0;
    double seconds = 0.0;
    if (!date2MJD(v[0], v[1], v[2], secondsOfDay, dayNumber, seconds, out)) {
      // An invalid calendar date leaves the epoch at its default.
      *this = TYPE_T{};
      return false;
    }
    day = dayNumber;
    sec = seconds;
  } else {
    day = v[0];
    sec = v[1];
  }
  // Both text kinds produce a UTC epoch.
  tType = kTimeUtc;
  setMjd();
  return true;
}

std::string TYPE_T::date(std::ostream& out) const {
  const std::string blanks(kDateTextWidth, ' ');
  if (tType != kTimeUtc) {
    out << " error @subroutine show.\n Invalid input: ttype = " << tType << '\n';
    return blanks;
  }
  // Adding 2400000.5 turns the MJD day into a JD. Passing the seconds as the second part keeps the
  // day fraction apart from the large day number.
  const CalendarDate cal = JD2date(day + 2400000.5, sec * kDaysPerSecond);
  if (cal.status != 0) {
    out << " error @suborutine date\n Ivalid time: day = " << shortestText(day)
        << ", sec = " << shortestText(sec) << '\n';
    return blanks;
  }
  // Example: fraction 0.75 gives hour 18, r = 0, minute 0 and s = 0.
  double hour = std::floor(24.0 * cal.fraction);
  const double r = hour * (-kDaysPerHour) + cal.fraction;
  double minute = std::floor(1440.0 * r);
  // The seconds are rounded to whole milliseconds before they are scaled back.
  double s = std::round((r - minute * kDaysPerMinute) * 86400000.0) * 0.001;
  if (std::fabs(s - 60.0) <= 0.001) {
    // Carry a rounded 60 s into the minute, and a minute of 60 into the
    // hour; the carry stops there, so the text may read hour 24.
    minute += 1.0;
    s = 0.0;
    if (minute == 60.0) {
      minute = 0.0;
      hour += 1.0;
    }
  }
  const double whole = std::floor(s);
  // whole and millis feed the %02d and %03d fields of the seconds.
  const double millis = std::round((s - whole) * 1000.0);

  std::string text = fortran::writeI(cal.year, 4);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "-%02d-%02d %02d:%02d:%02d.%03d", cal.month, cal.day,
                static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(whole),
                static_cast<int>(millis));
  text += buffer;
  // A four-digit year gives 23 characters, which are padded with blanks to 28.
  text.resize(kDateTextWidth, ' ');
  return text;
}

void TYPE_T::toUTC(std::ostream& out) {
  switch (tType) {
    case kTimeUtc:
      return;
    case kTimeTdt: {
      // Always 37 leap seconds (TT - UTC = 69.184 s), whatever the date.
      const double s = sec - 69.184;
      if (s < 0.0) {
        day -= 1.0;
        sec += 86330.816;
      } else {
        sec = s;
      }
      tType = kTimeUtc;
      setMjd();
      return;
    }
    case kTimeReserved:
    case kTimeBdt:
    case kTimeGpst:
      printUnfinished(out, "toUTC");
      return;
    default:
      printInvalidType(out, "toUTC", tType);
      return;
  }
}

void TYPE_T::toTDT(std::ostream& out) {
  switch (tType) {
    case kTimeUtc:
      // UTC2TDT takes its inputs by value, so the results can be written back into day and sec.
      UTC2TDT(day, sec, day, sec, out);
      break;
    case kTimeTdt:
      return;
    case kTimeReserved:
      printUnfinished(out, "toTDT");
      return;
    case kTimeBdt:
      bdtToTdt(day, sec);
      break;
    case kTimeGpst:
      // GPST first moves to the BDT origin and seconds, then BDT to TDT.
      gpstToBdt(day, sec);
      bdtToTdt(day, sec);
      break;
    default:
      printInvalidType(out, "toTDT", tType);
      return;
  }
  // Only the converting cases reach this; the others have returned.
  tType = kTimeTdt;
  setMjd();
}

void TYPE_T::toReserved(std::ostream& out) { out << " unfinished part.\n"; }

void TYPE_T::toBDST(double& week, double& secondOfWeek, std::ostream& out) {
  switch (tType) {
    case kTimeUtc:
    case kTimeTdt: {
      double d = day;
      double s = sec;
      // A UTC epoch is first taken to TT in the copies d and s. A TDT epoch is used as it is.
      if (tType == kTimeUtc) UTC2TDT(day, sec, d, s, out);
      TT2BDT(d, s, week, secondOfWeek);
      tType = kTimeBdt;
      // day becomes days since the BDT origin, rebuilt from the week. The roll moves whole days
      // out of secondOfWeek.
      day = 7.0 * week;
      sec = secondOfWeek;
      rollSecondsUp(day, sec);  // at most six days of a week for sane inputs
      return;
    }
    case kTimeBdt:
      break;
    case kTimeGpst:
      tType = kTimeBdt;
      gpstToBdt(day, sec);
      break;
    case kTimeReserved:
      printUnfinished(out, "toBDST");
      return;
    default:
      printInvalidType(out, "toBDST", tType);
      return;
  }
  // Example: BDT day 20 gives week 2 and secondOfWeek = 6 * 86400 + sec.
  week = std::floor(day * kWeeksPerDay);
  secondOfWeek = (day - 7.0 * week) * kSecondsPerDay + sec;
}

void TYPE_T::toGPST(double& week, double& secondOfWeek, std::ostream& out) {
  if (tType != kTimeGpst) {
    double ignoredWeek = 0.0;
    double ignoredSecond = 0.0;
    toBDST(ignoredWeek, ignoredSecond, out);  // through the table
    // For such a scale the caller's week and secondOfWeek are not written.
    if (tType != kTimeBdt) return;       // a scale without conversion: warned, unchanged
    // BDT to GPST adds 14 s and 9492 days, plus one more day when the seconds pass midnight (86386
    // = 86400 - 14).
    const double s = sec + 14.0;
    if (s >= kSecondsPerDay) {
      day += 9493.0;
      sec -= 86386.0;
    } else {
      day += 9492.0;
      sec = s;
    }
    tType = kTimeGpst;
  }
  week = std::floor(day * kWeeksPerDay);
  secondOfWeek = (day - 7.0 * week) * kSecondsPerDay + sec;
}

std::ostream& operator<<(std::ostream& out, const TYPE_T& epoch) {
  return out << '{' << epoch.tType << ", " << shortestText(epoch.day) << ", " << shortestText(epoch.sec)
             << ", " << shortestText(epoch.mjd) << '}';
}

// ---- TYPE_TIMESERIES ----------------------------------------------------------

void TYPE_TIMESERIES::createSeries(const TYPE_T& start, double stepSeconds, int count) {
  epochs.assign(count > 0 ? static_cast<std::size_t>(count) : 0U, TYPE_T{});
  step = stepSeconds;
  if (count <= 0) {
    n = 0;
    first = TYPE_T{};
    last = TYPE_T{};
    span = 0.0;
    return;
  }
  // Example: start sec 86000, step 600 and count 3 give secs 86000, then 200 and 800, both on day
  // + 1.
  for (int i = 1; i <= count; ++i) {
    const double offset = static_cast<double>(i - 1) * stepSeconds;
    TYPE_T& epoch = epochs[static_cast<std::size_t>(i - 1)];
    epoch.tType = start.tType;
    epoch.day = start.day;
    epoch.sec = start.sec + offset;
    // The sign of the offset picks the roll direction. The first epoch has offset 0 and always
    // rolls up.
    if (offset * kDaysPerSecond >= 0.0) {
      rollSecondsUp(epoch.day, epoch.sec);
    } else {
      rollSecondsDown(epoch.day, epoch.sec);
    }
    epoch.setMjd();
  }
  n = count;
  first = epochs.front();
  last = epochs.back();
  // Example: 3 epochs 600 s apart give span 1200/86400 days.
  span = static_cast<double>(count - 1) * kDaysPerSecond * stepSeconds;
}

void clearSeries(TYPE_TIMESERIES& series) {
  series.epochs.clear();
  // step, first, last and span keep their values.
  series.epochs.shrink_to_fit();
  series.n = 0;
}

// ---- operations on epochs -----------------------------------------------------

double daysBetween(const TYPE_T& a, const TYPE_T& b) noexcept {
  return (a.day - b.day) + (a.sec - b.sec) * kDaysPerSecond;
}

TYPE_T addSpan(const TYPE_T& source, double days) {
  TYPE_T result = source;
  // Example: days = -0.5 with sec 3600 gives -39600, which rolls down to day - 1 and sec 46800.
  result.sec = days * kSecondsPerDay + result.sec;
  if (days >= 0.0) {
    rollSecondsUp(result.day, result.sec);
  } else {
    rollSecondsDown(result.day, result.sec);
  }
  result.setMjd();
  return result;
}

TYPE_T addSpan(const TYPE_T& source, double days, double seconds) {
  TYPE_T result = source;
  result.day += days;
  result.sec += seconds;
  // Rolling up and then down brings sec into [0, 86400) whatever the signs of days and seconds.
  rollSecondsUp(result.day, result.sec);
  rollSecondsDown(result.day, result.sec);
  result.setMjd();
  return result;
}

TYPE_T MJD2T(double value) {
  TYPE_T t;
  t.tType = kTimeUtc;
  // This is the same split as createMJD, but tType is set to UTC.
  t.day = std::floor(value);
  t.sec = (value - t.day) * kSecondsPerDay;
  t.mjd = value;
  return t;
}

double getMJD(const TYPE_T& epoch) noexcept { return epoch.sec * kDaysPerSecond + epoch.day; }

TYPE_T date2T(double year, double month, double day, double seconds, std::ostream& out) {
  TYPE_T t;
  double dayNumber = 0.0;
  double sec = 0.0;
  // On an invalid date t stays the default {1, 0, 0, 0}.
  if (date2MJD(year, month, day, seconds, dayNumber, sec, out)) {
    t.day = dayNumber;
    t.sec = sec;
    t.setMjd();
  }
  return t;
}

// ---- calendar functions ---------------------------------------------------------

bool date2MJD(double year, double month, double day, double seconds, double& mjdDay,
              double& secondsOut, std::ostream& out) {
  double result = 0.0;
  if (!calendarDayNumber(year, month, day, kMjdCalendarOrigin, result, out)) return false;
  mjdDay = result;
  secondsOut = seconds;
  return true;
}

bool date2JD(double year, double month, double day, double& jd, std::ostream& out) {
  double result = 0.0;
  if (!calendarDayNumber(year, month, day, kJdCalendarOrigin, result, out)) return false;
  jd = result;
  return true;
}

double ymdhms2MJD(int year, int month, int day, int hour, int minute, double second) {
  // Integer division truncates toward zero, so f is -1 for January and February and 0 otherwise.
  // This moves those months into the previous year.
  const int f = (month - 14) / 12;
  const int jdn = day - 32075 + 1461 * (year + 4800 + f) / 4 + 367 * (month - 2 - 12 * f) / 12 -
                  3 * ((year + 4900 + f) / 100) / 4;
  // jdn is the integer day number, whose day starts at noon. Subtracting 2400001 (2400000.5 + 0.5)
  // gives the MJD of the date's midnight.
  return hour * kDaysPerHour + (-2400001.0) + second * kDaysPerSecond + minute * kDaysPerMinute +
         jdn;
}

CalendarDate JD2date(double jd1, double jd2) {
  CalendarDate out;
  const double total = jd1 + jd2;
  // Written so that a total that is not a number is out of range too.
  if (!(total >= -68569.5 && total <= 1e9)) {
    out.status = -1;
    return out;
  }
  // Whole days of each part (nearest integer) and their fractions in [-0.5, 0.5].
  const double d1 = std::round(jd1);
  const double d2 = std::round(jd2);
  // Parts beyond 2^62 days (whose sum may still be in range) have no
  // integer day count: out of range as well.
  constexpr double kMaxWholeDays = 4611686018427387904.0;  // 2^62
  // Within 2^62 the casts to int64 below are defined.
  if (!(std::fabs(d1) <= kMaxWholeDays && std::fabs(d2) <= kMaxWholeDays)) {
    out.status = -1;
    return out;
  }
  std::int64_t jd = static_cast<std::int64_t>(d1) + static_cast<std::int64_t>(d2);
  const double parts[2] = {jd1 - d1, jd2 - d2};

  // Sum 0.5 + f1 + f2 with a running compensation term, carrying whole days.
  double s = 0.5;
  double cs = 0.0;
  for (const double x : parts) {
    const double t = s + x;
    // cs collects the rounding error of each addition, taking the operand of larger magnitude
    // first.
    cs += std::fabs(s) >= std::fabs(x) ? (s - t) + x : (x - t) + s;
    s = t;
    // Each fraction lies in [-0.5, 0.5], so s stays below 2 and one subtraction carries the day.
    if (s >= 1.0) {
      jd += 1;
      s -= 1.0;
    }
  }
  double f = s + cs;
  cs = f - s;
  if (f < 0.0) {  // borrow a day for a negative fraction
    f = s + 1.0;
    cs += (1.0 - f) + s;
    s = f;
    f = s + cs;
    cs = f - s;
    jd -= 1;
  }
  // A fraction that rounds to 1 belongs to the next day.
  constexpr double kTwoPowMinus54 = 5.551115123125783e-17;
  constexpr double kTwoPowMinus53 = 1.1102230246251565e-16;
  // When f is within 2^-54 of 1, s moves down by a day. jd rises only if the new f is above
  // -2^-53, and f is clamped at 0.
  if ((f - 1.0) >= -kTwoPowMinus54) {
    const double t = s - 1.0;
    cs += (s - t) - 1.0;
    s = t;
    f = s + cs;
    if (-kTwoPowMinus53 < f) {
      jd += 1;
      f = f > 0.0 ? f : 0.0;
    }
  }

  // Gregorian calendar date of the day number (integer arithmetic).
  std::int64_t l = jd + 68569;
  const std::int64_t n = (4 * l) / 146097;
  l -= (146097 * n + 3) / 4;
  const std::int64_t i = (4000 * (l + 1)) / 1461001;
  l -= (1461 * i) / 4 - 31;
  const std::int64_t k = (80 * l) / 2447;
  out.day = static_cast<int>(l - (2447 * k) / 80);
  l = k / 11;
  out.month = static_cast<int>(k + 2 - 12 * l);
  out.year = static_cast<int>(100 * (n - 49) + i + l);
  out.fraction = f;
  out.status = 0;
  return out;
}

double monthNumber(std::string_view text) {
  static constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string key(text.substr(0, 3));
  // After padding, a text shorter than three characters cannot match. Example: "Ja" gives 0.
  key.resize(3, ' ');
  for (int m = 0; m < 12; ++m) {
    if (key == kMonths[m]) return m + 1;
  }
  return 0.0;
}

double hms2sec(std::string_view text) {
  std::string padded(text);
  // Padding keeps all three substr fields inside the string. Positions 2 and 5 are skipped.
  // Example: "12:30:15.5" gives 45015.5.
  if (padded.size() < 12) padded.resize(12, ' ');
  const int hour = fortran::readInt(std::string_view(padded).substr(0, 2));
  const int minute = fortran::readInt(std::string_view(padded).substr(3, 2));
  const double second = fortran::readReal(std::string_view(padded).substr(6, 6));
  return hour * 3600.0 + second + minute * 60.0;
}

// ---- fixed-offset conversions ---------------------------------------------------

double UTC2TT_MJD(double mjdUtc) noexcept { return mjdUtc + kTtMinusUtcDays; }

double TT2UTC_MJD(double mjdTt) noexcept { return mjdTt - kTtMinusUtcDays; }

double daysec2MJD(double day, double seconds) noexcept { return seconds * kDaysPerSecond + day; }

void TT2UTC(double dayTt, double secTt, double& dayUtc, double& secUtc) noexcept {
  const double s = secTt - 69.184;
  if (s < 0.0) {
    // A negative result borrows a day: secTt + 86330.816 = secTt - 69.184 + 86400.
    dayUtc = dayTt - 1.0;
    secUtc = secTt + 86330.816;
  } else {
    dayUtc = dayTt;
    secUtc = s;
  }
}

void UTC2TDT(double dayUtc, double secUtc, double& dayTdt, double& secTdt,
             std::ostream& out) {
  struct Step {
    double mjd;
    double seconds;
  };
  // Newest step first. The loop stops at the first step at or before the date.
  static constexpr Step kSteps[] = {{57754, 37}, {57204, 36}, {56109, 35}, {54832, 34},
                                    {53736, 33}, {51179, 32}, {50630, 31}};
  // m includes the day fraction, so a step applies from its own MJD midnight on.
  const double m = secUtc * kDaysPerSecond + dayUtc;
  double leap = -1.0;
  for (const Step& step : kSteps) {
    if (m >= step.mjd) {
      leap = step.seconds;
      break;
    }
  }
  if (leap < 0.0) {
    out << " Out of range of this subroutine: UTC2TDT\n";
    leap = historicalLeapSeconds(m);
  }
  // Example: 37 leap seconds and sec 86390 give t = 86459.184, so the result is the next day at
  // 59.184 s (86367.816 = 86400 - 32.184).
  const double t = leap + secUtc + kTtMinusTaiSeconds;
  if (t >= kSecondsPerDay) {
    secTdt = leap + secUtc - 86367.816;
    dayTdt = dayUtc + 1.0;
  } else {
    secTdt = t;
    dayTdt = dayUtc;
  }
}

void TT2BDT(double dayTt, double secTt, double& week, double& secondOfWeek) noexcept {
  // 53736/7 = 7676.571428571428, so week = floor((dayTt - 53736)/7).
  week = std::floor(dayTt * kWeeksPerDay - 7676.571428571428);
  const double b = (dayTt - kBdtOriginMjd - 7.0 * week) * kSecondsPerDay + secTt;
  // Subtracting 65.184 s turns TT seconds of the week into BDT seconds. A negative result belongs
  // to the previous week (604734.816 = 604800 - 65.184).
  secondOfWeek = b - 65.184;
  if (secondOfWeek < 0.0) {
    secondOfWeek = b + 604734.816;
    week -= 1.0;
  }
}

void TT2BDT_MJD(double mjdTt, int& week, double& secondOfWeek) noexcept {
  // The origin is taken in TT, so the 65.184 s offset is already in x and no week borrow is
  // needed.
  const double x = mjdTt - kBdtOriginTtMjd;
  week = static_cast<int>(std::floor(x * kWeeksPerDay));
  secondOfWeek = (x - 7.0 * week) * kSecondsPerDay;
}

void BDT2TT(double week, double secondOfWeek, double& dayTt, double& secTt) noexcept {
  dayTt = week * 7.0 + kBdtOriginMjd;
  // The roll carries seconds past a day into dayTt. A negative secondOfWeek is not rolled.
  secTt = secondOfWeek + 65.184;
  rollSecondsUp(dayTt, secTt);
}

double BDT2TT_MJD(int week, double secondOfWeek, double& mjdTt) noexcept {
  const double weekStart = week * 7.0 + kBdtOriginTtMjd;
  mjdTt = weekStart + secondOfWeek * kDaysPerSecond;
  return weekStart;
}

}  // namespace kesta
