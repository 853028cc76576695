// tle_prediction under bad input and failing writes: inputs without a
// usable element set, broken blocks in the middle of a catalogue, the
// two-line layout, repeated catalogue numbers, full disks, and the frame of
// TLEPV0.txt beside --kpl0. The run's exception is mapped to the status the
// programs' runner gives it (DataFileError and OutputFileError: 2, message
// on the error stream).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/stop.h"
#include "kesta/tle/tle_program.h"
#include "support/scratch_path.h"

namespace kesta::tle {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status;
  std::string out, err;
};

// Runs the program in `dir` as its runner does for the file errors.
ProgramRun runIn(const fs::path& dir, const std::vector<std::string>& args) {
  const auto old = fs::current_path();
  fs::current_path(dir);
  std::ostringstream out, err;
  ProgramRun run{0, {}, {}};
  try {
    run.status = tlePredictionProgram(args, out, err);
  } catch (const DataFileError& e) {
    err << e.what() << '\n';
    run.status = 2;
  } catch (const OutputFileError& e) {
    err << e.what() << '\n';
    run.status = 2;
  }
  fs::current_path(old);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A scratch folder per test and process, removed at the end.
class Scratch : public test_support::ScratchFolder {
 public:
  explicit Scratch(const std::string& name) : ScratchFolder("kesta_tle_input_" + name) {}
};

const std::string k5a = "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753";
const std::string k5b = "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667";
const std::string k6251a = "1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3985";
const std::string k6251b = "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6774";
const std::string k4632a = "1 04632U 70093B   04031.91070959 -.00000084  00000-0  10000-3 0  9955";
const std::string k4632b = "2 04632  11.4628 273.1101 1450506 207.6000 143.9350  1.20231981 44145";

// Line 1 with another epoch (year and day, columns 19-32).
std::string withEpoch(std::string line1, const std::string& epoch) { return line1.replace(18, 14, epoch); }

const std::string kGoodCatalogue =
    "OBJECT A\n" + k5a + "\n" + k5b + "\n" + "OBJECT B\n" + k6251a + "\n" + k6251b + "\n";

// Each input or output fault: status, a fragment of the message (on the
// error stream for status 2, else on the console), the files that must or
// must not be there afterwards. A status-2 run never prints the success line.
TEST(TlePredictionInput, StatusMessageAndFilesPerFault) {
  const fs::path devFull = "/dev/full";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> setup;  // makes "in.tle" (and any trap) in the run directory
    std::vector<std::string> extra;              // options after FRAME
    int status;
    std::vector<std::string> fragments;
    std::vector<std::string> present, absent;
  };
  auto input = [](const std::string& text) { return [text](const fs::path& d) { writeText(d / "in.tle", text); }; };
  auto full = [&](const std::string& file) {
    return [file](const fs::path& d) {
      writeText(d / "in.tle", kGoodCatalogue);
      fs::create_directories(d / "files/output/ephTLE");
      fs::create_symlink("/dev/full", d / "files/output" / file);
    };
  };
  // A catalogue with one broken block of each kind between good ones, in
  // both layouts (lines numbered in the comments).
  const std::string mixed = "GOOD\n" + k5a + "\n" + k5b + "\n" +                         // 1-3
                            k6251a + "\n" + k6251b + "\n" +                              // 4-5, no name
                            "TAB\n" + k4632a + "\n" + "2 04632\t" + k4632b.substr(8) + "\n" +  // 6-8
                            "CUT52\n" + k4632a.substr(0, 52) + "\n" + k4632b + "\n" +    // 9-11
                            "DAY0\n" + withEpoch(k6251a, "06000.50000000") + "\n" + k6251b + "\n" +    // 12-14
                            "DAY400\n" + withEpoch(k6251a, "06400.00000000") + "\n" + k6251b + "\n" +  // 15-17
                            "DAY366\n" + withEpoch(k6251a, "06366.50000000") + "\n" + k6251b + "\n" +  // 18-20
                            "LEAP366\n" + withEpoch(k4632a, "04366.50000000") + "\n" + k4632b + "\n" + // 21-23
                            "DAY999\n" + withEpoch(k6251a, "06999.99999999") + "\n" + k6251b + "\n" +  // 24-26
                            "LAST\n" + k5a + "\n";                                        // 27-28, cut
  const std::vector<Case> cases = {
      {"a directory", [](const fs::path& d) { fs::create_directory(d / "in.tle"); }, {}, 2,
       {"Error: data file \"in.tle\": is a directory, not a TLE file"}, {}, {"files"}},
      {"an empty file", input(""), {}, 2, {"Error: data file \"in.tle\": holds no element set"}, {}, {"files"}},
      {"blank lines only", input("\n  \r\n\n"), {}, 2, {"holds no element set"}, {}, {"files"}},
      {"a garbage file", input("hello\nworld\n\x01\x02\x03\n"), {}, 2,
       {"Error: data file \"in.tle\": holds no readable element set (3 blocks skipped)",
        " WARNING: TLE block at line 3 skipped (the file ends after the name line)."}, {}, {"files"}},
      {"only broken blocks", input("X\n" + k5a.substr(0, 52) + "\n" + k5b + "\n"), {}, 2,
       {"holds no readable element set (1 block skipped)",
        " WARNING: TLE block at line 1 skipped (element line 1 has 52 of its 69 columns)."},
       {}, {"files"}},
      {"the two-line layout", input(k5a + "\n" + k5b + "\n" + k6251a + "\n" + k6251b + "\n" + k4632a + "\n" +
                                    k4632b + "\n"),
       {}, 0,
       {" ^_^ 3 objects: 3 predicted, 0 partial (ending early), 0 failed; files in 'files/output/ephTLE/' (3 blocks read, 0 skipped).\n"},
       {"files/output/ephTLE/Eph_00005.txt", "files/output/ephTLE/Eph_06251.txt",
        "files/output/ephTLE/Eph_04632.txt"},
       {}},
      {"broken blocks among good ones", input(mixed), {}, 0,
       {" WARNING: TLE block at line 6 skipped (element line 2 holds a tab in column 8). @subroutine TLE_readFile\n",
        " WARNING: TLE block at line 9 skipped (element line 1 has 52 of its 69 columns).",
        " WARNING: TLE block at line 12 skipped (epoch day 0.50000000 outside 1 to 365.99999999 of 2006).",
        " WARNING: TLE block at line 15 skipped (epoch day 400.00000000 outside 1 to 365.99999999 of 2006).",
        " WARNING: TLE block at line 18 skipped (epoch day 366.50000000 outside 1 to 365.99999999 of 2006).",
        " WARNING: TLE block at line 24 skipped (epoch day 999.99999999 outside 1 to 365.99999999 of 2006).",
        " WARNING: TLE block at line 27 skipped (the file ends before element line 2).",
        " ^_^ 3 objects: 3 predicted, 0 partial (ending early), 0 failed; files in 'files/output/ephTLE/' (10 blocks read, 7 skipped).\n"},
       {"files/output/ephTLE/Eph_00005.txt", "files/output/ephTLE/Eph_06251.txt",
        "files/output/ephTLE/Eph_04632.txt"},
       {}},
      {"an ephemeris file on a full disk", full("ephTLE/Eph_06251.txt"), {}, 2,
       {"Error: output file \"files/output/ephTLE/Eph_06251.txt\": write failed"}, {}, {}},
      {"an ephemeris file on a full disk, two threads", full("ephTLE/Eph_00005.txt"), {"--threads", "2"}, 2,
       {"Error: output file \"files/output/ephTLE/Eph_00005.txt\": write failed"}, {}, {}},
      {"TLEPV0.txt on a full disk", full("TLEPV0.txt"), {"--pv0"}, 2,
       {"Error: output file \"files/output/TLEPV0.txt\": write failed"}, {}, {}},
      {"TLEkpl0.txt on a full disk", full("TLEkpl0.txt"), {"--kpl0", "--grav", "72"}, 2,
       {"Error: output file \"files/output/TLEkpl0.txt\": write failed"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool needsDevFull = c.status == 2 && !c.fragments.empty() && c.fragments[0].find("write failed") !=
                                                                           std::string::npos;
    if (needsDevFull && !fs::exists(devFull)) continue;  // no full device here
    Scratch dir("table");
    // The elements at epoch are J2000: the frame cells read their data here.
    fs::create_directory_symlink(std::string(KESTA_REPO_DIR) + "/KESTA", dir.path() / "KESTA");
    c.setup(dir.path());
    std::vector<std::string> args = {"in.tle", "0", "0.5", "0.25", "2"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProgramRun r = runIn(dir.path(), args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    const std::string& where = c.status == 0 ? r.out : r.err;
    for (const std::string& fragment : c.fragments) {
      const std::string& text = fragment.find("WARNING") != std::string::npos ? r.out : where;
      EXPECT_NE(text.find(fragment), std::string::npos) << fragment << "\n--- out:\n" << r.out << "--- err:\n" << r.err;
    }
    if (c.status != 0) {
      EXPECT_EQ(r.out.find(" ^_^ "), std::string::npos) << r.out;
    }
    for (const std::string& file : c.present) EXPECT_TRUE(fs::exists(dir.path() / file)) << file;
    for (const std::string& file : c.absent) EXPECT_FALSE(fs::exists(dir.path() / file)) << file;
  }
}

// The verification mode refuses a directory and a file without an element
// set as the catalogue run does.
TEST(TlePredictionInput, VerificationNeedsAnElementSet) {
  Scratch dir("verification");
  writeText(dir.path() / "empty.tle", "");
  writeText(dir.path() / "garbage.tle", "# only a comment\nhello\n");
  fs::create_directory(dir.path() / "folder.tle");
  struct Case {
    const char* file;
    const char* message;
  };
  for (const Case& c : {Case{"empty.tle", "Error: data file \"empty.tle\": holds no element set"},
                        Case{"garbage.tle", "Error: data file \"garbage.tle\": holds no element set"},
                        Case{"folder.tle", "Error: data file \"folder.tle\": is a directory, not a TLE file"}}) {
    const ProgramRun r = runIn(dir.path(), {"--verification", c.file});
    EXPECT_EQ(r.status, 2) << c.file;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// The same catalogue number twice: each set keeps its own file, equal to
// the file of a run of that set alone, whatever the number of threads.
TEST(TlePredictionInput, RepeatedCatalogueNumberKeepsBothSets) {
  Scratch dir("repeat");
  const std::string second = withEpoch(k5a, "00180.50000000");
  writeText(dir.path() / "first.tle", "FIRST\n" + k5a + "\n" + k5b + "\n");
  writeText(dir.path() / "second.tle", "SECOND\n" + second + "\n" + k5b + "\n");
  writeText(dir.path() / "both.tle", "FIRST\n" + k5a + "\n" + k5b + "\n" + k6251a + "\n" + k6251b + "\n" +
                                         "SECOND\n" + second + "\n" + k5b + "\n");
  const std::vector<std::string> window = {"0", "1", "0.125", "2"};
  auto runFile = [&](const std::string& file, const std::string& threads) {
    std::vector<std::string> args = {file};
    args.insert(args.end(), window.begin(), window.end());
    args.insert(args.end(), {"--threads", threads});
    return runIn(dir.path(), args);
  };
  const fs::path eph = dir.path() / "files/output/ephTLE";
  ASSERT_EQ(runFile("first.tle", "1").status, 0);
  const std::string firstText = fileText(eph / "Eph_00005.txt");
  ASSERT_EQ(runFile("second.tle", "1").status, 0);
  const std::string secondText = fileText(eph / "Eph_00005.txt");
  ASSERT_NE(firstText, secondText);
  for (const char* threads : {"1", "2", "3"}) {
    SCOPED_TRACE(threads);
    fs::remove_all(dir.path() / "files");
    const ProgramRun r = runFile("both.tle", threads);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" WARNING: catalogue number 5 is repeated in the catalogue; this set is written to "
                         "Eph_00005_2.txt. @TLE_orbitPrediction\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" ^_^ 3 objects: 3 predicted, 0 partial (ending early), 0 failed; files in 'files/output/ephTLE/' (3 blocks read, 0 skipped)."),
              std::string::npos)
        << r.out;
    EXPECT_EQ(fileText(eph / "Eph_00005.txt"), firstText);
    EXPECT_EQ(fileText(eph / "Eph_00005_2.txt"), secondText);
    EXPECT_TRUE(fs::exists(eph / "Eph_06251.txt"));
  }
}

// --pv0 beside --kpl0 leaves TLEPV0.txt in the frame asked, and its first
// line names that frame.
TEST(TlePredictionInput, StatesAtEpochInTheFrameAsked) {
  Scratch dir("frame");
  fs::create_directory_symlink(std::string(KESTA_REPO_DIR) + "/KESTA", dir.path() / "KESTA");
  writeText(dir.path() / "in.tle", kGoodCatalogue);
  const fs::path pv0 = dir.path() / "files/output/TLEPV0.txt";
  auto pv0Of = [&](const std::vector<std::string>& args) {
    fs::remove_all(dir.path() / "files");
    const ProgramRun r = runIn(dir.path(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    return fileText(pv0);
  };
  const std::string temeOnly = pv0Of({"in.tle", "0", "0", "1", "2", "--pv0"});
  const std::string temeWithKpl0 = pv0Of({"in.tle", "0", "0", "1", "2", "--pv0", "--kpl0"});
  EXPECT_TRUE(fs::exists(dir.path() / "files/output/TLEkpl0.txt"));
  const std::string j2000 = pv0Of({"in.tle", "0", "0", "1", "1", "--pv0", "--kpl0"});
  EXPECT_EQ(temeWithKpl0, temeOnly);
  EXPECT_EQ(temeOnly.rfind("# states at epoch in TEME: ", 0), 0u) << temeOnly;
  EXPECT_EQ(j2000.rfind("# states at epoch in J2000: ", 0), 0u) << j2000;
  // The states differ between the frames (by the precession since 2000 and more).
  EXPECT_NE(temeOnly.substr(temeOnly.find('\n')), j2000.substr(j2000.find('\n')));
}

}  // namespace
}  // namespace kesta::tle
