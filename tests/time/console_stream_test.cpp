// The console lines of the epoch routines land on the stream the caller
// gives, word for word, and nothing reaches std::cout meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "kesta/core/stop.h"
#include "kesta/time/epoch.h"
#include "support/console_capture.h"

namespace kesta {
namespace {

// An epoch with the given scale code at MJD 60000.
TYPE_T epochOfScale(int tType) { return TYPE_T{tType, 60000.0, 0.0, 60000.0}; }

// Each case runs one routine through runOnOwnStream and compares its lines with the expected text
// exactly as the routines spell it.
TEST(EpochConsoleStream, LinesGoToTheGivenStreamOnly) {
  // The four dropped-date cases below all expect this same line naming date2JD.
  const std::string invalidDate = " Subroutine:date2JD, This is an invalid calendar date!!!!!\n";
  struct Case {
    const char* what;
    // Takes the stream so the routine writes to the one the test supplies.
    std::function<void(std::ostream&)> call;
    std::string lines;
  };
  const Case cases[] = {
      {"date2MJD in the dropped October 1582 days",
       [](std::ostream& out) {
         double day = 0.0, sec = 0.0;
         // 10 October 1582 lies in the days 5 to 14 October dropped by the Gregorian reform, so
         // the conversion fails.
         EXPECT_FALSE(date2MJD(1582, 10, 10, 0, day, sec, out));
       },
       invalidDate},
      {"date2JD likewise",
       [](std::ostream& out) {
         double jd = 0.0;
         // 5 October is the first dropped day; the date2T case uses 14, the last.
         EXPECT_FALSE(date2JD(1582, 10, 5, jd, out));
       },
       invalidDate},
      {"date2T likewise",
       [](std::ostream& out) { EXPECT_EQ(date2T(1582, 10, 14, 0, out), TYPE_T{}); },
       invalidDate},
      {"create of a dropped date",
       [](std::ostream& out) {
         TYPE_T t;
         EXPECT_FALSE(t.create("date", "1582 10 10 0 0 0", out));
       },
       invalidDate},
      {"create with an unknown text type",
       [](std::ostream& out) {
         TYPE_T t;
         // "JD" is not an accepted text type: its line is expected on out, and ProgramStop is
         // thrown.
         EXPECT_THROW(t.create("JD", "2459945.5", out), ProgramStop);
       },
       " error @suboruitne create.\n invalid input. strType = JD\n"},
      {"create of an unreadable text",
       [](std::ostream& out) {
         TYPE_T t;
         // Two numbers are expected and the second, "x", cannot be read.
         EXPECT_THROW(t.create("MJD", "60000 x", out), ProgramStop);
       },
       " error @subroutine create: input conversion error, cannot read 2 numbers from the "
       "text: 60000 x\n"},
      {"date of a TDT epoch",
       [](std::ostream& out) { EXPECT_EQ(epochOfScale(kTimeTdt).date(out), std::string(28, ' ')); },
       " error @subroutine show.\n Invalid input: ttype = 2\n"},
      {"date out of the calendar's range",
       [](std::ostream& out) { EXPECT_EQ(TYPE_T(kTimeUtc, 1e12, 5, 0).date(out), std::string(28, ' ')); },
       " error @suborutine date\n Ivalid time: day = 1e+12, sec = 5\n"},
      {"toUTC from BDT",
       [](std::ostream& out) { epochOfScale(kTimeBdt).toUTC(out); },
       " warning @toUTC.\n unfinished part.\n"},
      {"toUTC of an unknown scale",
       [](std::ostream& out) { epochOfScale(9).toUTC(out); },
       " warning @toUTC.\n invalid parameter, tType = 9\n"},
      {"toTDT of the reserved scale",
       [](std::ostream& out) { epochOfScale(kTimeReserved).toTDT(out); },
       " warning @toTDT.\n unfinished part.\n"},
      {"toTDT of an unknown scale",
       [](std::ostream& out) { epochOfScale(0).toTDT(out); },
       " warning @toTDT.\n invalid parameter, tType = 0\n"},
      {"toTDT from UTC before 1997-07-01",
       [](std::ostream& out) {
         // MJD 50000 falls in 1995; the scale still becomes TDT despite the range message.
         TYPE_T t{kTimeUtc, 50000.0, 0.0, 50000.0};
         t.toTDT(out);
         EXPECT_EQ(t.tType, kTimeTdt);
       },
       " Out of range of this subroutine: UTC2TDT\n"},
      {"toReserved",
       [](std::ostream& out) { epochOfScale(kTimeUtc).toReserved(out); },
       " unfinished part.\n"},
      {"toBDST from UTC before 1997-07-01",
       [](std::ostream& out) {
         double week = 0.0, second = 0.0;
         // toBDST from UTC reports the same range line as UTC2TDT.
         TYPE_T{kTimeUtc, 50000.0, 0.0, 50000.0}.toBDST(week, second, out);
       },
       " Out of range of this subroutine: UTC2TDT\n"},
      {"toBDST of the reserved scale",
       [](std::ostream& out) {
         double week = 0.0, second = 0.0;
         epochOfScale(kTimeReserved).toBDST(week, second, out);
       },
       " warning @toBDST.\n unfinished part.\n"},
      {"toGPST of an unknown scale (through toBDST)",
       [](std::ostream& out) {
         double week = 0.0, second = 0.0;
         epochOfScale(7).toGPST(week, second, out);
       },
       " warning @toBDST.\n invalid parameter, tType = 7\n"},
      {"UTC2TDT before 1997-07-01",
       [](std::ostream& out) {
         double day = 0.0, sec = 0.0;
         // MJD 41000 is in 1971, before the range, so the direct call prints the same line.
         UTC2TDT(41000.0, 0.0, day, sec, out);
       },
       " Out of range of this subroutine: UTC2TDT\n"},
  };
  for (const Case& c : cases) {
    // std::cout stays captured while the call writes to its own string stream.
    const test_support::StreamOutput output = test_support::runOnOwnStream(c.call);
    EXPECT_EQ(output.chosen, c.lines) << c.what;
    // Any text here would be a line that bypassed the given stream.
    EXPECT_EQ(output.standardOutput, "") << c.what;
  }
}

}  // namespace
}  // namespace kesta
