// Orbit determination on observations handed over in memory: the rows read
// from the example's observation files give exactly the run on the files
// (console and result file), a repeated row is used once, and observations
// the run cannot use are refused before a result is written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/api/kesta.h"
#include "kesta/od/od_scenario.h"
#include "support/scratch_path.h"

namespace {

namespace api = kesta::api;
namespace fs = std::filesystem;

const std::string kData = KESTA_REPO_DIR "/KESTA/files/";
const fs::path kExample = KESTA_REPO_DIR "/examples/od";

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The accesses of the example's settings: position, type (object_accesses)
// and observation file.
struct ExampleAccess {
  int access;
  int type;
  const char* file;
};
constexpr ExampleAccess kAccesses[] = {
    {1, 12, "leo_beijing_radar.txt"}, {3, 13, "leo_sanya_range.txt"},       {4, 14, "meo_gnss.txt"},
    {5, 17, "leo_from_geo_range_rate.txt"}, {8, 11, "leo_from_meo_radec.txt"},
};

// The example's input with the observation files named by absolute paths
// (the run reads them relative to the working directory), and two output
// folders.
class OdInMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    kesta::test_support::copyFiles(kExample / "files/input", input());
    std::istringstream settings(readText(kExample / "files/input" / kesta::kOdSettingsFileName));
    std::ofstream out(input() / kesta::kOdSettingsFileName);
    for (std::string line; std::getline(settings, line);) {
      if (line.starts_with("obsDataFN_")) {
        const auto at = line.find("observations/");
        line = line.substr(0, at) + (kExample / line.substr(at)).string();
      }
      out << line << '\n';
    }
    fs::create_directories(scratch_.path() / "byFiles");
    fs::create_directories(scratch_.path() / "inMemory");
  }

  fs::path input() const { return scratch_.path() / "input"; }
  api::ScenarioFolders folders(const char* output) const {
    return {input().string() + "/", (scratch_.path() / output).string() + "/"};
  }
  fs::path result(const char* output) const { return scratch_.path() / output / kesta::kOdResultFileName; }

  // The rows of the example's files as the file run reads them.
  static std::vector<api::AccessObservations> fileRows() {
    std::vector<api::AccessObservations> given;
    for (const ExampleAccess& a : kAccesses) {
      const kesta::ObservationRows rows =
          kesta::readOdObservationFile((kExample / "observations" / a.file).string(), a.type, a.access);
      api::AccessObservations& g = given.emplace_back();
      g.access = a.access;
      g.type = a.type;
      for (const kesta::TYPE_T& t : rows.epochs) g.epochs.push_back({t.day, t.sec, api::TimeScale::UTC});
      g.values = rows.values;
    }
    return given;
  }

  kesta::test_support::ScratchFolder scratch_{"kesta_od_in_memory"};
};

TEST_F(OdInMemory, RowsOfTheFilesGiveTheFileRun) {
  const api::Data data = api::Data::open(kData);
  // One output folder for both runs: the console names the result file.
  const std::string byFiles = api::determineOrbits(data, folders("byFiles"));
  ASSERT_TRUE(fs::exists(result("byFiles")));
  const std::string resultByFiles = readText(result("byFiles"));
  fs::remove(result("byFiles"));
  const std::vector<api::AccessObservations> given = fileRows();
  const std::string inMemory = api::determineOrbits(data, folders("byFiles"), given);
  EXPECT_EQ(inMemory, byFiles);
  EXPECT_EQ(readText(result("byFiles")), resultByFiles);

  // A row given twice is used once (with a warning naming both rows), and
  // the estimate is the same; an access without rows is not used.
  std::vector<api::AccessObservations> repeated = given;
  api::AccessObservations& range = repeated[1];  // access 3, one value per epoch
  ASSERT_GE(range.epochs.size(), 2u);
  range.epochs.push_back(range.epochs[1]);
  range.values.push_back(range.values[1]);
  const std::string again = api::determineOrbits(data, folders("inMemory"), repeated);
  EXPECT_NE(again.find("access 3: 1 observation row(s) repeat an earlier row and are used once (given row " +
                       std::to_string(range.epochs.size()) + " repeats given row 2)"),
            std::string::npos)
      << again;
  EXPECT_EQ(readText(result("inMemory")), resultByFiles);
}

TEST_F(OdInMemory, AccessWithoutRowsOrNotListedIsNotUsed) {
  const api::Data data = api::Data::open(kData);
  std::vector<api::AccessObservations> given = fileRows();
  given.pop_back();                       // access 8
  given.push_back({2, 11, {}, {}});       // an access the settings do not list
  const std::string console = api::determineOrbits(data, folders("inMemory"), given);
  EXPECT_NE(console.find("access 8 has no observations given; it is not used"), std::string::npos) << console;
  EXPECT_NE(console.find("the observations given for access 2 are not used"), std::string::npos) << console;
  EXPECT_TRUE(fs::exists(result("inMemory")));
}

// Each refusal: what is changed in the example's rows, and words of the text.
struct Refusal {
  const char* name;
  void (*change)(std::vector<api::AccessObservations>&);
  const char* words;
};

TEST_F(OdInMemory, UnusableObservationsAreRefusedBeforeAResult) {
  const api::Data data = api::Data::open(kData);
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const Refusal refusals[] = {
      {"a value short", [](auto& g) { g[0].values.pop_back(); }, "but an epoch of type 12"},
      {"values of another type's width", [](auto& g) { g[1].values.resize(g[1].epochs.size() * 2); },
       "holds 1"},
      {"wrong type", [](auto& g) { g[2].type = 15; }, "are of type 15, but the access is of type 14"},
      {"unknown type", [](auto& g) { g[2].type = 99; }, "are of type 99"},
      {"NaN value", [](auto& g) { g[3].values[5] = nan; }, "row 3 holds a value that is not a finite number"},
      {"infinite epoch", [](auto& g) { g[4].epochs[0].seconds = std::numeric_limits<double>::infinity(); },
       "is not a finite number"},
      {"access twice", [](auto& g) { g.push_back(g[0]); }, "access 1 is given twice"},
      {"no access of the scenario", [](auto& g) { g[0].access = 9; }, "not an access of the scenario (1 to 8)"},
  };
  for (const Refusal& r : refusals) {
    std::vector<api::AccessObservations> given = fileRows();
    r.change(given);
    try {
      (void)api::determineOrbits(data, folders("inMemory"), given);
      ADD_FAILURE() << r.name << ": no error";
    } catch (const kesta::KestaError& e) {
      EXPECT_EQ(e.code(), 16) << r.name;
      EXPECT_NE(std::string(e.what()).find(r.words), std::string::npos) << r.name << ": " << e.what();
    }
    EXPECT_FALSE(fs::exists(result("inMemory"))) << r.name;
  }
}

}  // namespace
