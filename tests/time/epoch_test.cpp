// Epochs, calendar arithmetic and the fixed-offset time-scale conversions.
// Independent reference values: JD 0 = 4713 BC January 1, 12h (Julian
// calendar) = -4713-11-24 12h (proleptic Gregorian); 1 AD January 1 (Julian)
// = JD 1721423.5; MJD 0 = 1858-11-17; GPS week 2243 began on Sunday
// 2023-01-01 and BDT week 887 on the same day (BDT week 0 = 2006-01-01);
// TAI - GPST = 19 s, TT - TAI = 32.184 s; TAI - UTC = 37 s since 2017-01-01
// (IERS Bulletin C).
#include "kesta/time/epoch.h"

#include <gtest/gtest.h>

#include "support/console_capture.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "kesta/core/stop.h"

namespace kesta {
namespace {

using test_support::ConsoleCapture;

void expectEpoch(const TYPE_T& t, int tType, double day, double sec, double tol = 0.0) {
  EXPECT_EQ(t.tType, tType);
  EXPECT_NEAR(t.day, day, tol);
  EXPECT_NEAR(t.sec, sec, tol);
}

// ---- create -------------------------------------------------------------------

TEST(Create, DateAndMjdTexts) {
  TYPE_T t;
  EXPECT_TRUE(t.create("date", "2000 01 01 00 00 00", std::cout));
  EXPECT_EQ(t, (TYPE_T{1, 51544, 0, 51544}));

  // Commas separate too; trailing blanks of the kind are ignored; the clock
  // is not range-checked.
  EXPECT_TRUE(t.create("date   ", "2023,1,1, 25, 0, 0.5", std::cout));
  EXPECT_EQ(t.day, 59945);
  EXPECT_EQ(t.sec, 90000.5);
  EXPECT_EQ(t.mjd, 90000.5 * 0.000011574074074074073 + 59945);

  t.tType = 2;
  EXPECT_TRUE(t.create("MJD", "60000 43200", std::cout));
  EXPECT_EQ(t, (TYPE_T{1, 60000, 43200, 60000.5}));
}

TEST(Create, RejectedTextsStopAfterTheirLines) {
  {
    ConsoleCapture capture;
    TYPE_T t;
    EXPECT_THROW(t.create("Date  ", "2000 01 01 00 00 00", std::cout), ProgramStop);
    EXPECT_EQ(capture.text(), " error @suboruitne create.\n invalid input. strType = Date  \n");
  }
  for (const char* text : {"2023-01-01 12:00:00", "2023 01 01 12", "", "2023/01/01 12 00 00",
                           "2023 01 01 12 00 nan"}) {
    ConsoleCapture capture;
    TYPE_T t;
    EXPECT_THROW(t.create("date", text, std::cout), ProgramStop) << text;
    EXPECT_NE(capture.text().find("input conversion error"), std::string::npos) << text;
  }
}

TEST(Create, DateDroppedIn1582GivesTheDefaultEpoch) {
  ConsoleCapture capture;
  TYPE_T t{1, 5, 6, 7};
  EXPECT_FALSE(t.create("date", "1582 10 10 00 00 00", std::cout));
  EXPECT_EQ(t, TYPE_T{});
  EXPECT_EQ(capture.text(), " Subroutine:date2JD, This is an invalid calendar date!!!!!\n");
}

TEST(CreateMJD, WithAndWithoutSeconds) {
  TYPE_T t{2, 0, 0, 0};
  t.createMJD(51544.75);
  EXPECT_EQ(t, (TYPE_T{2, 51544, 64800, 51544.75}));
  t.createMJD(51544.5, 100.0);  // the day is stored as given
  EXPECT_EQ(t, (TYPE_T{2, 51544.5, 100, 51544.5 + 100 * 0.000011574074074074073}));
}

// ---- calendar -------------------------------------------------------------------

TEST(Calendar, Date2MjdAndDate2Jd) {
  const struct {
    double year, month, day, mjd;
  } cases[] = {
      {2000, 1, 1, 51544},         // worked example of the formula
      {1858, 11, 17, 0},           // MJD origin
      {2023, 1, 1, 59945},
      {1582, 10, 15, -100840},     // first Gregorian day
      {1582, 10, 4, -100841},      // last Julian day, the day before
      {2000, 1, 1.25, 51544.25},   // a fraction of the day is carried
      {1, 1, 1, 1721423.5 - 2400000.5},   // 1 AD January 1, Julian calendar
      {0, 1, 1, 1721057.5 - 2400000.5},   // year 0 (1 BC), a Julian leap year
      {-4712, 1, 1.5, -2400000.5},        // JD 0
      {-500, 1, 1, -861568},              // 501 BC, a Julian leap year: 60 days before March
      {-501, 3, 1, -861874},              // 366 days before -500-03-01
      {2024, 2, 29, 60369},
  };
  for (const auto& c : cases) {
    double mjd = -1;
    double sec = -1;
    ASSERT_TRUE(date2MJD(c.year, c.month, c.day, 123.5, mjd, sec, std::cout));
    EXPECT_EQ(mjd, c.mjd) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(sec, 123.5);
    double jd = -1;
    ASSERT_TRUE(date2JD(c.year, c.month, c.day, jd, std::cout));
    EXPECT_EQ(jd, c.mjd + 2400000.5);
  }
}

TEST(Calendar, InvalidDatesOf1582LeaveTheResults) {
  for (const double day : {4.5, 5.0, 10.0, 14.0}) {
    ConsoleCapture capture;
    double mjd = 7;
    double sec = 8;
    EXPECT_FALSE(date2MJD(1582, 10, day, 1, mjd, sec, std::cout));
    EXPECT_EQ(mjd, 7);
    EXPECT_EQ(sec, 8);
    EXPECT_EQ(date2T(1582, 10, day, 1, std::cout), TYPE_T{});
    const std::string line = " Subroutine:date2JD, This is an invalid calendar date!!!!!\n";
    EXPECT_EQ(capture.text(), line + line);  // once from each call
  }
}

TEST(Calendar, Date2MjdAgreesWithIntegerFormulaAfter1582) {
  // Two independent Gregorian formulas must agree day by day.
  for (int year : {1583, 1600, 1700, 1899, 1900, 1999, 2000, 2023, 2100, 2400}) {
    for (int month = 1; month <= 12; ++month) {
      for (int day : {1, 15, 28}) {
        double mjd = 0;
        double sec = 0;
        ASSERT_TRUE(date2MJD(year, month, day, 0, mjd, sec, std::cout));
        EXPECT_EQ(mjd, ymdhms2MJD(year, month, day, 0, 0, 0)) << year << "-" << month << "-" << day;
      }
    }
  }
  EXPECT_NEAR(ymdhms2MJD(2000, 1, 1, 12, 30, 36), 51544.5 + 0.02125, 1e-9);
  EXPECT_EQ(date2T(2000, 1, 1, 43200, std::cout), (TYPE_T{1, 51544, 43200, 51544.5}));
}

TEST(Calendar, JD2dateKnownDaysAndSplits) {
  const struct {
    double jd1, jd2;
    int year, month, day;
    double fraction;
  } cases[] = {
      {2451545.0, 0.0, 2000, 1, 1, 0.5},
      {2400000.5, 51544.5, 2000, 1, 1, 0.5},   // same instant, other split
      {51544.5, 2400000.5, 2000, 1, 1, 0.5},
      {2400000.5, 0.0, 1858, 11, 17, 0.0},
      {0.0, 0.0, -4713, 11, 24, 0.5},          // proleptic Gregorian
      {2460310.5, -0.25, 2023, 12, 31, 0.75},  // negative second part
  };
  for (const auto& c : cases) {
    const CalendarDate d = JD2date(c.jd1, c.jd2);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.year, c.year) << c.jd1 << " + " << c.jd2;
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.day, c.day);
    EXPECT_NEAR(d.fraction, c.fraction, 1e-12);
  }
  EXPECT_EQ(JD2date(-68570.0, 0.0).status, -1);
  EXPECT_EQ(JD2date(1e9, 1.0).status, -1);
  EXPECT_EQ(JD2date(-68569.5, 0.0).status, 0);
  // Not a number, and parts whose whole days no integer holds although their
  // sum is in range: out of range, not an undefined conversion.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(JD2date(nan, 0.0).status, -1);
  EXPECT_EQ(JD2date(2451545.0, nan).status, -1);
  EXPECT_EQ(JD2date(inf, -inf).status, -1);
  EXPECT_EQ(JD2date(1e300, -1e300).status, -1);
  EXPECT_EQ(JD2date(2451545.0 + 1e19, -1e19).status, -1);
}

TEST(Calendar, MonthNumberAndClockText) {
  const struct {
    const char* text;
    double month;
  } months[] = {{"Jan", 1}, {"Jun", 6}, {"Dec", 12}, {"jan", 0}, {"JAN", 0}, {"Ja", 0},
                {"Sept", 9}, {"", 0}};
  for (const auto& m : months) EXPECT_EQ(monthNumber(m.text), m.month) << m.text;

  EXPECT_DOUBLE_EQ(hms2sec("12:34:56.789"), 45296.789);
  EXPECT_DOUBLE_EQ(hms2sec("00:00:07.5"), 7.5);
}

// ---- date text -------------------------------------------------------------------

TEST(DateText, CalendarFormAndRounding) {
  const struct {
    double day, sec;
    const char* text;
  } cases[] = {
      {60218, 0, "2023-10-01 00:00:00.000     "},
      {51544, 45296.7896, "2000-01-01 12:34:56.790     "},
      {51544, 3599.9996, "2000-01-01 01:00:00.000     "},   // 60 s carried into the minute and hour
      {60218, 86400 - 0.0004, "2023-10-01 24:00:00.000     "},  // carry stops at the hour
      {60218, -1, "2023-09-30 23:59:59.000     "},
      {60218, 86400 * 2 + 61.5, "2023-10-03 00:01:01.500     "},
      {-100840, 0, "1582-10-15 00:00:00.000     "},
      {3000000, 0, "****-08-06 00:00:00.000     "},  // year 10072 overflows its 4 columns
  };
  for (const auto& c : cases) {
    TYPE_T t{1, c.day, c.sec, 0};
    EXPECT_EQ(t.date(std::cout), c.text) << c.day << " " << c.sec;
  }
}

TEST(DateText, OtherScalesAndOutOfRange) {
  {
    ConsoleCapture capture;
    EXPECT_EQ((TYPE_T{2, 60000, 0, 60000}).date(std::cout), std::string(28, ' '));
    EXPECT_EQ(capture.text(), " error @subroutine show.\n Invalid input: ttype = 2\n");
  }
  {
    ConsoleCapture capture;
    EXPECT_EQ((TYPE_T{1, 1e12, 5, 0}).date(std::cout), std::string(28, ' '));
    EXPECT_EQ(capture.text(), " error @suborutine date\n Ivalid time: day = 1e+12, sec = 5\n");
  }
  // An epoch that is not a number has no calendar date either (it used to
  // be split into a day count that no integer holds).
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double day, sec;
    const char* line;
  } notANumber[] = {
      {nan, 0, " Ivalid time: day = nan, sec = 0\n"},
      {60000, nan, " Ivalid time: day = 60000, sec = nan\n"},
      {-nan, 5, " Ivalid time: day = -nan, sec = 5\n"},
  };
  for (const auto& c : notANumber) {
    ConsoleCapture capture;
    EXPECT_EQ((TYPE_T{1, c.day, c.sec, 0}).date(std::cout), std::string(28, ' '));
    EXPECT_EQ(capture.text(), std::string(" error @suborutine date\n") + c.line);
  }
}

// ---- UTC <-> TDT ------------------------------------------------------------------

TEST(UtcToTdt, BuiltInLeapSteps) {
  // At each step's first instant TT - UTC = L + 32.184 s; just before it the
  // previous count applies.
  const struct {
    double mjd;
    double leap;
  } steps[] = {{57754, 37}, {57204, 36}, {56109, 35}, {54832, 34},
               {53736, 33}, {51179, 32}, {50630, 31}};
  for (const auto& s : steps) {
    double day = 0;
    double sec = 0;
    UTC2TDT(s.mjd, 0, day, sec, std::cout);
    EXPECT_EQ(day, s.mjd);
    EXPECT_NEAR(sec, s.leap + 32.184, 1e-9) << s.mjd;
    UTC2TDT(s.mjd - 1, 86399, day, sec, std::cout);  // one second earlier: one second less, carried
    EXPECT_EQ(day, s.mjd);
    EXPECT_NEAR(sec, s.leap - 1 + 32.184 - 1, 1e-9) << s.mjd;
  }
}

TEST(UtcToTdt, BeforeTheTableGoesOnWithTheHistoricalCount) {
  const struct {
    double mjd;
    double leap;
  } cases[] = {{50629, 30}, {44239, 19}, {41317, 10}, {30000, 10}};
  for (const auto& c : cases) {
    ConsoleCapture capture;
    double day = 0;
    double sec = 0;
    UTC2TDT(c.mjd, 100, day, sec, std::cout);
    EXPECT_EQ(day, c.mjd);
    EXPECT_NEAR(sec, 100 + c.leap + 32.184, 1e-9) << c.mjd;
    EXPECT_EQ(capture.text(), " Out of range of this subroutine: UTC2TDT\n");
  }
}

TEST(UtcToTdt, EpochConversionsBothWays) {
  TYPE_T t{1, 57754, 0, 57754};
  t.toTDT(std::cout);
  expectEpoch(t, 2, 57754, 69.184, 1e-9);
  EXPECT_EQ(t.mjd, t.sec * 0.000011574074074074073 + t.day);

  // TDT -> UTC always takes 69.184 s off, even for 2000.
  TYPE_T old{2, 51544, 10, 0};
  old.toUTC(std::cout);
  expectEpoch(old, 1, 51543, 86340.816, 1e-9);
  EXPECT_EQ(old.mjd, old.sec * 0.000011574074074074073 + old.day);

  double day = 0;
  double sec = 0;
  TT2UTC(59000, 100, day, sec);
  EXPECT_EQ(day, 59000);
  EXPECT_NEAR(sec, 30.816, 1e-9);
  EXPECT_EQ(UTC2TT_MJD(51544.0), 51544.0 + 0.0008007407407407408);
  EXPECT_EQ(TT2UTC_MJD(51544.0), 51544.0 - 0.0008007407407407408);
  EXPECT_EQ(daysec2MJD(51544, 43200), 43200 * 0.000011574074074074073 + 51544);
}

TEST(UtcToTdt, UnconvertibleScalesWarnAndKeepTheEpoch) {
  const struct {
    int tType;
    const char* toUtc;
    const char* toTdt;
  } cases[] = {
      {3, " warning @toUTC.\n unfinished part.\n", " warning @toTDT.\n unfinished part.\n"},
      {4, " warning @toUTC.\n unfinished part.\n", nullptr},
      {7, " warning @toUTC.\n invalid parameter, tType = 7\n",
       " warning @toTDT.\n invalid parameter, tType = 7\n"},
  };
  for (const auto& c : cases) {
    const TYPE_T original{c.tType, 100, 200, 300};
    TYPE_T t = original;
    {
      ConsoleCapture capture;
      t.toUTC(std::cout);
      EXPECT_EQ(capture.text(), c.toUtc);
      EXPECT_EQ(t, original);
    }
    if (c.toTdt) {
      ConsoleCapture capture;
      t.toTDT(std::cout);
      EXPECT_EQ(capture.text(), c.toTdt);
      EXPECT_EQ(t, original);
    }
  }
  // Week conversions of a scale without conversion: the same warnings from
  // toBDST (also when reached through toGPST), the epoch unchanged.
  const struct {
    int tType;
    const char* text;
  } weekCases[] = {{3, " warning @toBDST.\n unfinished part.\n"},
                   {0, " warning @toBDST.\n invalid parameter, tType = 0\n"}};
  for (const auto& c : weekCases) {
    const TYPE_T original{c.tType, 100, 200, 300};
    double week = -5;
    double sow = -5;
    TYPE_T viaBdt = original;
    TYPE_T viaGps = original;
    ConsoleCapture capture;
    viaBdt.toBDST(week, sow, std::cout);
    viaGps.toGPST(week, sow, std::cout);
    EXPECT_EQ(capture.text(), std::string(c.text) + c.text);
    EXPECT_EQ(viaBdt, original);
    EXPECT_EQ(viaGps, original);
  }

  ConsoleCapture capture;
  TYPE_T t{1, 1, 2, 3};
  t.toReserved(std::cout);
  EXPECT_EQ(capture.text(), " unfinished part.\n");
  EXPECT_EQ(t, (TYPE_T{1, 1, 2, 3}));
}

// ---- BDT and GPST -----------------------------------------------------------------

TEST(Weeks, BdtOrigin) {
  double week = 0;
  double sow = 0;
  TYPE_T t{2, 53736, 65.184, 0};
  t.toBDST(week, sow, std::cout);
  EXPECT_EQ(week, 0);
  EXPECT_NEAR(sow, 0, 1e-9);
  expectEpoch(t, 4, 0, sow);

  TYPE_T before{2, 53736, 65.183, 0};
  before.toBDST(week, sow, std::cout);
  EXPECT_EQ(week, -1);
  EXPECT_NEAR(sow, 604799.999, 1e-6);
  EXPECT_EQ(before.tType, 4);
  EXPECT_EQ(before.day, -1);  // -7 days + 6 rolled
  EXPECT_NEAR(before.sec, 86399.999, 1e-6);
}

TEST(Weeks, GpsAndBdtWeeksOfNewYear2023) {
  // UTC 2023-01-01 00:00:00 is GPST 00:00:18 of GPS week 2243 (day 0) and
  // BDT 00:00:04 of BDT week 887.
  double week = 0;
  double sow = 0;
  // The week is floor(d/7 - 7676.571428571428) in doubles, which on a week's
  // first day may land one week low with the second of week past 604800:
  // compare the instant, seconds since the BDT origin.
  TYPE_T bdt{1, 59945, 0, 59945};
  bdt.toBDST(week, sow, std::cout);
  EXPECT_NEAR(week * 604800 + sow, 887 * 604800.0 + 4, 1e-6);
  expectEpoch(bdt, 4, 887 * 7, 4, 1e-9);  // the record itself is normalised

  TYPE_T gps{1, 59945, 0, 59945};
  gps.toGPST(week, sow, std::cout);
  EXPECT_EQ(week, 2243);
  EXPECT_NEAR(sow, 18, 1e-9);
  expectEpoch(gps, 5, 2243 * 7, 18, 1e-9);

  // A GPST record gives its week without change; to BDT it loses 14 s.
  TYPE_T again = gps;
  again.toGPST(week, sow, std::cout);
  EXPECT_EQ(again, gps);
  EXPECT_EQ(week, 2243);
  again.toBDST(week, sow, std::cout);
  EXPECT_EQ(again.tType, 4);
  EXPECT_EQ(week, 887);  // from a BDT record the week is floor(day/7)
  EXPECT_NEAR(sow, 4, 1e-9);
}

TEST(Weeks, GpstOriginToTdt) {
  // GPST 1980-01-06 00:00:00 = TT 1980-01-06 00:00:51.184 (19 s + 32.184 s).
  TYPE_T t{5, 0, 0, 0};
  t.toTDT(std::cout);
  expectEpoch(t, 2, 44244, 51.184, 1e-9);
  TYPE_T b{4, 0, 86399, 0};  // BDT day 0, one second before midnight
  b.toTDT(std::cout);
  expectEpoch(b, 2, 53737, 64.184, 1e-9);
}

TEST(Weeks, BareNumberConversions) {
  double week = 0;
  double sow = 0;
  TT2BDT(59945, 69.184, week, sow);
  EXPECT_NEAR(week * 604800 + sow, 887 * 604800.0 + 4, 1e-6);
  TT2BDT(59948, 69.184, week, sow);  // mid-week
  EXPECT_EQ(week, 887);
  EXPECT_NEAR(sow, 3 * 86400 + 4, 1e-9);

  double day = 0;
  double sec = 0;
  BDT2TT(887, 86400 + 4, day, sec);
  EXPECT_EQ(day, 59946);
  EXPECT_NEAR(sec, 69.184, 1e-9);
  BDT2TT(0, 3 * 86400 + 86399, day, sec);  // carries more than one day
  EXPECT_EQ(day, 53740);
  EXPECT_NEAR(sec, 64.184, 1e-9);

  int iweek = 0;
  TT2BDT_MJD(59945.5, iweek, sow);
  EXPECT_EQ(iweek, 887);
  EXPECT_NEAR(sow, 43200 - 65.184, 1e-5);  // 53736.0007544444 rounds 65.184 s at 1e-5 s
  double mjd = 0;
  EXPECT_EQ(BDT2TT_MJD(887, 43200, mjd), 887 * 7 + 53736.0007544444);
  EXPECT_EQ(mjd, 887 * 7 + 53736.0007544444 + 43200 * 0.000011574074074074073);
}

// ---- spans and series --------------------------------------------------------------

TEST(Spans, AddSpanAndDaysBetween) {
  const TYPE_T base{1, 100, 86000, 0};
  const struct {
    double days;
    double seconds;
    double day;
    double sec;
  } withSeconds[] = {{1, 800, 102, 400}, {0, -86100, 99, 86300}, {-2, 86400 * 3, 101, 86000}};
  for (const auto& c : withSeconds) {
    const TYPE_T t = addSpan(base, c.days, c.seconds);
    expectEpoch(t, 1, c.day, c.sec);
    EXPECT_EQ(t.mjd, t.sec * 0.000011574074074074073 + t.day);
  }
  expectEpoch(addSpan(base, 1.5), 1, 102, 42800);
  expectEpoch(addSpan(TYPE_T{2, 100, 0, 0}, -0.25), 2, 99, 64800);
  // A span of zero days rolls only upwards: negative seconds stay.
  expectEpoch(addSpan(TYPE_T{1, 100, -10, 0}, 0.0), 1, 100, -10);

  // The scale codes are ignored by daysBetween.
  EXPECT_EQ(daysBetween(TYPE_T{2, 101, 43200, 0}, TYPE_T{5, 100, 0, 0}), 1.5);
  EXPECT_EQ(getMJD(TYPE_T{1, 100, 43200, 0}), 100.5);
  EXPECT_EQ(MJD2T(51544.75), (TYPE_T{1, 51544, 64800, 51544.75}));
}

TEST(Spans, RollOverOfAbsurdSecondCountsTerminates) {
  double day = 0;
  double sec = 3.0e6 + 0.25;  // the closed form gives what the loop gives
  rollSecondsUp(day, sec);
  EXPECT_EQ(day, 34);
  EXPECT_EQ(sec, 3.0e6 + 0.25 - 34 * 86400.0);
  day = 0;
  sec = -3.0e6 - 0.25;
  rollSecondsDown(day, sec);
  EXPECT_EQ(day, -35);
  EXPECT_EQ(sec, 35 * 86400.0 - 3.0e6 - 0.25);
  day = 0;
  sec = 1e20;
  rollSecondsUp(day, sec);
  EXPECT_GE(sec, 0.0);
  EXPECT_LT(sec, 86400.0);
}

TEST(Series, ForwardBackwardAndEmpty) {
  TYPE_TIMESERIES series;
  const TYPE_T start{1, 60000, 82800, 12345};  // the start's own mjd is not used
  series.createSeries(start, 3600, 3);
  ASSERT_EQ(series.n, 3);
  ASSERT_EQ(series.epochs.size(), 3U);
  expectEpoch(series.epochs[0], 1, 60000, 82800);
  EXPECT_EQ(series.epochs[0].mjd, 82800 * 0.000011574074074074073 + 60000);
  expectEpoch(series.epochs[1], 1, 60001, 0);
  expectEpoch(series.epochs[2], 1, 60001, 3600);
  EXPECT_EQ(series.first, series.epochs[0]);
  EXPECT_EQ(series.last, series.epochs[2]);
  EXPECT_EQ(series.span, 2 * 0.000011574074074074073 * 3600);

  series.createSeries(TYPE_T{2, 60000, 3600, 0}, -3600, 3);  // backwards in time
  expectEpoch(series.epochs[1], 2, 60000, 0);
  expectEpoch(series.epochs[2], 2, 59999, 82800);
  EXPECT_LT(series.span, 0);

  series.createSeries(start, 60, 0);
  EXPECT_EQ(series.n, 0);
  EXPECT_TRUE(series.epochs.empty());

  series.createSeries(start, 60, 2);
  clearSeries(series);
  EXPECT_EQ(series.n, 0);
  EXPECT_TRUE(series.epochs.empty());
}

}  // namespace
}  // namespace kesta
