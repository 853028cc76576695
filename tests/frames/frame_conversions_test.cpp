// Frame conversions: the chain every ordered pair of built-in frames takes,
// the cache and its clearing, composed offsets of user cells, velocities
// against a numerical derivative, round trips and the errors.

#include <gtest/gtest.h>

#include <string>

#include "frames/frames_fixture.h"
#include "kesta/core/constants.h"
#include "kesta/frames/cell_conversions.h"
#include "kesta/orientation/orientation.h"

namespace kesta {
namespace {

using frames_test::angleBetween;
using frames_test::FramesFixture;
using frames_test::timeAt;

const FrameCode kBuiltins[] = {FrameCode::J2000,      FrameCode::WGS84,           FrameCode::TEMEofDate,
                               FrameCode::CelestTrueOfDate, FrameCode::MeanOfDate, FrameCode::TerreTrueOfDate,
                               FrameCode::GCRF,       FrameCode::ITRF};

// The chain used for from -> to, in application order, as "3+ 2-" (cell
// position and direction), read back from the cache; "3019" when none.
std::string chainOf(FramesFixture& f, FrameCode from, FrameCode to) {
  std::ostringstream o;
  ErrorHeap heap{o};
  FrameConversions c{heap, f.tables};
  Mat3 m;
  Vec3 off;
  if (!c.frameConversion(timeAt(58000.5), builtinFrame(from), builtinFrame(to), m, off)) {
    return std::to_string(heap.errorCode());
  }
  const auto& e = c.cache().back();
  std::vector<CellStep> steps = e.steps;
  if (!sameFrame(e.first, builtinFrame(from))) {
    std::reverse(steps.begin(), steps.end());
    for (CellStep& s : steps) s.direction = -s.direction;
  }
  std::string text;
  for (const CellStep& s : steps) {
    if (!text.empty()) text += ' ';
    text += std::to_string(s.cell);
    text += s.direction > 0 ? '+' : '-';
  }
  return text;
}

TEST(FrameConversions, EveryOrderedPairOfBuiltinFramesTakesItsChain) {
  // Cells: 1 J2000->WGS84 (truncated), 2 J2000->CelestTrueOfDate,
  // 3 MeanOfDate->CelestTrueOfDate, 4 TerreTrueOfDate->WGS84,
  // 5 J2000->TEMEofDate, 6 TEMEofDate->WGS84, 7 ITRF->GCRF, 8 GCRF->J2000.
  // Rows: from; columns: to, in the order of kBuiltins. Every chain has the
  // fewest cells; among those, one without cell 1 where there is one
  // (TEMEofDate -> CelestTrueOfDate goes by J2000, not by WGS84;
  // TEMEofDate -> TerreTrueOfDate by WGS84 through cell 6).
  const char* expected[8][8] = {
      // J2000, WGS84, TEME, CTOD, MOD, TTOD, GCRF, ITRF
      {"3019", "1+", "5+", "2+", "2+ 3-", "1+ 4-", "8-", "8- 7-"},                                // J2000
      {"1-", "3019", "6-", "1- 2+", "1- 2+ 3-", "4-", "1- 8-", "1- 8- 7-"},                       // WGS84
      {"5-", "6+", "3019", "5- 2+", "5- 2+ 3-", "6+ 4-", "5- 8-", "5- 8- 7-"},                    // TEMEofDate
      {"2-", "2- 1+", "2- 5+", "3019", "3-", "2- 1+ 4-", "2- 8-", "2- 8- 7-"},                    // CelestTrueOfDate
      {"3+ 2-", "3+ 2- 1+", "3+ 2- 5+", "3+", "3019", "3+ 2- 1+ 4-", "3+ 2- 8-", "3+ 2- 8- 7-"},  // MeanOfDate
      {"4+ 1-", "4+", "4+ 6-", "4+ 1- 2+", "4+ 1- 2+ 3-", "3019", "4+ 1- 8-", "4+ 1- 8- 7-"},     // TerreTrueOfDate
      {"8+", "8+ 1+", "8+ 5+", "8+ 2+", "8+ 2+ 3-", "8+ 1+ 4-", "3019", "7-"},                    // GCRF
      {"7+ 8+", "7+ 8+ 1+", "7+ 8+ 5+", "7+ 8+ 2+", "7+ 8+ 2+ 3-", "7+ 8+ 1+ 4-", "7+", "3019"},  // ITRF
  };
  FramesFixture f;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      EXPECT_EQ(chainOf(f, kBuiltins[i], kBuiltins[j]), expected[i][j])
          << builtinFrame(kBuiltins[i]).name << " -> " << builtinFrame(kBuiltins[j]).name;
    }
  }
}

// Whether a pair of built-in frames is joined through the truncated 20-term
// cell: one end in {J2000, CelestTrueOfDate, MeanOfDate, GCRF, ITRF}, the
// other in {WGS84, TerreTrueOfDate}.
bool throughTwentyTermCell(FrameCode a, FrameCode b) {
  const auto earthFixed80 = [](FrameCode c) { return c == FrameCode::WGS84 || c == FrameCode::TerreTrueOfDate; };
  const auto besideJ2000 = [](FrameCode c) {
    return c == FrameCode::J2000 || c == FrameCode::CelestTrueOfDate || c == FrameCode::MeanOfDate ||
           c == FrameCode::GCRF || c == FrameCode::ITRF;
  };
  return (earthFixed80(a) && besideJ2000(b)) || (earthFixed80(b) && besideJ2000(a));
}

TEST(FrameConversions, EveryPairOfBuiltinFramesAgreesWithErfa) {
  // ERFA's orientation of each frame with respect to J2000
  // (tests/fixtures/frames/frame_reference.txt, make_frame_reference.py):
  // the pair A -> B is M_B M_A^T. Within 1e-10 rad, except the pairs joined
  // through the 20-term cell, which lose 5 to 8 mas (within 5e-8 rad, and
  // more than 1e-8 rad, so the table above cannot drift unnoticed).
  const auto epochs = frames_test::readMatrixReference("frame_reference.txt");
  ASSERT_EQ(epochs.size(), 3u);
  FramesFixture f;
  for (const frames_test::ReferenceEpoch& e : epochs) {
    for (FrameCode a : kBuiltins) {
      for (FrameCode b : kBuiltins) {
        if (a == b) continue;
        const FrameId from = builtinFrame(a), to = builtinFrame(b);
        SCOPED_TRACE(from.name + " -> " + to.name + " at UTC MJD " + std::to_string(e.time.utc));
        Mat3 m;
        Vec3 o;
        ASSERT_TRUE(f.conversions.frameConversion(e.time, from, to, m, o));
        EXPECT_EQ(o, Vec3{});
        const Mat3 reference =
            multiplyMatrices(e.matrices.at(to.name), transposeMatrix(e.matrices.at(from.name)));
        const double angle = angleBetween(m, reference);
        if (throughTwentyTermCell(a, b)) {
          EXPECT_LT(angle, 5e-8);
          EXPECT_GT(angle, 1e-8);
        } else {
          EXPECT_LT(angle, 1e-10);
        }
      }
    }
  }
}

TEST(FrameConversions, FrameBiasJoinsGcrfToJ2000) {
  // GCRF -> J2000 is the fixed bias of about 23 mas at every epoch: ERFA's
  // bp00 bias matrix (make_frame_reference.py), with a zero rate.
  const auto epochs = frames_test::readMatrixReference("frame_reference.txt");
  ASSERT_FALSE(epochs.empty());
  FramesFixture f;
  const Mat3 bias = transposeMatrix(epochs[0].matrices.at("GCRF"));
  for (double mjd : {40000.0, 58000.5, 70000.25}) {
    Mat3 m, mDot;
    Vec3 o, ov;
    ASSERT_TRUE(f.conversions.frameConversion(timeAt(mjd), builtinFrame(FrameCode::GCRF),
                                              builtinFrame(FrameCode::J2000), m, o, &mDot, &ov));
    EXPECT_LT(angleBetween(m, bias), 1e-15) << mjd;
    EXPECT_NEAR(angleBetween(m, identityMatrix()), 23.0e-3 * kRadiansPerArcsecond, 0.5e-3 * kRadiansPerArcsecond);
    EXPECT_EQ(mDot, Mat3{});
  }
}

TEST(FrameConversions, ReverseOfADirectCellIsCachedInTheCellsOrientation) {
  FramesFixture f;
  Mat3 m, back;
  Vec3 o;
  ASSERT_TRUE(f.conversions.frameConversion(timeAt(58000.5), builtinFrame(FrameCode::WGS84),
                                            builtinFrame(FrameCode::J2000), back, o));
  ASSERT_EQ(f.conversions.cache().size(), 1u);
  EXPECT_EQ(f.conversions.cache()[0].first.name, "J2000");
  EXPECT_EQ(f.conversions.cache()[0].second.name, "WGS84");
  ASSERT_TRUE(f.conversions.frameConversion(timeAt(58000.5), builtinFrame(FrameCode::J2000),
                                            builtinFrame(FrameCode::WGS84), m, o));
  EXPECT_EQ(f.conversions.cache().size(), 1u);  // found in the cache
  EXPECT_LT(angleBetween(back, transposeMatrix(m)), 1e-15);
}

TEST(FrameConversions, RemovedCellIsNeverUsedAgain) {
  // J2000 -> WGS84 is cached as [cell 1]; after cell 1 is removed the later
  // cells move up, and a stale cache would take J2000 -> CelestTrueOfDate
  // (now position 1), about the sidereal angle away. The conversion must go
  // J2000 -> TEME -> WGS84 instead, which agrees with fc01 to ~1e-7 rad.
  FramesFixture f;
  const TimeScales t = timeAt(58679.5236);
  Mat3 before, after;
  Vec3 o;
  const FrameId j2000 = builtinFrame(FrameCode::J2000), wgs84 = builtinFrame(FrameCode::WGS84);
  ASSERT_TRUE(f.conversions.frameConversion(t, j2000, wgs84, before, o));
  f.conversions.removeCellConversion(j2000, wgs84);
  EXPECT_TRUE(f.conversions.cache().empty());
  ASSERT_TRUE(f.conversions.frameConversion(t, j2000, wgs84, after, o));
  ASSERT_EQ(f.conversions.cache().size(), 1u);
  const auto& steps = f.conversions.cache()[0].steps;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(f.conversions.cells()[static_cast<std::size_t>(steps[0].cell - 1)].name, "conv_J2000toTEMEofDate");
  EXPECT_EQ(f.conversions.cells()[static_cast<std::size_t>(steps[1].cell - 1)].name, "conv_TEMEofDatetoWGS84");
  EXPECT_LT(angleBetween(before, after), 2e-7);
}

TEST(FrameConversions, AddAndRemoveWarnings) {
  FramesFixture f;
  f.conversions.initCellConversions();
  const FrameId j2000 = builtinFrame(FrameCode::J2000), wgs84 = builtinFrame(FrameCode::WGS84);
  auto none = [](const CellContext&, const TimeScales&, RotationSeries&, Vec3&, Vec3&) {};
  f.conversions.addCellConversion(j2000, wgs84, "again", none);
  EXPECT_EQ(f.conversions.cells().size(), 8u);
  EXPECT_NE(f.out.str().find("WARNING[adcc]: The cell conversion to be added already exists and it will be ignored."),
            std::string::npos);
  f.conversions.addCellConversion(wgs84, j2000, std::string(60, 'x'), none);
  ASSERT_EQ(f.conversions.cells().size(), 9u);
  EXPECT_EQ(f.conversions.cells()[8].name.size(), 50u);
  f.conversions.removeCellConversion(builtinFrame(FrameCode::GCRF), builtinFrame(FrameCode::ITRF));
  EXPECT_NE(f.out.str().find("WARNING[rmcc]: Removing an inexistent cell is attempted and will be ignored."),
            std::string::npos);
  EXPECT_FALSE(f.heap.pending());
  for (int code = 1000; f.conversions.cells().size() < FrameConversions::kMaxCells; ++code) {
    f.conversions.addCellConversion(FrameId{9, 0, code, "a"}, FrameId{9, 0, code + 1, "b"}, "user", none);
  }
  f.conversions.addCellConversion(FrameId{9, 0, 1, "a"}, FrameId{9, 0, 2, "b"}, "one too many", none);
  EXPECT_EQ(f.heap.errorCode(), 3017);
  EXPECT_EQ(f.conversions.cells().size(), 20u);
}

TEST(FrameConversions, PrintsCellsAndCache) {
  FramesFixture f;
  Mat3 m;
  Vec3 o;
  ASSERT_TRUE(f.conversions.frameConversion(timeAt(58000.5), builtinFrame(FrameCode::MeanOfDate),
                                            builtinFrame(FrameCode::J2000), m, o));
  std::ostringstream cells, cache;
  f.conversions.printCells(cells);
  f.conversions.printConversionCache(cache);
  EXPECT_EQ(cells.str().substr(0, cells.str().find('\n')),
            "  1 J2000                    3     1 -> WGS84                    3     2");
  EXPECT_EQ(cache.str(), " no   1: MeanOfDate (3, 305) -> J2000 (3, 1)\n    cells:  3(+1)  2(-1)\n");
}

// ---- user cells with translations ----

// Frames A, B, C about a body 99. Cell A -> B rotates about z by 0.3 + 1e-5 t
// (t seconds since MJD 58000) and translates by oAB + wAB t; cell C -> B
// rotates about x by -0.2 + 2e-5 t and translates by oCB + wCB t. So
// x_B = R3(a) x_A + oAB(t) and x_B = R1(c) x_C + oCB(t).
constexpr Vec3 kOab{100.0, -50.0, 20.0}, kWab{0.1, 0.2, -0.3};
constexpr Vec3 kOcb{-30.0, 10.0, 5.0}, kWcb{0.05, -0.02, 0.01};
double secondsSince(const TimeScales& t) { return (t.utc - 58000.0) * 86400.0; }

void cellAB(const CellContext&, const TimeScales& t, RotationSeries& s, Vec3& o, Vec3& ov) {
  const double x = secondsSince(t);
  s.elements().push_back({3, 0.3 + 1e-5 * x, 1e-5});
  for (int i = 0; i < 3; ++i) {
    o[i] = kOab[i] + kWab[i] * x;
    ov[i] = kWab[i];
  }
}
void cellCB(const CellContext&, const TimeScales& t, RotationSeries& s, Vec3& o, Vec3& ov) {
  const double x = secondsSince(t);
  s.elements().push_back({1, -0.2 + 2e-5 * x, 2e-5});
  for (int i = 0; i < 3; ++i) {
    o[i] = kOcb[i] + kWcb[i] * x;
    ov[i] = kWcb[i];
  }
}

struct UserCells : ::testing::Test {
  FramesFixture f;
  FrameId a{99, 0, 1, "A"}, b{99, 0, 2, "B"}, c{99, 0, 3, "C"};
  void SetUp() override {
    f.conversions.addCellConversion(a, b, "AB", &cellAB);
    f.conversions.addCellConversion(c, b, "CB", &cellCB);
  }
};

TEST_F(UserCells, OffsetsAreComposedWithTheRotations) {
  const TimeScales t = timeAt(58000.0 + 1.0 / 1024);  // 84.375 s after the origin
  const double x = secondsSince(t);
  const Vec3 rA{7000.0, -1200.0, 300.0};
  Vec3 rC;
  ASSERT_TRUE(f.conversions.convertFramePosition(t, a, c, rA, rC));
  // Hand chain: x_B = R3(a) x_A + oAB; x_C = R1(c)^T (x_B - oCB).
  const Vec3 rb = multiplyMatrixVector(elementaryRotation(3, 0.3 + 1e-5 * x), rA);
  Vec3 d;
  for (int i = 0; i < 3; ++i) d[i] = rb[i] + kOab[i] + kWab[i] * x - kOcb[i] - kWcb[i] * x;
  const Vec3 expected = multiplyMatrixVector(transposeMatrix(elementaryRotation(1, -0.2 + 2e-5 * x)), d);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(rC[i], expected[i], 1e-9);
  // And back again, through the reversed cache entry.
  Vec3 rBack;
  ASSERT_TRUE(f.conversions.convertFramePosition(t, c, a, rC, rBack));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(rBack[i], rA[i], 1e-9);
  // A length unit divides the offsets only.
  Vec3 scaled;
  ASSERT_TRUE(f.conversions.convertFramePosition(t, a, b, {0, 0, 0}, scaled, 10.0));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(scaled[i], (kOab[i] + kWab[i] * x) / 10.0, 1e-12);
}

// Velocity from the fourth-order central difference of the position over a
// step of 2^-10 day (exact in the MJDs).
Vec3 numericalVelocity(FrameConversions& c, const TimeScales& t, const FrameId& from, const FrameId& to,
                       const Vec3& r, const Vec3& v) {
  const double hDays = 1.0 / 1024.0;
  const double h = hDays * 86400.0;
  Vec3 p[4];
  const int k[4] = {-2, -1, 1, 2};
  for (int i = 0; i < 4; ++i) {
    const Vec3 ri{r[0] + v[0] * k[i] * h, r[1] + v[1] * k[i] * h, r[2] + v[2] * k[i] * h};
    EXPECT_TRUE(c.convertFramePosition(frames_test::shifted(t, k[i] * hDays), from, to, ri, p[i]));
  }
  Vec3 out;
  for (int j = 0; j < 3; ++j) out[j] = (p[0][j] - 8.0 * p[1][j] + 8.0 * p[2][j] - p[3][j]) / (12.0 * h);
  return out;
}

TEST_F(UserCells, VelocityOffsetsFollowTheChain) {
  const TimeScales t = timeAt(58000.0 + 1.0 / 1024);
  const Vec3 r{7000.0, -1200.0, 300.0}, v{1.0, 7.0, -0.5};
  for (const auto& [from, to] : {std::pair{a, c}, std::pair{c, a}, std::pair{b, a}}) {
    Vec3 rOut, vOut;
    ASSERT_TRUE(f.conversions.convertFramePV(t, from, to, r, v, rOut, vOut));
    const Vec3 expected = numericalVelocity(f.conversions, t, from, to, r, v);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(vOut[i], expected[i], 1e-8) << from.name << to.name << i;
  }
}

TEST_F(UserCells, ErrorOfACellEndsTheConversionWithOutputsUntouched) {
  const FrameId d{99, 0, 4, "D"};
  f.conversions.addCellConversion(b, d, "BD", [](const CellContext& ctx, const TimeScales&, RotationSeries&,
                                                 Vec3&, Vec3&) { ctx.heap.raiseError(1, "test"); });
  Vec3 rOut{1, 2, 3}, vOut{4, 5, 6};
  EXPECT_FALSE(f.conversions.convertFramePV(timeAt(58000.0), a, d, {1, 0, 0}, {0, 1, 0}, rOut, vOut));
  EXPECT_EQ(f.heap.errorCode(), 1);
  EXPECT_EQ(rOut, (Vec3{1, 2, 3}));
  EXPECT_EQ(vOut, (Vec3{4, 5, 6}));
}

TEST(FrameConversions, UnitsMustBePositive) {
  FramesFixture f;
  const FrameId j2000 = builtinFrame(FrameCode::J2000), teme = builtinFrame(FrameCode::TEMEofDate);
  struct Case {
    std::optional<double> length, time;
  };
  for (const Case& c : {Case{0.0, std::nullopt}, Case{-1.0, 1.0}, Case{1.0, 0.0}, Case{std::nan(""), 1.0}}) {
    std::ostringstream o;
    ErrorHeap heap{o};
    FrameConversions conv{heap, f.tables};
    Vec3 r{1, 2, 3}, v{4, 5, 6};
    EXPECT_FALSE(conv.convertFramePV(timeAt(58000.0), j2000, teme, {7000, 0, 0}, {0, 7, 0}, r, v, c.length, c.time));
    EXPECT_EQ(heap.errorCode(), 16);
    EXPECT_EQ(r, (Vec3{1, 2, 3}));
  }
}

TEST(FrameConversions, SameFrameComparesCentreAndCodeOnly) {
  FramesFixture f;
  const FrameId inertial{3, 0, 1, "inertial"}, bodyFixed{3, -1, 2, "bodyfixed"};
  Mat3 m1, m2;
  Vec3 o;
  ASSERT_TRUE(f.conversions.frameConversion(timeAt(58000.5), inertial, bodyFixed, m1, o));
  ASSERT_TRUE(f.conversions.frameConversion(timeAt(58000.5), builtinFrame(FrameCode::J2000),
                                            builtinFrame(FrameCode::WGS84), m2, o));
  EXPECT_EQ(m1, m2);
}

// ---- built-in frames: velocities and round trips ----

TEST(FrameConversions, VelocitiesAgreeWithNumericalDerivativeAtLeo) {
  // Drifting pole coordinates, so the polar-motion rates count too.
  FramesFixture f(true);
  const TimeScales t = timeAt(58002.25);
  const Vec3 r{-2500.0, 6200.0, 1800.0}, v{-5.5, -2.9, 4.6};  // km, km/s
  const std::pair<FrameCode, FrameCode> pairs[] = {
      {FrameCode::J2000, FrameCode::WGS84},          {FrameCode::WGS84, FrameCode::J2000},
      {FrameCode::J2000, FrameCode::TEMEofDate},     {FrameCode::TEMEofDate, FrameCode::WGS84},
      {FrameCode::ITRF, FrameCode::GCRF},            {FrameCode::GCRF, FrameCode::ITRF},
      {FrameCode::MeanOfDate, FrameCode::J2000},     {FrameCode::J2000, FrameCode::TerreTrueOfDate},
      {FrameCode::TerreTrueOfDate, FrameCode::WGS84}, {FrameCode::MeanOfDate, FrameCode::TEMEofDate},
  };
  for (const auto& [from, to] : pairs) {
    Vec3 rOut, vOut;
    ASSERT_TRUE(f.conversions.convertFramePV(t, builtinFrame(from), builtinFrame(to), r, v, rOut, vOut));
    const Vec3 expected = numericalVelocity(f.conversions, t, builtinFrame(from), builtinFrame(to), r, v);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(vOut[i], expected[i], 1e-8)  // 0.01 mm/s
          << builtinFrame(from).name << " -> " << builtinFrame(to).name << " component " << i;
    }
  }
}

TEST(FrameConversions, RoundTripsRestoreTheState) {
  FramesFixture f(true);
  const TimeScales t = timeAt(58003.7);
  const Vec3 r{-2500.0, 6200.0, 1800.0}, v{-5.5, -2.9, 4.6};
  int joined = 0;
  for (FrameCode a : kBuiltins) {
    for (FrameCode b : kBuiltins) {
      std::ostringstream o;
      ErrorHeap heap{o};
      FrameConversions conversions{heap, f.tables};
      Vec3 r1, v1, r2, v2;
      if (!conversions.convertFramePV(t, builtinFrame(a), builtinFrame(b), r, v, r1, v1)) {
        EXPECT_EQ(heap.errorCode(), 3019);
        continue;
      }
      ++joined;
      ASSERT_TRUE(conversions.convertFramePV(t, builtinFrame(b), builtinFrame(a), r1, v1, r2, v2));
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r2[i], r[i], 1e-12 * 7000.0) << builtinFrame(a).name << builtinFrame(b).name;
        EXPECT_NEAR(v2[i], v[i], 1e-12 * 7.5) << builtinFrame(a).name << builtinFrame(b).name;
      }
    }
  }
  EXPECT_EQ(joined, 56);  // 8 x 7: every pair of distinct built-in frames is joined
}

TEST(FrameConversions, TimeUnitScalesTheRateTerm) {
  // Canonical units: r in Earth radii, v in Earth radii per 806.81 s.
  FramesFixture f;
  const TimeScales t = timeAt(58000.5);
  const Vec3 rKm{7000.0, 100.0, -300.0}, vKmS{0.1, 7.5, 0.3};
  Vec3 rOut, vOutKmS;
  ASSERT_TRUE(f.conversions.convertFramePV(t, builtinFrame(FrameCode::J2000), builtinFrame(FrameCode::WGS84),
                                           rKm, vKmS, rOut, vOutKmS));
  const double lu = 6378.1363, tu = 806.8109913067326;
  Vec3 rEr{rKm[0] / lu, rKm[1] / lu, rKm[2] / lu}, vCan{vKmS[0] * tu / lu, vKmS[1] * tu / lu, vKmS[2] * tu / lu};
  Vec3 vOut;
  ASSERT_TRUE(f.conversions.convertFrameVelocity(t, builtinFrame(FrameCode::J2000), builtinFrame(FrameCode::WGS84),
                                                 rEr, vCan, vOut, lu, tu));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(vOut[i] * lu / tu, vOutKmS[i], 1e-12);
}

}  // namespace
}  // namespace kesta
