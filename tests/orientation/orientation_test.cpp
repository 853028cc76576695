// Precession, nutation, sidereal time, polar motion and the full rotation to
// the Earth-fixed frame, against ERFA and against invariants.
//
// Reference values were computed once with ERFA (Debian python3-erfa 2.0.0.1
// on liberfa 2.0.0) by tests/fixtures/orientation/make_reference.py, which
// says which ERFA routine gives which value.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/core/constants.h"
#include "kesta/core/stop.h"
#include "kesta/orientation/orientation.h"
#include "kesta/time/leap_eop.h"

namespace kesta {
namespace {

const std::string kFixtures = std::string(KESTA_TEST_FIXTURES) + "/orientation/";
const std::string kRealNutationFile = std::string(KESTA_REPO_DIR) + "/KESTA/files/Nutation.dat";

constexpr double kPi = 3.141592653589793;

Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
  return m;
}

Mat3 transpose(const Mat3& a) {
  Mat3 t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = a[j][i];
  return t;
}

double maxDifference(const Mat3& a, const Mat3& b) {
  double d = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d = std::max(d, std::fabs(a[i][j] - b[i][j]));
  return d;
}

const Mat3 kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// Elementary frame rotations, built independently of the library's
// written-out products.
Mat3 R1(double a) { return Mat3{{{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}}; }
Mat3 R2(double a) { return Mat3{{{std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)}}}; }
Mat3 R3(double a) { return Mat3{{{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}}}; }

const NutationCoefficients& realCoefficients() {
  static const NutationCoefficients c{kFixtures + "nutation_20_terms.dat"};
  return c;
}

// Tables of a test: the given EOP rows and one leap row, no files.
struct Tables {
  std::ostringstream out;
  ErrorHeap heap{out};
  FileUnitRegistry units{heap, out};
  EarthOrientationTables tables{heap, units};
  explicit Tables(const std::vector<std::array<double, 4>>& rows) {
    tables.setEOPList(static_cast<std::int32_t>(rows.size()), std::span<const std::array<double, 4>>(rows));
    const std::array<double, 5> leap{0, 2017, 1, 1, 37};
    tables.setLeapList(1, std::span<const std::array<double, 5>>(&leap, 1));
  }
};

// ---- precession ----

TEST(Precession, IdentityAtJ2000) {
  EXPECT_EQ(precession_matrix(0.0), kIdentity);
}

TEST(Precession, MatchesIau1976) {
  // erfa.pmat76, which keeps the T^3 terms: they reach 0.042" T^3 (2.0e-7 rad T^3).
  struct Case {
    double t;
    Mat3 p;
  };
  const Case cases[] = {
      {-0.4, {{{0.99995245117537668, 0.0089434635931441575, 0.0038871387052610549},
               {-0.0089434635977898875, 0.99996000627863102, -1.738145986325511e-05},
               {-0.0038871386945722366, -1.7383850114793982e-05, 0.99999244489674566}}}},
      {0.1, {{{0.99999702751987274, -0.0022362376639804261, -0.00097169569779301701},
              {0.0022362376639622804, 0.99999749961683893, -1.0864915479893978e-06},
              {0.00097169569783477777, -1.0864541988999913e-06, 0.99999952790303381}}}},
      {0.2, {{{0.99998810957192885, -0.0044725974440429569, -0.0019433442472724433},
              {0.0044725974437526267, 0.99998999787658749, -4.3460734912741925e-06},
              {0.0019433442479406381, -4.3457746980821498e-06, 0.99999811169534125}}}},
      {0.25, {{{0.99998142081650598, -0.0055908189710259688, -0.0024291490352074045},
               {0.00559081897031716, 0.99998437122643358, -6.7908211280808415e-06},
               {0.0024291490368387662, -6.7902375475961568e-06, 0.9999970495900723}}}},
  };
  for (const Case& c : cases) {
    const double tolerance = 2.5e-7 * std::fabs(c.t * c.t * c.t) + 1e-14;
    EXPECT_LT(maxDifference(precession_matrix(c.t), c.p), tolerance) << "T = " << c.t;
  }
}

// ---- nutation ----

TEST(Nutation, MatchesTwentyTermSeries) {
  // dpsi, deps: the 20 amplitudes summed over the IAU 1980 multipliers with
  // the 1980 fundamental arguments as published in arcseconds (a second
  // transcription, so agreement to rounding); nut80: ERFA's full 106-term
  // series, which the truncation misses by up to 25 mas in dpsi and 8.3 mas
  // in deps.
  struct Case {
    double t, dPsi, dEps, fullDPsi, fullDEps;
  };
  const Case cases[] = {
      {-0.35, -8.0379988065696831e-05, 3.6662932939785912e-06, -8.0451507057153324e-05, 3.6585134366548376e-06},
      {0.0, -6.7492072089128541e-05, -2.8002842406753231e-05, -6.7502476175324775e-05, -2.7992212383770132e-05},
      {0.17, -3.1340976527097745e-05, -4.3923235385781389e-05, -3.1346088177478659e-05, -4.3921653645781742e-05},
      {0.2, -8.0037042174930452e-05, -8.1740164296661806e-06, -8.003769381292857e-05, -8.1895548595034062e-06},
      {0.2345, -4.4788634615866651e-05, 3.5360416068816214e-05, -4.479589263613201e-05, 3.5351745410360831e-05},
      {0.6, -5.6230905878920767e-05, 2.8733560534592626e-05, -5.6207313664039904e-05, 2.874215030143428e-05},
  };
  for (const Case& c : cases) {
    const NutationAngles n = nutation_angles(realCoefficients(), c.t);
    const double eps = 0.40909280422232897 - 0.00022696552481142927 * c.t;
    EXPECT_NEAR(n.dPsiCosEps, c.dPsi * std::cos(eps), 1e-15) << "T = " << c.t;
    EXPECT_NEAR(n.dPsiSinEps, c.dPsi * std::sin(eps), 1e-15) << "T = " << c.t;
    EXPECT_NEAR(n.dEps, c.dEps, 1e-15) << "T = " << c.t;
    EXPECT_NEAR(n.dPsiCosEps / std::cos(eps), c.fullDPsi, 30e-3 * kRadiansPerArcsecond) << "T = " << c.t;
    EXPECT_NEAR(n.dEps, c.fullDEps, 10e-3 * kRadiansPerArcsecond) << "T = " << c.t;
  }
}

TEST(Nutation, ZeroCoefficientsGiveNoNutation) {
  const double zeros[80] = {};
  const NutationCoefficients none = NutationCoefficients::fromArcseconds(zeros);
  const NutationAngles n = nutation_angles(none, 0.3);
  EXPECT_EQ(n.dPsiCosEps, 0.0);
  EXPECT_EQ(n.dPsiSinEps, 0.0);
  EXPECT_EQ(n.dEps, 0.0);
  EXPECT_EQ(nutation_matrix(none, 0.3), kIdentity);
}

TEST(Nutation, MatrixIsTheProductOfThreeRotations) {
  // Angles far from small, so that a slip in the written-out product shows.
  const NutationAngles angles{0.3, -0.2, 0.5};
  const Mat3 expected = multiply(multiply(R1(-0.5), R2(-0.2)), R3(-0.3));
  EXPECT_LT(maxDifference(nutation_matrix(angles), expected), 1e-15);
  // Small angles: the first-order form [[1, -a, -b], [a, 1, -e], [b, e, 1]].
  const NutationAngles small{6e-5, 2.5e-5, -4e-5};
  const Mat3 firstOrder{{{1, -6e-5, -2.5e-5}, {6e-5, 1, 4e-5}, {2.5e-5, -4e-5, 1}}};
  EXPECT_LT(maxDifference(nutation_matrix(small), firstOrder), 5e-9);
}

TEST(Nutation, FileLayoutDoesNotMatter) {
  // The fixture holds the same 80 values as the shipped file, seven to a
  // line, comma-separated, with text after the 80th value.
  const NutationCoefficients shipped{kRealNutationFile};
  const NutationCoefficients& relaid = realCoefficients();
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(shipped.A()[k], relaid.A()[k]) << k;
    EXPECT_EQ(shipped.B()[k], relaid.B()[k]) << k;
    EXPECT_EQ(shipped.C()[k], relaid.C()[k]) << k;
    EXPECT_EQ(shipped.D()[k], relaid.D()[k]) << k;
  }
  // A1 = -17.1996" and C1 = 9.2025", converted with the stored factor.
  EXPECT_EQ(shipped.A()[0], -17.19960 * kRadiansPerArcsecond);
  EXPECT_EQ(shipped.C()[0], 9.20250 * kRadiansPerArcsecond);
}

TEST(Nutation, MissingOrShortFileNamesTheFile) {
  for (const std::string& path : {kFixtures + "no_such_nutation.dat", kFixtures + "nutation_short.dat"}) {
    try {
      NutationCoefficients c{path};
      ADD_FAILURE() << "no error for " << path;
    } catch (const DataFileError& e) {
      EXPECT_EQ(e.path(), path);
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

// A series that is not exactly 80 numbers is an error: a slash would leave
// the rest at 0 and an extra line would shift every later coefficient.
TEST(Nutation, SeriesOfOtherThanEightyValuesIsAnError) {
  std::ifstream shipped(kRealNutationFile);
  const std::string good((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  const std::string firstLine = good.substr(0, good.find('\n') + 1);
  const std::string afterFirst = good.substr(firstLine.size());
  struct Case {
    const char* what;
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"slash after the first line", firstLine + "/\n" + afterFirst, "holds 20 nutation coefficients, fewer than 80"},
      {"extra numeric line first", "1 2 3 4 5\n" + good, "holds more than 80"},
      {"extra value inside a line", "0.5 " + good, "holds more than 80"},
      {"text inside the series", firstLine + "term\n" + afterFirst, "unreadable nutation coefficient"},
  };
  const auto dir = std::filesystem::temp_directory_path() / ("kesta_nutation_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    const std::string path = (dir / "Nutation.dat").string();
    std::ofstream(path, std::ios::trunc) << c.text;
    try {
      NutationCoefficients coefficients{path};
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const DataFileError& e) {
      EXPECT_EQ(e.path(), path) << c.what;
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

// ---- polar motion ----

TEST(PolarMotion, IsTheProductOfTwoRotations) {
  EXPECT_EQ(polar_motion_matrix(0.0, 0.0), kIdentity);
  const Mat3 expected = multiply(R2(-0.4), R1(-0.25));
  EXPECT_LT(maxDifference(polar_motion_matrix(0.4, 0.25), expected), 1e-15);
}

// ---- the full rotation ----

struct ChainCase {
  double mjdUtc;
  std::vector<std::array<double, 4>> eopRows;  // the two rows around the epoch, or far away
  Mat3 truncated;  // ERFA pieces with the 20-term nutation (expected to ~2e-8)
  Mat3 full;       // erfa pom00 * R3(gst94) * pnm80 (full series; ~2e-7)
};

const std::vector<std::array<double, 4>> kFarRows{{40000, 0.1, 0.3, 0.2}, {40001, 0.1, 0.3, 0.2}};

const ChainCase kChainCases[] = {
    {58849.3,
     {{58849, 0.076609, 0.282358, -0.1771222}, {58850, 0.074635, 0.282666, -0.1775806}},
     {{{-0.88162725902351302, -0.47194338090530397, 0.0016796923404471917},
       {0.4719424952537174, -0.88162885900978372, -0.00091440406900808436},
       {0.001912412189437173, -1.3445358590340412e-05, 0.99999817124774781}}},
     {{{-0.88162725310317558, -0.47194339199268337, 0.0016796845505680472},
       {0.47194250631677193, -0.88162885307438799, -0.00091441685375429332},
       {0.0019124113555001553, -1.3460282350024219e-05, 0.99999817124914192}}}},
    {59501.75,
     {{59501, 0.199531, 0.264474, -0.1050561}, {59502, 0.197144, 0.264052, -0.1048215}},
     {{{0.39431899264227011, -0.91897327611166468, -0.00080612293069399609},
       {0.91897126011854113, 0.39431981621418316, -0.0019249979100350485},
       {0.0020868918817703113, 1.8259431293182506e-05, 0.99999782227206235}}},
     {{{0.3943190034487255, -0.91897327148347341, -0.00080611299818527055},
       {0.91897125545167935, 0.39431982699954671, -0.001925016522483674},
       {0.0020869050693130635, 1.8275922789801641e-05, 0.99999782224423983}}}},
    {57754.0,  // first row of a table, UT1 - UTC = +0.59 s
     {{57754, 0.080406, 0.26311, 0.5912977}, {57755, 0.080234, 0.263612, 0.590198}},
     {{{-0.18433858185183183, 0.9828627399710832, 0.00034873685011526696},
       {-0.98286143670243042, -0.18433890558598515, 0.0016012902908407545},
       {0.0016381343320325886, -4.7580420188679412e-05, 0.99999865712510527}}},
     {{{-0.18433858671582043, 0.98286273905980204, 0.00034873410745380558},
       {-0.98286143579592977, -0.18433891044533182, 0.0016012872918973857},
       {0.0016381308791390771, -4.7578269248655527e-05, 0.99999865713086378}}}},
    {61000.25,  // after the table: no polar motion, UT1 = UTC
     kFarRows,
     {{{-0.86745040792718642, 0.49751892181220125, 0.0021707661740617513},
       {-0.49751726680608543, -0.86745312340917791, 0.0012837123758867065},
       {0.0025217090950489913, 3.3563170329795594e-05, 0.99999681992332023}}},
     {{{-0.86745040613245783, 0.49751892496632599, 0.0021707604623966738},
       {-0.49751726999755386, -0.86745312160054622, 0.0012836976469842328},
       {0.0025216968126624386, 3.3553226157580492e-05, 0.99999681995462664}}}},
    {45000.5,  // 1982, when TAI - UTC was 21 s: TT is still UTC + 69.184 s
     kFarRows,
     {{{0.65095614877182506, -0.75911448374169821, 0.0011370794732139362},
       {0.75911327236623127, 0.65095714158834617, 0.0013562936856926948},
       {-0.0017697721846588617, -1.9715594390159447e-05, 0.99999843375762831}}},
     {{{0.65095615765531833, -0.75911447612883654, 0.0011370761919338938},
       {0.75911326475170504, 0.65095715046599911, 0.0013562946561465567},
       {-0.0017697707851410509, -1.9718737683291646e-05, 0.99999843376004305}}}},
};

TEST(InertialToFixed, MatchesErfaChain) {
  for (const ChainCase& c : kChainCases) {
    Tables t(c.eopRows);
    const Mat3 m = inertial_to_fixed_matrix(c.mjdUtc, t.tables, realCoefficients());
    EXPECT_LT(maxDifference(m, c.truncated), 2e-8) << "MJD " << c.mjdUtc;
    EXPECT_LT(maxDifference(m, c.full), 2e-7) << "MJD " << c.mjdUtc;
    EXPECT_FALSE(t.heap.pending());
  }
}

TEST(InertialToFixed, IsOrthonormal) {
  for (const ChainCase& c : kChainCases) {
    Tables t(c.eopRows);
    const Mat3 m = inertial_to_fixed_matrix(c.mjdUtc, t.tables, realCoefficients());
    EXPECT_LT(maxDifference(multiply(m, transpose(m)), kIdentity), 1e-15) << "MJD " << c.mjdUtc;
    EXPECT_LT(maxDifference(multiply(transpose(m), m), kIdentity), 1e-15) << "MJD " << c.mjdUtc;
  }
}

TEST(InertialToFixed, FactorsComposeTheMatrix) {
  const ChainCase& c = kChainCases[0];
  Tables t(c.eopRows);
  const EarthRotationChain chain = earth_rotation_chain(c.mjdUtc, t.tables, realCoefficients());
  const Mat3 m = inertial_to_fixed_matrix(c.mjdUtc, t.tables, realCoefficients());
  EXPECT_LT(maxDifference(multiply(multiply(chain.W, chain.S), multiply(chain.N, chain.P)), m), 1e-16);
  EXPECT_LT(maxDifference(chain.S, R3(chain.gastRad)), 1e-16);
  // Pole coordinates interpolated a third of the way from row 58849 to 58850.
  const double xp = (0.076609 + 0.3 * (0.074635 - 0.076609)) * kPoleRadiansPerArcsecond;
  const double yp = (0.282358 + 0.3 * (0.282666 - 0.282358)) * kPoleRadiansPerArcsecond;
  EXPECT_LT(maxDifference(chain.W, polar_motion_matrix(xp, yp)), 1e-17);
}

TEST(InertialToFixed, TtIsUtcPlus69184MillisecondsWhateverTheDate) {
  // In 1982 TAI - UTC was 21 s (TT - UTC 53.184 s); the fixed offset holds
  // all the same. The effect on the matrix is far below any tolerance, so
  // check the time argument of the precession factor directly.
  Tables t(kFarRows);
  const double mjd = 45000.5;
  const EarthRotationChain chain = earth_rotation_chain(mjd, t.tables, realCoefficients());
  EXPECT_EQ(chain.P, precession_matrix(julianCenturies(mjd + 0.0008007407407407408)));
  EXPECT_NE(chain.P, precession_matrix(julianCenturies(mjd + 53.184 * kDaysPerSecond)));
}

TEST(InertialToFixed, WithoutNutationSiderealTimeIsGmst1982) {
  // erfa.gmst82 at the UT1 MJD (= UTC here: no table rows near the dates).
  // The stored constants are the 1982 formula in rounded hours: 18.6973746 h
  // is 67310.54856 s, 0.00015 s (1.0908e-8 rad) more than the formula's
  // 67310.54841 s, and the rate 879000.0513367 h per century is 2.072e-7 h
  // (5.425e-8 rad) less than 876600 h + 8640184.812866 s. The stored form of
  // T (MJD times a constant minus a constant) places T to 2e-16, that is
  // 5e-11 rad of sidereal angle. GMST is reduced keeping its sign, so
  // compare modulo 2 pi.
  const double zeros[80] = {};
  const NutationCoefficients none = NutationCoefficients::fromArcseconds(zeros);
  const struct {
    double mjd, gmst;
  } cases[] = {{51544.5, 4.8949612128230591}, {58849.3, 3.6375718580310092}, {61000.25, 2.6266459661641051}};
  for (const auto& c : cases) {
    Tables t(kFarRows);
    const EarthRotationChain chain = earth_rotation_chain(c.mjd, t.tables, none);
    EXPECT_EQ(chain.N, kIdentity);
    EXPECT_EQ(chain.W, kIdentity);
    const double d = std::remainder(chain.gastRad - c.gmst, 2.0 * kPi);
    const double centuries = (c.mjd - 51544.5) / 36525.0;
    EXPECT_NEAR(d, 1.0908e-8 - 5.425e-8 * centuries, 1e-10) << "MJD " << c.mjd;
  }
}

TEST(InertialToFixed, NutationAtUt1ForSiderealTimeAndAtTtForTheMatrix) {
  // A made-up UT1 - UTC of half a day pulls the two time arguments apart far
  // enough for the series to differ between them by more than 1e-9 rad.
  const double mjd = 58849.5;
  const std::vector<std::array<double, 4>> rows{{58849, 0, 0, 43200.0}, {58850, 0, 0, 43200.0}};
  const double tUt1 = julianCenturies(mjd + 43200.0 * kDaysPerSecond);
  const double tTt = julianCenturies(mjd + 0.0008007407407407408);
  const double eqUt1 = nutation_angles(realCoefficients(), tUt1).dPsiCosEps;
  ASSERT_GT(std::fabs(eqUt1 - nutation_angles(realCoefficients(), tTt).dPsiCosEps), 1e-9);

  Tables withSeries(rows);
  const EarthRotationChain chain = earth_rotation_chain(mjd, withSeries.tables, realCoefficients());
  EXPECT_LT(maxDifference(chain.N, nutation_matrix(realCoefficients(), tTt)), 1e-17);
  EXPECT_GT(maxDifference(chain.N, nutation_matrix(realCoefficients(), tUt1)), 1e-9);
  // Without the series the sidereal time is GMST alone, so the difference
  // is the equation of the equinoxes, taken at UT1.
  const double zeros[80] = {};
  Tables withoutSeries(rows);
  const EarthRotationChain gmstOnly =
      earth_rotation_chain(mjd, withoutSeries.tables, NutationCoefficients::fromArcseconds(zeros));
  EXPECT_NEAR(chain.gastRad - gmstOnly.gastRad, eqUt1, 1e-15);
}

// ---- positions and states ----

TEST(InertialToFixed, PositionsRoundTrip) {
  const double mjd = 58849.3;
  const Vec3 r{6778.137, -1234.5, 3000.25};
  Tables t(kChainCases[0].eopRows);
  const Vec3 fixed = inertial_to_fixed_position(mjd, t.tables, realCoefficients(), r);
  const Vec3 back = fixed_to_inertial_position(mjd, t.tables, realCoefficients(), fixed);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], r[i], 1e-11);
  EXPECT_NEAR(std::hypot(fixed[0], fixed[1], fixed[2]), std::hypot(r[0], r[1], r[2]), 1e-11);
}

TEST(InertialToFixed, GroundPointMovesWithTheEarthsRotation) {
  // A point at rest on the equator moves in the inertial frame at
  // omega * R, omega = 7.2921158553e-5 rad/s (IERS nominal rate), in
  // canonical units: 7.2921158553e-5 * 806.8109913067326 per time unit.
  // The rate of the rotation is a forward difference over 0.1 s added to
  // the UTC MJD and then to the UT1 MJD; near MJD 6e4 the spacing of doubles
  // is 7.3e-12 day, so each of the two sidereal angles is placed to within
  // about 5e-11 rad of a 7.3e-6 rad change: the rate is good to about 1e-5
  // relative, far below what a wrong scale, sign or transpose would give.
  const double mjd = 59501.75;
  const double omegaCanonical = 7.2921158553e-5 * 806.8109913067326;
  Tables t(kChainCases[0].eopRows);
  const RotatedState inertial =
      fixed_to_inertial_state(mjd, t.tables, realCoefficients(), {1.0, 0.0, 0.0}, {0.0, 0.0, 0.0});
  const double speed = std::hypot(inertial.v[0], inertial.v[1], inertial.v[2]);
  EXPECT_NEAR(speed / omegaCanonical, 1.0, 1.5e-5);
  // Eastward: v is along z x r.
  const Vec3& r = inertial.r;
  EXPECT_GT(-r[1] * inertial.v[0] + r[0] * inertial.v[1], 0.0);
  // And back: at rest again, up to the forward difference's first-order
  // error (omega^2 * 0.1 s in canonical units, about 4e-7).
  const RotatedState fixed = inertial_to_fixed_state(mjd, t.tables, realCoefficients(), inertial.r, inertial.v);
  EXPECT_NEAR(fixed.r[0], 1.0, 1e-15);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(fixed.v[i], 0.0, 1e-6) << i;
}

}  // namespace
}  // namespace kesta
