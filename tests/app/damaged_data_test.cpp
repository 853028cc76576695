// The orbit_prediction executable over damaged copies of the data
// directory: each damage ends the run with a non-zero status and a message
// naming the damaged file, never with a success line over wrong results.
// Every file but the damaged one is a link to the shipped file, so a case
// costs one short run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// KESTA_REPO_DIR must be defined by the build. Every case links to or copies from this directory,
// so its contents are the baseline each damage departs from.
const fs::path kShippedData = fs::path(KESTA_REPO_DIR) / "KESTA" / "files";
// The size of one record of the planetary file. Offsets into the data part are whole multiples of
// it.
constexpr std::size_t kRecordBytes = 8144;

// A path that cannot be opened yields an empty string, since the failed stream's iterator equals
// the end iterator at once.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before the run starts.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

template <typename T>
T get(const std::string& bytes, std::size_t offset) {
  // memcpy reads the value in host byte order at any offset, with no alignment needed.
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

template <typename T>
void put(std::string& bytes, std::size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Header offsets of the planetary file: span (3 doubles), AU, Earth/Moon
// mass ratio, and the pointer triples (Mercury first, the Sun 11th).
constexpr std::size_t kSpan = 2652;
constexpr std::size_t kAu = 2680;
constexpr std::size_t kEmrat = 2688;
// Each pointer triple is 12 bytes: three int32 fields at +0, +4 and +8, which the damage names
// call first index, coefficient count and sub-intervals. For example, kPointer(3) is 2696 + 36 =
// 2732.
constexpr std::size_t kPointer(int index) { return 2696 + 12 * static_cast<std::size_t>(index); }
constexpr int kMoonIndex = 9;
constexpr int kSunIndex = 10;

// Julian Date of the start of the run of every case (2021-03-01 0h).
constexpr double kRunJd = 2459274.5;

// Byte offset of the data record that holds the run's start date.
std::size_t runRecordOffset(const std::string& jpl) {
  // The span start and the record interval are read from the header of the file being damaged. A
  // damage applied after a header edit therefore sees the edited values.
  const double start = get<double>(jpl, kSpan);
  const double interval = get<double>(jpl, kSpan + 16);
  // The quotient is truncated toward zero, and the +3 then -1 put the offset two whole records
  // past it. For example, a start 100 days before kRunJd with an interval of 32 gives 3, then
  // record 6, offset 5 * kRecordBytes.
  const auto record = static_cast<std::size_t>((kRunJd - start) / interval) + 3;
  return (record - 1) * kRecordBytes;
}

// `what` names the case and, reduced to its letters and digits, the generated test name. `file` is
// matched against the shipped file names. `apply` edits the file's whole content in place.
struct Damage {
  const char* what;
  const char* file;  // under KESTA/files
  std::function<void(std::string&)> apply;
};

std::string insertAfterLine(const std::string& text, int line, const std::string& inserted) {
  std::size_t at = 0;
  for (int k = 0; k < line; ++k) at = text.find('\n', at) + 1;
  return text.substr(0, at) + inserted + text.substr(at);
}

// A function-local static is built on first use. This matters because INSTANTIATE_TEST_SUITE_P
// reads the list while tests are being registered, before main.
const std::vector<Damage>& damages() {
  static const std::vector<Damage> list = {
      {"span start moved by one record", "JPLEPH_DE440",
       [](std::string& b) { put(b, kSpan, get<double>(b, kSpan) + get<double>(b, kSpan + 16)); }},
      {"record replaced by its successor", "JPLEPH_DE440",
       [](std::string& b) {
         // The record after the run's record must exist, or substr would read past the end.
         const std::size_t at = runRecordOffset(b);
         b.replace(at, kRecordBytes, b.substr(at + kRecordBytes, kRecordBytes));
       }},
      {"interval of 64 days", "JPLEPH_DE440", [](std::string& b) { put(b, kSpan + 16, 64.0); }},
      {"a pointer's first index + 1", "JPLEPH_DE440",
       [](std::string& b) { put(b, kPointer(3), get<std::int32_t>(b, kPointer(3)) + 1); }},
      {"a coefficient count - 1", "JPLEPH_DE440",
       [](std::string& b) { put(b, kPointer(4) + 4, get<std::int32_t>(b, kPointer(4) + 4) - 1); }},
      {"sub-intervals + 1", "JPLEPH_DE440",
       [](std::string& b) { put(b, kPointer(kMoonIndex) + 8, get<std::int32_t>(b, kPointer(kMoonIndex) + 8) + 1); }},
      {"AU doubled", "JPLEPH_DE440", [](std::string& b) { put(b, kAu, 2.0 * get<double>(b, kAu)); }},
      {"Earth/Moon mass ratio doubled", "JPLEPH_DE440",
       [](std::string& b) { put(b, kEmrat, 2.0 * get<double>(b, kEmrat)); }},
      {"the Sun's pointer with 0 coefficients", "JPLEPH_DE440",
       [](std::string& b) { put(b, kPointer(kSunIndex) + 4, std::int32_t{0}); }},
      {"the Moon's pointer with 0 coefficients", "JPLEPH_DE440",
       [](std::string& b) { put(b, kPointer(kMoonIndex) + 4, std::int32_t{0}); }},
      {"record zeroed", "JPLEPH_DE440",
       [](std::string& b) { b.replace(runRecordOffset(b), kRecordBytes, std::string(kRecordBytes, '\0')); }},
      {"record filled with 0xFF", "JPLEPH_DE440",
       [](std::string& b) { b.replace(runRecordOffset(b), kRecordBytes, std::string(kRecordBytes, '\xff')); }},
      {"a slash line among the gravity coefficients", "GGM03C.txt",
       [](std::string& t) { t = insertAfterLine(t, 40, "/\n"); }},
      {"a line of text among the gravity coefficients", "GGM03C.txt",
       [](std::string& t) { t = insertAfterLine(t, 3, "degree 3 follows\n"); }},
      {"a slash in the nutation series", "Nutation.dat", [](std::string& t) { t = insertAfterLine(t, 2, "/\n"); }},
      {"an extra numeric line in the nutation series", "Nutation.dat",
       [](std::string& t) { t = insertAfterLine(t, 1, "0.1 0.2 0.3\n"); }},
      {"a FORMAT( line with shifted columns", "EOP20170101_20230426.txt",
       [](std::string& t) {
         // ASSERT_NE returns only from this lambda, so a missing marker records a failure, yet the
         // test still lays out and runs the text as it stands.
         const std::size_t at = t.find("FORMAT(3(I4),I7,");
         ASSERT_NE(at, std::string::npos);
         t.replace(at, 17, "FORMAT(3(I4),I6,");
       }},
      {"a day missing from the EOP rows", "EOP20170101_20230426.txt",
       [](std::string& t) {
         // The match begins at the newline before the row, so the erase removes that newline and
         // the row but keeps the row's own newline.
         const std::size_t at = t.find("\n2017   1   3 ");
         ASSERT_NE(at, std::string::npos);
         t.erase(at, t.find('\n', at + 1) - at);
       }},
  };
  return list;
}

// status stays -1 unless the shell exited normally. A run ended by a signal therefore never
// matches the expected 2 or 0.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// One short run with `dir` as working directory: 2021-03-01, one hour in
// 10-minute steps, the full gravity field and every force on.
RunResult runIn(const fs::path& dir) {
  // The directory and the executable are quoted for the shell. Both output streams go to files in
  // the run directory, which readAll then collects.
  const std::string command = "cd '" + dir.string() + "' && '" + ORBIT_PREDICTION_EXE +
                              "' '2021 03 01 00 00 00.000' '6878.137 0.001 97.4 120 90 0' "
                              "'2021 03 01 01 00 00.000' 600 eph.txt 2 2.2 0.01 150 15 0.3 0.01 50 "
                              "1 1 1 1 1 1 1 1 >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = readAll(dir / "out.txt");
  r.err = readAll(dir / "err.txt");
  return r;
}

// The parameter is an index into damages(), not a Damage, so the range and the name generator can
// both be built from the list's size.
class DamagedData : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("kesta_damaged_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam()));
    // Leftovers from an earlier run with the same id are removed before the tree is made.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "KESTA" / "files");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The data directory: links to the shipped files, the damaged one a copy.
  void layOut(const Damage& damage) {
    // Only the file named by the damage is a real file, holding the edited bytes. Every other
    // entry is a symlink, so the shipped data is never written. If no shipped file has that name,
    // nothing is damaged.
    const fs::path files = dir_ / "KESTA" / "files";
    for (const auto& entry : fs::directory_iterator(kShippedData)) {
      const fs::path target = files / entry.path().filename();
      if (entry.path().filename() == damage.file) {
        std::string bytes = readAll(entry.path());
        damage.apply(bytes);
        writeAll(target, bytes);
      } else if (entry.is_directory()) {
        fs::create_directory_symlink(entry.path(), target);
      } else {
        fs::create_symlink(entry.path(), target);
      }
    }
  }

  fs::path dir_;
};

TEST_P(DamagedData, EndsWithAnErrorNamingTheFile) {
  const Damage& damage = damages()[GetParam()];
  SCOPED_TRACE(damage.what);
  layOut(damage);
  const RunResult r = runIn(dir_);
  // Status 2 must come from the program's own error path. The output is printed on failure so the
  // run can be read.
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  // The message must carry the relative path as the program opens it, quoted, followed by a colon.
  EXPECT_NE(r.err.find("Error: data file \"KESTA/files/" + std::string(damage.file) + "\": "), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("completed successfully"), std::string::npos) << r.out;
  // Neither a success line nor an early-stop line may appear, so the damage cannot end in a
  // plausible-looking partial result.
  EXPECT_EQ(r.out.find("stopped early"), std::string::npos) << r.out;
}

// The range is half-open, covering every index from 0 to size - 1.
INSTANTIATE_TEST_SUITE_P(EachDamage, DamagedData, ::testing::Range<std::size_t>(0, damages().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           std::string name;
                           // Only letters and digits are kept, so "AU doubled" becomes the test
                           // name AUdoubled.
                           for (const char c : std::string(damages()[param.param].what)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

// The same directory without damage runs to the success line, so the cases
// above fail for their damage and not for the set-up.
TEST(DamagedDataControl, UndamagedCopyRunsToTheSuccessLine) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("kesta_undamaged_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "KESTA");
  // The whole data directory is one directory link here, with no copies, so the run sees exactly
  // the shipped files.
  fs::create_directory_symlink(kShippedData, dir / "KESTA" / "files");
  const RunResult r = runIn(dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(" Orbit prediction completed successfully.\n"), std::string::npos) << r.out;
  // EXPECT failures do not leave the test, so the directory is removed even when a check fails.
  fs::remove_all(dir);
}

}  // namespace
