// Leap-second and Earth-orientation tables: readers (fixed columns and the
// file's own FORMAT line), explicit lists, lookups, limits and errors.
//
// Expected values are the rows of the files themselves (read off the text)
// and hand interpolation between them; MJDs of dates are from the calendar
// (2017-01-01 = MJD 57754, 1972-01-01 = MJD 41317, 2015-07-01 = MJD 57204).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/core/stop.h"
#include "kesta/time/leap_eop.h"

namespace kesta {
namespace {

const std::string kFixtures = std::string(KESTA_TEST_FIXTURES) + "/time/";
const std::string kRealEop = std::string(KESTA_REPO_DIR) + "/KESTA/files/EOP20170101_20230426.txt";
const std::string kRealLeap = std::string(KESTA_REPO_DIR) + "/KESTA/files/leap.txt";

using EopRows = std::vector<std::array<double, 4>>;
using LeapRows = std::vector<std::array<double, 5>>;

// A fresh heap and tables whose first lookup takes the tables of the given
// files, loaded once as a data context loads them.
struct Fixture {
  std::ostringstream out;
  ErrorHeap heap{out};
  FileUnitRegistry units{heap, out};
  std::optional<LoadedEarthOrientation> loaded;
  EarthOrientationTables tables;
  explicit Fixture(std::string eopPath = "no/such/eop.txt", std::string leapPath = "no/such/leap.txt")
      : tables(heap, units, [this, eopPath, leapPath]() -> const LoadedEarthOrientation& {
          if (!loaded) loaded = loadEarthOrientationFiles(eopPath, leapPath, out);
          return *loaded;
        }) {}
  void setEop(const EopRows& rows) {
    tables.setEOPList(static_cast<std::int32_t>(rows.size()), std::span<const std::array<double, 4>>(rows));
  }
  void setLeap(const LeapRows& rows) {
    tables.setLeapList(static_cast<std::int32_t>(rows.size()), std::span<const std::array<double, 5>>(rows));
  }
  int count(const std::string& text) const {
    const std::string s = out.str();
    int n = 0;
    for (std::size_t p = s.find(text); p != std::string::npos; p = s.find(text, p + 1)) ++n;
    return n;
  }
};

const LeapRows kLeapRows{{0, 1972, 1, 1, 10}, {0, 2015, 7, 1, 36}, {0, 2017, 1, 1, 37}};
// Three daily rows (arcsec, arcsec, s).
const EopRows kDailyRows{{58849, 0.076609, 0.282358, -0.1771222},
                         {58850, 0.074635, 0.282666, -0.1775806},
                         {58851, 0.072663, 0.283156, -0.1781029}};

// ---- the shipped files ----

TEST(EopLeapFiles, ShippedFilesLoad) {
  Fixture f;
  f.tables.initEOPLeap(kRealEop, kRealLeap);
  ASSERT_FALSE(f.heap.pending()) << f.out.str();
  EXPECT_EQ(f.heap.depth(), 0);
  EXPECT_TRUE(f.units.entries().empty());
  EXPECT_TRUE(f.tables.eopLoaded());
  EXPECT_TRUE(f.tables.leapLoaded());
  EXPECT_EQ(f.tables.eopFormat(), "(3(I4),I7,2(F11.6),2(F12.7),2(F11.6),2(F11.6),2(F11.7),2(F12.6))");

  const auto& eop = f.tables.eopTable().rows();
  ASSERT_EQ(eop.size(), 2159u);
  // First and last rows: 2017-01-01 and 2022-11-29.
  EXPECT_EQ(eop.front().mjd, 57754.0);
  EXPECT_DOUBLE_EQ(eop.front().x, 0.080406);
  EXPECT_DOUBLE_EQ(eop.front().y, 0.263110);
  EXPECT_DOUBLE_EQ(eop.front().ut1MinusUtc, 0.5912977);
  EXPECT_EQ(eop.back().mjd, 59912.0);
  EXPECT_DOUBLE_EQ(eop.back().x, 0.149881);
  EXPECT_DOUBLE_EQ(eop.back().y, 0.189736);
  EXPECT_DOUBLE_EQ(eop.back().ut1MinusUtc, -0.0192085);
  for (std::size_t i = 1; i < eop.size(); ++i) ASSERT_EQ(eop[i].mjd, eop[i - 1].mjd + 1.0) << i;

  const auto& leap = f.tables.leapTable().rows();
  ASSERT_EQ(leap.size(), 28u);
  EXPECT_EQ(leap.front().year, 1972);
  EXPECT_EQ(leap.front().taiMinusUtc, 10);
  EXPECT_EQ(leap.front().mjd, 41317.0);
  EXPECT_EQ(leap.back().year, 2017);
  EXPECT_EQ(leap.back().month, 1);
  EXPECT_EQ(leap.back().day, 1);
  EXPECT_EQ(leap.back().taiMinusUtc, 37);
  EXPECT_EQ(leap.back().mjd, 57754.0);
}

TEST(EopLeapFiles, TheShippedFilesLoadOnTheFirstLookup) {
  Fixture f(kRealEop, kRealLeap);
  EarthOrientationTables& tables = f.tables;
  EXPECT_FALSE(tables.eopLoaded());
  const EopValues& v = tables.syncEOP(58849.0);
  EXPECT_TRUE(tables.eopLoaded());
  EXPECT_TRUE(tables.leapLoaded());
  EXPECT_DOUBLE_EQ(v.xp, 0.076609 * kPoleRadiansPerArcsecond);
  EXPECT_DOUBLE_EQ(v.ut1MinusUtc, -0.1771222);
  tables.syncLeap(58849.0);
  EXPECT_EQ(tables.taiMinusUtc(), 37);
  // After the table ends (2022-11-29): zeros, no message.
  const EopValues& later = tables.syncEOP(60676.5);  // 2025
  EXPECT_EQ(later.xp, 0.0);
  EXPECT_EQ(later.yp, 0.0);
  EXPECT_EQ(later.ut1MinusUtc, 0.0);
}

// ---- leap-second file ----

TEST(LeapFile, ReadsFixedColumnsAndSkipsHeadings) {
  Fixture f;
  f.tables.readLeapFile(kFixtures + "leap_sample.txt");
  ASSERT_FALSE(f.heap.pending());
  const auto& rows = f.tables.leapTable().rows();
  ASSERT_EQ(rows.size(), 4u);  // the heading line is skipped
  const LeapEntry expected[] = {{1972, 1, 1, 10, 41317.0},
                                {1972, 7, 1, 11, 41499.0},
                                {2015, 7, 1, 36, 57204.0},
                                {2017, 1, 1, 37, 57754.0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].year, expected[i].year) << i;
    EXPECT_EQ(rows[i].month, expected[i].month) << i;
    EXPECT_EQ(rows[i].day, expected[i].day) << i;
    EXPECT_EQ(rows[i].taiMinusUtc, expected[i].taiMinusUtc) << i;
    EXPECT_EQ(rows[i].mjd, expected[i].mjd) << i;
  }
}

TEST(LeapFile, BlankLineBecomesARowOfZeros) {
  Fixture f;
  f.tables.readLeapFile(kFixtures + "leap_blank_line.txt");
  const auto& rows = f.tables.leapTable().rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].year, 0);
  EXPECT_EQ(rows[1].month, 0);
  EXPECT_EQ(rows[1].day, 0);
  EXPECT_EQ(rows[1].taiMinusUtc, 0);
}

TEST(LeapFile, FailuresRaiseTheirCodes) {
  {
    Fixture f;
    f.tables.readLeapFile(kFixtures + "leap_no_rows.txt");
    EXPECT_EQ(f.heap.errorCode(), 4002);
    EXPECT_FALSE(f.tables.leapLoaded());
  }
  {
    Fixture f;
    f.tables.readLeapFile(kFixtures + "no_such_leap.txt");
    EXPECT_EQ(f.heap.errorCode(), 4005);
    EXPECT_FALSE(f.tables.leapLoaded());
  }
}

// ---- EOP file ----

TEST(EopFile, FormatLineDrivesTheReader) {
  // The fixture has a row before its first FORMAT( line, a heading, an
  // implied-decimal row, a blank line, a FORMAT( line without its ")" that
  // blanks the format, a FORMAT( line that also looks like data, and a unit
  // line with a '"' in a numeric field.
  Fixture f;
  f.tables.readEOPFile(kFixtures + "eop_odd_format.txt");
  ASSERT_FALSE(f.heap.pending()) << f.out.str();
  EXPECT_EQ(f.tables.eopFormat(), "(3I4,I7,3F10.4)");
  const auto& rows = f.tables.eopTable().rows();
  ASSERT_EQ(rows.size(), 3u);
  const EopEntry expected[] = {{58854, 0.069, 0.285, -0.1795},   // F8.6 / F10.7 without a point
                               {58855, 0.068, 0.286, -0.18},     // the same fields with a point
                               {58856, 0.067, 0.287, -0.1805}};  // under the later format
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].mjd, expected[i].mjd) << i;
    EXPECT_DOUBLE_EQ(rows[i].x, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(rows[i].y, expected[i].y) << i;
    EXPECT_DOUBLE_EQ(rows[i].ut1MinusUtc, expected[i].ut1MinusUtc) << i;
  }
}

TEST(EopFile, C04HeaderIsSkipped) {
  Fixture f;
  f.tables.readEOPFile(kFixtures + "eop_c04_excerpt.txt");
  ASSERT_FALSE(f.heap.pending());
  const auto& rows = f.tables.eopTable().rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].mjd, 58849.0);
  EXPECT_DOUBLE_EQ(rows[4].x, 0.070121);
  EXPECT_DOUBLE_EQ(rows[4].y, 0.284887);
  EXPECT_DOUBLE_EQ(rows[4].ut1MinusUtc, -0.1791377);
}

TEST(EopFile, ReadsAppendToTheTable) {
  Fixture f;
  f.setEop(kDailyRows);
  f.tables.readEOPFile(kFixtures + "eop_c04_excerpt.txt");
  EXPECT_EQ(f.tables.eopTable().size(), kDailyRows.size() + 5);
}

TEST(EopFile, FormatCarriesOverToTheNextFile) {
  // A file without a FORMAT( line is read with the format of the last one
  // seen; on its own it gives no rows.
  Fixture f;
  f.tables.readEOPFile(kFixtures + "eop_c04_excerpt.txt");
  f.tables.readEOPFile(kFixtures + "eop_rows_only.txt");
  ASSERT_FALSE(f.heap.pending());
  const auto& rows = f.tables.eopTable().rows();
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[6].mjd, 58855.0);
  EXPECT_DOUBLE_EQ(rows[6].ut1MinusUtc, -0.1796058);

  Fixture fresh;
  fresh.tables.readEOPFile(kFixtures + "eop_rows_only.txt");
  EXPECT_EQ(fresh.heap.errorCode(), 4001);
}

TEST(EopFile, FailuresRaiseTheirCodes) {
  {
    Fixture f;
    f.tables.readEOPFile(kFixtures + "eop_no_rows.txt");
    EXPECT_EQ(f.heap.errorCode(), 4001);
    EXPECT_FALSE(f.tables.eopLoaded());
  }
  {
    Fixture f;
    f.tables.readEOPFile(kFixtures + "no_such_eop.txt");
    EXPECT_EQ(f.heap.errorCode(), 4005);
  }
}

TEST(EopFile, LazyLoadFailureNamesTheFile) {
  // The load's own error heap gives the text; the lookup's heap keeps no
  // error and no unit is left open.
  struct Case {
    std::string eop, leap, named;
    int code;
    std::string chain;  // of the load's heap at the failure
  };
  const Case cases[] = {
      {kFixtures + "no_such_eop.txt", kRealLeap, kFixtures + "no_such_eop.txt", 4005, "syne>eint>seop>opfi."},
      {kFixtures + "eop_no_rows.txt", kRealLeap, kFixtures + "eop_no_rows.txt", 4001, "syne>eint>seop."},
      {kFixtures + "eop_c04_excerpt.txt", kFixtures + "leap_no_rows.txt", kFixtures + "leap_no_rows.txt", 4002,
       "syne>eint>slps."},
  };
  for (const Case& c : cases) {
    Fixture f(c.eop, c.leap);
    try {
      f.tables.syncEOP(58850.0);
      ADD_FAILURE() << "no error for " << c.named;
    } catch (const DataFileError& e) {
      EXPECT_EQ(e.path(), c.named);
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos);
      EXPECT_NE(std::string(e.what()).find(f.heap.errorMessage(c.code)), std::string::npos) << e.what();
    }
    EXPECT_FALSE(f.heap.pending()) << c.named;
    EXPECT_TRUE(f.units.entries().empty()) << c.named;
    // The load itself, as the data context runs it: the error of its heap.
    std::ostringstream messages;
    ErrorHeap heap(messages);
    FileUnitRegistry units(heap, messages);
    EarthOrientationTables tables(heap, units);
    heap.checkIn("syne");
    heap.checkIn("eint");
    tables.readEOPFile(c.eop);
    if (!heap.pending()) tables.readLeapFile(c.leap);
    EXPECT_EQ(heap.errorCode(), c.code) << c.named;
    EXPECT_EQ(heap.callingChain(), c.chain) << c.named;
  }
}

// ---- syncEOP ----

TEST(SyncEop, InterpolatesBetweenTheBracketingRows) {
  struct Case {
    double mjd;
    double x, y, u;  // arcsec, arcsec, s
  };
  const Case cases[] = {
      {58849.0, 0.076609, 0.282358, -0.1771222},           // first row
      {58849.25, 0.0761155, 0.282435, -0.1772368},         // a quarter into the first pair
      {58850.0, 0.074635, 0.282666, -0.1775806},           // a row in the middle
      {58850.5, 0.073649, 0.282911, -0.17784175},          // half-way into the second pair
      {58851.0, 0.072663, 0.283156, -0.1781029},           // last row
  };
  Fixture f;
  f.setEop(kDailyRows);
  f.setLeap(kLeapRows);
  for (const Case& c : cases) {
    const EopValues& v = f.tables.syncEOP(c.mjd);
    EXPECT_NEAR(v.xp, c.x * kPoleRadiansPerArcsecond, 1e-19) << c.mjd;
    EXPECT_NEAR(v.yp, c.y * kPoleRadiansPerArcsecond, 1e-19) << c.mjd;
    EXPECT_NEAR(v.ut1MinusUtc, c.u, 1e-15) << c.mjd;
  }
  EXPECT_FALSE(f.heap.pending());
  EXPECT_EQ(f.out.str(), "");  // no warning: never an extrapolation
}

TEST(SyncEop, RatesOfThePairAndAtARowThePairStartingThere) {
  Fixture f;
  f.setEop(kDailyRows);
  f.setLeap(kLeapRows);
  // At 58850 exactly the pair (58850, 58851) is used, so its rates.
  const EopValues& v = f.tables.syncEOP(58850.0);
  EXPECT_NEAR(v.xpRate, (0.072663 - 0.074635) * kPoleRadiansPerArcsecond, 1e-19);
  EXPECT_NEAR(v.ypRate, (0.283156 - 0.282666) * kPoleRadiansPerArcsecond, 1e-19);
  EXPECT_NEAR(v.ut1Rate, -0.1781029 + 0.1775806, 1e-15);
  // At the last row the last pair.
  const EopValues& last = f.tables.syncEOP(58851.0);
  EXPECT_NEAR(last.ut1Rate, -0.1781029 + 0.1775806, 1e-15);
}

// The leap second at the end of 2016: UT1 - UTC steps from -0.4077492 s
// (2016-12-31) to +0.5912977 s (2017-01-01) in the IERS C04 rows, while
// UT1 - TAI runs on smoothly; interpolating UT1 - UTC itself was 0.5 s off
// at noon of the leap day.
TEST(SyncEop, AcrossALeapSecondUt1MinusTaiIsInterpolated) {
  const EopRows rows{{57753, 0.081284, 0.263013, -0.4077492},
                     {57754, 0.080406, 0.263110, 0.5912977},
                     {57755, 0.080234, 0.263612, 0.5901980}};
  Fixture f;
  f.setEop(rows);
  f.setLeap(kLeapRows);  // 36 s from 2015-07-01, 37 s from 2017-01-01
  // UT1 - TAI at the two rows: -36.4077492 and -36.4087023.
  struct Case {
    double mjd;
    double u;
  };
  const Case cases[] = {
      {57753.0, -0.4077492},
      {57753.5, 36.0 + 0.5 * (-36.4077492 - 36.4087023)},  // -0.40822575, not +0.0918
      {57753.75, 36.0 - 36.4077492 + 0.75 * (-36.4087023 + 36.4077492)},
      {57754.0, 0.5912977},  // the next pair, which has no step
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(f.tables.syncEOP(c.mjd).ut1MinusUtc, c.u, 1e-12) << c.mjd;
  }
  // The rate is that of UT1 - TAI, not the step.
  EXPECT_NEAR(f.tables.syncEOP(57753.5).ut1Rate, -36.4087023 + 36.4077492, 1e-12);
  // Without a step in the pair the value is the plain line, bit for bit.
  const double t = 57754.3;
  EXPECT_EQ(f.tables.syncEOP(t).ut1MinusUtc, (t - 57754.0) * (0.5901980 - 0.5912977) / (57755.0 - 57754.0) + 0.5912977);
  EXPECT_EQ(f.tables.syncEOP(t).ut1Rate, (0.5901980 - 0.5912977) * (1.0 / (57755.0 - 57754.0)));
  // With a leap-second table that has no step there the rows are
  // interpolated as they stand.
  Fixture noLeap;
  noLeap.setEop(rows);
  noLeap.setLeap({{0, 1972, 1, 1, 10}});
  EXPECT_NEAR(noLeap.tables.syncEOP(57753.5).ut1MinusUtc, 0.5 * (-0.4077492 + 0.5912977), 1e-12);
  // Rows that do not carry the step (a constant UT1 - UTC over years across
  // a 27-s jump of a made-up table) are interpolated as they stand.
  Fixture sparse;
  sparse.setEop({{57000, 0.1, 0.3, -0.1782}, {61000, 0.1, 0.3, -0.1782}});
  sparse.setLeap({{0, 1972, 1, 1, 10}, {0, 2017, 1, 1, 37}});
  EXPECT_EQ(sparse.tables.syncEOP(58000.0).ut1MinusUtc, -0.1782);
  EXPECT_FALSE(f.heap.pending());
}

TEST(SyncEop, OutsideTheTableGivesZerosAndKeepsRates) {
  Fixture f;
  f.setEop(kDailyRows);
  f.setLeap(kLeapRows);
  const double rate = f.tables.syncEOP(58849.5).ut1Rate;
  for (double mjd : {58848.999999, 58851.000001, 60676.5}) {
    const EopValues& v = f.tables.syncEOP(mjd);
    EXPECT_EQ(v.xp, 0.0) << mjd;
    EXPECT_EQ(v.yp, 0.0) << mjd;
    EXPECT_EQ(v.ut1MinusUtc, 0.0) << mjd;
    EXPECT_EQ(v.ut1Rate, rate) << mjd;
  }
  EXPECT_FALSE(f.heap.pending());
  EXPECT_EQ(f.out.str(), "");
}

TEST(SyncEop, OutsideTheTableIsAnErrorWhenAsked) {
  Fixture f;
  f.tables.initEOPLeap(kFixtures + "eop_c04_excerpt.txt", kFixtures + "leap_sample.txt", false);
  ASSERT_FALSE(f.heap.pending());
  EXPECT_FALSE(f.tables.eopZeroOutside());
  f.tables.syncEOP(58853.0);  // last row: inside
  EXPECT_FALSE(f.heap.pending());
  f.tables.syncEOP(58853.5);
  EXPECT_EQ(f.heap.errorCode(), 3005);

  // The setting is made only after both files have been read.
  Fixture failed;
  failed.tables.initEOPLeap(kFixtures + "eop_c04_excerpt.txt", kFixtures + "no_such_leap.txt", false);
  EXPECT_EQ(failed.heap.errorCode(), 4005);
  EXPECT_TRUE(failed.tables.eopZeroOutside());
}

TEST(SyncEop, IrregularTableFallsBackToSearch) {
  // Gaps defeat the daily guess: 58852.5 is predicted in pair 3 (58856, 58857).
  const EopRows rows{{58849, 0.0, 0.0, 0.0}, {58850, 0.1, 0.0, 0.0}, {58856, 0.7, 0.0, 0.0},
                     {58857, 0.8, 0.0, 0.0}, {58858, 0.9, 0.0, 0.0}};
  Fixture f;
  f.setEop(rows);
  f.setLeap(kLeapRows);
  EXPECT_NEAR(f.tables.syncEOP(58852.5).xp, 0.35 * kPoleRadiansPerArcsecond, 1e-18);
  EXPECT_NEAR(f.tables.syncEOP(58857.5).xp, 0.85 * kPoleRadiansPerArcsecond, 1e-18);
  EXPECT_EQ(f.tables.eopTable().bracketAt(58852.5), 1);
  EXPECT_EQ(f.tables.eopTable().bracketAt(58857.5), 3);
}

// The row a daily table predicts is tried before the search from the start:
// where both find a bracketing pair (a table out of order, or a repeated
// date), the predicted pair decides.
TEST(SyncEop, PredictedPairIsTriedBeforeTheSearch) {
  {
    // 58851.2 lies in pair 0 (58849, 58852) and in the predicted pair 2
    // (58850, 58853), where x is 0.5 + 1.2/3.
    const EopRows rows{{58849, 0.0, 0.0, 0.0}, {58852, 3.0, 0.0, 0.0}, {58850, 0.5, 0.0, 0.0},
                       {58853, 1.5, 0.0, 0.0}};
    Fixture f;
    f.setEop(rows);
    f.setLeap(kLeapRows);
    EXPECT_EQ(f.tables.eopTable().bracketAt(58851.2), 2);
    EXPECT_NEAR(f.tables.syncEOP(58851.2).xp, (0.5 + 0.4) * kPoleRadiansPerArcsecond, 1e-16);
    EXPECT_FALSE(f.heap.pending());
  }
  {
    // 58850 ends pair 0 and starts the predicted pair 1 of two equal dates.
    const EopRows rows{{58849, 0.1, 0.0, 0.0}, {58850, 0.2, 0.0, 0.0}, {58850, 0.3, 0.0, 0.0},
                       {58851, 0.4, 0.0, 0.0}};
    Fixture f;
    f.setEop(rows);
    f.setLeap(kLeapRows);
    f.tables.syncEOP(58850.0);
    EXPECT_EQ(f.heap.errorCode(), 1008);
  }
}

TEST(SyncEop, RowsOfTheSameDateRaise1008) {
  const EopRows rows{{58849, 0.1, 0.2, 0.3}, {58849, 0.4, 0.5, 0.6}};
  Fixture f;
  f.setEop(rows);
  f.setLeap(kLeapRows);
  f.tables.syncEOP(58849.0);
  EXPECT_EQ(f.heap.errorCode(), 1008);
}

TEST(SyncEop, OneRowTableLeavesValues) {
  Fixture f;
  f.setEop({{58849, 0.1, 0.2, 0.3}});
  f.setLeap(kLeapRows);
  const EopValues& v = f.tables.syncEOP(58849.0);
  EXPECT_EQ(v.xp, 0.0);
  EXPECT_EQ(v.ut1MinusUtc, 0.0);
  EXPECT_FALSE(f.heap.pending());
}

TEST(SyncEop, ZeroPolarMotionKeepsUt1) {
  Fixture f;
  f.setEop(kDailyRows);
  f.setLeap(kLeapRows);
  f.tables.syncEOP(58849.5);
  f.tables.zeroPolarMotion();
  const EopValues& v = f.tables.current();
  EXPECT_EQ(v.xp, 0.0);
  EXPECT_EQ(v.yp, 0.0);
  EXPECT_EQ(v.xpRate, 0.0);
  EXPECT_EQ(v.ypRate, 0.0);
  EXPECT_NEAR(v.ut1MinusUtc, -0.1773514, 1e-15);
  EXPECT_NE(v.ut1Rate, 0.0);
}

// ---- syncLeap ----

TEST(SyncLeap, StepTakesEffectAtItsDate) {
  Fixture f;
  f.setEop(kDailyRows);
  f.setLeap(kLeapRows);
  struct Case {
    double mjd;
    int taiMinusUtc, index;
  };
  const Case cases[] = {
      {41317.0, 10, 1},          // the first row's own date
      {57204.0 - 1e-9, 10, 1},   // just before 2015-07-01
      {57204.0, 36, 2},
      {57754.0 - 1e-9, 36, 2},   // just before 2017-01-01
      {57754.0, 37, 3},
      {70000.0, 37, 3},          // after the last row
  };
  for (const Case& c : cases) {
    f.tables.syncLeap(c.mjd);
    EXPECT_EQ(f.tables.taiMinusUtc(), c.taiMinusUtc) << c.mjd;
    EXPECT_EQ(f.tables.leapIndex(), c.index) << c.mjd;
  }
  EXPECT_FALSE(f.heap.pending());
}

TEST(SyncLeap, BeforeTheTableRaises3004) {
  Fixture f;
  f.setEop(kDailyRows);
  f.setLeap(kLeapRows);
  f.tables.syncLeap(41317.0 - 1e-9);
  EXPECT_EQ(f.heap.errorCode(), 3004);
}

TEST(SyncLeap, LoadedButEmptyRaises3012) {
  // A negative count with a list marks the table loaded without rows.
  Fixture f;
  f.setEop(kDailyRows);
  const LeapRows none;
  f.tables.setLeapList(-1, std::span<const std::array<double, 5>>(none));
  f.tables.syncLeap(58849.0);
  EXPECT_EQ(f.heap.errorCode(), 3012);
}

// ---- explicit lists and limits ----

TEST(ExplicitLists, ZeroCountEmptiesAndTheNextLookupReadsTheFiles) {
  Fixture f(kFixtures + "eop_c04_excerpt.txt", kFixtures + "leap_sample.txt");
  f.setEop(kDailyRows);
  f.setLeap(kLeapRows);
  f.tables.setEOPList(0, std::span<const std::array<double, 4>>(kDailyRows));
  EXPECT_EQ(f.count("The explicit EOP list will be ignored regardlessly when n=0."), 1);
  EXPECT_EQ(f.count("WARNING[reop]: "), 1);
  EXPECT_TRUE(f.tables.eopTable().empty());
  EXPECT_FALSE(f.tables.eopLoaded());
  // Both files are read again; the leap rows are appended to the list's.
  f.tables.syncEOP(58853.0);
  EXPECT_EQ(f.tables.eopTable().size(), 5u);
  EXPECT_EQ(f.tables.leapTable().size(), kLeapRows.size() + 4);
  EXPECT_NEAR(f.tables.ut1MinusUtc(), -0.1791377, 1e-15);
}

TEST(ExplicitLists, NonZeroCountWithoutListChangesNothing) {
  Fixture f;
  f.setEop(kDailyRows);
  f.tables.setEOPList(5);
  f.tables.setLeapList(5);
  EXPECT_EQ(f.tables.eopTable().size(), kDailyRows.size());
  EXPECT_FALSE(f.tables.leapLoaded());
  f.tables.setLeapList(0, std::span<const std::array<double, 5>>(kLeapRows));
  EXPECT_EQ(f.count("The explicit Leap list will be ignored regardlessly when n=0."), 1);
}

TEST(ExplicitLists, LeapColumnsAreTruncated) {
  Fixture f;
  f.setLeap({{99.0, 2017.9, 1.7, 1.2, 37.99}});
  const LeapEntry& row = f.tables.leapTable().rows().front();
  EXPECT_EQ(row.year, 2017);
  EXPECT_EQ(row.month, 1);
  EXPECT_EQ(row.day, 1);
  EXPECT_EQ(row.taiMinusUtc, 37);
  EXPECT_EQ(row.mjd, 57754.0);
}

TEST(ExplicitLists, FullTablesDropRowsWithOneWarning) {
  Fixture f;
  EopRows eop(EopTable::kMaxRows + 3);
  for (std::size_t i = 0; i < eop.size(); ++i) eop[i] = {40000.0 + static_cast<double>(i), 0, 0, 0};
  f.setEop(eop);
  EXPECT_EQ(f.tables.eopTable().size(), EopTable::kMaxRows);
  EXPECT_EQ(f.tables.eopTable().rows().back().mjd, 40000.0 + EopTable::kMaxRows - 1);
  EXPECT_EQ(f.count("Size of the EOP table exceeds maximum. No more data will be accepted."), 1);

  LeapRows leap(LeapSecondTable::kMaxRows + 2, {0, 2000, 1, 1, 32});
  f.setLeap(leap);
  f.tables.addLeap(2017, 1, 1, 37);
  EXPECT_EQ(f.tables.leapTable().size(), LeapSecondTable::kMaxRows);
  EXPECT_EQ(f.count("Size of the leap second table exceeds maximum. No more data will be accepted."), 1);
  EXPECT_FALSE(f.heap.pending());
}

// ---- linear interpolation ----

TEST(LinearInterpolate, LineWarningAndCoincidentNodes) {
  std::ostringstream out;
  ErrorHeap heap{out};
  EXPECT_DOUBLE_EQ(*linearInterpolate(heap, 10.0, 1.0, 12.0, 2.0, 11.5), 1.75);
  EXPECT_EQ(out.str(), "");
  // Outside the nodes: extrapolates with a warning.
  EXPECT_DOUBLE_EQ(*linearInterpolate(heap, 10.0, 1.0, 12.0, 2.0, 14.0), 3.0);
  EXPECT_NE(out.str().find("Given x to interpolate is not between the nodes. Going to extrapolate."),
            std::string::npos);
  EXPECT_FALSE(heap.pending());
  // Nodes closer than 1e-10 relative: error 1008, no value.
  EXPECT_FALSE(linearInterpolate(heap, 58849.0, 1.0, 58849.0 * (1 + 1e-11), 2.0, 58849.0).has_value());
  EXPECT_EQ(heap.errorCode(), 1008);
}

}  // namespace
}  // namespace kesta
