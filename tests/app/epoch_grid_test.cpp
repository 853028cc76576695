// The grid of output epochs and the driver's parsers, called in process.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "kesta/app/run_driver.h"
#include "kesta/core/stop.h"
#include "support/console_capture.h"

namespace kesta {
namespace {

TYPE_T utc(const char* text) {
  TYPE_T t;
  t.create("date", text, std::cout);
  return t;
}

TEST(EpochGrid, CountFromSpanAndStep) {
  const struct {
    const char* start;
    const char* end;
    double step;
    int size;
  } cases[] = {
      {"2023 01 01 12 00 00.000", "2023 01 02 12 00 00.000", 60, 1441},
      {"2023 01 01 12 00 00.000", "2023 01 01 12 01 00.000", 7, 10},   // ceiling(60/7) = 9
      {"2023 01 01 12 00 00.000", "2023 01 01 12 00 00.000", 60, 1},   // equal times
      {"2023 01 02 12 00 00.000", "2023 01 01 12 00 00.000", 7200, 13},  // end before start
      {"2023 01 01 12 00 00.000", "2023 01 01 12 00 30.000", -60, 2},  // sign of the step ignored
      {"2023 01 01 12 00 00.000", "2023 01 01 12 00 00.500", 1e9, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(epochGridSize(utc(c.start), utc(c.end), c.step), c.size)
        << c.start << " .. " << c.end << " step " << c.step;
  }
}

TEST(EpochGrid, StepsThatGiveNoUsableGrid) {
  const TYPE_T start = utc("2023 01 01 12 00 00.000");
  const TYPE_T end = utc("2123 01 01 12 00 00.000");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const double step : {0.0, -0.0, nan, inf, -inf, 1e-6, 1e-300}) {
    EXPECT_EQ(epochGridSize(start, end, step), -1) << step;
  }
  // The largest count that still fits: 2^31 - 2 steps plus the start.
  const TYPE_T later = addSpan(start, 0.0, 2147483646.0);
  EXPECT_EQ(epochGridSize(start, later, 1.0), 2147483647);
  EXPECT_EQ(epochGridSize(start, addSpan(start, 0.0, 2147483647.0), 1.0), -1);
  // A last epoch at a second count beyond the doubles.
  EXPECT_EQ(epochGridSize(start, end, 1e300), 2);
  EXPECT_EQ(epochGridSize(start, end, 1.7e308), 2);
  EXPECT_EQ(epochGridSize(start, end, -1.7e308), 2);
}

TEST(EpochGrid, EpochsAdvanceByTheStepAndRollUpwardsOnly) {
  const TYPE_T start = utc("2023 01 01 12 00 00.000");
  const std::vector<TYPE_T> day = buildEpochGrid(start, 60, 1441);
  ASSERT_EQ(day.size(), 1441U);
  EXPECT_EQ(day.front(), start);
  EXPECT_EQ(day.back().day, 59946);
  EXPECT_EQ(day.back().sec, 43200);
  EXPECT_EQ(day.back().date(std::cout), "2023-01-02 12:00:00.000     ");
  EXPECT_EQ(day[720].day, 59946);  // midnight rolls to the next day number
  EXPECT_EQ(day[720].sec, 0);
  for (const TYPE_T& t : day) {
    EXPECT_EQ(t.tType, 1);
    EXPECT_EQ(t.mjd, t.sec * 0.000011574074074074073 + t.day);
  }

  const std::vector<TYPE_T> seven = buildEpochGrid(start, 7, 10);
  EXPECT_EQ(seven.back().sec, 43200 + 63);

  // A negative step gives negative seconds of the unchanged day; the mjd
  // still carries the right instant.
  const std::vector<TYPE_T> back = buildEpochGrid(utc("2023 01 01 00 00 30.000"), -60, 3);
  EXPECT_EQ(back[2].day, 59945);
  EXPECT_EQ(back[2].sec, -90);
  EXPECT_NEAR(back[2].mjd, 59945 - 90 / 86400.0, 1e-11);

  // A huge single step rolls in closed form instead of day by day.
  const std::vector<TYPE_T> far = buildEpochGrid(start, 1e15, 2);
  EXPECT_GE(far[1].sec, 0);
  EXPECT_LT(far[1].sec, 86400);
  EXPECT_NEAR(far[1].day, 59945 + 1e15 / 86400, 1.0);
}

// Runs fn with std::cout redirected into `out`; returns whether it stopped.
template <typename Fn>
bool stops(std::ostringstream& out, Fn fn) {
  std::streambuf* old = std::cout.rdbuf(out.rdbuf());
  bool stopped = false;
  try {
    fn();
  } catch (const ProgramStop& stop) {
    stopped = stop.exitStatus() == 0;
  }
  std::cout.rdbuf(old);
  return stopped;
}

TEST(Parsers, DateTimeFixedColumns) {
  const struct {
    const char* text;
    double day;
    double sec;
  } accepted[] = {
      {"2023 01 01 12 00 00.000", 59945, 43200},
      {"2023  1  1 12  0    0.0", 59945, 43200},          // blanks inside fields are ignored
      {"2023 01 01 12 00 00.000 trailing", 59945, 43200}, // columns after 23 are ignored
      {"2023 01 01 25 61 70.5", 59945, 25 * 3600 + 61 * 60 + 70.5},  // no range checks
      {"-501 03 01 00 00 00.000", -861874, 0},            // Julian calendar, 502 BC
  };
  for (const auto& c : accepted) {
    std::ostringstream out;
    TYPE_T t{2, 1, 2, 3};
    EXPECT_FALSE(stops(out, [&] { parseDateTime(c.text, t, out); })) << c.text << out.str();
    EXPECT_EQ(t, (TYPE_T{1, c.day, c.sec, c.sec * 0.000011574074074074073 + c.day})) << c.text;
  }
}

TEST(Parsers, KeplerElementTokens) {
  const struct {
    const char* text;
    State6 elements;
  } accepted[] = {
      {"7000 0.01 45 30 60 90", {7000, 0.01, 45, 30, 60, 90}},
      {"7000 0.01 45 30 60 90 and more words", {7000, 0.01, 45, 30, 60, 90}},
      {"7.0e3 1e-2 -45 390 0 -90.5", {7000, 0.01, -45, 390, 0, -90.5}},
  };
  for (const auto& c : accepted) {
    std::ostringstream out;
    State6 elements{};
    EXPECT_FALSE(stops(out, [&] { parseKeplerElements(c.text, elements, out); })) << c.text;
    EXPECT_EQ(elements, c.elements) << c.text;
    EXPECT_EQ(out.str(), "");
  }
}

// Texts that pass the column check but that create rejects: create's own
// line goes to the driver's stream, not to std::cout.
TEST(Parsers, DateTimeCreateLinesOnTheDriversStream) {
  const struct {
    const char* text;
    const char* lines;
  } rejected[] = {
      {"1582 10 10 00 00 00.000", " Subroutine:date2JD, This is an invalid calendar date!!!!!\n"},
      {"2023/01 01 12 00 00.000",  // a slash ends the free-format read
       " error @subroutine create: input conversion error, cannot read 6 numbers from the text: "
       "2023/01 01 12 00 00.000\n"},
  };
  for (const auto& c : rejected) {
    test_support::ConsoleCapture standardOutput;
    std::ostringstream out;
    TYPE_T t;
    EXPECT_THROW(parseDateTime(c.text, t, out), ProgramStop) << c.text;
    EXPECT_EQ(out.str(), c.lines) << c.text;
    EXPECT_EQ(standardOutput.text(), "") << c.text;
  }
}

TEST(Driver, InProcessRunStopsWithStatusZeroOnBadInput) {
  std::vector<std::string> args = {"orbit_prediction", "2023 01 01 12 00 00.000", "7000 0.01 45 30 60 90",
                                   "2023 01 01 12 00 00.000", "0"};
  args.resize(22, "0");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  std::ostringstream out;
  EXPECT_TRUE(stops(out, [&] { runOrbitPrediction(22, argv.data(), out); }));
  EXPECT_EQ(out.str().rfind(" Error: Invalid step value\n Usage: orbit_prediction", 0), 0U) << out.str();
}

}  // namespace
}  // namespace kesta
