// Coefficient files and the gravity field of a run: record order, error
// reports naming the file, the order and model checks with their console
// lines, and the rotation between the inertial and Earth-fixed frames
// checked against the analytic J2 acceleration about a tilted axis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "kesta/context/defaults.h"
#include "kesta/core/stop.h"
#include "kesta/forces/force_terms.h"
#include "kesta/forces/gravity.h"
#include "kesta/orientation/orientation.h"
#include "support/scratch_path.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;

constexpr double kC20 = -4.84165371736e-4;

double norm(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// A fresh scratch directory per test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // Kept short: the gravity file setting holds at most 50 characters.
    const std::string id = std::string(info->test_suite_name()) + "." + info->name();
    dir_ = test_support::scratchPath("kg" + std::to_string(std::hash<std::string>{}(id) % 1000000007u));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~ScratchDir() { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path) << text;
    return path;
  }

 private:
  fs::path dir_;
};

// Distinct, exactly representable-in-text coefficient values per (n, m).
double cOf(int n, int m) { return (n * 100 + m) * 1e-9; }
double sOf(int n, int m) { return m == 0 ? 0.0 : -(n * 100 + m) * 1e-10; }

std::string fmt(const char* format, int n, int m, double c, double s) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, n, m, c, s);
  return buf;
}

// A model-1 file with records in the fixed order; `line` writes one record.
std::string model1Text(const std::function<std::string(int record, int n, int m)>& line,
                       int records = 1323) {
  std::string text;
  int record = 0;
  for (int n = 2; n <= 50; ++n) {
    for (int m = 0; m <= n; ++m) {
      if (++record > records) return text;
      text += line(record, n, m) + "\n";
    }
  }
  return text;
}

std::string standardLine(int, int n, int m) {
  return fmt("%3d %3d %24.16E %24.16E", n, m, cOf(n, m), sOf(n, m));
}

// Each line holds n m Cnm Snm in the fixed order; separators may be commas,
// anything after the fourth item is ignored and blank lines are skipped.
TEST(GravityCoefficientFiles, Model1ReadsLabelledLinesInTheFixedOrder) {
  ScratchDir dir;
  const std::string path = dir.write("model1.txt", model1Text([](int record, int n, int m) {
    const double c = cOf(n, m);
    const double s = sOf(n, m);
    switch (record % 4) {
      case 1: return fmt("%d,%d,%.17g,%.17g", n, m, c, s);  // commas
      case 2: return fmt("%d %d %.17g %.17g 7e-12 8e-12 extra", n, m, c, s);
      case 3: return fmt("\n  %d %d %.17g %.17g\r", n, m, c, s);  // blank line before, CR after
      default: return fmt("%3d %3d %24.16E %24.16E", n, m, c, s);
    }
  }));
  const GravityCoefficients coeffs = load_gravity_model1(path);
  for (int n = 0; n <= 50; ++n) {
    for (int m = 0; m <= n; ++m) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " m=" << m);
      EXPECT_EQ(coeffs.C(n, m), n < 2 ? 0.0 : cOf(n, m));
      EXPECT_EQ(coeffs.S(n, m), n < 2 ? 0.0 : sOf(n, m));
    }
  }
}

TEST(GravityCoefficientFiles, DefectiveModel1FileIsAnErrorNamingTheFile) {
  struct Case {
    const char* name;
    std::string text;
    const char* expected;  // part of the message
  };
  const Case cases[] = {
      {"short.txt", model1Text(standardLine, 10), "ends early: record 11 (degree 4, order 3)"},
      {"empty.txt", "", "ends early: record 1 (degree 2, order 0)"},
      {"bad_value.txt",
       model1Text([](int record, int n, int m) {
         return record == 500 ? std::string("30 5 1.0e-9x 0.0") : standardLine(record, n, m);
       }),
       "record 500"},
      // A header line is taken as the first record: its third token is no number.
      {"header.txt", "n m C S\n" + model1Text(standardLine), "record 1 (degree 2, order 0)"},
      // Lines that would shift every later coefficient if only their
      // position counted.
      {"slash.txt",
       model1Text([](int record, int n, int m) {
         return record == 7 ? "/\n" + standardLine(record, n, m) : standardLine(record, n, m);
       }),
       "line 7 (record 7 (degree 3, order 3)) is not four numbers n m Cnm Snm"},
      {"text.txt",
       model1Text([](int record, int n, int m) {
         return record == 3 ? "coefficients of degree 3\n" + standardLine(record, n, m) : standardLine(record, n, m);
       }),
       "line 3 (record 3 (degree 2, order 2)) is not four numbers"},
      {"extra_pair.txt",
       model1Text([](int record, int n, int m) {
         return record == 4 ? standardLine(record, n, m) + "\n" + standardLine(record, n, m) : standardLine(record, n, m);
       }),
       "line 5 (record 5 (degree 3, order 1)) is labelled degree 3, order 0"},
      {"missing_pair.txt",
       model1Text([](int record, int n, int m) { return record == 9 ? std::string() : standardLine(record, n, m); }),
       "line 10 (record 9 (degree 4, order 1)) is labelled degree 4, order 2"},
      {"swapped.txt",
       model1Text([](int record, int n, int m) { return record == 20 ? standardLine(record, m, n) : standardLine(record, n, m); }),
       "line 20 (record 20 (degree 6, order 1)) is labelled degree 1, order 6"},
      {"split.txt",
       model1Text([](int record, int n, int m) {
         return record == 2 ? fmt("%d %d\n %.17g %.17g", n, m, cOf(n, m), sOf(n, m)) : standardLine(record, n, m);
       }),
       "line 2 (record 2 (degree 2, order 1)) is not four numbers"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(c.name, c.text);
    try {
      load_gravity_model1(path);
      ADD_FAILURE() << "no error";
    } catch (const DataFileError& e) {
      EXPECT_EQ(e.path(), path);
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(load_gravity_model1("no/such/dir/GGM03C.txt"), DataFileError);
}

// Model 2: 50 zonal records, then 1275 tesseral records from degree 1.
TEST(GravityCoefficientFiles, Model2ReadsZonalAndTesseralFiles) {
  ScratchDir dir;
  // Degree-1 records carry `degreeOne`; the others the values of cOf/sOf.
  auto model2 = [&dir](double degreeOne) {
    char buf[120];
    std::string zonal;
    for (int k = 1; k <= 50; ++k) {
      std::snprintf(buf, sizeof buf, "%.17g rest of line\n", k == 1 ? degreeOne : cOf(k, 0));
      zonal += buf;
    }
    std::string tesseral;
    for (int n = 1; n <= 50; ++n) {
      for (int m = 1; m <= n; ++m) {
        std::snprintf(buf, sizeof buf, "%.17g, %.17g 99 99\n", n == 1 ? degreeOne : cOf(n, m),
                      n == 1 ? -degreeOne : sOf(n, m));
        tesseral += buf;
      }
    }
    const std::string tag = degreeOne == 0.0 ? "b" : "a";
    return std::pair{dir.write("GL01" + tag + ".dat", zonal),
                     dir.write("GLM1" + tag + ".dat", tesseral)};
  };
  auto [zonalPath, tesseralPath] = model2(0.25);
  const GravityCoefficients coeffs = load_gravity_model2(zonalPath, tesseralPath);
  EXPECT_EQ(coeffs.C(1, 0), 0.25);
  EXPECT_EQ(coeffs.C(1, 1), 0.25);
  EXPECT_EQ(coeffs.S(1, 1), -0.25);
  for (int n = 2; n <= 50; ++n) {
    for (int m = 0; m <= n; ++m) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " m=" << m);
      EXPECT_EQ(coeffs.C(n, m), cOf(n, m));
      EXPECT_EQ(coeffs.S(n, m), sOf(n, m));
    }
  }
  // Degree-1 values never enter the field.
  auto [zonal2, tesseral2] = model2(0.0);
  const GravityCoefficients noDegreeOne = load_gravity_model2(zonal2, tesseral2);
  const Vec3 r{0.4, -0.9, 0.5};
  EXPECT_EQ(gravityAccelerationFixed(coeffs, 50, true, r),
            gravityAccelerationFixed(noDegreeOne, 50, true, r));

  // A missing or short second file is named.
  try {
    load_gravity_model2(zonalPath, (fs::path(tesseralPath).parent_path() / "absent.dat").string());
    ADD_FAILURE() << "no error";
  } catch (const DataFileError& e) {
    EXPECT_NE(std::string(e.what()).find("absent.dat"), std::string::npos);
  }
  const std::string shortZonal = dir.write("short.dat", "1.0\n2.0\n");
  try {
    load_gravity_model2(shortZonal, tesseralPath);
    ADD_FAILURE() << "no error";
  } catch (const DataFileError& e) {
    EXPECT_EQ(e.path(), shortZonal);
  }
}

// The shipped file: every record agrees with a plain independent parse of
// the same file, and C̄2,0 is the EGM96 value.
TEST(GravityCoefficientFiles, ShippedModel1File) {
  const std::string path = defaultDataFile(data_file::kGravity);
  if (!fs::exists(path)) GTEST_SKIP() << path << " not present";
  const GravityCoefficients coeffs = load_gravity_model1(path);
  EXPECT_EQ(coeffs.C(2, 0), -4.841653717360000E-04);
  std::ifstream in(path);
  std::string line;
  int records = 0;
  while (std::getline(in, line) && records < 1323) {
    std::istringstream fields(line);
    int n = 0;
    int m = 0;
    double c = 0.0;
    double s = 0.0;
    ASSERT_TRUE(fields >> n >> m >> c >> s) << line;
    ASSERT_LE(n, 50);
    EXPECT_EQ(coeffs.C(n, m), c) << line;
    EXPECT_EQ(coeffs.S(n, m), s) << line;
    ++records;
  }
  EXPECT_EQ(records, 1323);
}

// Rotation about the inertial z axis by `angle` as an inertial-to-fixed
// matrix, R3(angle).
Mat3 r3(double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {{{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}}};
}

Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 p{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) p[i][j] += a[i][k] * b[k][j];
    }
  }
  return p;
}

// Analytic J2 acceleration in km/s^2 about the pole direction `axis` (unit
// vector in the frame of r): a = -1.5 J2 GM R^2 / r^5 [r (1 - 5 s^2) + 2 z axis]
// with z = r·axis, s = z/r.
Vec3 j2AccelerationKmS2(const Vec3& rKm, const Vec3& axis) {
  const double gm = 398600.4415;
  const double re = 6378.1363;
  const double j2 = -std::sqrt(5.0) * kC20;
  const double r = norm(rKm);
  const double z = rKm[0] * axis[0] + rKm[1] * axis[1] + rKm[2] * axis[2];
  const double k = -1.5 * j2 * gm * re * re / std::pow(r, 5);
  const double radial = 1.0 - 5.0 * z * z / (r * r);
  return {k * (rKm[0] * radial + 2 * z * axis[0]), k * (rKm[1] * radial + 2 * z * axis[1]),
          k * (rKm[2] * radial + 2 * z * axis[2])};
}

// With the pole tilted away from the inertial z axis, the inertial result
// is the J2 acceleration about the Earth-fixed z axis expressed in inertial
// axes (the third row of the matrix): checks the sense of the rotation both
// ways and the conversion to m/s^2 from km input.
TEST(GravityFieldRun, DegreeTwoAboutTiltedPoleInMetresPerSecondSquared) {
  GravityCoefficients coeffs;
  coeffs.set(2, 0, kC20, 0.0);
  GravityField field(coeffs, std::cout);
  // R1(0.4) then R3(1.1): the Earth-fixed z axis is tilted by 0.4 rad.
  const double c = std::cos(0.4);
  const double s = std::sin(0.4);
  const Mat3 tilt{{{1.0, 0.0, 0.0}, {0.0, c, s}, {0.0, -s, c}}};
  const Mat3 M = multiply(r3(1.1), tilt);
  const Vec3 axis{M[2][0], M[2][1], M[2][2]};
  for (const Vec3& rKm : {Vec3{7000.0, 0.0, 0.0}, Vec3{-3000.0, 4000.0, 5000.0},
                          Vec3{100.0, -6500.0, -2000.0}}) {
    const Vec3 a = field.perturbation(M, 2, 0, rKm);
    const Vec3 refKm = j2AccelerationKmS2(rKm, axis);
    const Vec3 ref{refKm[0] * 1000, refKm[1] * 1000, refKm[2] * 1000};
    EXPECT_LT(norm(minus(a, ref)), 1e-12 * norm(ref)) << rKm[0] << " " << rKm[1] << " " << rKm[2];
  }
}

// The zonal field does not care about the Earth's rotation angle; the full
// field does.
TEST(GravityFieldRun, ZonalResultIndependentOfEarthRotationAngle) {
  GravityCoefficients coeffs;
  for (int n = 2; n <= 50; ++n) {
    for (int m = 0; m <= n; ++m) coeffs.set(n, m, 1e-6 / (n * n), m == 0 ? 0.0 : 2e-6 / (n * n));
  }
  GravityField field(coeffs, std::cout);
  const Vec3 rKm{4100.0, -2300.0, 5600.0};
  const Vec3 a0 = field.perturbation(r3(0.0), 50, 0, rKm);
  const Vec3 t0 = field.perturbation(r3(0.0), 50, 1, rKm);
  for (double angle : {0.5, 2.0, 4.0}) {
    EXPECT_LT(norm(minus(field.perturbation(r3(angle), 50, 0, rKm), a0)), 1e-14 * norm(a0));
    EXPECT_LT(norm(minus(field.perturbation(r3(angle), 50, 7, rKm), a0)), 1e-14 * norm(a0))
        << "only 1 switches the tesseral terms on";
    EXPECT_GT(norm(minus(field.perturbation(r3(angle), 50, 1, rKm), t0)), 1e-3 * norm(t0));
  }
}

class GravityFieldConsole : public testing::Test {
 protected:
  static Mat3 identity() { return {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}}; }
};

TEST_F(GravityFieldConsole, OrderAboveFiftyIsReportedEveryCallAndLimited) {
  GravityCoefficients coeffs;
  coeffs.set(50, 50, 1e-7, 1e-7);
  coeffs.set(2, 0, kC20, 0.0);
  GravityField field(coeffs, std::cout);
  const Vec3 rKm{6600.0, 1200.0, -900.0};
  const Vec3 at50 = field.perturbation(identity(), 50, 1, rKm);
  for (int order : {51, 200}) {
    testing::internal::CaptureStdout();
    const Vec3 a = field.perturbation(identity(), order, 1, rKm);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, " Invalid order @subroutine aspherical_perturbation\n order = " +
                       std::to_string(order) + " while maximum is 50\n");
    EXPECT_EQ(a, at50);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(field.perturbation(identity(), -4, 1, rKm), (Vec3{0.0, 0.0, 0.0}));
  EXPECT_EQ(field.perturbation(identity(), 1, 1, rKm), (Vec3{0.0, 0.0, 0.0}));
  EXPECT_EQ(field.perturbation(identity(), 50, 1, rKm), at50);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(GravityFieldConsole, UnknownModelIsReportedOnceAndLeavesTheFieldZero) {
  GravitySettings settings;
  settings.gravityModel = 3;
  GravityField field(settings, std::cout);
  EXPECT_FALSE(field.loaded());
  testing::internal::CaptureStdout();
  const Vec3 a1 = field.perturbation(identity(), 20, 1, {7000.0, 0.0, 100.0});
  const Vec3 a2 = field.perturbation(identity(), 20, 1, {7000.0, 0.0, 100.0});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " Invalid gravity model @ subroutine aspherical_perturbation\n gravityModel = 3\n");
  EXPECT_TRUE(field.loaded());
  EXPECT_EQ(a1, (Vec3{0.0, 0.0, 0.0}));
  EXPECT_EQ(a2, (Vec3{0.0, 0.0, 0.0}));
}

TEST_F(GravityFieldConsole, Model1FileLoadedLazilyFromTrimmedPath) {
  ScratchDir dir;
  const std::string path = dir.write("field.txt", model1Text(standardLine));
  GravitySettings settings;
  ASSERT_LT(path.size(), 40u);
  settings.gravityFile = path + std::string(50 - path.size(), ' ') + "cut";  // held to 50 characters
  GravityField field(settings, std::cout);
  EXPECT_FALSE(field.loaded());
  EXPECT_EQ(field.coefficients().C(2, 0), 0.0);
  field.perturbation(identity(), 2, 0, {7000.0, 0.0, 0.0});
  EXPECT_TRUE(field.loaded());
  EXPECT_EQ(field.coefficients().C(2, 0), cOf(2, 0));
  EXPECT_EQ(field.coefficients().S(50, 49), sOf(50, 49));

  GravitySettings missing;
  missing.gravityFile = (fs::path(path).parent_path() / "absent.txt").string() + " ";
  GravityField broken(missing, std::cout);
  try {
    broken.perturbation(identity(), 2, 0, {7000.0, 0.0, 0.0});
    ADD_FAILURE() << "no error";
  } catch (const DataFileError& e) {
    EXPECT_EQ(e.path(), (fs::path(path).parent_path() / "absent.txt").string());
  }
}

// The program's entry with the shipped data: degree 2 about the true pole
// of the date (the third row of the program's inertial-to-fixed matrix).
TEST(GravityFieldRun, ProgramEntryWithShippedData) {
  for (const std::string& file : {defaultDataFile(data_file::kGravity), defaultDataFile(data_file::kNutation)}) {
    if (!fs::exists(file)) GTEST_SKIP() << file << " not present";
  }
  const double mjdUtc = 59215.375;  // 2021-01-01 09:00 UTC
  const Mat3 M = inertial_to_fixed_matrix(mjdUtc);
  const Vec3 axis{M[2][0], M[2][1], M[2][2]};
  const Vec3 rKm{5000.0, 3000.0, 3500.0};
  const Vec3 a = aspherical_perturbation(mjdUtc, 2, 0, rKm);
  const Vec3 refKm = j2AccelerationKmS2(rKm, axis);
  const Vec3 ref{refKm[0] * 1000, refKm[1] * 1000, refKm[2] * 1000};
  EXPECT_LT(norm(minus(a, ref)), 1e-12 * norm(ref));
  // The full field at degree 50 differs from J2 by the higher terms only:
  // about 1e-4 m/s^2 at 400 km height (gravity anomalies of order 10 mGal
  // and J3, J4 of order 1e-6), a few per cent of the J2 term at most.
  const Vec3 full = aspherical_perturbation(mjdUtc, 50, 1, rKm);
  EXPECT_LT(norm(minus(full, ref)), 3e-2 * norm(ref));
  EXPECT_GT(norm(minus(full, ref)), 1e-3 * norm(ref));
}

}  // namespace
}  // namespace kesta
