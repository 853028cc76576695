// A run ended by a plain stop says why in what(), so a library caller that
// catches it can report the reason (the console lines stay as they are).
#include <gtest/gtest.h>

#include <string>

#include "kesta/core/stop.h"
#include "kesta/time/epoch.h"
#include "support/console_capture.h"

namespace kesta {
namespace {

TEST(StopReasonTest, EpochTextFailuresCarryTheirReason) {
  struct Case {
    const char* kind;
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"julian", "2021 3 1 0 0 0", "create: unknown epoch text type \"julian\""},
      {"date", "2021 3 x", "create: cannot read the epoch text \"2021 3 x\""},
  };
  for (const Case& c : cases) {
    test_support::ConsoleCapture capture;
    TYPE_T epoch;
    try {
      epoch.create(c.kind, c.text, std::cout);
      ADD_FAILURE() << "no stop for " << c.kind << " " << c.text;
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.exitStatus(), 0);
      EXPECT_EQ(std::string(stop.what()), c.reason);
    }
  }
}

}  // namespace
}  // namespace kesta
