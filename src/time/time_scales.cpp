// Time-scale conversions by name, GNSS weeks, ISO 8601 texts and day/second
// arithmetic.

#include "kesta/time/time_scales.h"

#include <charconv>
#include <cmath>

#include "kesta/core/constants.h"
#include "kesta/core/error_heap.h"
#include "kesta/time/epoch.h"
#include "kesta/time/leap_eop.h"

namespace kesta {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// "Cannot convert week/sec to day/sec without a valid starting epoch for an
// unknown system."

std::string_view trimBlanks(std::string_view text) noexcept {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

enum class Scale { kUt1, kUtc, kTt, kTdb, kUnknown };

Scale scaleOf(std::string_view keyword) noexcept {
  const std::string_view k = trimBlanks(keyword);
  if (k == "tt") return Scale::kTt;
  if (k == "utc") return Scale::kUtc;
  if (k == "ut1") return Scale::kUt1;
  if (k == "tdb") return Scale::kTdb;
  return Scale::kUnknown;
}

// The seven terms of TDB - TT: amplitude [s], rate [rad/century], phase [rad].
struct TdbTerm {
  double amplitude;
  double rate;
  double phase;
};
constexpr TdbTerm kTdbTerms[] = {
    {0.001658, 628.3076, 6.2401}, {0.000022, 575.3385, 4.297},  {0.000014, 1256.6152, 6.1969},
    {0.000005, 606.9777, 4.0212}, {0.000005, 52.9691, 0.4444}, {0.000002, 21.3299, 5.5431},
};
// The last term has no time argument multiplied into its amplitude.
constexpr TdbTerm kTdbLastTerm{0.00001, 628.3076, 4.249};

// TAI - UTC [s] of the leap-second row that applies to UTC when only TT is
// known: the row chosen for the TT date stands in for the unknown UTC; when
// the UTC it gives falls before that row's date, the step has not happened
// yet in UTC and the previous row applies. `secondsBeforeRow` tells where
// the first guess of UTC lies relative to the row's date: it is called with
// the row's MJD and the guessed TAI - UTC and returns true when the guess is
// earlier than the row. Raises 3004 when that happens at the first row.
template <typename Earlier>
std::optional<double> taiMinusUtcFromTt(EarthOrientationTables& tables, double mjdTt, std::string_view sub,
                                        Earlier earlierThanRow) {
  ErrorHeap& heap = tables.heap();
  tables.syncLeap(mjdTt);
  if (heap.pending()) return std::nullopt;
  double step = tables.taiMinusUtc();
  const int k = tables.leapIndex();  // 1-based
  const auto& rows = tables.leapTable().rows();
  if (k >= 1 && static_cast<std::size_t>(k) <= rows.size() &&
      earlierThanRow(rows[static_cast<std::size_t>(k) - 1].mjd, step)) {
    if (k == 1) {
      heap.raiseError(errc::kUtcBeforeLeapTable, sub);
      return std::nullopt;
    }
    step = rows[static_cast<std::size_t>(k) - 2].taiMinusUtc;
  }
  return step;
}

}  // namespace

double tdbMinusTT(double mjdTt) noexcept {
  const double T = mjdTt * kCenturiesPerDay - kJ2000CenturyOffset;
  double sum = 0.0;
  for (const TdbTerm& term : kTdbTerms) {
    sum += term.amplitude * std::sin(term.rate * T + term.phase);
  }
  sum += kTdbLastTerm.amplitude * std::sin(kTdbLastTerm.rate * T + kTdbLastTerm.phase);
  return sum;
}

namespace {

// The two forms of an instant the converters work on, with the arithmetic
// each form has always used (the results of the two forms differ by
// rounding, and each must stay as it is).
//
// MJD form: a fractional MJD; seconds are scaled to days before adding.
struct MjdForm {
  using Instant = double;
  static double mjd(Instant p) noexcept { return p; }
  static Instant plusSeconds(Instant p, double seconds) noexcept { return p + seconds * kDaysPerSecond; }
  // TT = UTC + 32.184 s + (TAI - UTC).
  static Instant ttFromUtc(Instant utc, double taiMinusUtc) noexcept {
    return utc + kTtMinusTaiDays + taiMinusUtc * kDaysPerSecond;
  }
  static Instant taiFromTt(Instant tt) noexcept { return tt - kTtMinusTaiDays; }
  static bool earlierThanRow(Instant tai, double rowMjd, double taiMinusUtc) noexcept {
    return tai - taiMinusUtc * kDaysPerSecond < rowMjd;
  }
  // A fractional MJD has no label for a leap second.
  static double leapSecondLength(const EarthOrientationTables&, Instant) noexcept { return 0.0; }
  static Instant utcFromTai(const EarthOrientationTables&, Instant tai, double taiMinusUtc) noexcept {
    return plusSeconds(tai, -taiMinusUtc);
  }
};

// Day/second form: the day number stays that of the given scale and only
// the seconds are shifted, so no precision is lost through a fractional MJD.
struct DaySecondForm {
  using Instant = DaySecond;
  static double mjd(const Instant& p) noexcept { return p.sec * kDaysPerSecond + p.day; }
  static Instant plusSeconds(const Instant& p, double seconds) noexcept { return {p.day, p.sec + seconds}; }
  static Instant ttFromUtc(const Instant& utc, double taiMinusUtc) noexcept {
    return {utc.day, utc.sec + kTtMinusTaiSeconds + taiMinusUtc};
  }
  static Instant taiFromTt(const Instant& tt) noexcept { return {tt.day, tt.sec - kTtMinusTaiSeconds}; }
  // Compared in seconds from the row's date, exact for whole-day rows.
  static bool earlierThanRow(const Instant& tai, double rowMjd, double taiMinusUtc) noexcept {
    return (tai.day - rowMjd) * kSecondsPerDay + (tai.sec - taiMinusUtc) < 0.0;
  }
  // A UTC pair labels the instant of its day and second; the one label that
  // reaches past 86400 s is a leap second, (d, 86400 + f) on a whole day d
  // at whose end TAI - UTC steps up: 23:59:60.5 is (d, 86400.5). Returns the
  // length of that leap second (the step, s) when `utc` is such a label,
  // else 0. Any other pair reads as the label of d + sec/86400.
  static double leapSecondLength(const EarthOrientationTables& tables, const Instant& utc) noexcept {
    if (!(utc.sec >= kSecondsPerDay) || utc.day != std::floor(utc.day)) return 0.0;
    const LeapSecondTable& leap = tables.leapTable();
    const std::optional<std::int32_t> before = taiMinusUtcAt(leap, utc.day);
    const std::optional<std::int32_t> after = taiMinusUtcAt(leap, utc.day + 1.0);
    if (!before || !after || *after <= *before) return 0.0;
    const double length = static_cast<double>(*after - *before);
    return utc.sec < kSecondsPerDay + length ? length : 0.0;
  }
  // UTC of a TAI pair given the TAI - UTC found for it. An instant inside a
  // leap second (TAI within [row + old step, row + new step) of the row the
  // lookup used) gets the leap-second label on the day before the row,
  // whatever the day of the TAI pair, so that it converts back to the same
  // instant.
  static Instant utcFromTai(const EarthOrientationTables& tables, const Instant& tai, double taiMinusUtc) noexcept {
    const int k = tables.leapIndex();  // 1-based, the row of the TT date
    const auto& rows = tables.leapTable().rows();
    if (k >= 2 && static_cast<std::size_t>(k) <= rows.size()) {
      const double rowMjd = rows[static_cast<std::size_t>(k) - 1].mjd;
      const double newStep = rows[static_cast<std::size_t>(k) - 1].taiMinusUtc;
      const double oldStep = rows[static_cast<std::size_t>(k) - 2].taiMinusUtc;
      const double sinceRow = (tai.day - rowMjd) * kSecondsPerDay + tai.sec;
      if (newStep > oldStep && sinceRow >= oldStep && sinceRow < newStep && rowMjd == std::floor(rowMjd)) {
        return {rowMjd - 1.0, kSecondsPerDay + (sinceRow - oldStep)};
      }
    }
    return plusSeconds(tai, -taiMinusUtc);
  }
};

// Fills the scales of `t` other than `keyword`'s, in the arithmetic of
// `Form`, reporting under the subname `sub`.
template <typename Form, typename Scales>
bool convertScales(EarthOrientationTables& tables, std::string_view keyword, Scales& t, std::string_view sub) {
  using Instant = typename Form::Instant;
  ErrorHeap& heap = tables.heap();
  heap.checkIn(sub);
  const Scale scale = scaleOf(keyword);
  if (scale == Scale::kUnknown) {
    heap.raiseError(errc::kUnknownTimeSystem, sub);
    return false;
  }

  auto ttFromUtc = [&]() {
    tables.syncLeap(Form::mjd(t.utc));
    if (heap.pending()) return false;
    double taiMinusUtc = tables.taiMinusUtc();
    // A leap-second label: the step of its own day, before the leap.
    const double leap = Form::leapSecondLength(tables, t.utc);
    if (leap > 0.0) taiMinusUtc -= leap;
    t.tt = Form::ttFromUtc(t.utc, taiMinusUtc);
    return true;
  };
  auto utcFromTt = [&]() {
    const Instant tai = Form::taiFromTt(t.tt);
    const std::optional<double> step = taiMinusUtcFromTt(
        tables, Form::mjd(t.tt), sub,
        [&tai](double rowMjd, double s) { return Form::earlierThanRow(tai, rowMjd, s); });
    if (!step) return false;
    t.utc = Form::utcFromTai(tables, tai, *step);
    return true;
  };
  auto syncEop = [&](const Instant& p) {
    tables.syncEOP(Form::mjd(p));
    return !heap.pending();
  };
  // UT1 - UTC for the UTC pair after syncEop(t.utc): a leap-second label
  // lies past the end of its day, where the table already gives the value
  // after the step; UT1 - UTC of the leap day's own labels is one step less.
  auto ut1MinusUtc = [&]() { return tables.ut1MinusUtc() - Form::leapSecondLength(tables, t.utc); };
  auto tdbFromTt = [&]() { t.tdb = Form::plusSeconds(t.tt, tdbMinusTT(Form::mjd(t.tt))); };

  switch (scale) {
    case Scale::kTt:
      if (!utcFromTt() || !syncEop(t.utc)) return false;
      t.ut1 = Form::plusSeconds(t.utc, ut1MinusUtc());
      tdbFromTt();
      break;
    case Scale::kUtc:
      if (!syncEop(t.utc)) return false;
      {
        const double ut1MinusUtcHere = ut1MinusUtc();
        if (!ttFromUtc()) return false;
        t.ut1 = Form::plusSeconds(t.utc, ut1MinusUtcHere);
      }
      tdbFromTt();
      break;
    case Scale::kUt1:
      if (!syncEop(t.ut1)) return false;
      t.utc = Form::plusSeconds(t.ut1, -tables.ut1MinusUtc());
      if (!ttFromUtc()) return false;
      tdbFromTt();
      break;
    case Scale::kTdb:
      // Without iteration: the series evaluated at TDB instead of TT differs
      // by far less than a nanosecond.
      t.tt = Form::plusSeconds(t.tdb, -tdbMinusTT(Form::mjd(t.tdb)));
      if (!utcFromTt() || !syncEop(t.utc)) return false;
      t.ut1 = Form::plusSeconds(t.utc, ut1MinusUtc());
      break;
    case Scale::kUnknown:
      break;
  }
  heap.checkOut(sub);
  return true;
}

}  // namespace

bool convertTimeScales(EarthOrientationTables& tables, std::string_view keyword, TimeScales& t) {
  return convertScales<MjdForm>(tables, keyword, t, "synt");
}

bool convertTimeScalesDS(EarthOrientationTables& tables, std::string_view keyword, TimeScalesDS& t) {
  return convertScales<DaySecondForm>(tables, keyword, t, "syt2");
}

// ---- GNSS weeks ----

DaySecond week2DaySec(ErrorHeap& heap, const GnssTime& g) {
  static constexpr std::string_view kSub = "wtod";
  heap.checkIn(kSub);
  double origin = g.origin;
  if (origin <= 0.0) {
    std::string name(trimBlanks(std::string_view(g.system).substr(0, std::min<std::size_t>(g.system.size(), 10))));
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (name == "gps" || name == "gpst") {
      origin = 44244.0;  // 1980-01-06
    } else if (name == "beidou" || name == "bd" || name == "bdt") {
      origin = 53736.0;  // 2006-01-01
    } else {
      heap.raiseError(errc::kUnknownGnssSystem, kSub);
      return {};
    }
  }
  DaySecond out;
  out.day = std::trunc(g.secondOfWeek * kDaysPerSecond) + ((g.week + g.weekOffset) * 7.0 + origin);
  out.sec = std::fmod(g.secondOfWeek, kSecondsPerDay);
  heap.checkOut(kSub);
  return out;
}

// ---- ISO 8601 ----

namespace {

// Reads fixed-width, all-digit fields and single characters from a text.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : s_(text) {}
  bool digits(std::size_t width, int& value) noexcept {
    if (s_.size() - p_ < width) return false;
    int v = 0;
    for (std::size_t k = 0; k < width; ++k) {
      const char c = s_[p_ + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    p_ += width;
    value = v;
    return true;
  }
  bool literal(char c) noexcept {
    if (p_ < s_.size() && s_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool dateTimeSeparator() noexcept { return literal('T') || literal(' '); }
  bool atEnd() const noexcept { return p_ == s_.size(); }
  // Whole seconds of two digits, then optionally "." and one or more digits;
  // the value is read as one decimal number, correctly rounded.
  bool seconds(double& value) noexcept {
    const std::size_t start = p_;
    int whole = 0;
    if (!digits(2, whole)) return false;
    if (literal('.')) {
      const std::size_t fractionStart = p_;
      while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
      if (p_ == fractionStart) return false;
    }
    const auto r = std::from_chars(s_.data() + start, s_.data() + p_, value);
    return r.ec == std::errc() && r.ptr == s_.data() + p_;
  }

 private:
  std::string_view s_;
  std::size_t p_ = 0;
};

bool isLeapYear(int y) noexcept { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) noexcept {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

bool timeInRange(int h, int mi, double s) noexcept {
  if (h > 23 || mi > 59 || !(s >= 0.0)) return false;
  return s < 60.0 || (h == 23 && mi == 59 && s < 61.0);
}

// The MJD of a whole day number plus a time of day. The day number comes
// from ymdhms2MJD at midnight (exact); the time is added here because the
// sum ymdhms2MJD forms around the Julian Date -2400001 keeps only about
// 20 us of a time of day.
double mjdOf(double mjdDay, int hour, int minute, double second) noexcept {
  return (hour * 3600.0 + minute * 60.0 + second) * kDaysPerSecond + mjdDay;
}

}  // namespace

std::optional<double> parseIso8601(std::string_view text) noexcept {
  const std::string_view s = trimBlanks(text);
  Cursor c(s);
  int year = 0;
  if (!c.digits(4, year)) return std::nullopt;
  int hour = 0, minute = 0;
  double second = 0.0;

  if (c.literal('-')) {
    // Extended layouts: calendar date YYYY-MM-DD or ordinal date YYYY-DDD.
    const bool ordinal = s.size() >= 8 && s[7] != '-';
    int month = 1, day = 1, dayOfYear = 0;
    if (ordinal) {
      if (!c.digits(3, dayOfYear) || dayOfYear < 1 || dayOfYear > (isLeapYear(year) ? 366 : 365)) {
        return std::nullopt;
      }
    } else {
      if (!c.digits(2, month) || !c.literal('-') || !c.digits(2, day)) return std::nullopt;
      if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    }
    if (!c.atEnd()) {
      if (!c.dateTimeSeparator() || !c.digits(2, hour) || !c.literal(':') || !c.digits(2, minute) ||
          !c.literal(':') || !c.seconds(second) || !c.atEnd() || !timeInRange(hour, minute, second)) {
        return std::nullopt;
      }
    }
    if (ordinal) {
      return mjdOf(ymdhms2MJD(year, 1, 1, 0, 0, 0.0) - 1.0 + dayOfYear, hour, minute, second);
    }
    return mjdOf(ymdhms2MJD(year, month, day, 0, 0, 0.0), hour, minute, second);
  }

  // Basic layout YYYYMMDDThhmmss[.f...]: the time is required.
  int month = 0, day = 0;
  if (!c.digits(2, month) || !c.digits(2, day) || !c.dateTimeSeparator() || !c.digits(2, hour) ||
      !c.digits(2, minute) || !c.seconds(second) || !c.atEnd()) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || !timeInRange(hour, minute, second)) {
    return std::nullopt;
  }
  return mjdOf(ymdhms2MJD(year, month, day, 0, 0, 0.0), hour, minute, second);
}

double iso2MJD(ErrorHeap& heap, std::string_view text) {
  static constexpr std::string_view kSub = "is2m";
  heap.checkIn(kSub);
  const std::optional<double> mjd = parseIso8601(text);
  if (!mjd) {
    heap.printWarning("Given ISO time string is not supported. Zero is returned.", kSub);
  }
  if (!heap.pending()) heap.checkOut(kSub);
  return mjd.value_or(0.0);
}

// ---- day/second arithmetic ----

void addSeconds(DaySecond& p, double seconds) noexcept {
  const double s = p.sec + seconds;
  double k = std::floor(s * kDaysPerSecond);
  double sec = s - kSecondsPerDay * k;
  // The product with 1/86400 may round across a whole day, and a tiny
  // negative total leaves 86400 - tiny, which rounds to 86400: keep the
  // seconds in [0, 86400).
  if (sec >= kSecondsPerDay) {
    k += 1.0;
    sec -= kSecondsPerDay;
  } else if (sec < 0.0) {
    k -= 1.0;
    sec += kSecondsPerDay;
    if (sec >= kSecondsPerDay) {  // -tiny + 86400 rounded up
      k += 1.0;
      sec = 0.0;
    }
  }
  p.day += k;
  p.sec = sec;
}

double secondsBetween(const DaySecond& p, const DaySecond& q) noexcept {
  return (q.sec - p.sec) + kSecondsPerDay * (q.day - p.day);
}

bool sameEpochs(const TimeScalesDS& a, const TimeScalesDS& b, double dayTolerance, double secTolerance) noexcept {
  auto same = [&](const DaySecond& x, const DaySecond& y) {
    return std::fabs(x.day - y.day) <= dayTolerance && std::fabs(x.sec - y.sec) <= secTolerance;
  };
  return same(a.ut1, b.ut1) && same(a.utc, b.utc) && same(a.tt, b.tt) && same(a.tdb, b.tdb);
}

}  // namespace kesta
