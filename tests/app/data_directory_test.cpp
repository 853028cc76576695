// Tests of the programs' choice of data directory: the working directory's
// KESTA/files/ first, then KESTA_DATA_DIR, then the installed directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kesta/app/data_directory.h"
#include "support/scratch_path.h"

namespace kesta {
namespace {

// Runs the body in a fresh empty working directory, restoring the old one.
class EmptyWorkingDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    // One directory per test: ctest runs the tests of this file in parallel.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = test_support::scratchPath(std::string("kesta_data_dir_") + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    installed_ = (dir_ / "installed").string();
    std::filesystem::create_directories(installed_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path old_, dir_;
  std::string installed_;  // stands for the installed data directory
};

TEST_F(EmptyWorkingDirectory, FallsBackToTheEnvironmentThenTheInstalledDirectory) {
  struct Case {
    const char* environment;
    std::string installed;
    std::string path;
    DataDirectorySource source;
  };
  const Case cases[] = {
      {"/data/kesta", installed_, "/data/kesta/", DataDirectorySource::kEnvironment},
      {"/data/kesta/", "", "/data/kesta/", DataDirectorySource::kEnvironment},
      {nullptr, installed_, installed_ + "/", DataDirectorySource::kInstalled},
      {"", installed_ + "/", installed_ + "/", DataDirectorySource::kInstalled},
      {nullptr, "", "KESTA/files/", DataDirectorySource::kWorkingDirectory},
      // An installed directory that is not there is not chosen.
      {nullptr, "/nonexistent/kesta/files/", "KESTA/files/", DataDirectorySource::kWorkingDirectory},
  };
  for (const Case& c : cases) {
    const DataDirectoryChoice choice = chooseDataDirectory(c.environment, c.installed);
    EXPECT_EQ(choice.path, c.path);
    EXPECT_EQ(choice.source, c.source);
  }
  EXPECT_NE(describeDataDirectory(chooseDataDirectory(nullptr, installed_)).find("installed"),
            std::string::npos);
}

TEST_F(EmptyWorkingDirectory, TheWorkingDirectorysDataComesFirst) {
  std::filesystem::create_directories("KESTA/files");
  const DataDirectoryChoice choice = chooseDataDirectory("/data/kesta", installed_);
  EXPECT_EQ(choice.path, "KESTA/files/");
  EXPECT_EQ(choice.source, DataDirectorySource::kWorkingDirectory);
}

}  // namespace
}  // namespace kesta
