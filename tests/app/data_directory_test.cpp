// Tests of the programs' choice of data directory: the working directory's
// KESTA/files/ first, then KESTA_DATA_DIR, then the installed directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kesta/app/data_directory.h"

namespace kesta {
namespace {

// Runs the body in a fresh empty working directory, restoring the old one.
class EmptyWorkingDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / "kesta_data_directory_test";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path old_, dir_;
};

TEST_F(EmptyWorkingDirectory, FallsBackToTheEnvironmentThenTheInstalledDirectory) {
  struct Case {
    const char* environment;
    const char* installed;
    const char* path;
    DataDirectorySource source;
  };
  const Case cases[] = {
      {"/data/kesta", "/usr/share/kesta/files/", "/data/kesta/", DataDirectorySource::kEnvironment},
      {"/data/kesta/", "", "/data/kesta/", DataDirectorySource::kEnvironment},
      {nullptr, "/usr/share/kesta/files", "/usr/share/kesta/files/", DataDirectorySource::kInstalled},
      {"", "/usr/share/kesta/files/", "/usr/share/kesta/files/", DataDirectorySource::kInstalled},
      {nullptr, "", "KESTA/files/", DataDirectorySource::kWorkingDirectory},
  };
  for (const Case& c : cases) {
    const DataDirectoryChoice choice = chooseDataDirectory(c.environment, c.installed);
    EXPECT_EQ(choice.path, c.path);
    EXPECT_EQ(choice.source, c.source);
  }
  EXPECT_NE(describeDataDirectory(chooseDataDirectory(nullptr, "/opt/k/")).find("installed"),
            std::string::npos);
}

TEST_F(EmptyWorkingDirectory, TheWorkingDirectorysDataComesFirst) {
  std::filesystem::create_directories("KESTA/files");
  const DataDirectoryChoice choice = chooseDataDirectory("/data/kesta", "/usr/share/kesta/files/");
  EXPECT_EQ(choice.path, "KESTA/files/");
  EXPECT_EQ(choice.source, DataDirectorySource::kWorkingDirectory);
}

}  // namespace
}  // namespace kesta
