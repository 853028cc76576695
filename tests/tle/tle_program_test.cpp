// The tle_prediction program: usage, refused arguments, the verification
// mode and a catalogue run writing its files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/stop.h"
#include "kesta/tle/tle_program.h"

namespace kesta::tle {
namespace {

// The exit status and the two captured streams of one program run.
struct ProgramRun {
  int status;
  std::string out, err;
};

// Calls the program directly with string streams and catches nothing, so a DataFileError thrown
// for an unreadable file reaches the caller, as the try block further down relies on.
ProgramRun run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = tlePredictionProgram(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(TlePredictionProgram, UsageAndRefusedArguments) {
  // With no arguments the program returns 2, leaves the console empty and prints exactly the usage
  // text on the error stream.
  const ProgramRun usage = run({});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_EQ(usage.err, kTlePredictionUsage);

  // KESTA_TEST_FIXTURES is joined to the path as an adjacent string literal, so it must expand to
  // a quoted string.
  const std::string tle = KESTA_TEST_FIXTURES "/tle/catalogue.tle";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each refused argument list is paired with a fragment of its message, matched as a substring,
  // so the later shard cases give only the tail after the shared wording.
  const Case cases[] = {
      {{tle, "0", "1"}, "expected TLE_FILE FIRST LAST STEP FRAME"},
      {{tle, "0", "1", "0", "2"}, "STEP must not be zero"},
      {{tle, "0", "1", "-0.1", "2"}, "STEP must lead from FIRST to LAST"},
      {{tle, "0", "x1", "0.1", "2"}, "LAST is not a number: \"x1\""},
      {{tle, "0", "1", "0.1", "3"}, "FRAME is 1 (J2000) or 2 (TEME), not \"3\""},
      {{tle, "0", "1", "0.1", "2", "--grav", "85"}, "--grav takes 72, 721 or 84, not \"85\""},
      {{tle, "0", "1", "0.1", "2", "--fast"}, "unknown option \"--fast\""},
      {{tle, "0", "1", "0.1", "2", "--threads", "0"}, "--threads takes a whole number from 1 to 256, not \"0\""},
      {{tle, "0", "1", "0.1", "2", "--threads", "2x"}, "--threads takes a whole number from 1 to 256, not \"2x\""},
      {{"--verification"}, "--verification takes a TLE file"},
      // --shard K/N: whole numbers with 0 <= K < N, nothing else.
      {{tle, "0", "1", "0.1", "2", "--shard"}, "--shard takes K/N, whole numbers with 0 <= K < N, and none was given"},
      {{tle, "0", "1", "0.1", "2", "--shard", "7/7"}, "not \"7/7\" (K is not below N)"},
      {{tle, "0", "1", "0.1", "2", "--shard", "0/0"}, "not \"0/0\" (N is 0)"},
      {{tle, "0", "1", "0.1", "2", "--shard", "-1/3"}, "not \"-1/3\" (K and N are whole numbers of digits only)"},
      {{tle, "0", "1", "0.1", "2", "--shard", "1/3x"}, "not \"1/3x\" (K and N are whole numbers of digits only)"},
      {{tle, "0", "1", "0.1", "2", "--shard", "2"}, "not \"2\" (no '/' between K and N)"},
      {{"--bogus", tle, "0", "1", "0.1", "2"}, "unknown option \"--bogus\""},
  };
  // Every refusal returns 2 and also prints the usage text on the error stream beside the message.
  for (const Case& c : cases) {
    const ProgramRun r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" Usage: tle_prediction"), std::string::npos);
  }
  // A file that cannot be read is left to the program's runner (status 2,
  // see tests/app/program_status_test.cpp).
  try {
    // This call must throw; if control reaches the next line, the missing file went unreported.
    run({"--verification", "no/such/file.tle"});
    ADD_FAILURE() << "no error for a missing file";
  } catch (const DataFileError& e) {
    EXPECT_NE(std::string(e.what()).find("no/such/file.tle"), std::string::npos);
  }
}

TEST(TlePredictionProgram, VerificationModeStartsLikeThePublishedOutput) {
  const ProgramRun r = run({"--verification", KESTA_TEST_FIXTURES "/tle/SGP4-VER.TLE"});
  EXPECT_EQ(r.status, 0);
  std::ifstream expected(KESTA_TEST_FIXTURES "/tle/tcppver.out");
  std::string first, second;
  std::getline(expected, first);
  std::getline(expected, second);
  // Drops a trailing carriage return so a fixture saved with CRLF endings still matches the
  // program's LF output.
  if (!first.empty() && first.back() == '\r') first.pop_back();
  // Compares the header line with its newline; the state line therefore starts at offset
  // first.size() + 1 in the output.
  EXPECT_EQ(r.out.substr(0, first.size() + 1), first + "\n");
  // The state line at epoch is the published line, character for character.
  EXPECT_EQ(r.out.substr(first.size() + 1, second.size()), second.substr(0, second.find_last_not_of("\r") + 1));
}

// Reads in binary so the byte-for-byte comparison below sees line endings unchanged.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A catalogue run writes one ephemeris per object; on three threads it
// writes the same files, byte for byte, and prints the same lines.
TEST(TlePredictionProgram, CatalogueRunWritesFiles) {
  // The program writes under files/output relative to the working directory, so it is switched
  // into each run folder and restored after each run.
  const auto old = std::filesystem::current_path();
  // The folder carries the process id so concurrent test processes keep apart, and it is removed
  // first to drop leftovers from an earlier process with the same id.
  const auto base = std::filesystem::temp_directory_path() / ("kesta_tle_program_" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  std::string firstOut;
  // The one-thread pass is the reference; the three-thread pass is checked against it.
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    const auto dir = base / threads;
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    // The window from 0 to 1 at a step of 0.25 spans five time steps.
    const ProgramRun r = run({KESTA_TEST_FIXTURES "/tle/catalogue.tle", "0", "1", "0.25", "2", "--grav", "72", "--pv0",
                              "--threads", threads});
    std::filesystem::current_path(old);
    EXPECT_EQ(r.status, 0) << r.err;
    // The counts 28 predicted, 4 partial and 1 failed add up to the 33 blocks read.
    EXPECT_NE(r.out.find(" ^_^ 33 objects: 28 predicted, 4 partial (ending early), 1 failed; files in 'files/output/ephTLE/' (33 blocks read, 0 skipped).\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "files/output/ephTLE/Eph_00005.txt"));
    // 20413 is twice in the catalogue: each set has its own file.
    EXPECT_NE(r.out.find(" WARNING: catalogue number 20413 is repeated in the catalogue; this set is written to "
                         "Eph_20413_2.txt. @TLE_orbitPrediction\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "files/output/ephTLE/Eph_20413.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / "files/output/ephTLE/Eph_20413_2.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / "files/output/TLEPV0.txt"));
    std::ifstream eph(dir / "files/output/ephTLE/Eph_00005.txt");
    int lines = 0;
    for (std::string l; std::getline(eph, l);) ++lines;
    // The number of lines expected in Eph_00005.txt for this window.
    EXPECT_EQ(lines, 5);
    // The first pass only records its console text; later passes must print the same text.
    if (firstOut.empty()) {
      firstOut = r.out;
      continue;
    }
    EXPECT_EQ(r.out, firstOut);
    int compared = 0;
    // Walks every regular file of the one-thread run and compares it with the file at the same
    // relative path in this run's folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base / "1" / "files")) {
      if (!entry.is_regular_file()) continue;
      const auto other = dir / std::filesystem::relative(entry.path(), base / "1");
      EXPECT_EQ(fileText(entry.path()), fileText(other)) << other;
      ++compared;
    }
    // A lower bound on the files compared, so a missing or nearly empty output tree cannot pass
    // the loop vacuously.
    EXPECT_GE(compared, 29);
  }
  // Removes both run folders after the last pass.
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace kesta::tle
