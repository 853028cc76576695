// The keyword settings reader: file rules, echo, lookups, typed readers and
// their defaults and warnings, and the 100-item capacity.
#include "kesta/od/settings_input.h"
#include "support/scratch_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kesta {
namespace {

namespace fs = std::filesystem;

class SettingsInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Appending the current test's name gives each test its own directory, which TearDown removes
    // afterwards.
    dir_ = test_support::scratchPath(std::string("kesta_settings_") + info->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Each call overwrites the same settings.txt and returns its path; the temporary ofstream closes
  // at the end of the statement, so the text is on disk before loadInput reads it.
  std::string write(const std::string& text) {
    const fs::path path = dir_ / "settings.txt";
    std::ofstream(path) << text;
    return path.string();
  }

  fs::path dir_;
  // Every TYPE_INPUT writes its echo and warnings here; tests clear it with out_.str("") to
  // compare only what the next call prints.
  std::ostringstream out_;
};

TEST_F(SettingsInputTest, ParsesCommentsBlanksTabsAndFirstEquals) {
  const std::string file = write(
      "! a comment line\n"
      "   # another comment, after leading blanks\n"
      "\n"
      "   sat_num = 2   ! trailing comment\n"
      "sat_NO =\t1,\t3 # hash comment\n"
      "method=batch\n"
      "no equals sign on this line\n"
      "expr = a=b\n"
      "  spaced name   =   value with  blanks   \n"
      "odd = x # y ! z\n"
      "crlf = 5\r\n"
      "sat_num = 99\n");
  TYPE_INPUT input(out_);
  input.loadInput(file);
  // Comment lines, the blank line and the line without "=" give no item, while the repeated
  // sat_num is still stored, giving eight items.
  ASSERT_EQ(input.items().size(), 8u);
  EXPECT_EQ(input.getItem("sat_num"), "2");  // the first of two items wins
  EXPECT_EQ(input.getItem("sat_NO"), "1, 3");
  EXPECT_EQ(input.getItem("method"), "batch");
  // Only the first equals sign splits name from value, so "a=b" stays whole as the value.
  EXPECT_EQ(input.getItem("expr"), "a=b");
  EXPECT_EQ(input.getItem("spaced name"), "value with  blanks");
  EXPECT_EQ(input.getItem("odd"), "x");  // "!" cut first, then "#"
  // The carriage return of the CRLF line does not end up in the value.
  EXPECT_EQ(input.getItem("crlf"), "5");
  EXPECT_EQ(input.getItem("sat_num   "), "2");  // trailing blanks of the key ignored
  // Commas and tabs both separate list values, so "1,\t3" reads as 1 and 3.
  EXPECT_EQ(input.getIntegers("sat_NO", 2), (std::vector<int>{1, 3}));
}

TEST_F(SettingsInputTest, EchoesItemsAfterLoading) {
  const std::string file = write("a = 1\nb = two words\n");
  TYPE_INPUT input(out_);
  input.loadInput(file);
  // The echo frames the items between a leading blank and a 62-dash rule, one "name = value" line
  // per item.
  const std::string rule(62, '-');
  EXPECT_EQ(out_.str(), " \nload file: " + file + "\n " + rule + "\na = 1\nb = two words\n " +
                            rule + "\n");
}

TEST_F(SettingsInputTest, LookupIsCaseSensitiveAndMissingItemsWarn) {
  TYPE_INPUT input(out_);
  input.loadInput(write("Method = Batch\n"));
  out_.str("");
  // "method" does not match "Method", so the lookup falls back to "None" and warns.
  EXPECT_EQ(input.getItem("method"), "None");
  EXPECT_EQ(out_.str(), " Warning: Item with name method not found.\n Returned 'None'\n");

  out_.str("");
  // A missing integer prints two warnings, the one from the lookup and one from getInteger, then
  // yields 0.
  EXPECT_EQ(input.getInteger("sat_num"), 0);
  EXPECT_EQ(out_.str(),
            " Warning: Item with name sat_num not found.\n Returned 'None'\n"
            " warning @getInteger\n item not exists. item = sat_num\n");

  out_.str("");
  EXPECT_EQ(input.getString("obsDataFN_2_1"), "None");
  EXPECT_NE(out_.str().find("item not exists. item = obsDataFN_2_1"), std::string::npos);
  // A missing list still has the requested length, here six zeros.
  EXPECT_EQ(input.getReals("errStd_kpl", 6), std::vector<double>(6, 0.0));
  EXPECT_FALSE(input.hasItem("errStd_kpl"));
}

TEST_F(SettingsInputTest, TypedReadersHandleShortBadAndLongLists) {
  TYPE_INPUT input(out_);
  input.loadInput(write(
      "short = 4 5\n"
      "bad = 7 x 9\n"
      "long = 1 2 3 4 5\n"
      "reals = 1, 0.001, 0.1 0.1 0.1 0.1\n"
      "quoted = 'my file.txt'\n"
      "fraction = 2.5\n"));
  out_.str("");
  // A short list is padded with zeros to the requested count and warned about: 2 of 4 given gives
  // {4, 5, 0, 0}.
  EXPECT_EQ(input.getIntegers("short", 4), (std::vector<int>{4, 5, 0, 0}));
  EXPECT_NE(out_.str().find("only 2 of 4 values given for short"), std::string::npos);
  out_.str("");
  // An unreadable entry keeps its slot as 0, so 9 stays third: "7 x 9" gives {7, 0, 9}.
  EXPECT_EQ(input.getIntegers("bad", 3), (std::vector<int>{7, 0, 9}));
  EXPECT_NE(out_.str().find("unreadable value x for bad"), std::string::npos);
  // Values past the count are dropped, and a count of zero or below yields an empty list.
  EXPECT_EQ(input.getIntegers("long", 2), (std::vector<int>{1, 2}));
  EXPECT_TRUE(input.getIntegers("long", 0).empty());
  EXPECT_TRUE(input.getIntegers("long", -3).empty());
  EXPECT_EQ(input.getReals("reals", 6), (std::vector<double>{1, 0.001, 0.1, 0.1, 0.1, 0.1}));
  // The surrounding single quotes are stripped while the inner blank stays.
  EXPECT_EQ(input.getString("quoted"), "my file.txt");
  // 2.5 is not accepted as an integer, yet getReal reads the same text.
  EXPECT_EQ(input.getInteger("fraction"), 0);  // not an integer: warned, 0
  EXPECT_DOUBLE_EQ(input.getReal("fraction"), 2.5);
}

TEST_F(SettingsInputTest, StoresAtMostOneHundredItems) {
  std::string text;
  // 105 items, five more than can be stored.
  for (int k = 1; k <= 105; ++k) text += "key" + std::to_string(k) + " = " + std::to_string(k) + "\n";
  TYPE_INPUT input(out_);
  input.loadInput(write(text));
  EXPECT_EQ(input.items().size(), 100u);
  // key100 is the last item kept; key101 onward is dropped.
  EXPECT_EQ(input.getInteger("key100"), 100);
  EXPECT_NE(out_.str().find(" Warning: Too many items, only the first 100 will be stored.\n"),
            std::string::npos);
  out_.str("");
  EXPECT_EQ(input.getItem("key101"), "None");
  EXPECT_TRUE(input.itemsLeftOut());
  // Loading another file clears the left-out flag.
  input.loadInput(write("key = 1\n"));
  EXPECT_FALSE(input.itemsLeftOut());
}

// What the widths cut is reported by line; a long comment, or a comment cut
// off a long line, changes no item and is not.
TEST_F(SettingsInputTest, ReportsTheFirstLineThatTheWidthsChanged) {
  struct Case {
    const char* name;
    std::string text;
    // Expected firstCutLine: the 1-based line whose item a width cut changed, or 0 when none was.
    int line;
  };
  const std::vector<Case> cases = {
      {"short lines", "a = 1\nb = 2\n", 0},
      {"long comment line", "a = 1\n! " + std::string(300, 'c') + "\n", 0},
      {"long comment after an item", "a = 1 ! " + std::string(300, 'c') + "\n", 0},
      {"value of 200 characters", "a = " + std::string(200, 'v') + "\n", 0},
      {"value of 201 characters", "a = 1\nb = " + std::string(201, 'v') + "\n", 2},
      {"name of 51 characters", "a = 1\nb = 2\n" + std::string(51, 'n') + " = 3\n", 3},
      {"item past column 256", "a = 1\n" + std::string(260, ' ') + "b = 2\n", 2},
      {"the first of two", "a = " + std::string(300, 'v') + "\n" + std::string(60, 'n') + " = 1\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TYPE_INPUT input(out_);
    input.loadInput(write(c.text));
    EXPECT_EQ(input.firstCutLine(), c.line);
  }
}

TEST_F(SettingsInputTest, ListsRepeatedNamesOnce) {
  TYPE_INPUT input(out_);
  input.loadInput(write("a = 1\nb = 2\na = 3\nc = 4\nb = 5\na = 6\n"));
  // Each repeated name appears once, a before b, however often it repeats.
  EXPECT_EQ(input.repeatedNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(input.getItem("a"), "1");  // lookups keep the first
  // Names differing only in case are distinct, so nothing repeats.
  input.loadInput(write("a = 1\nA = 2\n"));
  EXPECT_TRUE(input.repeatedNames().empty());
}

TEST_F(SettingsInputTest, CutsLongLinesNamesAndValues) {
  const std::string longName(80, 'n');
  const std::string longValue(300, 'v');
  TYPE_INPUT input(out_);
  input.loadInput(write(longName + " = 1\nk = " + longValue + "\n"));
  ASSERT_EQ(input.items().size(), 2u);
  // The 80-character name keeps its first 50 characters.
  EXPECT_EQ(input.items()[0].name, std::string(50, 'n'));
  // The line is cut at 256 characters before the value is cut at 200.
  EXPECT_EQ(input.getItem("k"), std::string(200, 'v'));
}

TEST_F(SettingsInputTest, MissingFileLeavesNoItems) {
  TYPE_INPUT input(out_);
  input.loadInput((dir_ / "absent.txt").string());
  // The missing file prints only the error line, with no echo, and no items are stored.
  EXPECT_EQ(out_.str(), " Error: Cannot open file " + (dir_ / "absent.txt").string() + "\n");
  EXPECT_TRUE(input.items().empty());
}

}  // namespace
}  // namespace kesta
