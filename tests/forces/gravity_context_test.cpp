// The gravity field of a run context rotates with that context's own
// Earth-orientation tables and nutation: two contexts over data directories
// whose UT1 - UTC differ give different fields, each the field of its own
// rotation, and neither reaches the command line's context.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "kesta/context/data_context.h"
#include "kesta/context/run_context.h"
#include "kesta/forces/force_terms.h"
#include "kesta/forces/gravity.h"
#include "support/data_directory_copy.h"
#include "support/scratch_path.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;

double distance(const Vec3& a, const Vec3& b) {
  return norm(Vec3{a[0] - b[0], a[1] - b[1], a[2] - b[2]});
}

TEST(GravityOfAContext, RotatesWithItsOwnEarthOrientation) {
  if (!fs::exists(defaultDataFile(data_file::kGravity))) GTEST_SKIP() << "KESTA/files not present";
  const fs::path scratch = test_support::scratchPath("kesta_gravity_ut1");
  const std::string shifted = test_support::linkDataDirectory(kDefaultDataDirectory, scratch);
  test_support::shiftUt1(scratch, data_file::kEarthOrientation, 0.01);  // 10 ms: about 4.6 m at the equator

  std::ostringstream consoleA, consoleB;
  RunContext shipped(consoleA);
  RunContext other(consoleB, shifted);
  const Vec3 rKm{5000.0, 3000.0, 3500.0};
  for (double mjdUtc : {59215.375, 59274.0, 59800.8}) {
    SCOPED_TRACE(mjdUtc);
    const Vec3 a = aspherical_perturbation(shipped, mjdUtc, 50, 1, rKm);
    const Vec3 b = aspherical_perturbation(other, mjdUtc, 50, 1, rKm);
    EXPECT_NE(a, b) << "the rotation of the other data directory";
    EXPECT_LT(distance(a, b), 1e-6 * norm(a)) << "but only by the UT1 change";
    // Each is the field of its own coefficients at its own rotation.
    EXPECT_EQ(a, gravityPerturbation(shipped.gravityCoefficients(), shipped.inertialToFixed(mjdUtc), 50, 1, rKm));
    EXPECT_EQ(b, gravityPerturbation(other.gravityCoefficients(), other.inertialToFixed(mjdUtc), 50, 1, rKm));
    // A fresh context over the other directory gives the same, whatever ran before.
    std::ostringstream consoleC;
    RunContext fresh(consoleC, shifted);
    EXPECT_EQ(aspherical_perturbation(fresh, mjdUtc, 50, 1, rKm), b);
  }
  EXPECT_EQ(consoleA.str(), "");
  EXPECT_EQ(consoleB.str(), "");
  fs::remove_all(scratch);
}

// Outside the repository a context over a copied data directory needs no
// file under the working directory's KESTA/files/.
TEST(GravityOfAContext, ReadsOnlyItsOwnDataDirectory) {
  if (!fs::exists(defaultDataFile(data_file::kGravity))) GTEST_SKIP() << "KESTA/files not present";
  const fs::path scratch = test_support::scratchPath("kesta_gravity_elsewhere");
  const std::string copy = test_support::linkDataDirectory(kDefaultDataDirectory, scratch / "data");
  const fs::path previous = fs::current_path();
  fs::current_path(scratch);  // no KESTA/files/ here
  std::ostringstream console;
  RunContext context(console, copy);
  Vec3 a{};
  EXPECT_NO_THROW(a = aspherical_perturbation(context, 59274.0, 20, 1, {7000.0, 0.0, 100.0}));
  fs::current_path(previous);
  EXPECT_GT(norm(a), 0.0);
  fs::remove_all(scratch);
}

// The order message goes to the context's console, on every such call.
TEST(GravityOfAContext, OrderAboveFiftyIsReportedOnTheContextsConsole) {
  if (!fs::exists(defaultDataFile(data_file::kGravity))) GTEST_SKIP() << "KESTA/files not present";
  std::ostringstream console;
  RunContext context(console);
  const Vec3 rKm{6600.0, 1200.0, -900.0};
  testing::internal::CaptureStdout();
  const Vec3 at51 = aspherical_perturbation(context, 59274.0, 51, 1, rKm);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(console.str(), " Invalid order @subroutine aspherical_perturbation\n order = 51 while maximum is 50\n");
  EXPECT_EQ(at51, aspherical_perturbation(context, 59274.0, 50, 1, rKm));
}

}  // namespace
}  // namespace kesta
