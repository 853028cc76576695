// orbit_determination under input it cannot use, fits that fail and results
// that cannot be written: each case runs the built program on the README's
// example (examples/od/) with one fault, and checks the exit status (the one
// table of kesta/core/exit_status.h), the first line of standard error, a
// line of the console where it matters, and what became of the result file:
// written, or the old one kept byte for byte (a failure writes no result).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_path.h"

namespace {

namespace fs = std::filesystem;

// The repository root, taken from the KESTA_REPO_DIR build definition; each case copies the
// example from its examples/od directory.
const fs::path kRepo = KESTA_REPO_DIR;
// Both paths are relative to the scratch directory the program is started in, and they appear
// verbatim in the expected messages.
const std::string kSettings = "files/input/setting_orbitDetermination.txt";
const std::string kResult = "files/output/orbitDetermination_result.txt";
// Written into the result file before every run, so a case that must keep the old file can compare
// it byte for byte.
const std::string kOldResult = "an earlier result\n";

// Binary mode keeps the bytes unchanged for exact comparison; a file that cannot be opened reads
// as an empty string.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The example's settings with the line of `key` replaced by `line` (removed
// when `line` is empty), or `line` appended when no line has that key.
void editSetting(const fs::path& dir, const std::string& key, const std::string& line) {
  // Lines are split on newlines and rejoined with one newline each, so the rewritten file always
  // ends with a newline.
  std::istringstream in(readAll(dir / kSettings));
  std::string text;
  bool replaced = false;
  for (std::string l; std::getline(in, l);) {
    // The key must be followed by " =", so a key that is only a prefix of another key does not
    // match; every matching line is replaced, not just the first.
    if (l.starts_with(key + " =")) {
      replaced = true;
      if (!line.empty()) text += line + "\n";
    } else {
      text += l + "\n";
    }
  }
  // With no match the line is appended; for example, the key "again" never matches, so "keyDrag =
  // 0" is added as a second keyDrag line. An empty `line` with no match appends a blank line.
  if (!replaced) text += line + "\n";
  std::ofstream(dir / kSettings, std::ios::binary) << text;
}

enum class Result {
  kWritten,  // a new result file, marked converged
  kOldKept,  // the earlier file untouched
};

struct Case {
  const char* name;
  std::function<void(const fs::path& dir)> fault;
  // The expected exit status: 0 for a successful run, 1 for a fit that fails, 2 for input or
  // output the program refuses.
  int status;
  std::string firstErrorLine;  // standard error starts with it; empty: nothing there
  Result result;
  std::string consoleLine = {};  // a line the console must hold, when given
};

std::function<void(const fs::path&)> setting(const std::string& key, const std::string& line) {
  // Key and line are captured by value, so the lambda stays valid after the temporaries it was
  // built from are gone.
  return [=](const fs::path& dir) { editSetting(dir, key, line); };
}

const std::string kGnss = "observations/meo_gnss.txt";

// A function-local static is built once at first use; the test body and the instantiation below
// both index this same vector.
const std::vector<Case>& cases() {
  static const std::vector<Case> list = {
      {"success", [](const fs::path&) {}, 0, "", Result::kWritten},
      // The settings file.
      {"no settings file", [](const fs::path& dir) { fs::remove(dir / kSettings); }, 2,
       "Error: data file \"" + kSettings + "\": does not exist", Result::kOldKept},
      {"settings a directory",
       [](const fs::path& dir) {
         fs::remove(dir / kSettings);
         // A directory takes the file's place at the same path.
         fs::create_directory(dir / kSettings);
       },
       2, "Error: data file \"" + kSettings + "\": is a directory, not a file", Result::kOldKept},
      {"unknown method", setting("method", "method = Batch"), 2,
       "Error: data file \"" + kSettings + "\": the method \"Batch\" is unknown; use method = batch",
       Result::kOldKept},
      {"radiation pressure", setting("keySRP", "keySRP = 1"), 2,
       "Error: data file \"" + kSettings + "\": keySRP = 1 asks for the radiation-pressure area-to-mass ratio",
       Result::kOldKept},
      {"satellite 9", setting("sat_NO", "sat_NO = 1 9"), 2,
       "Error: data file \"" + kSettings + "\": sat_NO holds 9, which is not a satellite of the scenario (1 to 3)",
       Result::kOldKept},
      {"repeated key", setting("again", "keyDrag = 0"), 2,
       "Error: data file \"" + kSettings + "\": the key keyDrag is given more than once", Result::kOldKept},
      {"a-priori deviation 0", setting("errStd_nsg1", "errStd_nsg1 = 0 1 1 0.01 0.01 1"), 2,
       "Error: data file \"" + kSettings + "\": errStd_nsg1: the standard deviation 0 is not positive",
       Result::kOldKept},
      {"a-priori deviation negative", setting("errStd_amrDrag", "errStd_amrDrag = -0.01"), 2,
       "Error: data file \"" + kSettings + "\": errStd_amrDrag: the standard deviation -0.01 is not positive",
       Result::kOldKept},
      // The observation files.
      {"observation file missing", [](const fs::path& dir) { fs::remove(dir / kGnss); }, 2,
       "Error: data file \"" + kGnss + "\": does not exist", Result::kOldKept},
      {"observation file a directory",
       [](const fs::path& dir) {
         fs::remove(dir / kGnss);
         fs::create_directory(dir / kGnss);
       },
       2, "Error: data file \"" + kGnss + "\": is a directory, not a file", Result::kOldKept},
      {"observation file a device",
       [](const fs::path& dir) {
         fs::remove(dir / kGnss);
         // The path becomes a symlink resolving to a character device, not a regular file.
         fs::create_symlink("/dev/zero", dir / kGnss);
       },
       2, "Error: data file \"" + kGnss + "\": is not a regular file", Result::kOldKept},
      {"observation file of garbage",
       [](const fs::path& dir) { std::ofstream(dir / kGnss, std::ios::binary) << "\x7f" "ELF\x02\x01\nGARBAGE\n"; }, 2,
       "Error: data file \"" + kGnss + "\": its 2 header line(s) do not name an observation type",
       Result::kOldKept},
      {"range and range rate listed as RA/Dec", setting("obsDataFN_8_1", "obsDataFN_8_1 = "
                                                                          "observations/leo_from_geo_range_rate.txt"),
       2,
       "Error: data file \"observations/leo_from_geo_range_rate.txt\": holds observations of type 17 (range, range "
       "rate), but access 8 is of type 11 (right ascension, declination)",
       Result::kOldKept},
      {"observation line too long",
       [](const fs::path& dir) { std::ofstream(dir / kGnss, std::ios::app) << std::string(5000, '9') << '\n'; },
       2, "Error: data file \"" + kGnss + "\": line 187 is longer than 1024 characters", Result::kOldKept},
      {"repeated observation rows",
       [](const fs::path& dir) {
         // The first row of numbers begins after a newline followed by "  59731"; the +1 skips
         // that newline.
         const std::string text = readAll(dir / kGnss);
         const std::size_t row = text.find("\n  59731") + 1;
         std::ofstream(dir / kGnss, std::ios::app) << text.substr(row, text.find('\n', row) + 1 - row);
       },
       0, "", Result::kWritten,
       " access 4: 1 observation row(s) repeat an earlier row and are used once (" + kGnss + " line 187 repeats " +
           kGnss + " line 6)"},
      {"absent optional settings",
       [](const fs::path& dir) {
         // An empty replacement deletes each key's line; the expected console line reports
         // station_num and keySRP with the defaults used.
         for (const char* key : {"station_num", "station_NO", "keySRP"}) editSetting(dir, key, "");
       },
       0, "", Result::kWritten, " settings not given, defaults used: station_num = 0, keySRP = 0"},
      // A scenario file the scenario refuses: its message on standard error.
      {"satellite that is no ellipse",
       [](const fs::path& dir) {
         const fs::path satellites = dir / "files" / "input" / "object_satellites.txt";
         std::string text = readAll(satellites);
         const std::string cartesian = "Cartesian\n20060.0 2350.0 7950.0 -1.09 3.81 1.63";
         const std::size_t at = text.find(cartesian);
         // An ASSERT inside this lambda returns only from the lambda; the failure is recorded and
         // the program still runs.
         ASSERT_NE(at, std::string::npos);
         // The Cartesian state becomes Kepler elements with an eccentricity of 1.5, which is not
         // an ellipse.
         text.replace(at, cartesian.size(), "Kepler\n20000.0 1.5 8000.0 -1.09 3.81 1.63");
         std::ofstream(satellites, std::ios::binary) << text;
       },
       2, " Error: satellite 3 of the file ('MEO cartesian') in files/input/object_satellites.txt",
       Result::kOldKept},
      // Fits that fail: status 1.
      {"too few observations",
       [](const fs::path& dir) {
         // The run is cut down to satellite 1 and access 3 alone; the fit then fails with status
         // 1.
         editSetting(dir, "sat_num", "sat_num = 1");
         editSetting(dir, "sat_NO", "sat_NO = 1");
         editSetting(dir, "access_num", "access_num = 1");
         editSetting(dir, "access_NO", "access_NO = 3");
       },
       1, " error @orbit_determination_batch", Result::kOldKept},
      {"diverging fit",
       [](const fs::path& dir) {
         // The MEO satellite 5000 km from its true orbit, estimated from
         // its GNSS states alone.
         const fs::path satellites = dir / "files" / "input" / "object_satellites.txt";
         std::string text = readAll(satellites);
         const std::size_t at = text.find("20060.0 2350.0 7950.0");
         ASSERT_NE(at, std::string::npos);
         // The replaced text "20060.0 2350.0 7950.0" is 21 characters long (7 + 1 + 6 + 1 + 6);
         // only the first coordinate changes, by 5000 km.
         text.replace(at, 21, "25060.0 2350.0 7950.0");
         std::ofstream(satellites, std::ios::binary) << text;
         editSetting(dir, "sat_num", "sat_num = 1");
         editSetting(dir, "sat_NO", "sat_NO = 3");
         editSetting(dir, "access_num", "access_num = 1");
         editSetting(dir, "access_NO", "access_NO = 4");
       },
       1, " error @orbit_determination_batch", Result::kOldKept},
      // The result file.
      {"result on a full disk",
       [](const fs::path& dir) {
         fs::remove(dir / kResult);
         // /dev/full accepts the open but fails every write with "no space left on device".
         fs::create_symlink("/dev/full", dir / kResult);
       },
       2, "Error: output file \"" + kResult + "\": could not be written", Result::kOldKept},
      {"result a directory",
       [](const fs::path& dir) {
         fs::remove(dir / kResult);
         // Opening the path for writing fails because it is a directory.
         fs::create_directory(dir / kResult);
       },
       2, "Error: output file \"" + kResult + "\": cannot be created or written", Result::kOldKept},
  };
  return list;
}

std::string shellQuoted(const std::string& text) {
  std::string q = "'";
  // Each embedded quote becomes '\'' (close, escaped quote, reopen), so it's is quoted as
  // 'it'\''s'.
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The parameter is an index into cases().
class OdProgram : public ::testing::TestWithParam<std::size_t> {};

TEST_P(OdProgram, StatusMessageAndResultFile) {
  const Case& c = cases()[GetParam()];
  SCOPED_TRACE(c.name);
  const fs::path dir = kesta::test_support::scratchPath("kesta_od_program_" + std::to_string(GetParam()));
  // Clears anything left by an earlier run that stopped before its own cleanup.
  fs::remove_all(dir);
  // The output folder is created first; the recursive copy then fills in the example's files
  // around it.
  fs::create_directories(dir / "files" / "output");
  fs::copy(kRepo / "examples" / "od" / "files", dir / "files", fs::copy_options::recursive);
  fs::copy(kRepo / "examples" / "od" / "observations", dir / "observations", fs::copy_options::recursive);
  fs::create_directory_symlink(kRepo / "KESTA", dir / "KESTA");
  // The old result is written after the copy so it replaces any result the example holds. The
  // fault runs last, so it can remove or replace this file or anything else that was copied.
  std::ofstream(dir / kResult) << kOldResult;
  c.fault(dir);

  // The program runs inside the scratch directory with KESTA_DATA_DIR unset. Its standard output
  // and error go to files that are read back below.
  const std::string command = "cd " + shellQuoted(dir.string()) + " && env -u KESTA_DATA_DIR " +
                              shellQuoted(ORBIT_DETERMINATION_EXE) + " >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  // On POSIX, std::system returns a wait status. A run that did not exit normally maps to -1,
  // which matches no expected status.
  const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const std::string out = readAll(dir / "out.txt");
  const std::string err = readAll(dir / "err.txt");

  // On mismatch, the message shows all of standard error and at most the last 3000 characters of
  // the console.
  EXPECT_EQ(status, c.status) << err << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  if (c.firstErrorLine.empty()) {
    EXPECT_EQ(err, "");
  } else {
    // Only the first line is compared, by prefix; with no newline, find gives npos and the whole
    // stream counts as the first line.
    EXPECT_TRUE(err.substr(0, err.find('\n')).starts_with(c.firstErrorLine))
        << "standard error:\n" << err << "expected first line: " << c.firstErrorLine;
  }
  if (!c.consoleLine.empty()) {
    // The surrounding newlines require a whole line to match, so a line at the very start of the
    // output would not be found.
    EXPECT_NE(out.find("\n" + c.consoleLine + "\n"), std::string::npos) << out;
  }
  // The console of a clean run holds none of the lookup's missing-item lines.
  for (const char* noise : {"not found", "Returned 'None'", "@getInteger"}) {
    // These strings must be absent from every case's console, failing or not.
    EXPECT_EQ(out.find(noise), std::string::npos) << noise;
  }
  const bool saved = out.find(" orbit determination result is saved into " + kResult + "\n") != std::string::npos;
  if (c.result == Result::kWritten) {
    EXPECT_TRUE(saved);
    EXPECT_NE(readAll(dir / kResult).find("(converged)"), std::string::npos);
  } else {
    EXPECT_FALSE(saved);
    // symlink_status does not follow links, so only a real regular file is compared; a directory
    // or a link to a device is skipped.
    if (fs::is_regular_file(fs::symlink_status(dir / kResult))) {
      EXPECT_EQ(readAll(dir / kResult), kOldResult);
    }
  }
  // Reached only when the body runs to its end; otherwise the next run's remove_all clears the
  // folder.
  fs::remove_all(dir);
}

// Range is half-open, giving one instance per case, 0 to size - 1.
INSTANTIATE_TEST_SUITE_P(Cases, OdProgram, ::testing::Range<std::size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           std::string name;
                           for (const char ch : std::string(cases()[param.param].name)) {
                             // Test names keep letters and digits only, so "no settings file"
                             // becomes "nosettingsfile".
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

}  // namespace
