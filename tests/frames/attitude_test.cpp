// Attitude series: the three pointing laws, form conversion, re-referencing
// to the orbit frame, and the error stops.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/core/stop.h"
#include "kesta/frames/attitude.h"

namespace kesta {
namespace {

// Tests of attitude series, built on a synthetic inclined circular orbit and simple hand-placed
// vectors, with tests sharing no state. Each test sets up a TYPE_ATTITUDE with ini_attitude, which
// sizes the series and picks mode and rotator form, and only then calls calAtti to fill it;
// coordinate_transform and setAttiType act on the series calAtti left. Checks go through the
// rotators' matrices, via dcmOf and determinant, so all three rotator forms can be compared
// against one expected matrix. Failing cases are checked by the ErrorStop thrown and by the exact
// text written to the stream passed in.
double determinant(const Dcm& c) {
  return c[0] * (c[4] * c[8] - c[5] * c[7]) - c[1] * (c[3] * c[8] - c[5] * c[6]) + c[2] * (c[3] * c[7] - c[4] * c[6]);
}

// n epochs of an inclined circular orbit, stored column by column (x, y, z,
// vx, vy, vz), km and km/s.
std::vector<double> orbit(int n) {
  // Column-major layout: component k of epoch i sits at k * n + i, so for n = 3 the first position
  // is eph[0], eph[3], eph[6] and the first velocity is eph[9], eph[12], eph[15].
  std::vector<double> eph(static_cast<std::size_t>(6 * n));
  for (int i = 0; i < n; ++i) {
    // The position and velocity are each rotated by 0.9 rad about x, so |r| stays 7000 km at every
    // epoch and r and v stay perpendicular.
    const double u = 0.7 * i + 0.2, ci = std::cos(0.9), si = std::sin(0.9);
    const double r[3] = {7000 * std::cos(u), 7000 * std::sin(u) * ci, 7000 * std::sin(u) * si};
    const double v[3] = {-7.5 * std::sin(u), 7.5 * std::cos(u) * ci, 7.5 * std::cos(u) * si};
    for (int k = 0; k < 3; ++k) {
      eph[static_cast<std::size_t>(k * n + i)] = r[k];
      eph[static_cast<std::size_t>((3 + k) * n + i)] = v[k];
    }
  }
  return eph;
}

Dcm dcmOf(const TYPE_ROTATOR& r) {
  std::ostringstream out;
  // The stream only gathers any message dcm writes; the matrix is all these tests need.
  return r.dcm(out);
}

TEST(Attitude, EarthOrientedFrameIsAProperRotationInEveryForm) {
  const int n = 5;
  const std::vector<double> eph = orbit(n);
  for (std::int32_t type : {kRotQuaternion, kRotEuler, kRotDcm}) {
    std::ostringstream out;
    TYPE_ATTITUDE a;
    a.ini_attitude(kAttitudeEarthOriented, n, type, {}, out);
    a.calAtti(n, std::span<const double>(eph), std::nullopt, out);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(a.atti[static_cast<std::size_t>(i)].rotType, type);
      const Dcm c = dcmOf(a.atti[static_cast<std::size_t>(i)]);
      // A determinant of 1 rules out reflections and scaling in each of the three forms.
      EXPECT_NEAR(determinant(c), 1.0, 1e-14);
      // Row 1 points to the Earth's centre: C r = (|r|, 0, 0).
      const Vec3 r{eph[static_cast<std::size_t>(i)], eph[static_cast<std::size_t>(n + i)],
                   eph[static_cast<std::size_t>(2 * n + i)]};
      Vec3 body;
      a.atti[static_cast<std::size_t>(i)].convertPos(r, body, out);
      // With |r| = 7000 km, the position maps onto the body x axis alone, with the sign fixed by
      // the pointing law.
      EXPECT_NEAR(body[0], -7000.0, 1e-9);
      EXPECT_NEAR(body[1], 0.0, 1e-9);
      EXPECT_NEAR(body[2], 0.0, 1e-9);
    }
    // Re-referenced to the orbit frame the attitude is the identity.
    a.coordinate_transform(kCoordinatesCocs, std::span<const double>(eph), out);
    EXPECT_EQ(a.coor, kCoordinatesCocs);
    EXPECT_EQ(a.attiType, type);
    for (const TYPE_ROTATOR& r : a.atti) {
      EXPECT_EQ(r.rotType, type);
      const Dcm c = dcmOf(r);
      // k % 4 == 0 picks indices 0, 4 and 8, the diagonal of the row-major matrix.
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(c[static_cast<std::size_t>(k)], k % 4 == 0 ? 1.0 : 0.0, 1e-14);
    }
    // An empty stream means no step wrote a warning or an error.
    EXPECT_TRUE(out.str().empty());
  }
}

TEST(Attitude, SunOrientedExample) {
  // Satellite at (1, 0, 0), Sun at (0, 100, 0).
  std::ostringstream out;
  TYPE_ATTITUDE a;
  a.ini_attitude(kAttitudeSunOriented, 1, kRotDcm, {}, out);
  const std::vector<double> eph{1, 0, 0, 0, 1, 0}, sun{0, 100, 0};
  a.calAtti(1, std::span<const double>(eph), std::span<const double>(sun), out);
  const Dcm& c = a.atti[0].rotValues;
  const double k = 1.0 / std::sqrt(10001.0);
  // Row 1 is the unit vector from the satellite to the Sun: (0 - 1, 100 - 0, 0) / sqrt(1 + 10000)
  // = (-k, 100k, 0).
  const Dcm expected{-k, 100 * k, 0, 0, 0, -1, -100 * k, -k, 0};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(c[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-15);
  EXPECT_NEAR(determinant(c), 1.0, 1e-15);
}

TEST(Attitude, InertialModeCopiesTheRotatorInItsOwnForm) {
  std::ostringstream out;
  TYPE_ATTITUDE a;
  a.ini_attitude(kAttitudeInertial, 3, kRotDcm, {}, out);
  // Only the first four slots are filled, as a quaternion (cos 0.2, 0, 0, sin 0.2).
  a.inertialAtti.rotValues = {std::cos(0.2), 0, 0, std::sin(0.2), 0, 0, 0, 0, 0};  // R3(0.4)
  a.calAtti(std::nullopt, std::nullopt, std::nullopt, out);
  for (const TYPE_ROTATOR& r : a.atti) {
    // The series was set up with kRotDcm, yet each copy takes the inertial rotator's form.
    EXPECT_EQ(r.rotType, kRotQuaternion);
    EXPECT_EQ(r.rotValues, a.inertialAtti.rotValues);
  }
  // Re-referencing converts each rotator from its own form: after it, C M^T
  // with the quaternion read as a quaternion, not as matrix elements.
  const std::vector<double> eph = orbit(3);
  a.coordinate_transform(kCoordinatesCocs, std::span<const double>(eph), out);
  const Dcm q = quaternionToDCM({std::cos(0.2), 0, 0, std::sin(0.2)});
  // The orbit frame is built from epoch 0's position and velocity, matching a.atti[0].
  const Dcm m = orbitFrameMatrix({eph[0], eph[3], eph[6]}, {eph[9], eph[12], eph[15]}, out);
  const Dcm& c = a.atti[0].rotValues;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Entry (i, j) is row i of Q dotted with row j of M, that is, (Q M^T)[i][j].
      const double e = q[3 * i] * m[3 * j] + q[3 * i + 1] * m[3 * j + 1] + q[3 * i + 2] * m[3 * j + 2];
      EXPECT_NEAR(c[static_cast<std::size_t>(3 * i + j)], e, 1e-15);
    }
}

TEST(Attitude, SetAttiTypeAndUnknownTypes) {
  std::ostringstream out;
  TYPE_ATTITUDE a;
  a.ini_attitude(kAttitudeEarthOriented, 2, 5, {}, out);
  // An unknown form only warns: attiType keeps 5, but each rotator is given the quaternion form.
  EXPECT_EQ(out.str(), " >_< warning@ini_attitude\n unknown attiType, attiType = 5\n");
  EXPECT_EQ(a.attiType, 5);
  EXPECT_EQ(a.atti[0].rotType, kRotQuaternion);
  a.setAttiType(kRotQuaternion, out);
  EXPECT_EQ(a.attiType, kRotQuaternion);
  // calAtti was never called, so switching to the quaternion form leaves every value zero.
  EXPECT_EQ(a.atti[0].rotValues, (std::array<double, 9>{}));

  std::ostringstream out2;
  TYPE_ATTITUDE b;
  const std::vector<double> eph = orbit(2);
  b.ini_attitude(kAttitudeEarthOriented, 2, kRotDcm, {}, out2);
  b.calAtti(2, std::span<const double>(eph), std::nullopt, out2);
  const Dcm c = b.atti[1].rotValues;
  b.setAttiType(kRotDcm, out2);  // the current type: nothing happens
  EXPECT_EQ(b.atti[1].rotValues, c);
  b.setAttiType(kRotQuaternion, out2);
  const Quaternion q = DCMToQuaternion(c);
  // Exact equality: setAttiType must give the same numbers as DCMToQuaternion on the stored
  // matrix.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.atti[1].rotValues[static_cast<std::size_t>(i)], q[static_cast<std::size_t>(i)]);
  b.releaseAttitude();
  EXPECT_TRUE(b.atti.empty());
}

TEST(Attitude, ErrorStopsPrintTheirMessageAndExitNonZero) {
  const std::vector<double> eph = orbit(3);
  const std::vector<double> zero(18, 0.0);
  std::vector<double> radial = orbit(3);
  // Setting each velocity equal to its position makes r × v zero, which triggers the h_norm stop.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) radial[static_cast<std::size_t>((3 + k) * 3 + i)] = radial[static_cast<std::size_t>(k * 3 + i)];
  // The first nine values are the three positions, so the Sun sits exactly on the satellite.
  const std::vector<double> sunAtSat{eph[0], eph[1], eph[2], eph[3], eph[4], eph[5], eph[6], eph[7], eph[8]};
  std::vector<double> sunNadir(9);
  // Scaling each position by -50 puts the Sun straight below the satellite, beyond the Earth.
  for (std::size_t k = 0; k < 9; ++k) sunNadir[k] = -50.0 * eph[k];
  using Eph = std::optional<std::span<const double>>;
  struct Case {
    std::int32_t mode;
    std::optional<std::int32_t> nEph;
    Eph eph, sun;
    const char* message;
  };
  const Eph e{std::span<const double>(eph)};
  // first(12) leaves two six-value rows and first(6) two three-value rows, one short of nEph = 3
  // in each case.
  const Case cases[] = {
      {1, std::nullopt, e, std::nullopt, " calAtti: nEph and eph required for mode 1\n"},
      {3, 3, e, std::nullopt, " calAtti: nEph, eph, and sunEph required for mode 3\n"},
      {7, 3, e, std::nullopt, " calAtti: invalid mode\n"},
      {1, 4, e, std::nullopt, " calAtti: nEph = 4 exceeds the number of epochs\n"},
      {1, 3, Eph{std::span<const double>(eph).first(12)}, std::nullopt, " calAtti: eph holds fewer rows than nEph\n"},
      {3, 3, e, Eph{std::span<const double>(sunAtSat).first(6)}, " calAtti: sunEph holds fewer rows than nEph\n"},
      {1, 3, Eph{std::span<const double>(zero)}, std::nullopt, " error@calAtti_1, r_norm = 0.\n"},
      {1, 3, Eph{std::span<const double>(radial)}, std::nullopt, " error@calAtti_1, h_norm = 0.\n"},
      {3, 3, e, Eph{std::span<const double>(sunAtSat)}, " error@calAtti_3, r_norm or r_sun_norm = 0.\n"},
      {3, 3, e, Eph{std::span<const double>(sunNadir)}, " error@calAtti_3, the Sun lies along the nadir.\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    TYPE_ATTITUDE a;
    a.ini_attitude(c.mode, 3, kRotQuaternion, {}, out);
    try {
      a.calAtti(c.nEph, c.eph, c.sun, out);
      ADD_FAILURE() << c.message;
    } catch (const ErrorStop& s) {
      EXPECT_NE(s.exitStatus(), 0);
      // The message must be the whole output, so no warning may come before the stop.
      EXPECT_EQ(out.str(), c.message);
    }
  }
}

TEST(Attitude, CoordinateTransformStops) {
  const std::vector<double> eph = orbit(2);
  struct Case {
    std::int32_t coor, toCoor;
    bool withEph;
    const char* message;
  };
  for (const Case& c : {Case{1, 0, true, " coordinate_transform: Invalid toCoor value.\n"},
                        Case{1, 2, true, " coordinate_transform: Unsupported coordinate conversion\n"},
                        Case{3, 3, true, " coordinate_transform: Unsupported coordinate conversion\n"},
                        Case{1, 3, false, " coordinate_transform: eph required for J2000->COCS\n"}}) {
    std::ostringstream out;
    TYPE_ATTITUDE a;
    a.ini_attitude(kAttitudeEarthOriented, 2, kRotQuaternion, {}, out);
    a.calAtti(2, std::span<const double>(eph), std::nullopt, out);
    // coor is set directly, to reach source and target pairs that calAtti alone does not produce.
    a.coor = c.coor;
    EXPECT_THROW(a.coordinate_transform(c.toCoor, c.withEph ? std::optional(std::span<const double>(eph)) : std::nullopt,
                                        out),
                 ErrorStop);
    EXPECT_EQ(out.str(), c.message);
    if (c.toCoor == 3) {
      // The quaternion series is turned into matrices before the source and target pair is
      // checked, so the stop leaves it changed.
      EXPECT_EQ(a.atti[0].rotType, kRotDcm);  // converted before the stop
    }
  }
}

TEST(Attitude, FileOperationsOpenAndClose) {
  std::ostringstream out;
  ErrorHeap heap{out};
  FileUnitRegistry units{heap, out};
  // A relative path, so the file is created in the working directory of the test run.
  const std::string path = "build_attitude_file_test.txt";
  {
    std::ofstream f(path);
    f << "old content\n";
  }
  TYPE_ATTITUDE a;
  a.openOldFile(units, path);
  EXPECT_FALSE(heap.pending());
  a.openReplaceFile(units, path);
  EXPECT_FALSE(heap.pending());
  // Opening for replacement truncates the existing file to zero bytes.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  // The registry holds no entries afterwards, so both opens left nothing registered.
  EXPECT_TRUE(units.entries().empty());
  std::filesystem::remove(path);
  a.openOldFile(units, path);
  // Once the file is removed, opening it as an old file records error code 4005 in the heap
  // instead of throwing.
  EXPECT_EQ(heap.errorCode(), 4005);
}

}  // namespace
}  // namespace kesta
