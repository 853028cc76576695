// The TEME -> J2000 rotation of the catalogue reads its leap-second and
// Earth-orientation tables from the data directory it is given, and hands a
// failure on as one exception type.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "kesta/context/data_context.h"
#include "kesta/core/error_heap.h"
#include "kesta/core/kesta_error.h"
#include "kesta/core/stop.h"
#include "kesta/tle/tle_prediction.h"
#include "support/scratch_path.h"

namespace kesta::tle {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<const DataContext> dataIn(const std::string& directory) {
  return std::make_shared<const DataContext>(directory);
}

class TleFramesDataDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::scratchPath("kesta_tle_frames_data");
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "empty");
    // The two tables the rotation reads, under the directory of the test.
    for (const char* name : {"leap.txt", "EOP20170101_20230426.txt"}) {
      fs::copy_file(fs::path(KESTA_REPO_DIR) / "KESTA" / "files" / name, dir_ / "data" / name);
    }
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(TleFramesDataDirectory, ReadsTheGivenDirectory) {
  const double mjdUtc = 59274.5;  // 2021-03-01 12h, inside the EOP table
  const Mat3 fromRepository = frameCellTemeToJ2000(dataIn(kDefaultDataDirectory))->rotation(mjdUtc);
  const Mat3 fromDirectory = frameCellTemeToJ2000(dataIn((dir_ / "data").string() + "/"))->rotation(mjdUtc);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(fromDirectory[i][j], fromRepository[i][j]) << i << j;
  }
  // A directory without the tables: the error names the file in it.
  const std::string empty = (dir_ / "empty").string() + "/";
  try {
    frameCellTemeToJ2000(dataIn(empty))->rotation(mjdUtc);
    ADD_FAILURE() << "no error";
  } catch (const DataFileError& e) {
    EXPECT_EQ(e.path(), empty + "EOP20170101_20230426.txt");
  }
}

// A UTC before the first leap second (1972) has no TT: the heap's error
// becomes a KestaError with its code, its routine chain and what was done.
TEST_F(TleFramesDataDirectory, AnEpochBeforeTheLeapTableIsAKestaError) {
  try {
    frameCellTemeToJ2000(dataIn((dir_ / "data").string() + "/"))->rotation(40000.0);  // 1968
    ADD_FAILURE() << "no error";
  } catch (const DataFileError& e) {
    ADD_FAILURE() << "a data file error: " << e.what();
  } catch (const KestaError& e) {
    EXPECT_EQ(e.code(), errc::kUtcBeforeLeapTable) << e.what();
    EXPECT_FALSE(e.routine().empty());
    EXPECT_EQ(e.text().rfind("TEME -> J2000 at UTC MJD 40000, time scales: ", 0), 0U) << e.text();
  }
}

}  // namespace
}  // namespace kesta::tle
