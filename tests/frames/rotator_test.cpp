// Rotation representations against scipy's Rotation
// (tests/fixtures/frames/rotation_reference.txt, made by
// make_rotation_reference.py beside it), the rotator record, and the
// quaternion and vector helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/core/error_heap.h"
#include "kesta/core/stop.h"
#include "kesta/frames/rotation_series.h"
#include "kesta/frames/rotator.h"

namespace kesta {
namespace {

// One reference row holds a label, the quaternion with the scalar first, z-x-z Euler angles, and
// the direction cosine matrix as nine values by rows.
struct Case {
  std::string label;
  Quaternion q;
  EulerAngles euler;
  Dcm c;
};

// Each line is read as label, 4 quaternion values, 3 angles and 9 matrix values. Opening the file
// is not checked, so the count assertion in the test catches a missing file.
std::vector<Case> readCases() {
  std::ifstream in(std::string(KESTA_TEST_FIXTURES) + "/frames/rotation_reference.txt");
  std::vector<Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    Case c;
    s >> c.label;
    for (double& x : c.q) s >> x;
    for (double& x : c.euler) s >> x;
    for (double& x : c.c) s >> x;
    cases.push_back(c);
  }
  return cases;
}

double maxDiff(const Dcm& a, const Dcm& b) {
  double m = 0.0;
  for (int i = 0; i < 9; ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

bool anyNan(const auto& values) {
  for (double x : values)
    if (std::isnan(x)) return true;
  return false;
}

TEST(Rotations, AgreeWithScipyAndRebuildTheMatrix) {
  const auto cases = readCases();
  ASSERT_EQ(cases.size(), 51u);
  std::ostringstream out;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    EXPECT_LT(maxDiff(quaternionToDCM(k.q), k.c), 1e-15);
    const Quaternion q = DCMToQuaternion(k.c);
    // The quaternion built from a matrix must have q0 >= 0.
    EXPECT_GE(q[0], 0.0);
    // q and -q are the same rotation; at q0 = 0 the sign is a convention.
    const double sign = (q[0] * k.q[0] + q[1] * k.q[1] + q[2] * k.q[2] + q[3] * k.q[3]) < 0 ? -1.0 : 1.0;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], sign * k.q[i], 1e-15);
    // scipy's own angles lose about 1e-8 at and near gimbal lock: compare
    // them only away from it (our angles are checked by rebuilding C).
    const bool gimbal = k.label.rfind("theta", 0) == 0 || k.label.rfind("near", 0) == 0;
    if (!gimbal) {
      EXPECT_LT(maxDiff(EulerAngles_DCM(k.euler, 313, out), k.c), 1e-15);
    }
    // Our angles are judged by rebuilding the matrix, both directly and through a quaternion. Only
    // rows labelled "random" compare the angles themselves.
    const EulerAngles e = DCM_EulerAngles(k.c, 313, out);
    EXPECT_FALSE(anyNan(e));
    EXPECT_LT(maxDiff(EulerAngles_DCM(e, 313, out), k.c), 1e-14);
    EXPECT_LT(maxDiff(quaternionToDCM(eulerToQuaternion(e, 313, out)), k.c), 1e-14);
    if (k.label.rfind("random", 0) == 0) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], k.euler[i], 1e-12);
    }
  }
  // No z-x-z call may print any message.
  EXPECT_TRUE(out.str().empty());
}

TEST(Rotations, GimbalLockSetsPsiToZero) {
  std::ostringstream out;
  // theta = 0: C = R3(phi + psi); theta = pi: C = R3(psi) R1(pi) R3(phi).
  const EulerAngles at0 = DCM_EulerAngles(EulerAngles_DCM({0.7, 0.0, -0.4}, 313, out), 313, out);
  // phi + psi = 0.7 - 0.4 = 0.3, and all of it goes to phi.
  EXPECT_NEAR(at0[0], 0.3, 1e-15);
  EXPECT_EQ(at0[1], 0.0);
  EXPECT_EQ(at0[2], 0.0);
  const EulerAngles atPi = DCM_EulerAngles(EulerAngles_DCM({1.2, kPi, 0.5}, 313, out), 313, out);
  // At theta = pi, R1(pi) R3(phi) equals R3(-phi) R1(pi), so C = R3(psi - phi) R1(pi). With psi
  // set to 0, the returned phi is 1.2 - 0.5 = 0.7.
  EXPECT_NEAR(atPi[0], 0.7, 1e-15);
  EXPECT_NEAR(atPi[1], kPi, 1e-15);
  EXPECT_EQ(atPi[2], 0.0);
  // theta = pi/2 is a regular point of z-x-z angles: phi is kept.
  const EulerAngles regular = DCM_EulerAngles(EulerAngles_DCM({0.3, kPi / 2, -0.7}, 313, out), 313, out);
  EXPECT_NEAR(regular[0], 0.3, 1e-15);
  EXPECT_NEAR(regular[2], -0.7, 1e-15);
}

TEST(Rotations, ThetaNeverNanWhenC33ExceedsOneByRounding) {
  std::ostringstream out;
  Dcm c = EulerAngles_DCM({0.2, 0.0, 0.1}, 313, out);
  // C33 is pushed one rounding step above 1, yet theta must come out exactly 0 rather than NaN
  // from an out-of-range arccosine.
  c[8] = 1.0 + 2.2e-16;
  const EulerAngles e = DCM_EulerAngles(c, 313, out);
  EXPECT_FALSE(anyNan(e));
  EXPECT_EQ(e[1], 0.0);
}

TEST(Rotations, QuaternionCasesOfTheStatedExamples) {
  struct Example {
    Dcm c;
    Quaternion q;
  };
  const Example examples[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0}},
      {{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 1, 0}},  // pi about y: the y case
      {{1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 1, 0, 0}},  // pi about x: the x case
      {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0, 1}},  // pi about z: the last case
  };
  // Each quaternion must come back exactly. The three half-turns have q0 = 0 and exercise the
  // cases named in their comments.
  for (const Example& e : examples) EXPECT_EQ(DCMToQuaternion(e.c), e.q);
}

TEST(Rotations, NonZxzSequenceStopsWithItsLines) {
  std::ostringstream out;
  // Only sequence 313 is accepted. Any other prints the two lines and throws ProgramStop with exit
  // status 0.
  EXPECT_THROW(EulerAngles_DCM({0, 0, 0}, 321, out), ProgramStop);
  EXPECT_EQ(out.str(), " error@EulerAngles_DCM\n Sequence of Euler angles can only be z-x-z.\n");
  std::ostringstream out2;
  try {
    DCM_EulerAngles({1, 0, 0, 0, 1, 0, 0, 0, 1}, 123, out2);
    FAIL();
  } catch (const ProgramStop& s) {
    EXPECT_EQ(s.exitStatus(), 0);
  }
  EXPECT_EQ(out2.str(), " error@DCM_EulerAngles\n Sequence of Euler angles can only be z-x-z.\n");
}

TEST(Quaternions, HamiltonProductComposesPassiveRotations) {
  // C(p (x) q) = C(q) C(p): p is applied first.
  const Quaternion p{std::cos(0.2), std::sin(0.2), 0, 0};           // R1(0.4)
  const Quaternion q{std::cos(0.35), 0, 0, std::sin(0.35)};         // R3(0.7)
  const Dcm pq = quaternionToDCM(quaternionProduct(p, q));
  // p is applied first, so its matrix R1(0.4) stands on the right. Each quaternion holds the
  // cosine and sine of half its angle.
  const Mat3 expected = multiplyMatrices(elementaryRotation(3, 0.7), elementaryRotation(1, 0.4));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(pq[3 * i + j], expected[i][j], 1e-15);
}

TEST(Quaternions, RotateByQuaternionIsTheTransposeOfConvertPos) {
  std::ostringstream out;
  ErrorHeap heap{out};
  const Quaternion q{0.5, -0.3, 0.7, 0.2};  // not unit: divided by |q|^2
  Quaternion unit = q;
  normalizeQuaternion(unit);
  const Dcm c = quaternionToDCM(unit);
  const Vec3 v{1.0, -2.0, 0.5};
  Vec3 r;
  ASSERT_TRUE(rotateByQuaternion(heap, q, v, r));
  // Each r[i] pairs v with column i of C, which is C transposed times v. Here |q|^2 = 0.87, and
  // the result must still match the unit quaternion's matrix.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], c[i] * v[0] + c[3 + i] * v[1] + c[6 + i] * v[2], 1e-15);
}

TEST(Quaternions, ZeroQuaternionIsAnErrorAndWritesNothing) {
  std::ostringstream out;
  ErrorHeap heap{out};
  bool warned = false;
  Dcm c{};
  c[0] = 42.0;
  // A zero quaternion is refused with 1001 and the 42 stays. Normalizing one leaves it all zero,
  // with no NaN.
  EXPECT_FALSE(quaternionToMatrix(heap, {0, 0, 0, 0}, c, warned));
  EXPECT_EQ(heap.errorCode(), 1001);
  EXPECT_EQ(c[0], 42.0);
  ErrorHeap heap2{out};
  Vec3 r{7, 7, 7};
  EXPECT_FALSE(rotateByQuaternion(heap2, {0, 0, 0, 0}, {1, 0, 0}, r));
  EXPECT_EQ(heap2.errorCode(), 1001);
  EXPECT_EQ(r, (Vec3{7, 7, 7}));
  Quaternion zero{0, 0, 0, 0};
  normalizeQuaternion(zero);
  EXPECT_EQ(zero, (Quaternion{0, 0, 0, 0}));
}

TEST(Quaternions, LengthWarningOncePerFlag) {
  std::ostringstream out;
  ErrorHeap heap{out};
  bool warned = false;
  Dcm c;
  // (2,0,0,0) is scaled to the identity. The warning shows 4, its squared length, and sets warned,
  // so the second non-unit quaternion prints nothing.
  ASSERT_TRUE(quaternionToMatrix(heap, {2, 0, 0, 0}, c, warned));
  EXPECT_EQ(c, (Dcm{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  ASSERT_TRUE(quaternionToMatrix(heap, {3, 0, 0, 0}, c, warned));
  EXPECT_EQ(out.str(), "WARNING[qu2m]: Quaternion length is not unity (4.00000000). [+]\n");
}

TEST(Vectors, AngleNormAndReflection) {
  std::ostringstream out;
  ErrorHeap heap{out};
  const Vec3 a{0.3, -1.7, 2.9};
  // Identical and opposite vectors must give exactly 0 and pi. "DEG  " is read as degrees despite
  // its case and trailing spaces, while "grad" is unknown, so it warns and falls back to radians.
  EXPECT_EQ(vectorAngle(heap, a, a), 0.0);
  EXPECT_EQ(vectorAngle(heap, a, {-a[0], -a[1], -a[2]}), kPi);
  EXPECT_DOUBLE_EQ(vectorAngle(heap, {1, 0, 0}, {0, 1, 0}, "DEG  "), 90.0);
  EXPECT_DOUBLE_EQ(vectorAngle(heap, {1, 0, 0}, {1, 1, 0}, "grad"), kPi / 4);
  EXPECT_EQ(out.str(), "WARNING[vesp]: Unknown flag is specified! Use radian as default!\n");
  // A zero vector gives 0 and code 1006.
  EXPECT_EQ(vectorAngle(heap, {0, 0, 0}, a), 0.0);
  EXPECT_EQ(heap.errorCode(), 1006);

  std::ostringstream out2;
  ErrorHeap heap2{out2};
  const double x[3] = {3, 4, 12};
  EXPECT_EQ(vectorNorm(heap2, x), 13.0);
  // The count limits how many components are summed: 2 gives |(3,4)| = 5 and -1 gives 0. 5 is
  // larger than the array, so it warns and uses all 3.
  EXPECT_EQ(vectorNorm(heap2, x, 2), 5.0);
  EXPECT_EQ(vectorNorm(heap2, x, -1), 0.0);
  EXPECT_EQ(vectorNorm(heap2, x, 5), 13.0);
  EXPECT_EQ(out2.str(), "WARNING[norm]: Specified dimension exceeds given array. Use array size.\n");

  std::ostringstream out3;
  // 'y' gives a matrix with -1 at [1][1]. Upper-case 'X' is refused: it returns the identity and
  // prints the input error.
  EXPECT_EQ(reverseold('y', out3)[1][1], -1.0);
  EXPECT_EQ(reverseold('X', out3), identityMatrix());
  EXPECT_EQ(out3.str(), " Input error:: subroutine reverseold\n");
}

TEST(Vectors, AngleDoesNotDependOnTheLengths) {
  // Squares of 1e-100 underflow to 0 and of 1e200 overflow to infinity;
  // the angle must be that of the unit vectors. Closed-form values.
  struct AngleCase {
    Vec3 a, b;
    double expected;
  };
  const AngleCase cases[] = {
      {{1e-100, 0, 0}, {0, 1e-100, 0}, kPi / 2},
      {{1e200, 0, 0}, {1e200, 2e200, 0}, std::atan(2.0)},
      {{1e-300, 0, 0}, {0, 0, 1e300}, kPi / 2},
      {{1e-200, 3e-200, -2e-200}, {1e-200, 3e-200, -2e-200}, 0.0},
      {{1e200, 1e200, 0}, {-1e200, -1e200, 0}, kPi},
      {{3e150, 0, 4e150}, {3e-150, 0, 0}, std::atan(4.0 / 3.0)},
  };
  std::ostringstream out;
  ErrorHeap heap{out};
  for (const AngleCase& c : cases) {
    EXPECT_DOUBLE_EQ(vectorAngle(heap, c.a, c.b), c.expected) << c.a[0] << " " << c.b[0];
  }
  // At these extreme lengths no zero-vector error may be raised, so nothing is pending and nothing
  // is printed.
  EXPECT_FALSE(heap.pending());
  EXPECT_EQ(out.str(), "");
}

TEST(Rotator, ConvertsBetweenFormsAndKeepsTheRotation) {
  std::ostringstream out;
  TYPE_ROTATOR r;
  const Quaternion q = eulerToQuaternion({0.3, 1.0, -0.7}, 313, out);
  // The values are loaded as a quaternion, the form the later switch to Euler angles converts
  // from.
  std::copy(q.begin(), q.end(), r.rotValues.begin());
  const Vec3 v{1.0, 2.0, -3.0};
  Vec3 expected, body;
  r.convertPos(v, expected, out);
  // Switching to Euler angles rewrites the values in place as phi, theta, psi and zeroes slots 3
  // to 8.
  r.setRotType(kRotEuler, out);
  EXPECT_NEAR(r.rotValues[0], 0.3, 1e-14);
  EXPECT_NEAR(r.rotValues[1], 1.0, 1e-14);
  EXPECT_NEAR(r.rotValues[2], -0.7, 1e-14);
  for (int i = 3; i < 9; ++i) EXPECT_EQ(r.rotValues[i], 0.0);
  // As a matrix, the rotator must still carry v to the same body vector.
  r.setRotType(kRotDcm, out);
  r.convertPos(v, body, out);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(body[i], expected[i], 1e-14);
  r.setRotType(kRotQuaternion, out);
  // Back as a quaternion, the scalar is non-negative and the values equal q.
  EXPECT_GE(r.rotValues[0], 0.0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.rotValues[i], q[i], 1e-14);
  // Type 4 and back leave the values alone.
  const auto held = r.rotValues;
  r.setRotType(kRotNone, out);
  r.setRotType(kRotQuaternion, out);
  EXPECT_EQ(r.rotValues, held);
  EXPECT_TRUE(out.str().empty());
}

// A fresh rotator's values are all zero, so convertPos yields the zero vector with no message. An
// unknown type given to setRotType warns and keeps the quaternion type. With kRotNone or an
// unknown type set directly, convertPos writes nothing, and only the unknown type warns.
TEST(Rotator, FreshRotatorIsZeroAndBadTypesWriteNothing) {
  std::ostringstream out;
  TYPE_ROTATOR r;
  Vec3 body{5, 5, 5};
  r.convertPos({1, 2, 3}, body, out);
  EXPECT_EQ(body, (Vec3{0, 0, 0}));
  r.setRotType(9, out);
  EXPECT_EQ(r.rotType, kRotQuaternion);
  EXPECT_EQ(out.str(), " warning @setRotType\n unknown rotType, rotType = 9\n");
  r.rotType = kRotNone;
  body = {5, 5, 5};
  r.convertPos({1, 2, 3}, body, out);
  EXPECT_EQ(body, (Vec3{5, 5, 5}));
  r.rotType = 7;
  std::ostringstream out2;
  r.convertPos({1, 2, 3}, body, out2);
  EXPECT_EQ(body, (Vec3{5, 5, 5}));
  EXPECT_EQ(out2.str(), " warning @convertPos\n unknown rotType, rotType = 7\n");
}

}  // namespace
}  // namespace kesta
