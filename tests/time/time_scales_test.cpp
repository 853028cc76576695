// Time-scale conversions by name, GNSS weeks, ISO 8601 texts and day/second
// arithmetic.
//
// Reference values: tests/fixtures/time/time_scales_reference.txt, made by
// make_time_scales.py with ERFA (UTC -> TT on leap-second days, eraDtdb,
// GNSS origins through eraUtctai). Calendar MJDs: 2000-01-01 = 51544,
// 2017-01-01 = 57754.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/time/epoch.h"
#include "kesta/time/leap_eop.h"
#include "kesta/time/time_scales.h"

namespace kesta {
namespace {

const std::string kRealEop = std::string(KESTA_REPO_DIR) + "/KESTA/files/EOP20170101_20230426.txt";
const std::string kRealLeap = std::string(KESTA_REPO_DIR) + "/KESTA/files/leap.txt";
const std::string kReference = std::string(KESTA_TEST_FIXTURES) + "/time/time_scales_reference.txt";

// Fresh tables that take the shipped files' tables on first lookup.
struct Fixture {
  std::ostringstream out;
  ErrorHeap heap{out};
  FileUnitRegistry units{heap, out};
  std::optional<LoadedEarthOrientation> loaded;
  EarthOrientationTables tables{heap, units, [this]() -> const LoadedEarthOrientation& {
                                  if (!loaded) loaded = loadEarthOrientationFiles(kRealEop, kRealLeap, out);
                                  return *loaded;
                                }};
};

struct UtcRow {
  int y, m, d, h, mi;
  double s;
  double ttDay, ttSec;
};
struct DtdbRow {
  double mjdTt, dtdb;
};
struct GnssRow {
  std::string system;
  int week;
  double sow, taiDay, taiSec, taiMinusGnss;
};

struct Reference {
  std::vector<UtcRow> utc;
  std::vector<DtdbRow> dtdb;
  std::vector<GnssRow> gnss;
};

const Reference& reference() {
  static const Reference ref = [] {
    Reference r;
    std::ifstream in(kReference);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::string kind;
      s >> kind;
      if (kind == "utc") {
        UtcRow u{};
        s >> u.y >> u.m >> u.d >> u.h >> u.mi >> u.s >> u.ttDay >> u.ttSec;
        r.utc.push_back(u);
      } else if (kind == "dtdb") {
        DtdbRow d{};
        s >> d.mjdTt >> d.dtdb;
        r.dtdb.push_back(d);
      } else if (kind == "gnss") {
        GnssRow g{};
        s >> g.system >> g.week >> g.sow >> g.taiDay >> g.taiSec >> g.taiMinusGnss;
        r.gnss.push_back(g);
      }
    }
    return r;
  }();
  return ref;
}

double secondsOfDay(const UtcRow& u) { return u.h * 3600.0 + u.mi * 60.0 + u.s; }

TEST(TimeScales, ReferenceTableIsComplete) {
  EXPECT_EQ(reference().utc.size(), 72u);
  EXPECT_GT(reference().dtdb.size(), 100u);
  EXPECT_EQ(reference().gnss.size(), 8u);
}

// UTC -> TT on the leap-second days of 1972, 2015 and 2016 (and ordinary
// days), within 1 us of ERFA, in both forms; and TT -> UTC back.
TEST(TimeScales, UtcToTtAgreesWithErfaAcrossLeapSeconds) {
  Fixture f;
  for (const UtcRow& u : reference().utc) {
    SCOPED_TRACE(::testing::Message() << u.y << "-" << u.m << "-" << u.d << " " << secondsOfDay(u));
    const double day = ymdhms2MJD(u.y, u.m, u.d, 0, 0, 0.0);
    const DaySecond ref{u.ttDay, u.ttSec};

    TimeScalesDS ds;
    ds.utc = {day, secondsOfDay(u)};
    ASSERT_TRUE(convertTimeScalesDS(f.tables, "utc", ds));
    EXPECT_NEAR(secondsBetween(ds.tt, ref), 0.0, 1e-6);
    EXPECT_EQ(ds.tt.day, day);  // only the seconds move

    TimeScales t;
    t.utc = day + secondsOfDay(u) / 86400.0;  // exact: multiples of 1/256 day
    ASSERT_TRUE(convertTimeScales(f.tables, "utc", t));
    EXPECT_NEAR((t.tt - (ref.day + ref.sec / 86400.0)) * 86400.0, 0.0, 1e-6);

    // Back from TT.
    TimeScalesDS back;
    back.tt = ds.tt;
    ASSERT_TRUE(convertTimeScalesDS(f.tables, "tt", back));
    EXPECT_NEAR(secondsBetween(back.utc, ds.utc), 0.0, 1e-9);
    TimeScales backMjd;
    backMjd.tt = t.tt;
    ASSERT_TRUE(convertTimeScales(f.tables, "tt", backMjd));
    EXPECT_NEAR((backMjd.utc - t.utc) * 86400.0, 0.0, 1e-6);
  }
  EXPECT_FALSE(f.heap.pending());
}

// The series is ERFA's leading terms: within 20 us (its own truncation).
TEST(TimeScales, TdbMinusTtWithinTruncationOfErfaDtdb) {
  double worst = 0.0;
  for (const DtdbRow& d : reference().dtdb) {
    worst = std::max(worst, std::fabs(tdbMinusTT(d.mjdTt) - d.dtdb));
  }
  EXPECT_LT(worst, 20e-6);
  EXPECT_GT(worst, 1e-7);  // truncated, not the full series
}

// The week origins give the right instant: GNSS time plus the TAI offset
// fixed at the origin equals ERFA's TAI of origin + elapsed, within 10 us.
TEST(TimeScales, GnssWeeksAgreeWithErfaOrigins) {
  std::ostringstream out;
  ErrorHeap heap(out);
  for (const GnssRow& g : reference().gnss) {
    SCOPED_TRACE(g.system + " week " + std::to_string(g.week));
    GnssTime in;
    in.week = g.week;
    in.secondOfWeek = g.sow;
    in.system = g.system == "GPS" ? "GPS" : "BeiDou";
    const DaySecond ds = week2DaySec(heap, in);
    ASSERT_FALSE(heap.pending());
    EXPECT_NEAR(secondsBetween({ds.day, ds.sec + g.taiMinusGnss}, {g.taiDay, g.taiSec}), 0.0, 10e-6);
    EXPECT_GE(ds.sec, 0.0);
    EXPECT_LT(ds.sec, 86400.0);
  }
}

TEST(TimeScales, Week2DaySecOriginsAndErrors) {
  std::ostringstream out;
  ErrorHeap heap(out);
  // Week 0, "GPS" in capitals, 90000 s: the second day, 3600 s.
  GnssTime g;
  g.secondOfWeek = 90000.0;
  g.system = "GPS";
  DaySecond ds = week2DaySec(heap, g);
  EXPECT_EQ(ds.day, 44245.0);
  EXPECT_EQ(ds.sec, 3600.0);
  // An explicit origin and a week offset (one 1024-week rollover).
  g = GnssTime{};
  g.week = 1;
  g.weekOffset = 1024.0;
  g.origin = 44244.0;
  g.secondOfWeek = 86400.0 * 2 + 5.0;
  ds = week2DaySec(heap, g);
  EXPECT_EQ(ds.day, 44244.0 + 1025.0 * 7.0 + 2.0);
  EXPECT_EQ(ds.sec, 5.0);
  // Unknown system without an origin: 3024 and zeros.
  g = GnssTime{};
  g.week = 100;
  g.secondOfWeek = 50.0;
  g.system = "galileo";
  ds = week2DaySec(heap, g);
  EXPECT_EQ(heap.errorCode(), 3024);
  EXPECT_EQ(ds.day, 0.0);
  EXPECT_EQ(ds.sec, 0.0);
}

// Every scale given alone reproduces the other three, in both forms
// (2020, inside the Earth-orientation table, so UT1 != UTC).
TEST(TimeScales, RoundTripsThroughEveryScale) {
  Fixture f;
  TimeScalesDS full;
  full.utc = {58900.0, 40000.25};
  ASSERT_TRUE(convertTimeScalesDS(f.tables, "utc", full));
  EXPECT_NE(full.ut1.sec, full.utc.sec);
  EXPECT_NEAR(full.tt.sec - full.utc.sec, 69.184, 1e-10);
  for (const char* key : {"ut1", "utc", "tt", "tdb"}) {
    SCOPED_TRACE(key);
    TimeScalesDS one;
    const std::string k = key;
    if (k == "ut1") one.ut1 = full.ut1;
    if (k == "utc") one.utc = full.utc;
    if (k == "tt") one.tt = full.tt;
    if (k == "tdb") one.tdb = full.tdb;
    ASSERT_TRUE(convertTimeScalesDS(f.tables, key, one));
    EXPECT_TRUE(sameEpochs(one, full, 1e-11, 1e-7));

    TimeScales m;
    const TimeScales fm{full.ut1.day + full.ut1.sec / 86400.0, full.utc.day + full.utc.sec / 86400.0,
                        full.tt.day + full.tt.sec / 86400.0, full.tdb.day + full.tdb.sec / 86400.0};
    if (k == "ut1") m.ut1 = fm.ut1;
    if (k == "utc") m.utc = fm.utc;
    if (k == "tt") m.tt = fm.tt;
    if (k == "tdb") m.tdb = fm.tdb;
    ASSERT_TRUE(convertTimeScales(f.tables, key, m));
    for (auto [a, b] : {std::pair{m.ut1, fm.ut1}, {m.utc, fm.utc}, {m.tt, fm.tt}, {m.tdb, fm.tdb}}) {
      EXPECT_NEAR((a - b) * 86400.0, 0.0, 2e-6);
    }
  }
  // TDB -> TT -> TDB without iteration: far below a nanosecond.
  TimeScalesDS tdbOnly;
  tdbOnly.tdb = {60000.0, 12345.0};
  ASSERT_TRUE(convertTimeScalesDS(f.tables, "tdb", tdbOnly));
  TimeScalesDS ttOnly;
  ttOnly.tt = tdbOnly.tt;
  ASSERT_TRUE(convertTimeScalesDS(f.tables, "tt", ttOnly));
  EXPECT_NEAR(ttOnly.tdb.sec - 12345.0, 0.0, 1e-9);
}

// The step of 2017-01-01: UTC midnight is TT + 69.184 s; TT 67.184 s after
// midnight is the last second of 2016 in UTC (the previous row, 36 s).
TEST(TimeScales, LeapSecondStepAtMidnight) {
  Fixture f;
  TimeScalesDS ds;
  ds.utc = {57754.0, 0.0};
  ASSERT_TRUE(convertTimeScalesDS(f.tables, "utc", ds));
  EXPECT_EQ(ds.tt.sec, 69.184);

  TimeScalesDS fromTt;
  fromTt.tt = {57754.0, 67.184};
  ASSERT_TRUE(convertTimeScalesDS(f.tables, "tt", fromTt));
  EXPECT_NEAR(fromTt.utc.sec, -1.0, 1e-12);
  EXPECT_EQ(fromTt.utc.day, 57754.0);

  TimeScales m;
  m.tt = 57754.0 + 67.184 / 86400.0;
  ASSERT_TRUE(convertTimeScales(f.tables, "tt", m));
  EXPECT_NEAR((m.utc - 57754.0) * 86400.0, -1.0, 1e-6);
  // One second later in TT: still the 36-s row (UTC 23:59:59.x does not
  // exist past 23:59:60), then the 37-s row from TT 69.184 s on.
  fromTt.tt = {57754.0, 69.184};
  ASSERT_TRUE(convertTimeScalesDS(f.tables, "tt", fromTt));
  EXPECT_NEAR(fromTt.utc.sec, 0.0, 1e-12);
}

// The leap second at the end of 2016-12-31 (MJD 57753): TAI - UTC 36 s
// before, 37 s from 2017-01-01. A UTC pair labels its day and second, and
// 23:59:60.f is (57753, 86400.f). TT of each UTC label is ERFA's (dtf2d,
// utctai, taitt): 23:59:59.5 -> TT 57754 + 67.684 s, 23:59:60.0 -> 68.184,
// 23:59:60.5 -> 68.684, 23:59:60.999 -> 69.183. Explicit tables, so the
// Earth-orientation rows reach back over the step (UT1 - UTC -0.5915 s
// before, +0.4085 s after, as published for those days).
struct LeapDayFixture {
  std::ostringstream out;
  ErrorHeap heap{out};
  FileUnitRegistry units{heap, out};
  EarthOrientationTables tables{heap, units};
  LeapDayFixture() {
    const std::vector<std::array<double, 4>> eop{{57752.0, 0.0, 0.0, -0.5914},
                                                 {57753.0, 0.0, 0.0, -0.5915},
                                                 {57754.0, 0.0, 0.0, 0.4085},
                                                 {57755.0, 0.0, 0.0, 0.4084}};
    const std::vector<std::array<double, 5>> leap{{0, 1972, 1, 1, 10}, {0, 2015, 7, 1, 36}, {0, 2017, 1, 1, 37}};
    tables.setEOPList(static_cast<std::int32_t>(eop.size()), std::span<const std::array<double, 4>>(eop));
    tables.setLeapList(static_cast<std::int32_t>(leap.size()), std::span<const std::array<double, 5>>(leap));
  }
};

TEST(TimeScales, LeapSecondRoundTripsToTheSameInstant) {
  // TT pairs (on either day) -> the UTC label; the label fed back gives the
  // same TT instant.
  struct LeapCase {
    DaySecond tt;
    DaySecond utc;
  };
  const LeapCase cases[] = {
      {{57754.0, 67.184}, {57754.0, -1.0}},       // 23:59:59.0 (as before: seconds before the day)
      {{57754.0, 67.684}, {57754.0, -0.5}},       // 23:59:59.5
      {{57754.0, 68.184}, {57753.0, 86400.0}},    // 23:59:60.0
      {{57754.0, 68.684}, {57753.0, 86400.5}},    // 23:59:60.5, TT on the day after
      {{57753.0, 86468.684}, {57753.0, 86400.5}}, // 23:59:60.5, TT on the leap day
      {{57754.0, 69.183}, {57753.0, 86400.999}},  // 23:59:60.999
      {{57754.0, 69.184}, {57754.0, 0.0}},        // 2017-01-01 00:00:00
      {{57754.0, 70.184}, {57754.0, 1.0}},
      {{57753.0, 43268.184}, {57753.0, 43200.0}},  // noon of the leap day: 36 s
  };
  LeapDayFixture f;
  for (const LeapCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "TT " << c.tt.day << " " << c.tt.sec);
    TimeScalesDS fromTt;
    fromTt.tt = c.tt;
    ASSERT_TRUE(convertTimeScalesDS(f.tables, "tt", fromTt));
    EXPECT_EQ(fromTt.utc.day, c.utc.day);
    EXPECT_NEAR(fromTt.utc.sec, c.utc.sec, 1e-9);
    TimeScalesDS back;
    back.utc = fromTt.utc;
    ASSERT_TRUE(convertTimeScalesDS(f.tables, "utc", back));
    EXPECT_NEAR(secondsBetween(c.tt, back.tt), 0.0, 1e-9);
    // UT1 of both conversions is the same instant, and UT1 - TT keeps its
    // -68.7755 s on both sides of the step (-36 - 32.184 - 0.5915 before,
    // -37 - 32.184 + 0.4085 after), never a second off.
    EXPECT_NEAR(secondsBetween(back.ut1, fromTt.ut1), 0.0, 1e-9);
    EXPECT_NEAR(secondsBetween(back.tt, back.ut1), -(36.0 + 32.184 + 0.5915), 1e-3);
  }
  EXPECT_FALSE(f.heap.pending());
}

TEST(TimeScales, UtcLabelsAroundTheLeapSecond) {
  // UTC label -> TT seconds after the start of TT day 57753. Only seconds
  // 86400 to 86401 of the day that ends in the step are the leap second;
  // 86400.5 on an ordinary day reads as 00:00:00.5 of the next.
  struct LabelCase {
    DaySecond utc;
    double ttSecondsFrom57753;
  };
  const LabelCase cases[] = {
      {{57753.0, 86399.5}, 86399.5 + 68.184},
      {{57753.0, 86400.0}, 86400.0 + 68.184},
      {{57753.0, 86400.5}, 86400.5 + 68.184},
      {{57754.0, 0.0}, 86400.0 + 69.184},
      {{57754.0, -0.5}, 86399.5 + 68.184},
      {{57753.0, 86401.0}, 86401.0 + 69.184},        // past the leap second: 2017-01-01 00:00:01
      {{57752.0, 86400.5}, 0.5 + 68.184},            // an ordinary day
  };
  LeapDayFixture f;
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "UTC " << c.utc.day << " " << c.utc.sec);
    TimeScalesDS t;
    t.utc = c.utc;
    ASSERT_TRUE(convertTimeScalesDS(f.tables, "utc", t));
    EXPECT_NEAR(secondsBetween(DaySecond{57753.0, 0.0}, t.tt), c.ttSecondsFrom57753, 1e-9);
  }
}

TEST(TimeScales, KeywordsAndErrors) {
  Fixture f;
  // Blanks around the keyword are ignored; letters are case-sensitive.
  TimeScales t;
  t.utc = 58000.5;
  EXPECT_TRUE(convertTimeScales(f.tables, "  utc ", t));
  EXPECT_NEAR((t.tt - t.utc) * 86400.0, 69.184, 1e-6);

  for (const char* bad : {"tai", "UTC", "", "gps"}) {
    SCOPED_TRACE(bad);
    Fixture g;
    TimeScales m{1.0, 58000.5, 3.0, 4.0};
    EXPECT_FALSE(convertTimeScales(g.tables, bad, m));
    EXPECT_EQ(g.heap.errorCode(), 3001);
    EXPECT_EQ(m.ut1, 1.0);
    EXPECT_EQ(m.tt, 3.0);
    TimeScalesDS ds;
    ds.tt = {7.0, 8.0};
    Fixture h;
    EXPECT_FALSE(convertTimeScalesDS(h.tables, bad, ds));
    EXPECT_EQ(h.heap.errorCode(), 3001);
    EXPECT_EQ(ds.tt.sec, 8.0);
  }

  // Before the first leap-second row (1972-01-01).
  Fixture early;
  TimeScales e;
  e.utc = 41000.0;
  EXPECT_FALSE(convertTimeScales(early.tables, "utc", e));
  EXPECT_EQ(early.heap.errorCode(), 3004);
  // TT just after 1972-01-01 00:00 TT but before it in UTC (42.184 s).
  Fixture first;
  TimeScalesDS ds;
  ds.tt = {41317.0, 20.0};
  EXPECT_FALSE(convertTimeScalesDS(first.tables, "tt", ds));
  EXPECT_EQ(first.heap.errorCode(), 3004);
}

// ---- ISO 8601 ----

TEST(Iso2Mjd, AcceptedTexts) {
  const double s = 1.0 / 86400.0;
  struct Case {
    const char* text;
    double mjd;
  };
  const Case cases[] = {
      {"2000-01-01T12:00:00", 51544.5},
      {"2000-01-01 12:00:00", 51544.5},  // blank separator: not 12 h early
      {"  2000-01-01T12:00:00.5  ", 51544.5 + 0.5 * s},
      {"20000101T120000.500", 51544.5 + 0.5 * s},
      {"20000101T120000", 51544.5},
      {"2000-01-01", 51544.0},
      {"2000-01-01T00:00:00.123456", 51544.0 + 0.123456 * s},
      {"2000-060", 51603.0},  // 29 February
      {"2000-366T06:00:00", 51909.25},
      {"2016-12-31T23:59:60.5", 57754.0 + 0.5 * s},  // the leap second itself
      {"2024-02-29T23:59:59", 60369.0 + 86399.0 * s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> mjd = parseIso8601(c.text);
    ASSERT_TRUE(mjd.has_value());
    EXPECT_NEAR(*mjd, c.mjd, 1e-11);
  }
  // The half second survives (to the resolution of an MJD near 51544).
  EXPECT_NEAR((*parseIso8601("2000-01-01T12:00:00.5") - 51544.5) * 86400.0, 0.5, 1e-6);
}

TEST(Iso2Mjd, RefusedTextsWarnAndGiveZero) {
  for (const char* text : {"2000-13-45T25:61:61", "2000-02-30", "2001-02-29", "2000-01-01T24:00:00",
                           "2000-01-01T12:60:00", "2000-01-01T12:00:60", "2000-01-01T12:00:00.",
                           "2000-01-01T12:00:00Z", "2000-01-01T12:00", "2000/01/01", "2000-01-01x",
                           "20000101", "2001-366", "2000-000", "abcd-01-01", "", "2000-1-1",
                           "2000-01-01T12:00:00 junk"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseIso8601(text).has_value());
    std::ostringstream out;
    ErrorHeap heap(out);
    EXPECT_EQ(iso2MJD(heap, text), 0.0);
    EXPECT_EQ(out.str(), "WARNING[is2m]: Given ISO time string is not supported. Zero is returned.\n");
    EXPECT_FALSE(heap.pending());
    EXPECT_EQ(heap.depth(), 0);
  }
}

// ---- day/second arithmetic ----

TEST(DaySecondArithmetic, AddSecondsNormalises) {
  struct Case {
    DaySecond start;
    double add;
    DaySecond expected;
  };
  const Case cases[] = {
      {{100.0, 0.0}, 90000.0, {101.0, 3600.0}},
      {{100.0, 10.0}, -20.0, {99.0, 86390.0}},
      {{100.0, 0.0}, -1e-20, {100.0, 0.0}},  // not {99, 86400}
      {{100.0, 86399.99999999999}, 0.0, {100.0, 86399.99999999999}},
      {{100.0, 0.0}, -86400.0 * 3, {97.0, 0.0}},
      {{100.0, 5.0}, 86395.0, {101.0, 0.0}},
  };
  for (const Case& c : cases) {
    DaySecond p = c.start;
    addSeconds(p, c.add);
    EXPECT_EQ(p.day, c.expected.day) << c.add;
    EXPECT_EQ(p.sec, c.expected.sec) << c.add;
    EXPECT_GE(p.sec, 0.0);
    EXPECT_LT(p.sec, 86400.0);
  }
  // Across a day's worth of tiny and large offsets the seconds stay in range.
  for (double add = -3e5; add < 3e5; add += 1234.5678901) {
    DaySecond p{0.0, 86399.9999999};
    addSeconds(p, add);
    EXPECT_GE(p.sec, 0.0);
    EXPECT_LT(p.sec, 86400.0);
    EXPECT_NEAR(secondsBetween({0.0, 86399.9999999}, p), add, 1e-9);
  }
}

TEST(DaySecondArithmetic, SecondsBetweenAndSameEpochs) {
  EXPECT_EQ(secondsBetween({10.0, 100.0}, {12.0, 50.0}), 2 * 86400.0 - 50.0);
  TimeScalesDS a;
  a.tt = {1.0, 2.0};
  TimeScalesDS b = a;
  b.tt.sec += 0.9e-6;
  EXPECT_TRUE(sameEpochs(a, b));
  b.tt.sec += 0.2e-6;
  EXPECT_FALSE(sameEpochs(a, b));
  EXPECT_TRUE(sameEpochs(a, b, 1e-11, 2e-6));
  b = a;
  b.ut1.day += 1e-10;
  EXPECT_FALSE(sameEpochs(a, b));
}

}  // namespace
}  // namespace kesta
