// The console lines of the satellite record (sat_init, getPV through
// getPVCartesian, saveEphemeris, the report's epoch) land on the stream the
// caller gives, and nothing reaches std::cout meanwhile.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "kesta/core/stop.h"
#include "kesta/satellite/satellite.h"
#include "support/console_capture.h"

namespace kesta {
namespace {

// Four entries one minute apart from MJD 60000, kind `kind`.
TYPE_SATELLITE withEphemeris(int kind) {
  std::vector<std::array<double, 8>> table;
  for (int k = 0; k < 4; ++k) {
    table.push_back({60000.0, 60.0 * k, 1.1, 0.01, 0.9, 0.001, 0.002, 0.1 * k});
  }
  TYPE_SATELLITE s;
  // The count of 4 matches the four rows built above, so the record holds the whole table.
  s.setEphemeris(kind, 4, table);
  return s;
}

TEST(SatelliteConsoleStream, LinesGoToTheGivenStreamOnly) {
  // The process id in the name keeps concurrent runs of this test from sharing one file.
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("kesta_console_stream_" + std::to_string(::getpid()) + ".txt"))
                               .string();
  // Removing any leftover file first means the existence check in the loop sees only what these
  // cases write.
  std::filesystem::remove(file);
  const TYPE_T epoch{kTimeUtc, 60000.0, 0.0, 60000.0};
  struct Case {
    const char* what;
    std::function<void(std::ostream&)> call;
    std::string lines;
  };
  // Each case runs its call against a stream and expects exactly `lines` on it; a case that stops
  // with ProgramStop writes its lines before throwing.
  const Case cases[] = {
      {"sat_init with an element kind it cannot convert to",
       [&](std::ostream& out) {
         TYPE_SATELLITE s;
         s.sat_init(epoch, {7000, 0.01, 45, 30, 60, 90}, {.eleType = 6}, out);
       },
       "  >_< warning@sat_init\n unaccepted eleType, eleType = 6\n"},
      {"getPV without an ephemeris",
       [&](std::ostream& out) {
         TYPE_SATELLITE s;
         EXPECT_THROW(s.getPV(epoch, out), ProgramStop);
       },
       " error @function getPV.\n ephemeris is not been prepared, please execute orbit "
       "prediction first.\n"},
      {"getPVCartesian before the ephemeris (its getPV line)",
       [&](std::ostream& out) {
         TYPE_SATELLITE s = withEphemeris(2);
         // Day 59999 precedes the table's first entry at 60000, so the lookup fails before any
         // interpolation and the line reports t = 59999.
         EXPECT_THROW(s.getPVCartesian(TYPE_T{kTimeUtc, 59999.0, 0.0, 59999.0}, out), ProgramStop);
       },
       " error @function getPV.\n ephemeris is not been prepared at t = 59999\n"},
      {"saveEphemeris with no entries",
       [&](std::ostream& out) {
         TYPE_SATELLITE s;
         s.saveEphemeris(2, file, true, out);
       },
       " WARNIG:: failed to save ephemeris as this%nEph_ = 0.\n"},
      {"saveEphemeris with a count but no ephemeris",
       [&](std::ostream& out) {
         TYPE_SATELLITE s;
         // Setting only the count, with no table, gets past the zero-entry check and reaches the
         // unallocated-ephemeris warning instead.
         s.nEph_ = 4;
         s.saveEphemeris(2, file, true, out);
       },
       " WARNING:: failed to save ephemeris as this%ephemeris has not been allocated.\n"},
      {"saveEphemeris of a layout kind 3 has not",
       [&](std::ostream& out) { withEphemeris(3).saveEphemeris(4, file, false, out); },
       " unfinishedd part!\n"},
      {"saveEphemeris of a Cartesian record",
       [&](std::ostream& out) { withEphemeris(2).saveEphemeris(1, file, true, out); },
       " unfinished part!\n"},
  };
  for (const Case& c : cases) {
    // `chosen` is compared with the expected lines and `standardOutput` with the empty string, so
    // a message must go to the given stream and nowhere else.
    const test_support::StreamOutput output = test_support::runOnOwnStream(c.call);
    EXPECT_EQ(output.chosen, c.lines) << c.what;
    EXPECT_EQ(output.standardOutput, "") << c.what;
    // None of these paths may create the file, even those that pass true as the third argument.
    EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
  }
}

// The report of a record whose epoch is not UTC: the epoch's error lines
// join the report on its stream.
TEST(SatelliteConsoleStream, ReportKeepsTheEpochLinesOnItsStream) {
  TYPE_SATELLITE s;
  // A TDT epoch makes the report's epoch printing fail with ttype = 2, producing the error lines
  // checked below.
  s.initialEpoch = TYPE_T{kTimeTdt, 60000.0, 0.0, 60000.0};
  s.eleType = 1;
  // The capture is set up before printing so that any stray std::cout output during the report is
  // recorded.
  test_support::ConsoleCapture standardOutput;
  std::ostringstream chosen;
  s.printSatellite(chosen);
  // The search string holds the name line, the epoch label, the two error lines and a 28-space
  // line, in that order.
  EXPECT_NE(chosen.str().find(" name: \n initial epoch:  error @subroutine show.\n"
                              " Invalid input: ttype = 2\n" + std::string(28, ' ') + "\n"),
            std::string::npos)
      << chosen.str();
  EXPECT_EQ(standardOutput.text(), "");
}

}  // namespace
}  // namespace kesta
