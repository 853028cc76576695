// Run contexts on several threads over data contexts: each thread gives what
// its data directory gives alone, including the gravity field's rotation,
// and a data context shared by threads loads each table once. tools/run-tests
// runs this program under ThreadSanitizer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kesta/context/data_context.h"
#include "kesta/context/run_context.h"
#include "kesta/forces/force_terms.h"
#include "kesta/orientation/orientation.h"
#include "support/data_directory_copy.h"
#include "support/scratch_path.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;

bool dataPresent() { return fs::exists(defaultDataFile(data_file::kGravity)); }

// Gravity perturbations and rotations over a day at 10-minute steps.
struct Results {
  std::vector<Vec3> gravity;
  std::vector<Mat3> rotation;
};

Results evaluate(RunContext& context) {
  Results results;
  const Vec3 rKm{5000.0, 3000.0, 3500.0};
  for (int k = 0; k < 144; ++k) {
    const double mjdUtc = 59274.0 + k / 144.0;
    results.gravity.push_back(aspherical_perturbation(context, mjdUtc, 50, 1, rKm));
    results.rotation.push_back(context.inertialToFixed(mjdUtc));
  }
  return results;
}

Results evaluateAlone(const std::string& directory) {
  std::ostringstream console;
  RunContext context(console, directory);
  return evaluate(context);
}

TEST(DataContextThreads, TwoDirectoriesOnTwoThreadsGiveWhatEachGivesAlone) {
  if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  const fs::path scratch = test_support::scratchPath("kesta_threads_ut1");
  const std::string shifted = test_support::linkDataDirectory(kDefaultDataDirectory, scratch);
  test_support::shiftUt1(scratch, data_file::kEarthOrientation, 0.01);
  const std::vector<std::string> directories{kDefaultDataDirectory, shifted};
  std::vector<Results> alone;
  for (const std::string& directory : directories) alone.push_back(evaluateAlone(directory));

  std::vector<Results> threaded(directories.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < directories.size(); ++t) {
    threads.emplace_back([&, t] {
      std::ostringstream console;
      RunContext context(std::make_shared<const DataContext>(directories[t]), console);
      threaded[t] = evaluate(context);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < directories.size(); ++t) {
    SCOPED_TRACE(directories[t]);
    EXPECT_EQ(threaded[t].gravity, alone[t].gravity);
    EXPECT_EQ(threaded[t].rotation, alone[t].rotation);
  }
  EXPECT_NE(alone[0].gravity, alone[1].gravity) << "the UT1 shift changes the field's rotation";
  fs::remove_all(scratch);
}

// Two threads make their contexts over one data context that has loaded
// nothing: the first uses race to load, each table is read once and both
// threads see the same tables and results.
TEST(DataContextThreads, ASharedDataContextLoadsOnceForAllThreads) {
  if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  const auto data = std::make_shared<const DataContext>();
  std::vector<Results> results(2);
  std::vector<const GravityCoefficients*> gravity(2);
  std::vector<const NutationCoefficients*> nutation(2);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      std::ostringstream console;
      RunContext context(data, console);
      results[t] = evaluate(context);
      gravity[t] = &context.gravityCoefficients();
      nutation[t] = &context.nutation();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(gravity[0], gravity[1]);
  EXPECT_EQ(nutation[0], nutation[1]);
  EXPECT_EQ(results[0].gravity, results[1].gravity);
  EXPECT_EQ(results[0].gravity, evaluateAlone(kDefaultDataDirectory).gravity);
}

}  // namespace
}  // namespace kesta
