// The ephemeris reader on the shipped DE405 file, against an independent
// reader of the same file.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "kesta/jplde/jpl_ephemeris.h"

namespace kesta {
namespace {

constexpr const char* kShippedFile = "KESTA/files/JPLEPH_DE440";

class ShippedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kShippedFile))
        << kShippedFile << " is missing (tests run from the repository root)";
  }
  std::ostringstream messages_;
  JplEphemeris eph_{kShippedFile, messages_};
};

// States printed by Debian's pluto-jpl-eph 0.0~git20180228 (its program
// `testeph`, fed a test-position file listing these dates, bodies and the
// six coordinates of each with the value 0, run with "-a -f1"; the "user
// value" column is the state it computes from this file). AU and AU/day;
// nutations and librations in radians and radians per day. The centre 0 of
// the nutation and libration rows is that program's convention; PVDE
// ignores the centre of those targets.
struct OracleRow {
  double jd;
  int target, centre;
  double pv[6];
};
const OracleRow kOracle[] = {
    {2436912.5, 11, 3, {-0.20911323677520451958, -0.88285133041311392166, -0.38285967572818907501, 0.01709114450768970186, -0.0032875673404690769, -0.0014261779433363043}},
    {2436912.5, 10, 3, {0.00249154051559611137, 0.00091090194607439264, 0.00030929981651618102, -0.00018262360147240899, 0.00050937994310441359, 0.00016901120755245585}},
    {2473488.5, 11, 3, {0.6198590305991792393, -0.70233850285188414997, -0.30439573194350671992, 0.01365696551101067656, 0.00999449363041028487, 0.00433086889430201339}},
    {2473488.5, 10, 3, {-0.00012445659154543062, -0.00227546459851721327, -0.00115802225085576116, 0.00059323285645212901, 0.0000240369703246526, -0.00002716343528369375}},
    {2451536.5, 3, 12, {-0.03666373526490318557, 0.89941705329874199748, 0.39016980694609915137, -0.01746433625885352933, -0.00053663552755073177, -0.00023346864820321587}},
    {2451536.5, 10, 3, {-0.00080890114815695253, 0.00209401389676700444, 0.00084904987716624334, -0.00060067872273747414, -0.00019842470556986433, -0.00002579571978034265}},
    {2451545.0, 11, 3, {0.1771351029694605006, -0.88742852456035969944, -0.38474289227546676351, 0.01720762505701730477, 0.00289816780531183945, 0.00125639500939071194}},
    {2451545.0, 10, 3, {-0.00194928167834370041, -0.00178289188212001743, -0.00050871366665635311, 0.00037167046845588649, -0.00038469783447515638, -0.00017403015785364605}},
    {2451545.0, 3, 10, {0.00194928167834370041, 0.00178289188212001743, 0.00050871366665635311, -0.00037167046845588649, 0.00038469783447515638, 0.00017403015785364605}},
    {2451545.0, 13, 12, {-0.18429524682327702578, 0.884759838518981101, 0.38381376140494266602, -0.01719773058293074322, -0.00290960029630533187, -0.00126154242798042762}},
    {2451545.0, 3, 11, {-0.1771351029694605006, 0.88742852456035969944, 0.38474289227546676351, -0.01720762505701730477, -0.00289816780531183945, -0.00125639500939071194}},
    {2451545.0, 5, 12, {3.9940404222298844239, 2.73393190615454129144, 1.07458942873532703466, -0.00456293552127361429, 0.00587470370123653347, 0.00262927022700693925}},
    {2451545.0, 1, 11, {-0.13009360301476885491, -0.40059372122054837106, -0.20048930536033698901, 0.02136639565217540032, -0.00492629922788037286, -0.00484743350290129608}},
    {2451545.0, 14, 0, {-0.00006750248558835453, -0.00002799221159052392, 0.00000003686651086979, -0.00000009937414169563, 0., 0.}},
    {2451545.0, 15, 0, {-0.05414231156310608112, 0.42485426651729613079, 2564.25824263226922994363, -0.00011767618090837636, 0.0000447071817430848, 0.23010063608183847772}},
    {2460000.5, 11, 3, {0.90267480051443271805, -0.37236408835096262981, -0.1614217908911556032, 0.00733068562073172034, 0.01446205878743703904, 0.00626982950063762184}},
    {2460000.5, 10, 3, {0.00200310607968058997, 0.00144793017262932712, 0.00063968264463074064, -0.00033259912765352771, 0.00042712121221755574, 0.00024252121499526963}},
};

TEST_F(ShippedFile, AgreesWithAnIndependentReader) {
  for (const auto& row : kOracle) {
    StateVector6 pv{};
    eph_.PVDE(row.jd, row.target, row.centre == 0 ? 3 : row.centre, pv);
    for (int j = 0; j < 6; ++j) {
      EXPECT_NEAR(pv[j], row.pv[j], 2e-15 * std::max(1.0, std::abs(row.pv[j])))
          << "JD " << row.jd << " target " << row.target << " centre " << row.centre << " component " << j;
    }
  }
}

TEST_F(ShippedFile, HeaderOfTheShippedFile) {
  const DEHeader& h = eph_.header();
  EXPECT_EQ(h.deNumber, 405);
  EXPECT_EQ(h.span, (std::array<double, 3>{2436912.5, 2473488.5, 32.0}));
  EXPECT_EQ(h.au, 149597870.691);
  EXPECT_EQ(h.emrat, 81.30056);
  EXPECT_EQ(h.nConst, 156);
  EXPECT_EQ(h.names.front(), "DENUM");
  EXPECT_EQ(h.names.back(), "ROTEY");
  EXPECT_EQ(h.titles[0], "JPL Planetary Ephemeris DE405/LE405");
  EXPECT_EQ(h.librationPointer.first + 10 * 3 * 4 - 1, 1018);  // librations end the record
}

TEST_F(ShippedFile, SpanEndsUseTheFirstAndLastRecords) {
  StateVector6 pv{};
  eph_.PVDE(2436912.5, 11, 3, pv);
  EXPECT_EQ(eph_.lastRecord(), 3);
  eph_.PVDE(2473488.5, 11, 3, pv);
  EXPECT_EQ(eph_.lastRecord(), 1145);  // 1143 data records after the two header records
}

// Across a record boundary the Chebyshev series of adjacent records meet.
// With h a power of two, boundary - h and boundary + h are exact dates; the
// state at the boundary (next record, its start) must agree with the mean of
// the neighbours (previous record at its end, next record) to second order
// in h, far below the tolerances.
TEST_F(ShippedFile, StatesAreContinuousAcrossARecordBoundary) {
  const double boundary = 2451536.5;  // start of a record: 457 records of 32 days after the span start
  const double h = std::ldexp(1.0, -20);  // day
  for (const auto& [target, centre] : {std::pair{10, 3}, std::pair{11, 3}, std::pair{13, 12}}) {
    StateVector6 before{}, at{}, after{};
    eph_.PVDE2(boundary, -h, target, centre, before);
    const int previousRecord = eph_.lastRecord();
    eph_.PVDE(boundary, target, centre, at);
    ASSERT_EQ(eph_.lastRecord(), previousRecord + 1);
    eph_.PVDE2(boundary, h, target, centre, after);
    for (int j = 0; j < 3; ++j) {
      // trapezoidal step from the previous record into the boundary
      EXPECT_NEAR(before[j] + 0.5 * h * (before[3 + j] + at[3 + j]), at[j], 2e-15) << target << " position " << j;
      EXPECT_NEAR(0.5 * (before[3 + j] + after[3 + j]), at[3 + j], 1e-15) << target << " velocity " << j;
    }
  }
}

TEST_F(ShippedFile, NegativeSecondPartEqualsTheOnePartDate) {
  for (const auto& [target, centre] : {std::pair{10, 3}, std::pair{11, 3}}) {
    StateVector6 two{}, one{};
    eph_.PVDE2(2451545.0, -0.25, target, centre, two);
    eph_.PVDE(2451544.75, target, centre, one);
    EXPECT_EQ(two, one) << target;
  }
}

TEST_F(ShippedFile, KilometreUnits) {
  const OracleRow& sun = kOracle[6];  // geocentric Sun at JD 2451545.0
  ASSERT_EQ(sun.target, 11);
  ASSERT_EQ(sun.jd, 2451545.0);
  eph_.setDEUnits(true);
  StateVector6 pv{};
  eph_.PVDE(sun.jd, 11, 3, pv);
  const double au = 149597870.691;
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(pv[j], sun.pv[j] * au, 1e-6) << j;                  // km
    EXPECT_NEAR(pv[3 + j], sun.pv[3 + j] * au / 86400.0, 1e-11) << j;  // km/s
  }
  eph_.setDEUnits(false);
  eph_.PVDE(sun.jd, 11, 3, pv);
  EXPECT_NEAR(pv[0], sun.pv[0], 1e-15);
}

}  // namespace
}  // namespace kesta
