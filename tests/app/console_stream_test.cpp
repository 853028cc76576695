// Whole runs of each kind through a console of their own: an orbit
// prediction with every force term on, a TLE catalogue prediction in J2000
// on two threads, a scenario run and an orbit determination. Each run's
// lines reach the stream it was given and nothing reaches std::cout (its
// buffer is swapped for a capture during the run), so a library caller that
// hands in a stream gets all of the output and the process's standard output
// stays its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/app/run_driver.h"
#include "kesta/context/data_context.h"
#include "kesta/context/run_context.h"
#include "kesta/observation/satellite_scenario.h"
#include "kesta/od/od_scenario.h"
#include "kesta/tle/tle.h"
#include "kesta/tle/tle_prediction.h"
#include "support/scratch_path.h"
#include "support/console_capture.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;
using test_support::ConsoleCapture;

const fs::path kRepository = KESTA_REPO_DIR;
const std::string kDataDirectory = (kRepository / "KESTA/files/").string();

bool dataPresent() { return fs::exists(kRepository / "KESTA/files/JPLEPH_DE440"); }

// A scratch folder per test and process, removed at the end.
class ScratchRoot : public test_support::ScratchFolder {
 public:
  explicit ScratchRoot(const std::string& name) : ScratchFolder("kesta_console_" + name) {}
};

void copyInputs(const fs::path& from, const fs::path& root) { test_support::copyFiles(from, root / "input"); }

RunFolders foldersUnder(const fs::path& root) {
  return {(root / "input/").string(), (root / "output/").string()};
}

class ConsoleOfItsOwn : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  }
};

TEST_F(ConsoleOfItsOwn, OrbitPredictionWithEveryForceTerm) {
  ScratchRoot scratch("prediction");
  const std::string ephemerisFile = (scratch.path() / "eph.txt").string();
  // Ten minutes at 60 s, degree and order 20 with tesseral terms, and every
  // force switch on (drag, radiation pressure, Sun, Moon, tides, relativity).
  std::vector<std::string> args = {"orbit_prediction", "2023 01 01 12 00 00.000", "6878 0.001 97.4 120 90 0",
                                   "2023 01 01 12 10 00.000", "60", ephemerisFile, "2", "2.2", "0.02", "130",
                                   "15", "0.3", "0.02", "20", "1", "1", "1", "1", "1", "1", "1", "1"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());

  std::ostringstream console;
  RunContext context(console, kDataDirectory);
  ConsoleCapture standardOutput;
  EXPECT_EQ(runOrbitPrediction(static_cast<int>(argv.size()), argv.data(), console, context), 0);
  EXPECT_EQ(standardOutput.text(), "");
  EXPECT_NE(console.str().find(" satellite number: 1\n"), std::string::npos) << console.str();
  EXPECT_NE(console.str().find(" Orbit prediction completed successfully.\n"), std::string::npos) << console.str();
  EXPECT_TRUE(fs::exists(ephemerisFile));
}

TEST_F(ConsoleOfItsOwn, TleCataloguePredictionInJ2000OnTwoThreads) {
  ScratchRoot scratch("tle");
  std::ostringstream console;
  tle::TleOptions options(console);
  options.outputDir = scratch.path().string() + "/";
  fs::create_directories(scratch.path() / "ephTLE");
  tle::TlePredictionSettings settings;
  settings.threads = 2;
  settings.progress = false;
  settings.data = std::make_shared<const DataContext>(kDataDirectory, &console);

  ConsoleCapture standardOutput;
  std::vector<tle::TYPE_TLE> records = tle::readTleFile(KESTA_TEST_FIXTURES "/tle/catalogue.tle", options);
  ASSERT_FALSE(records.empty());
  const std::vector<double> days{0.0, 0.25, 0.5};
  tle::TLE_orbitPrediction(static_cast<std::int32_t>(records.size()), records, days, 1, true, true, options,
                           settings);
  tle::TLE_kpl0(static_cast<std::int32_t>(records.size()), records, true, options, settings);
  EXPECT_EQ(standardOutput.text(), "");
  EXPECT_NE(console.str(), "");
  EXPECT_FALSE(fs::is_empty(scratch.path() / "ephTLE"));
}

TEST_F(ConsoleOfItsOwn, ScenarioRun) {
  ScratchRoot scratch("scenario");
  copyInputs(kRepository / "examples/scenario/files/input", scratch.path());
  std::ostringstream console;
  RunContext context(console, kDataDirectory);
  ConsoleCapture standardOutput;
  runObservationSimulation(context, foldersUnder(scratch.path()), true);
  EXPECT_EQ(standardOutput.text(), "");
  EXPECT_NE(console.str(), "");
  EXPECT_TRUE(fs::exists(scratch.path() / "output/obsData/access_LEO_drag_Beijing.txt"));
}

TEST_F(ConsoleOfItsOwn, OrbitDetermination) {
  ScratchRoot scratch("od");
  copyInputs(kRepository / "examples/od/files/input", scratch.path());
  // The settings name their observation files relative to examples/od; the
  // copy names them by their place in the repository.
  {
    std::ifstream in(kRepository / "examples/od/files/input" / kOdSettingsFileName);
    std::ofstream out(scratch.path() / "input" / kOdSettingsFileName);
    std::string line;
    while (std::getline(in, line)) {
      const auto at = line.find("= observations/");
      if (at != std::string::npos) {
        line = line.substr(0, at) + "= " + (kRepository / "examples/od").string() + "/" + line.substr(at + 2);
      }
      out << line << '\n';
    }
  }
  std::ostringstream console;
  RunContext context(console, kDataDirectory);
  ConsoleCapture standardOutput;
  runOrbitDetermination(context, foldersUnder(scratch.path()));
  EXPECT_EQ(standardOutput.text(), "");
  EXPECT_NE(console.str(), "");
  EXPECT_TRUE(fs::exists(scratch.path() / "output" / kOdResultFileName));
}

}  // namespace
}  // namespace kesta
