// Shards of a run: the "K/N" texts accepted and refused, the records each
// shard holds, and the names of the files every shard writes a part of.
#include "kesta/core/shard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kesta {
namespace {

// Leading zeros are accepted, so "007/010" parses as index 7 of 10, and N may reach 1000000.
TEST(Shard, AcceptedTexts) {
  struct Case {
    const char* text;
    std::size_t index, count;
  };
  const Case cases[] = {{"0/1", 0, 1}, {"2/7", 2, 7}, {"6/7", 6, 7}, {"99/100", 99, 100},
                        {"007/010", 7, 10}, {"0/1000000", 0, 1000000}};
  for (const Case& c : cases) {
    // The text starts non-empty so the check below proves that parseShard clears it on success.
    std::string problem = "left over";
    const std::optional<Shard> shard = parseShard(c.text, problem);
    ASSERT_TRUE(shard) << c.text << ": " << problem;
    EXPECT_EQ(shard->index, c.index) << c.text;
    EXPECT_EQ(shard->count, c.count) << c.text;
    EXPECT_EQ(problem, "") << c.text;
  }
  // label turns the index and count back into the "K/N" text.
  EXPECT_EQ(Shard({2, 7}).label(), "2/7");
}

TEST(Shard, RefusedTextsSayWhy) {
  struct Case {
    const char* text;
    const char* problem;
  };
  // A sign, space, empty side, extra slash or decimal point is reported as digits-only. A number
  // too large for size_t is still judged by value: a huge N is above 1000000, and a huge K is not
  // below 7.
  const Case cases[] = {
      {"", "no shard given"},
      {"3", "no '/' between K and N"},
      {"7/7", "K is not below N"},
      {"8/7", "K is not below N"},
      {"0/0", "N is 0"},
      {"1/0", "N is 0"},
      {"0/1000001", "N is above 1000000"},
      {"-1/7", "K and N are whole numbers of digits only"},
      {"1/-7", "K and N are whole numbers of digits only"},
      {"+1/7", "K and N are whole numbers of digits only"},
      {"1 /7", "K and N are whole numbers of digits only"},
      {"1/7 ", "K and N are whole numbers of digits only"},
      {"/7", "K and N are whole numbers of digits only"},
      {"1/", "K and N are whole numbers of digits only"},
      {"1/2/3", "K and N are whole numbers of digits only"},
      {"1.0/7", "K and N are whole numbers of digits only"},
      {"a/b", "K and N are whole numbers of digits only"},
      {"1/99999999999999999999999", "N is above 1000000"},  // beyond size_t
      {"99999999999999999999999/7", "K is not below N"},
  };
  for (const Case& c : cases) {
    std::string problem;
    // On refusal parseShard returns an empty optional and leaves the reason in problem.
    EXPECT_FALSE(parseShard(c.text, problem)) << c.text;
    EXPECT_EQ(problem, c.problem) << c.text;
  }
  // The message repeats the refused text and reason. An empty text gets the "none was given"
  // wording instead.
  EXPECT_EQ(refusedShardMessage("7/7", "K is not below N"),
            "--shard takes K/N, whole numbers with 0 <= K < N, not \"7/7\" (K is not below N)");
  EXPECT_EQ(refusedShardMessage("", "no shard given"),
            "--shard takes K/N, whole numbers with 0 <= K < N, and none was given");
}

// The N shards hold every record once, and each knows how many it holds,
// also when there are fewer records than shards.
TEST(Shard, ShardsPartitionTheRecords) {
  // The record counts include 0 and counts below the shard count, such as 5 records over 7 or 40
  // shards, so some shards hold nothing.
  for (const std::size_t records : {0u, 1u, 5u, 33u}) {
    for (const std::size_t count : {1u, 3u, 7u, 40u}) {
      // Counts how many shards claim each position; after all shards every count must be exactly
      // 1.
      std::vector<int> holders(records, 0);
      for (std::size_t index = 0; index < count; ++index) {
        const Shard shard{index, count};
        std::size_t held = 0;
        for (std::size_t position = 0; position < records; ++position) {
          if (shard.holds(position)) {
            ++holders[position];
            ++held;
          }
        }
        // sizeOf must agree with the number of positions that holds accepted.
        EXPECT_EQ(shard.sizeOf(records), held) << index << "/" << count << " of " << records;
      }
      for (std::size_t position = 0; position < records; ++position) {
        EXPECT_EQ(holders[position], 1) << position << " in " << count << " shards";
      }
    }
  }
}

TEST(Shard, FileNamesCarryTheShard) {
  const Shard shard{2, 7};
  // ".shard-K-of-N" goes before the file name's last extension. A dot in a directory name (out.d)
  // or a leading dot (.hidden) is not an extension, so there the suffix is appended at the end.
  EXPECT_EQ(shardFileName("TLEPV0.txt", shard), "TLEPV0.shard-2-of-7.txt");
  EXPECT_EQ(shardFileName("files/output/TLEkpl0.txt", shard), "files/output/TLEkpl0.shard-2-of-7.txt");
  EXPECT_EQ(shardFileName("table", shard), "table.shard-2-of-7");
  EXPECT_EQ(shardFileName("out.d/table", shard), "out.d/table.shard-2-of-7");
  EXPECT_EQ(shardFileName("out/.hidden", shard), "out/.hidden.shard-2-of-7");
}

}  // namespace
}  // namespace kesta
