// Built-in cells against ERFA (tests/fixtures/frames/cell_reference.txt, made
// by make_cell_reference.py beside it), fc01 against the Earth-orientation
// model of the propagator, and the stated properties of the cells.

#include <gtest/gtest.h>

#include <string>

#include "frames/frames_fixture.h"
#include "kesta/frames/cell_conversions.h"
#include "kesta/orientation/orientation.h"

namespace kesta {
namespace {

using frames_test::angleBetween;
using frames_test::FramesFixture;
using frames_test::maxAbsDifference;

using CellFn = void (*)(const CellContext&, const TimeScales&, RotationSeries&, Vec3&, Vec3&);

Mat3 evaluateCell(FramesFixture& f, CellFn cell, const TimeScales& t, Mat3* rate = nullptr) {
  RotationSeries s;
  Vec3 o{}, ov{};
  cell(CellContext{f.heap, f.tables}, t, s, o, ov);
  EXPECT_FALSE(f.heap.pending());
  EXPECT_EQ(o, Vec3{});
  EXPECT_EQ(ov, Vec3{});
  Mat3 m, d;
  EXPECT_TRUE(rotationMatrixAndRate(f.heap, s, m, d));
  if (rate != nullptr) *rate = d;
  return m;
}

TEST(CellConversions, AgreeWithErfaWithin1e10Radian) {
  const auto epochs = frames_test::readMatrixReference("cell_reference.txt");
  ASSERT_EQ(epochs.size(), 3u);
  FramesFixture f;
  for (const frames_test::ReferenceEpoch& e : epochs) {
    SCOPED_TRACE(e.time.utc);
    EXPECT_LT(angleBetween(evaluateCell(f, &cellJ2000ToTrueOfDate, e.time), e.matrices.at("pnm80")), 1e-10);
    EXPECT_LT(angleBetween(evaluateCell(f, &cellMeanToTrueOfDate, e.time), e.matrices.at("nutm80")), 1e-10);
    EXPECT_LT(angleBetween(evaluateCell(f, &cellPolarMotion, e.time), e.matrices.at("pom00")), 1e-10);
    const Mat3 chain80 =
        multiplyMatrices(evaluateCell(f, &cellTemeToWgs84, e.time), evaluateCell(f, &cellJ2000ToTeme, e.time));
    EXPECT_LT(angleBetween(chain80, e.matrices.at("teqx80")), 1e-10);
    const Mat3 gcrfToItrf = transposeMatrix(evaluateCell(f, &cellItrfToGcrf, e.time));
    EXPECT_LT(angleBetween(gcrfToItrf, e.matrices.at("teqx00b")), 1e-10);
  }
}

TEST(CellConversions, J2000ToWgs84AgreesWithPropagatorRotation) {
  // The propagator's rotation takes TT = UTC + 69.184 s and its 20-term
  // series from Nutation.dat; both agree with the cell within 2e-9 rad.
  FramesFixture f;
  const NutationCoefficients coefficients{std::string(KESTA_REPO_DIR) + "/KESTA/files/Nutation.dat"};
  for (double mjd : {57813.25, 58679.5236, 59913.9}) {
    const Mat3 cell = evaluateCell(f, &cellJ2000ToWgs84, frames_test::timeAt(mjd));
    const Mat3 model = inertial_to_fixed_matrix(mjd, f.tables, coefficients);
    EXPECT_LT(angleBetween(cell, model), 2e-9) << mjd;
  }
}

TEST(CellConversions, TemeToWgs84UndoesTheEquationOfEquinoxesExactly) {
  // fc04 starts with the inverse of fc03's last rotation: the same angle.
  FramesFixture f;
  const TimeScales t = frames_test::timeAt(58679.5236);
  RotationSeries teme, fixed;
  Vec3 o{}, ov{};
  cellJ2000ToTeme(CellContext{f.heap, f.tables}, t, teme, o, ov);
  cellTemeToWgs84(CellContext{f.heap, f.tables}, t, fixed, o, ov);
  ASSERT_EQ(teme.size(), 7u);
  ASSERT_EQ(fixed.size(), 4u);
  EXPECT_EQ(teme.elements()[6].axis, 3);
  EXPECT_EQ(fixed.elements()[0].axis, 3);
  EXPECT_EQ(fixed.elements()[0].angle, -teme.elements()[6].angle);
  EXPECT_EQ(fixed.elements()[0].rate, -teme.elements()[6].rate);
}

TEST(CellConversions, TemeDiffersFromTrueOfDateByOneZRotation) {
  // fc03 = R3(ee) * (fc02 with the 1976 obliquity); the two obliquities
  // differ by under 1e-9 rad, which moves the matrix by far less.
  FramesFixture f;
  const TimeScales t = frames_test::timeAt(59913.9);
  RotationSeries teme;
  Vec3 o{}, ov{};
  cellJ2000ToTeme(CellContext{f.heap, f.tables}, t, teme, o, ov);
  const double ee = teme.elements()[6].angle;
  const Mat3 tod = evaluateCell(f, &cellJ2000ToTrueOfDate, t);
  const Mat3 temeM = evaluateCell(f, &cellJ2000ToTeme, t);
  EXPECT_LT(angleBetween(temeM, multiplyMatrices(elementaryRotation(3, ee), tod)), 1e-12);
  EXPECT_GT(std::abs(ee), 1e-6);  // about 1" : the rotation is really there
}

TEST(CellConversions, TrueOfDateThenMeanOfDateBackIsPrecession) {
  FramesFixture f;
  const TimeScales t = frames_test::timeAt(57813.25);
  const Mat3 meanOfDate = multiplyMatrices(transposeMatrix(evaluateCell(f, &cellMeanToTrueOfDate, t)),
                                           evaluateCell(f, &cellJ2000ToTrueOfDate, t));
  const PrecessionAngles p = precessionAngles1976(0.0, julianCenturies(t.tdb));
  const Mat3 precession = multiplyMatrices(elementaryRotation(3, -p.z),
                                           multiplyMatrices(elementaryRotation(2, p.theta), elementaryRotation(3, -p.zeta)));
  // Different obliquity models in fc02 and fc07: a few 1e-13 rad.
  EXPECT_LT(angleBetween(meanOfDate, precession), 1e-11);
}

TEST(CellConversions, PolarMotionWithZeroPoleIsIdentity) {
  FramesFixture f;
  const std::vector<std::array<double, 4>> zero{{57000, 0, 0, 0}, {61000, 0, 0, 0}};
  f.tables.setEOPList(0);
  f.tables.setEOPList(2, std::span<const std::array<double, 4>>(zero));
  Mat3 rate;
  const Mat3 m = evaluateCell(f, &cellPolarMotion, frames_test::timeAt(58000.0), &rate);
  EXPECT_EQ(m, identityMatrix());
  EXPECT_EQ(rate, Mat3{});
}

TEST(CellConversions, PrecessionThetaQuadraticTermIsNegative) {
  // Lieske et al. (1977): theta = 2004.3109" T - 0.42665" T^2 - 0.041833" T^3.
  const double t = 0.5;
  const PrecessionAngles p = precessionAngles1976(0.0, t);
  EXPECT_NEAR(p.theta / kRadiansPerArcsecond, 2004.3109 * t - 0.42665 * t * t - 0.041833 * t * t * t, 1e-9);
}

TEST(CellConversions, EarthRotationRateFollowsUt1Rate) {
  // fc01's sidereal rate: 7.292115855304869e-5 + dpsi' cos(eps) +
  // 8.416904185929442e-10 * (UT1 - UTC rate in s/day).
  FramesFixture f;
  const std::vector<std::array<double, 4>> rows{{58000, 0, 0, -0.1}, {58001, 0, 0, -0.102}};
  f.tables.setEOPList(0);
  f.tables.setEOPList(2, std::span<const std::array<double, 4>>(rows));
  RotationSeries s;
  Vec3 o{}, ov{};
  cellJ2000ToWgs84(CellContext{f.heap, f.tables}, frames_test::timeAt(58000.5), s, o, ov);
  ASSERT_EQ(s.size(), 9u);
  const NutationRates1980 q = nutationRates1980(julianCenturies(frames_test::timeAt(58000.5).tdb),
                                                julianCenturies(frames_test::timeAt(58000.5).ut1));
  EXPECT_NEAR(s.elements()[6].rate,
              7.292115855304869e-5 + q.dPsiRate * std::cos(q.meanObliquity) + 8.416904185929442e-10 * -0.002, 1e-20);
}

TEST(CellConversions, EopErrorEndsTheCellAtOnce) {
  // Outside the table with zero-outside off: 3005 from the lookup; the
  // series stays empty.
  for (CellFn cell : {CellFn{&cellJ2000ToWgs84}, CellFn{&cellTemeToWgs84}, CellFn{&cellItrfToGcrf},
                      CellFn{&cellPolarMotion}}) {
    std::ostringstream o2;
    ErrorHeap h2{o2};
    FileUnitRegistry u2{h2, o2};
    EarthOrientationTables t2{h2, u2};
    t2.initEOPLeap(std::string(KESTA_REPO_DIR) + "/KESTA/files/EOP20170101_20230426.txt",
                   std::string(KESTA_REPO_DIR) + "/KESTA/files/leap.txt", false);
    RotationSeries s;
    Vec3 o{}, ov{};
    cell(CellContext{h2, t2}, frames_test::timeAt(50000.0), s, o, ov);
    EXPECT_EQ(h2.errorCode(), 3005);
    EXPECT_TRUE(s.empty());
  }
}

}  // namespace
}  // namespace kesta
