// A TLE catalogue predicted on several threads gives, bit for bit, the
// columns, the console lines and the ephemeris files of the one-thread run:
// in J2000 at MJD times (one rotation per time, shared by the threads), in
// J2000 at days from each epoch (one rotation object per thread) and in
// TEME, with the files written and the ephemerides released by the workers.
// tools/run-tests runs this program under ThreadSanitizer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/tle/tle.h"
#include "kesta/tle/tle_prediction.h"

namespace kesta::tle {
namespace {

namespace fs = std::filesystem;

struct CatalogueRun {
  std::vector<TYPE_TLE> records;
  std::string console;
  TlePredictionResult result;
};

CatalogueRun predict(int threads, const std::vector<double>& times, int frame, const std::string& outputDir) {
  CatalogueRun run;
  std::ostringstream console;
  TleOptions options(console);
  run.records = readTleFile(KESTA_TEST_FIXTURES "/tle/catalogue.tle", options);
  console.str("");
  if (!outputDir.empty()) {
    options.outputDir = outputDir;
    fs::create_directories(outputDir + "ephTLE");
  }
  TlePredictionSettings settings;
  settings.progress = false;
  settings.threads = threads;
  settings.gravitySet = 72;
  run.result = TLE_orbitPrediction(static_cast<std::int32_t>(run.records.size()), run.records, times, frame,
                                   !outputDir.empty(), !outputDir.empty(), options, settings);
  run.console = console.str();
  return run;
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

TEST(TleCatalogueOnThreads, ColumnsConsoleAndFilesMatchTheOneThreadRun) {
  std::vector<double> days, mjds;
  for (int k = 0; k <= 24; ++k) {
    days.push_back(k / 12.0);
    mjds.push_back(51720.0 + k / 6.0);
  }
  struct Case {
    const char* name;
    const std::vector<double>& times;
    int frame;
  };
  const Case cases[] = {{"J2000 at MJDs", mjds, 1}, {"J2000 at days", days, 1}, {"TEME at days", days, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CatalogueRun one = predict(1, c.times, c.frame, "");
    EXPECT_GT(one.result.failedRecords, 0);  // the catalogue has decaying objects
    for (const int threads : {2, 4}) {
      SCOPED_TRACE(threads);
      const CatalogueRun many = predict(threads, c.times, c.frame, "");
      EXPECT_EQ(many.console, one.console);
      EXPECT_EQ(many.result.failedRecords, one.result.failedRecords);
      ASSERT_EQ(many.records.size(), one.records.size());
      for (std::size_t i = 0; i < one.records.size(); ++i) {
        ASSERT_TRUE(many.records[i].eph && one.records[i].eph);
        EXPECT_EQ(many.records[i].ephValidColumns, one.records[i].ephValidColumns);
        for (std::size_t j = 0; j < c.times.size(); ++j) {
          for (int k = 0; k < 7; ++k) {
            EXPECT_TRUE(sameValue((*many.records[i].eph)[j][k], (*one.records[i].eph)[j][k]))
                << "record " << i << " time " << j << " column " << k;
          }
        }
      }
    }
  }

  // Files written by the workers.
  const fs::path base = fs::temp_directory_path() / ("kesta_tle_threads_" + std::to_string(::getpid()));
  fs::remove_all(base);
  const CatalogueRun one = predict(1, mjds, 1, (base / "one").string() + "/");
  const CatalogueRun four = predict(4, mjds, 1, (base / "four").string() + "/");
  EXPECT_EQ(four.console, one.console);
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(base / "one" / "ephTLE")) {
    EXPECT_EQ(fileText(entry.path()), fileText(base / "four" / "ephTLE" / entry.path().filename()))
        << entry.path().filename();
    ++compared;
  }
  const auto filesIn = [](const fs::path& dir) {
    return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  };
  EXPECT_GE(compared, 28);
  EXPECT_EQ(filesIn(base / "four" / "ephTLE"), compared);
  for (const TYPE_TLE& r : four.records) EXPECT_FALSE(r.eph);  // released after saving
  fs::remove_all(base);
}

}  // namespace
}  // namespace kesta::tle
