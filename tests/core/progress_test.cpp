// Tests of the progress line: silent when disabled (standard error not a
// terminal), carriage-return redraws and a cleared line at the end otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kesta/core/progress.h"

namespace kesta {
namespace {

std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  return text;
}

TEST(ProgressTest, DisabledOrEmptyJobsWriteNothing) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    ProgressReporter off("records", 10, false, file);
    off.update(5);
    ProgressReporter empty("records", 0, true, file);
    empty.update(0);
    EXPECT_FALSE(empty.enabled());
  }
  EXPECT_EQ(contents(file), "");
  std::fclose(file);
}

TEST(ProgressTest, EnabledJobDrawsTheLastStepAndClearsTheLine) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    ProgressReporter on("records", 4, true, file);
    on.update(1);
    on.update(4);  // the last step is always drawn
  }
  const std::string text = contents(file);
  EXPECT_NE(text.find("\r records: 1 / 4 ( 25.0 %)"), std::string::npos) << text;
  EXPECT_NE(text.find("\r records: 4 / 4 (100.0 %)"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\r\033[K"));
  std::fclose(file);
}

}  // namespace
}  // namespace kesta
