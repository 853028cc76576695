// Scenario and orbit-determination runs that share a process do not disturb
// each other: two runs on two threads, each with its own run context and
// its own input and output folders, write the files and console lines that
// each writes alone. tools/run-tests also runs this program under
// ThreadSanitizer.
//
// The runs: the sample scenario (examples/scenario) and the scenario of the
// orbit-determination example (examples/od, other satellites and
// accesses); the orbit-determination example as it is, and the same
// without the drag parameter. Each works on copies of the inputs in a
// scratch folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "kesta/core/stop.h"
#include "kesta/context/run_context.h"
#include "kesta/observation/satellite_scenario.h"
#include "kesta/od/od_scenario.h"
#include "support/scratch_path.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;

const fs::path kRepository = KESTA_REPO_DIR;

bool dataPresent() { return fs::exists(kRepository / "KESTA/files/JPLEPH_DE440"); }

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file under `directory`, by its path relative to it, with its bytes;
// the creation time of an OEM (to the second, so it may differ between two
// runs) is left out.
std::map<std::string, std::string> filesUnder(const fs::path& directory) {
  std::map<std::string, std::string> files;
  if (!fs::exists(directory)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = readFile(entry.path());
    if (entry.path().extension() == ".oem") {
      const auto at = bytes.find("CREATION_DATE = ");
      if (at != std::string::npos) bytes.erase(at, bytes.find('\n', at) - at);
    }
    files[fs::relative(entry.path(), directory).string()] = std::move(bytes);
  }
  return files;
}

// What a run leaves: its console lines, how it ended, and its output files.
struct Outcome {
  std::string console;
  std::string ending;
  std::map<std::string, std::string> files;
};

// One run in its own folders (root/input/, root/output/) and context.
struct Run {
  fs::path root;
  std::function<void(RunContext&, const RunFolders&)> body;

  RunFolders folders() const { return {(root / "input/").string(), (root / "output/").string()}; }

  Outcome operator()() const {
    fs::remove_all(root / "output");
    std::ostringstream console;
    RunContext context(console);
    Outcome outcome;
    try {
      body(context, folders());
      outcome.ending = "completed";
    } catch (const ProgramStop& stop) {
      outcome.ending = std::string("stopped: ") + stop.what();
    }
    outcome.console = console.str();
    outcome.files = filesUnder(root / "output");
    return outcome;
  }
};

// A scratch folder per test and process, removed at the end.
class ScratchRoot : public test_support::ScratchFolder {
 public:
  explicit ScratchRoot(const std::string& name) : ScratchFolder("kesta_parallel_" + name) {}
};

void copyInputs(const fs::path& from, const fs::path& root) { test_support::copyFiles(from, root / "input"); }

// The settings of the orbit-determination example, with its observation
// files named by their place in the repository (the runs do not share a
// working directory of their own) and `replace` applied line by line.
void writeOdSettings(const fs::path& root, const std::map<std::string, std::string>& replace) {
  std::ifstream in(kRepository / "examples/od/files/input" / kOdSettingsFileName);
  std::ofstream out(root / "input" / kOdSettingsFileName);
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find("= observations/");
    if (at != std::string::npos) {
      line = line.substr(0, at) + "= " + (kRepository / "examples/od").string() + "/" + line.substr(at + 2);
    }
    for (const auto& [key, value] : replace) {
      if (line.starts_with(key + " =")) line = key + " = " + value;
    }
    out << line << '\n';
  }
}

// Each run alone, then both at once on two threads: the same outcome.
void expectSameOnTwoThreads(const Run& first, const Run& second) {
  const Outcome firstAlone = first();
  const Outcome secondAlone = second();
  ASSERT_EQ(firstAlone.ending, "completed") << firstAlone.console;
  ASSERT_EQ(secondAlone.ending, "completed") << secondAlone.console;
  ASSERT_FALSE(firstAlone.files.empty()) << firstAlone.console;
  ASSERT_FALSE(secondAlone.files.empty()) << secondAlone.console;
  // The two runs are different runs, so that one's leaking into the other
  // would show.
  ASSERT_NE(firstAlone.files, secondAlone.files);

  Outcome firstShared, secondShared;
  std::thread a([&] { firstShared = first(); });
  std::thread b([&] { secondShared = second(); });
  a.join();
  b.join();
  for (const auto& [alone, shared, name] :
       {std::tuple{&firstAlone, &firstShared, "first"}, std::tuple{&secondAlone, &secondShared, "second"}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(shared->ending, alone->ending);
    EXPECT_EQ(shared->console, alone->console);
    ASSERT_EQ(shared->files.size(), alone->files.size());
    for (const auto& [file, bytes] : alone->files) {
      const auto found = shared->files.find(file);
      ASSERT_NE(found, shared->files.end()) << file;
      EXPECT_TRUE(found->second == bytes) << file << " differs";
    }
  }
}

TEST(ParallelRuns, TwoScenarioRunsAtOnceWriteWhatEachWritesAlone) {
  if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  ScratchRoot scratch("scenario_runs");
  const fs::path sample = scratch.path() / "sample";
  const fs::path od = scratch.path() / "od";
  copyInputs(kRepository / "examples/scenario/files/input", sample);
  copyInputs(kRepository / "examples/od/files/input", od);
  const auto simulate = [](RunContext& context, const RunFolders& folders) {
    runObservationSimulation(context, folders, true);
  };
  expectSameOnTwoThreads({sample, simulate}, {od, simulate});
  // Everything stays in the run's own output folder.
  EXPECT_TRUE(fs::exists(sample / "output/obsData/access_LEO_drag_Beijing.txt"));
  EXPECT_TRUE(fs::exists(sample / "output/oem"));
  EXPECT_FALSE(fs::exists(scratch.path() / "files"));
}

TEST(ParallelRuns, TwoOrbitDeterminationsAtOnceGiveWhatEachGivesAlone) {
  if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  ScratchRoot scratch("od_runs");
  const fs::path withDrag = scratch.path() / "drag";
  const fs::path withoutDrag = scratch.path() / "nodrag";
  for (const fs::path& root : {withDrag, withoutDrag}) copyInputs(kRepository / "examples/od/files/input", root);
  writeOdSettings(withDrag, {});
  writeOdSettings(withoutDrag, {{"keyDrag", "0"}});
  const auto determine = [](RunContext& context, const RunFolders& folders) {
    runOrbitDetermination(context, folders);
  };
  expectSameOnTwoThreads({withDrag, determine}, {withoutDrag, determine});
  EXPECT_TRUE(fs::exists(withDrag / "output" / kOdResultFileName));
  EXPECT_TRUE(fs::exists(withoutDrag / "output" / kOdResultFileName));
}

}  // namespace
}  // namespace kesta
