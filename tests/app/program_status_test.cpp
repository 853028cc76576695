// The exit statuses of the four built programs, from the one table of
// kesta/core/exit_status.h: each case runs a program in a fresh working
// directory and checks its status and the first line of its standard error.
//   0 success (and orbit_prediction's refused arguments)
//   1 run stopped by the model
//   2 bad data, bad input file, unwritable output, refused argument
//   3 internal fault
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_path.h"

namespace {

namespace fs = std::filesystem;

// KESTA_REPO_DIR is a preprocessor macro holding the repository root. The shipped data and the
// example inputs are taken from under it.
const fs::path kRepo = KESTA_REPO_DIR;
const fs::path kShippedData = kRepo / "KESTA" / "files";

// The file is read whole in binary. A file that cannot be opened yields an empty string, because
// the stream fails before the iterators read anything.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where the data come from in a case.
enum class Data {
  kWorkingDirectory,  // KESTA -> the repository's KESTA, KESTA_DATA_DIR unset
  kEnvironment,       // no KESTA/, KESTA_DATA_DIR = the shipped data
  kMissing,           // no KESTA/, KESTA_DATA_DIR = an empty directory
  kDamaged,           // no KESTA/, KESTA_DATA_DIR = the shipped data with a damaged EOP file
};

// What the working directory holds besides.
enum class Input {
  // Nothing is added, so the program finds no files/ folder in its working directory.
  kNothing,
  kScenario,       // the sample scenario's files/input/
  kOd,             // the OD example's files/ and observations/
  kOdBadSatellites,  // the same with a satellites file that holds no count
  kOutputBlocked,  // a regular file named files/output
  kFileBlocked,    // a folder in place of files/output/ephTLE/Eph_00005.txt
  // The sample scenario with one fault:
  kScenarioStationObservesStation,  // an access from a station to a station
  kScenarioBadSatellite,            // a satellite with e = 1.5
  kScenarioNoStations,              // no stations file
  kScenarioOutputBlocked,           // a regular file named files/output
  kScenarioFullDisk,                // the first observation file a link to /dev/full
};

// One row of the table; the program's file name and the row's name together form the test's name.
struct Case {
  const char* name;
  const char* program;
  Data data;
  Input input;
  // Each argument is shell-quoted on its own, so values with blanks such as "2021 03 01 00 00
  // 00.000" reach the program as one argument.
  std::vector<std::string> args;
  // This is compared with the shell's exit status; a program killed by a signal yields -1, which
  // matches no row.
  int status;
  // The first line of standard error starts with this; "<data>" stands for
  // the data directory of the case. Empty: nothing on standard error.
  std::string firstErrorLine;
  // When set, the first line of standard output is exactly this.
  std::optional<std::string> firstOutputLine = std::nullopt;
};

// The interface the four programs share: --help (usage on standard output,
// status 0), --version, no arguments and an unknown option.
std::string versionLine(const char* program) {
  // Takes the file name of the program's path plus the package version, so "/x/orbit_prediction"
  // gives "orbit_prediction" followed by a blank and KESTA_PACKAGE_VERSION.
  return fs::path(program).filename().string() + " " + KESTA_PACKAGE_VERSION;
}

// The 21 arguments of a valid run; only the fifth, the output file name, changes between rows,
// which is how the "/dev/full" and "." cases are reached.
const std::vector<std::string> kPredictionArgs(const std::string& output) {
  return {"2021 03 01 00 00 00.000", "6878.137 0.001 97.4 120 90 0", "2021 03 01 01 00 00.000", "600", output,
          "2", "2.2", "0.01", "150", "15", "0.3", "0.01", "4", "1", "1", "1", "1", "1", "1", "1", "1"};
}

const std::string kTle = KESTA_TEST_FIXTURES "/tle/catalogue.tle";
// The EOP file that layOutDamagedData alters. tle_prediction's empty-directory row also expects
// this name, so it is the first data file that program fails on.
const std::string kDamagedEop = "EOP20170101_20230426.txt";

// The table is built once, on the first call, as a function-local static. Both the instantiation
// (its size and the test names) and the test body look rows up by position, so inserting a row
// renumbers the scratch directories and the cases after it.
const std::vector<Case>& cases() {
  static const std::vector<Case> list = {
      // orbit_prediction
      {"success", ORBIT_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, kPredictionArgs("eph.txt"), 0, ""},
      {"refused argument", ORBIT_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, {"a", "b"}, 0, ""},
      {"missing data file", ORBIT_PREDICTION_EXE, Data::kMissing, Input::kNothing, kPredictionArgs("eph.txt"), 2,
       "Error: data file \"<data>"},
      {"damaged data file", ORBIT_PREDICTION_EXE, Data::kDamaged, Input::kNothing, kPredictionArgs("eph.txt"), 2,
       "Error: data file \"<data>" + kDamagedEop + "\": "},
      {"output on a full disk", ORBIT_PREDICTION_EXE, Data::kEnvironment, Input::kNothing,
       kPredictionArgs("/dev/full"), 2, "Error: output file \"/dev/full\": could not be written"},
      {"output a directory", ORBIT_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, kPredictionArgs("."), 2,
       "Error: output file \".\": cannot be created or written"},
      {"help", ORBIT_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, {"--help"}, 0, "",
       " Usage: orbit_prediction <start_time> <kepler_elements> <end_time> <step> <filename> <ephType> <Cd> "
       "<amrDrag> <F107> <Ap> <reflectivity> <amrSRP> <order> <K_tesseral> <K_lunar> <K_lunarTide> <K_solor> "
       "<K_solarTide> <K_SRP> <K_drag> <K_PN>"},
      {"version", ORBIT_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, {"--version"}, 0, "",
       versionLine(ORBIT_PREDICTION_EXE)},
      // Its refused arguments keep status 0 and their message on standard
      // output, after the usage text.
      {"no argument", ORBIT_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, {}, 0, "",
       " Usage: orbit_prediction <start_time> <kepler_elements> <end_time> <step> <filename> <ephType> <Cd> "
       "<amrDrag> <F107> <Ap> <reflectivity> <amrSRP> <order> <K_tesseral> <K_lunar> <K_lunarTide> <K_solor> "
       "<K_solarTide> <K_SRP> <K_drag> <K_PN>"},
      {"unknown option", ORBIT_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, {"--fast"}, 0, "",
       " Usage: orbit_prediction <start_time> <kepler_elements> <end_time> <step> <filename> <ephType> <Cd> "
       "<amrDrag> <F107> <Ap> <reflectivity> <amrSRP> <order> <K_tesseral> <K_lunar> <K_lunarTide> <K_solor> "
       "<K_solarTide> <K_SRP> <K_drag> <K_PN>"},
      {"elements not an ellipse", ORBIT_PREDICTION_EXE, Data::kEnvironment, Input::kNothing,
       {"2021 03 01 00 00 00.000", "6878.137 1.5 97.4 120 90 0", "2021 03 01 01 00 00.000", "600", "eph.txt",
        "2", "2.2", "0.01", "150", "15", "0.3", "0.01", "4", "1", "1", "1", "1", "1", "1", "1", "1"},
       0, ""},
      // tle_prediction
      {"help", TLE_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, {"--help"}, 0, "",
       " Usage: tle_prediction TLE_FILE FIRST LAST STEP FRAME [--grav 72|721|84] [--pv0] [--kpl0] [--oem]"},
      {"help after other arguments", TLE_PREDICTION_EXE, Data::kEnvironment, Input::kNothing,
       {kTle, "0", "1", "--help"}, 0, "",
       " Usage: tle_prediction TLE_FILE FIRST LAST STEP FRAME [--grav 72|721|84] [--pv0] [--kpl0] [--oem]"},
      {"version", TLE_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, {"--version"}, 0, "",
       versionLine(TLE_PREDICTION_EXE)},
      {"no argument", TLE_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, {}, 2,
       " Usage: tle_prediction TLE_FILE FIRST LAST STEP FRAME", ""},
      {"unknown option", TLE_PREDICTION_EXE, Data::kEnvironment, Input::kNothing,
       {kTle, "0", "1", "0.5", "2", "--fast"}, 2, " tle_prediction: unknown option \"--fast\"", ""},
      {"success", TLE_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, {kTle, "0", "1", "0.5", "1"}, 0, ""},
      {"success from the working directory's data", TLE_PREDICTION_EXE, Data::kWorkingDirectory, Input::kNothing,
       {kTle, "0", "1", "0.5", "1"}, 0, ""},
      {"refused argument", TLE_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, {kTle, "0", "1", "0.5", "3"}, 2,
       " tle_prediction: FRAME is 1 (J2000) or 2 (TEME), not \"3\""},
      {"missing TLE file", TLE_PREDICTION_EXE, Data::kEnvironment, Input::kNothing,
       {"no_such.tle", "0", "1", "0.5", "2"}, 2,
       "Error: data file \"no_such.tle\": cannot be opened for reading (missing or unreadable)"},
      {"missing data file", TLE_PREDICTION_EXE, Data::kMissing, Input::kNothing, {kTle, "0", "1", "0.5", "1"}, 2,
       "Error: data file \"<data>" + kDamagedEop + "\": "},
      {"damaged data file", TLE_PREDICTION_EXE, Data::kDamaged, Input::kNothing, {kTle, "0", "1", "0.5", "1"}, 2,
       "Error: data file \"<data>" + kDamagedEop + "\": "},
      {"unwritable output", TLE_PREDICTION_EXE, Data::kEnvironment, Input::kOutputBlocked,
       {kTle, "0", "1", "0.5", "2"}, 2, "Error: output file \"files/output/ephTLE\": the folder cannot be created"},
      {"unwritable output file", TLE_PREDICTION_EXE, Data::kEnvironment, Input::kFileBlocked,
       {kTle, "0", "1", "0.5", "2", "--threads", "2"}, 2,
       "Error: output file \"files/output/ephTLE/Eph_00005.txt\": cannot be opened for writing"},
      // scenario_prediction: no argument runs the scenario of the working
      // directory ("success").
      {"help", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, {"--help"}, 0, "",
       " Usage: scenario_prediction [--oem] [--shard K/N]"},
      {"version", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, {"--version"}, 0, "",
       versionLine(SCENARIO_PREDICTION_EXE)},
      {"unexpected argument", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kScenario, {"--oem", "input"}, 2,
       " scenario_prediction: unexpected argument \"input\"", ""},
      {"success", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kScenario, {}, 0, ""},
      {"refused argument", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kScenario, {"--fast"}, 2,
       " scenario_prediction: unknown option \"--fast\""},
      {"one shard", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kScenario, {"--shard", "1/3"}, 0, ""},
      {"refused shard", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kScenario, {"--shard", "3/3"}, 2,
       " scenario_prediction: --shard takes K/N, whole numbers with 0 <= K < N, not \"3/3\" (K is not below N)"},
      {"shard missing", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kScenario, {"--oem", "--shard"}, 2,
       " scenario_prediction: option \"--shard\" needs a value"},
      {"missing data file", SCENARIO_PREDICTION_EXE, Data::kMissing, Input::kScenario, {}, 2,
       "Error: data file \"<data>"},
      {"damaged data file", SCENARIO_PREDICTION_EXE, Data::kDamaged, Input::kScenario, {}, 2,
       "Error: data file \"<data>" + kDamagedEop + "\": "},
      {"missing input file", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kNothing, {}, 2,
       "Error: data file \"files/input/object_satelliteScenario.txt\": does not exist or cannot be read"},
      {"refused access", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kScenarioStationObservesStation, {}, 2,
       " Error: the observed (from) object is not a satellite, and only satellites are observed in access 9 of "
       "the file of files/input/object_accesses.txt"},
      {"refused satellite", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kScenarioBadSatellite, {}, 2,
       " Error: satellite 3 of the file ('MEO cartesian') in files/input/object_satellites.txt: the Keplerian "
       "elements are not an ellipse above the Earth's surface, the eccentricity 1.5 is not below 1"},
      {"missing stations file", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kScenarioNoStations, {}, 2,
       " Error: File files/input/object_stations.txt does not exist."},
      {"output a regular file", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kScenarioOutputBlocked, {}, 2,
       "Error: output file \"files/output/obsData/\": the folder cannot be created"},
      {"observation file on a full disk", SCENARIO_PREDICTION_EXE, Data::kEnvironment, Input::kScenarioFullDisk,
       {}, 2, " Error: observation data could not be written into files/output/obsData/access_LEO_drag_Beijing.txt"},
      // orbit_determination: no argument runs the working directory's
      // settings ("success"); it takes no argument but --help and --version.
      {"help", ORBIT_DETERMINATION_EXE, Data::kEnvironment, Input::kNothing, {"--help"}, 0, "",
       " Usage: orbit_determination [--help | --version]"},
      {"version", ORBIT_DETERMINATION_EXE, Data::kEnvironment, Input::kNothing, {"--version"}, 0, "",
       versionLine(ORBIT_DETERMINATION_EXE)},
      {"unknown option", ORBIT_DETERMINATION_EXE, Data::kEnvironment, Input::kOd, {"--iterations", "3"}, 2,
       " orbit_determination: unknown option \"--iterations\"", ""},
      {"unreadable input file", ORBIT_DETERMINATION_EXE, Data::kEnvironment, Input::kOdBadSatellites, {}, 2,
       "Error: data file \"files/input/object_satellites.txt\": cannot read the number of satellites"},
      {"success", ORBIT_DETERMINATION_EXE, Data::kEnvironment, Input::kOd, {}, 0, ""},
      {"missing data file", ORBIT_DETERMINATION_EXE, Data::kMissing, Input::kOd, {}, 2, "Error: data file \"<data>"},
      {"damaged data file", ORBIT_DETERMINATION_EXE, Data::kDamaged, Input::kOd, {}, 2,
       "Error: data file \"<data>" + kDamagedEop + "\": "},
      {"missing input file", ORBIT_DETERMINATION_EXE, Data::kEnvironment, Input::kNothing, {}, 2,
       "Error: data file \"files/input/object_satelliteScenario.txt\": does not exist or cannot be read"},
  };
  // Returns the table; the reference stays valid for the whole run.
  return list;
}

// A data directory of links to the shipped files, the EOP file a copy whose
// FORMAT line no longer matches its rows.
void layOutDamagedData(const fs::path& data) {
  // Every shipped entry is linked into the new directory except the EOP file, which is written as
  // a separate copy so the shipped file is untouched.
  fs::create_directories(data);
  for (const auto& entry : fs::directory_iterator(kShippedData)) {
    const fs::path target = data / entry.path().filename();
    if (entry.path().filename() == kDamagedEop) {
      std::string text = readAll(entry.path());
      // "FORMAT(3(I4),I7," is 17 characters long, and the replacement, changing only I7 to I6, is
      // also 17, so the rest of the file keeps its layout. If the sample lacks the marker,
      // ASSERT_NE returns from this function and leaves the directory incomplete.
      const std::size_t at = text.find("FORMAT(3(I4),I7,");
      ASSERT_NE(at, std::string::npos);
      text.replace(at, 17, "FORMAT(3(I4),I6,");
      std::ofstream(target, std::ios::binary) << text;
    } else if (entry.is_directory()) {
      // Directories are linked with the directory form of the link call, files with the plain one.
      fs::create_directory_symlink(entry.path(), target);
    } else {
      fs::create_symlink(entry.path(), target);
    }
  }
}

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and the shell passes the text unchanged.
std::string shellQuoted(const std::string& text) {
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Returns text up to the first newline; without one, find gives npos and substr returns the whole
// text; empty text gives empty.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The parameter is the row's index into cases().
class ProgramStatus : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ProgramStatus, StatusAndFirstLineOfStandardError) {
  const Case& c = cases()[GetParam()];
  SCOPED_TRACE(std::string(c.program) + ": " + c.name);
  // The directory is named by the row index so rows never share files. It is removed first in case
  // an earlier run left it behind.
  const fs::path dir = kesta::test_support::scratchPath("kesta_program_status_" + std::to_string(GetParam()));
  fs::remove_all(dir);
  fs::create_directories(dir);

  // Stays empty only for kWorkingDirectory; an empty value makes the command unset KESTA_DATA_DIR
  // so the program falls back to the KESTA link.
  std::string data;
  switch (c.data) {
    case Data::kWorkingDirectory:
      // Links the repository's KESTA folder rather than copying it.
      fs::create_directory_symlink(kRepo / "KESTA", dir / "KESTA");
      break;
    case Data::kEnvironment:
      // Each directory ends in "/" because the expected messages join it directly to a file name,
      // as in "<data>" followed by kDamagedEop.
      data = kShippedData.string() + "/";
      break;
    case Data::kMissing:
      // The directory exists but is empty, so the failure concerns a data file, not the directory.
      data = (dir / "nodata").string() + "/";
      fs::create_directories(data);
      break;
    case Data::kDamaged:
      data = (dir / "data").string() + "/";
      layOutDamagedData(data);
      break;
  }
  switch (c.input) {
    case Input::kNothing:
      break;
    case Input::kScenario:
      // The example is copied so the program writes its output under the scratch directory.
      fs::copy(kRepo / "examples" / "scenario" / "files", dir / "files", fs::copy_options::recursive);
      break;
    case Input::kOd:
    case Input::kOdBadSatellites:
      fs::copy(kRepo / "examples" / "od" / "files", dir / "files", fs::copy_options::recursive);
      fs::copy(kRepo / "examples" / "od" / "observations", dir / "observations", fs::copy_options::recursive);
      if (c.input == Input::kOdBadSatellites) {
        // Replaces the satellites file with a first line that holds no number.
        std::ofstream(dir / "files" / "input" / "object_satellites.txt") << "two satellites\n";
      }
      break;
    case Input::kOutputBlocked:
      fs::create_directories(dir / "files");
      // A regular file stands where the output folder belongs, so creating files/output/ephTLE
      // under it fails.
      std::ofstream(dir / "files" / "output") << "not a folder\n";
      break;
    case Input::kFileBlocked:
      // Makes a folder at the output file's own path, so the folders can be created but opening
      // that file for writing fails.
      fs::create_directories(dir / "files" / "output" / "ephTLE" / "Eph_00005.txt");
      break;
    case Input::kScenarioStationObservesStation:
    case Input::kScenarioBadSatellite:
    case Input::kScenarioNoStations:
    case Input::kScenarioOutputBlocked:
    case Input::kScenarioFullDisk: {
      fs::copy(kRepo / "examples" / "scenario" / "files", dir / "files", fs::copy_options::recursive);
      const fs::path input = dir / "files" / "input";
      if (c.input == Input::kScenarioStationObservesStation) {
        // The count: the 8 accesses and one more.
        const std::string accesses = "9" + readAll(input / "object_accesses.txt").substr(1);
        std::ofstream(input / "object_accesses.txt", std::ios::binary) << accesses << "9 12 101 101 1 2\n";
      } else if (c.input == Input::kScenarioBadSatellite) {
        const std::string satellites = readAll(input / "object_satellites.txt");
        // The sample's Cartesian block is replaced by a Kepler block with the same numbers except
        // a second value of 1.5, the eccentricity the message quotes.
        const std::string cartesian = "Cartesian\n20000.0 2300.0 8000.0 -1.09 3.81 1.63";
        const std::size_t at = satellites.find(cartesian);
        // Stops the case if the sample no longer holds that block, rather than running an
        // unchanged scenario.
        ASSERT_NE(at, std::string::npos);
        std::ofstream(input / "object_satellites.txt", std::ios::binary)
            << satellites.substr(0, at) << "Kepler\n20000.0 1.5 8000.0 -1.09 3.81 1.63"
            << satellites.substr(at + cartesian.size());
      } else if (c.input == Input::kScenarioNoStations) {
        // Without the stations file, the scenario stops on its first missing input.
        fs::remove(input / "object_stations.txt");
      } else if (c.input == Input::kScenarioOutputBlocked) {
        // Here files/output is a plain file, so the observation folder cannot be created.
        std::ofstream(dir / "files" / "output") << "not a folder\n";
      } else {
        // Writes through a link to /dev/full fail with "no space left", so the first observation
        // file cannot be written.
        fs::create_directories(dir / "files" / "output" / "obsData");
        fs::create_symlink("/dev/full", dir / "files" / "output" / "obsData" / "access_LEO_drag_Beijing.txt");
      }
      break;
    }
  }

  // The command changes into the scratch directory so relative paths such as files/input resolve
  // there. "env -u" removes any KESTA_DATA_DIR inherited from the test's own environment.
  std::string command = "cd " + shellQuoted(dir.string()) + " && " +
                        (data.empty() ? std::string("env -u KESTA_DATA_DIR") : "KESTA_DATA_DIR=" + shellQuoted(data)) +
                        " " + shellQuoted(c.program);
  for (const std::string& arg : c.args) {
    command += ' ';
    command += shellQuoted(arg);
  }
  // These files are relative, so they land in the scratch directory after the cd.
  command += " >out.txt 2>err.txt";
  // On POSIX, std::system returns a wait status, which WIFEXITED and WEXITSTATUS decode.
  const int raw = std::system(command.c_str());
  const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const std::string err = readAll(dir / "err.txt");

  // On a mismatch, prints the whole standard error and the first 2000 characters of standard
  // output.
  EXPECT_EQ(status, c.status) << err << readAll(dir / "out.txt").substr(0, 2000);
  std::string expected = c.firstErrorLine;
  // Only the first "<data>" (6 characters) is replaced, with the case's directory.
  if (const std::size_t at = expected.find("<data>"); at != std::string::npos) expected.replace(at, 6, data);
  // An empty expectation means standard error must be wholly empty, not just its first line.
  if (expected.empty()) {
    EXPECT_EQ(err, "");
  } else {
    // A prefix match, since messages go on with text the rows leave open, such as the data file's
    // name after "<data>".
    EXPECT_TRUE(firstLine(err).starts_with(expected)) << "first line: " << firstLine(err) << "\nexpected: " << expected;
  }
  if (c.firstOutputLine) {
    EXPECT_EQ(firstLine(readAll(dir / "out.txt")), *c.firstOutputLine);
  }
  // A data file missing from, or damaged in, the directory of KESTA_DATA_DIR
  // is followed by the line naming that directory.
  if (c.firstErrorLine.starts_with("Error: data file \"<data>")) {
    // Every "<data>" row uses kMissing or kDamaged, both of which set KESTA_DATA_DIR, so the note
    // must name that source.
    EXPECT_NE(err.find("\n Data directory: " + data + " (from KESTA_DATA_DIR"), std::string::npos) << err;
  }
  // A failed ASSERT in the body returns before this line and leaves the directory; the removal
  // before set-up clears it on the next run.
  fs::remove_all(dir);
}

// One test per row. Each name is the program's file name, "_" and the row name's letters and
// digits, so orbit_prediction's "missing data file" becomes orbit_prediction_missingdatafile.
// gtest rejects duplicate names, so each program's row names must stay distinct once blanks and
// punctuation are dropped.
INSTANTIATE_TEST_SUITE_P(FourPrograms, ProgramStatus, ::testing::Range<std::size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           const Case& c = cases()[param.param];
                           std::string name = fs::path(c.program).filename().string() + "_";
                           for (const char ch : std::string(c.name)) {
                             // The cast to unsigned char keeps isalnum away from negative values,
                             // which it is not defined for.
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

}  // namespace
