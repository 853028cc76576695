// The run context's slot for objects of higher layers: one per type, made on
// the first request from the context, ended with the context.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kesta/context/run_context.h"

namespace kesta {
namespace {

// A part that notes its end in a log the test hands it after it is made.
template <int Tag>
struct NotedPart {
  explicit NotedPart(RunContext& context) : owner(&context) {}
  ~NotedPart() {
    if (endLog != nullptr) endLog->push_back(Tag);
  }
  NotedPart(const NotedPart&) = delete;
  NotedPart& operator=(const NotedPart&) = delete;
  RunContext* owner;
  std::vector<int>* endLog = nullptr;
};

TEST(RunContextPart, OnePerTypeMadeOnFirstRequestAndEndedWithTheContext) {
  std::vector<int> ended;
  {
    std::ostringstream console;
    RunContext context(console);
    NotedPart<1>& first = context.part<NotedPart<1>>();
    first.endLog = &ended;
    EXPECT_EQ(first.owner, &context);
    EXPECT_EQ(&context.part<NotedPart<1>>(), &first);  // the same object, kept
    NotedPart<2>& second = context.part<NotedPart<2>>();
    second.endLog = &ended;
    EXPECT_EQ(second.owner, &context);
    EXPECT_NE(static_cast<void*>(&second), static_cast<void*>(&first));
    {
      RunContext other(console);
      NotedPart<1>& ofOther = other.part<NotedPart<1>>();
      ofOther.endLog = &ended;
      EXPECT_NE(&ofOther, &first);  // each context its own
      EXPECT_EQ(ofOther.owner, &other);
    }
    EXPECT_EQ(ended, (std::vector<int>{1}));  // only the other context's part
    EXPECT_EQ(&context.part<NotedPart<1>>(), &first);
  }
  ASSERT_EQ(ended.size(), 3u);
  EXPECT_EQ(ended[1] + ended[2], 3);  // both parts of the first context
  EXPECT_EQ(ended[1] * ended[2], 2);
}

}  // namespace
}  // namespace kesta
