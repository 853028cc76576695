// Tests of the CCSDS OEM (KVN) writer and reader: the message's required keys
// and line layout, epoch texts (calendar dates from Python's datetime),
// read-back to the printed precision, the forms the reader accepts and the
// faults it names, and the file writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/stop.h"
#include "kesta/formats/oem.h"
#include "support/scratch_path.h"

namespace kesta {
namespace {

TYPE_T utc(double day, double sec) {
  TYPE_T t(kTimeUtc, day, sec, 0.0);
  t.setMjd();
  return t;
}

std::vector<OemState> sampleStates() {
  std::vector<OemState> states;
  for (int k = 0; k < 5; ++k) {
    OemState s;
    s.epoch = utc(59274.0, 60.0 * k + 0.25);
    const double phase = 0.001 * k;
    s.rKm = {6878.137 * std::cos(phase), 6878.137 * std::sin(phase), -12.5 * k};
    s.vKmS = {-7.6127 * std::sin(phase), 7.6127 * std::cos(phase), 0.0012345678 * k};
    states.push_back(s);
  }
  return states;
}

TEST(OemTest, MessageHasTheRequiredKeysAndOneDataLinePerEpoch) {
  const std::vector<OemState> states = sampleStates();
  OemHeader header;
  header.objectName = "TEST SAT";
  header.objectId = "2021-001A";
  header.creationDate = "2026-12-13T00:00:00";
  std::ostringstream out;
  writeOem(out, header, states);

  std::istringstream in(out.str());
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "CCSDS_OEM_VERS = 2.0");  // the version line comes first

  const std::vector<std::string> required = {
      "CREATION_DATE = 2026-12-13T00:00:00", "ORIGINATOR = KESTA", "META_START",
      "OBJECT_NAME = TEST SAT", "OBJECT_ID = 2021-001A", "CENTER_NAME = EARTH",
      "REF_FRAME = EME2000", "TIME_SYSTEM = UTC", "START_TIME = 2021-03-01T00:00:00.250000",
      "STOP_TIME = 2021-03-01T00:04:00.250000", "META_STOP"};
  for (const std::string& key : required) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), key), lines.end()) << key;
  }
  const std::regex dataLine(
      R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}( -?\d+\.\d{6}){3}( -?\d+\.\d{9}){3}$)");
  int dataLines = 0;
  for (const std::string& text : lines) dataLines += std::regex_match(text, dataLine) ? 1 : 0;
  EXPECT_EQ(dataLines, static_cast<int>(states.size()));
}

// Without a creation date in the header, SOURCE_DATE_EPOCH (seconds since
// 1970, the reproducible-builds convention) sets it, so that runs given one
// value write the same bytes; a value that is no such number is not used.
TEST(OemTest, CreationDateFromSourceDateEpoch) {
  const std::vector<OemState> states = sampleStates();
  const auto creationLine = [&](const char* epoch) {
    if (epoch != nullptr) {
      ::setenv("SOURCE_DATE_EPOCH", epoch, 1);
    } else {
      ::unsetenv("SOURCE_DATE_EPOCH");
    }
    std::ostringstream out;
    writeOem(out, OemHeader{}, states);
    ::unsetenv("SOURCE_DATE_EPOCH");
    std::istringstream in(out.str());
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    return line;
  };
  // Reference dates: date -u -d @SECONDS +%Y-%m-%dT%H:%M:%S
  EXPECT_EQ(creationLine("0"), "CREATION_DATE = 1970-01-01T00:00:00");
  EXPECT_EQ(creationLine("1700000000"), "CREATION_DATE = 2023-11-14T22:13:20");
  EXPECT_EQ(creationLine("253402300799"), "CREATION_DATE = 9999-12-31T23:59:59");
  // Not used: the clock's date, which is after 2023.
  for (const char* ignored : std::initializer_list<const char*>{"", "-1", "12x", "1.5", "253402300800", nullptr}) {
    const std::string line = creationLine(ignored);
    EXPECT_GT(line, "CREATION_DATE = 2023-11-15") << (ignored ? ignored : "unset");
    EXPECT_LT(line, "CREATION_DATE = 9999") << (ignored ? ignored : "unset");
  }
  // A date in the header wins.
  ::setenv("SOURCE_DATE_EPOCH", "0", 1);
  OemHeader dated;
  dated.creationDate = "2026-12-13T00:00:00";
  std::ostringstream out;
  writeOem(out, dated, states);
  ::unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_NE(out.str().find("CREATION_DATE = 2026-12-13T00:00:00\n"), std::string::npos);
}

TEST(OemTest, EpochTextsRoundToTheMicrosecondBeforeSplitting) {
  struct Case {
    double day, sec;
    const char* text;
  };
  const Case cases[] = {
      {59274.0, 0.0, "2021-03-01T00:00:00.000000"},
      {51544.0, 43200.5, "2000-01-01T12:00:00.500000"},
      {59274.5, 0.0, "2021-03-01T12:00:00.000000"},              // fractional day
      {59579.0, 86399.999999, "2021-12-31T23:59:59.999999"},
      {59579.0, 86399.9999996, "2022-01-01T00:00:00.000000"},    // never ":60"
      {59274.0, 90000.0, "2021-03-02T01:00:00.000000"},          // seconds past one day
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oemEpochText(utc(c.day, c.sec)), c.text) << c.day << " " << c.sec;
  }
}

TEST(OemTest, ReadingBackGivesTheStatesToThePrintedPrecision) {
  const std::vector<OemState> states = sampleStates();
  std::ostringstream out;
  writeOem(out, OemHeader{}, states);
  std::istringstream in(out.str());
  const OemMessage message = readOem(in, "memory");
  EXPECT_EQ(message.header.at("CCSDS_OEM_VERS"), "2.0");
  EXPECT_EQ(message.metadata.at("REF_FRAME"), "EME2000");
  ASSERT_EQ(message.states.size(), states.size());
  for (std::size_t k = 0; k < states.size(); ++k) {
    EXPECT_EQ(message.states[k].epoch.tType, kTimeUtc);
    EXPECT_NEAR(daysBetween(message.states[k].epoch, states[k].epoch) * 86400.0, 0.0, 1e-6);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(message.states[k].rKm[c], states[k].rKm[c], 0.5e-6);
      EXPECT_NEAR(message.states[k].vKmS[c], states[k].vKmS[c], 0.5e-9);
    }
  }
}

TEST(OemTest, RefusesWhatTheMessageCannotHold) {
  std::ostringstream out;
  EXPECT_THROW(writeOem(out, OemHeader{}, {}), std::invalid_argument);
  std::vector<OemState> states = sampleStates();
  states[2].epoch.tType = kTimeTdt;
  EXPECT_THROW(writeOem(out, OemHeader{}, states), std::invalid_argument);
  states = sampleStates();
  std::swap(states[1], states[3]);
  EXPECT_THROW(writeOem(out, OemHeader{}, states), std::invalid_argument);
  states = sampleStates();
  for (auto& s : states) s.epoch.tType = kTimeBdt;  // no OEM time system for BDT
  EXPECT_THROW(writeOem(out, OemHeader{}, states), std::invalid_argument);
  states = sampleStates();
  states.back().epoch = utc(2973484.0, 0.0);  // 10000-01-01: the message has four-digit years
  EXPECT_THROW(writeOem(out, OemHeader{}, states), std::invalid_argument);
  EXPECT_TRUE(out.str().empty());  // nothing written on refusal
}

TEST(OemTest, ReaderNamesTheSourceAndLineOfAMalformedMessage) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"CCSDS_OEM_VERS = 2.0\nMETA_START\nTIME_SYSTEM = UTC\nMETA_STOP\n"
       "2021-13-01T00:00:00 1 2 3 4 5 6\n", "line 5: malformed epoch"},
      {"CCSDS_OEM_VERS = 2.0\nMETA_START\nTIME_SYSTEM = UTC\nMETA_STOP\n"
       "2021-03-01T00:00:00 1 2 3 4 5 x\n", "line 5: not a finite number"},
      {"CCSDS_OEM_VERS = 2.0\nMETA_START\nTIME_SYSTEM = TDB\nMETA_STOP\n", "line 4: missing or unsupported TIME_SYSTEM"},
      {"META_START\nTIME_SYSTEM = UTC\nMETA_STOP\n", "no CCSDS_OEM_VERS"},
      {"CCSDS_OEM_VERS = 2.0\nMETA_START\nTIME_SYSTEM = UTC\nMETA_STOP\n"
       "2021-03-01T00:00:00 1 2 3\n", "line 5: a data line needs"},
      {"CCSDS_OEM_VERS = 2.0\nMETA_STOP\n", "line 2: META_STOP without META_START"},
      {"CCSDS_OEM_VERS = 2.0\nMETA_START\nREF_FRAME EME2000\n", "line 3: expected KEY = VALUE"},
      {"CCSDS_OEM_VERS = 2.0\nMETA_START\nTIME_SYSTEM = UTC\n", "line 3: no META_STOP line"},
      {"CCSDS_OEM_VERS = 2.0\nMETA_START\nTIME_SYSTEM = UTC\nMETA_STOP\n"
       "2021-03-01T24:00:00 1 2 3 4 5 6\n", "line 5: malformed epoch"},
      {"CCSDS_OEM_VERS = 2.0\nMETA_START\nTIME_SYSTEM = UTC\nMETA_STOP\n"
       "2021-03-01T00:00:00 1 2 3 4 5 inf\n", "line 5: not a finite number"},
      // Dates that do not exist and fields that are not plain digits.
      {"CCSDS_OEM_VERS = 2.0\nMETA_START\nTIME_SYSTEM = UTC\nMETA_STOP\n"
       "2021-02-29T00:00:00 1 2 3 4 5 6\n", "line 5: malformed epoch"},
      {"CCSDS_OEM_VERS = 2.0\nMETA_START\nTIME_SYSTEM = UTC\nMETA_STOP\n"
       "2021-366T00:00:00 1 2 3 4 5 6\n", "line 5: malformed epoch"},
      {"CCSDS_OEM_VERS = 2.0\nMETA_START\nTIME_SYSTEM = UTC\nMETA_STOP\n"
       "+021-03-01T00:00:00 1 2 3 4 5 6\n", "line 5: malformed epoch"},
      {"CCSDS_OEM_VERS = 2.0\nMETA_START\nTIME_SYSTEM = UTC\nMETA_STOP\n"
       "2021-03-01T00:00:1e1 1 2 3 4 5 6\n", "line 5: malformed epoch"},
      {"CCSDS_OEM_VERS = 2.0\nMETA_START\nTIME_SYSTEM = UTC\nMETA_STOP\n"
       "2021-03-01T00:00:61.0 1 2 3 4 5 6\n", "line 5: malformed epoch"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    try {
      readOem(in, "bad.oem");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const DataFileError& error) {
      EXPECT_EQ(error.path(), "bad.oem");
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
    }
  }
}

// What the reader takes besides the writer's own layout: comments and blank
// lines anywhere, day-of-year epochs, data lines with accelerations (three
// more numbers, not kept), "+" signs, and several segments whose states
// follow one another (metadata of the last segment).
TEST(OemTest, ReaderTakesCommentsOrdinalDatesAccelerationsAndSegments) {
  const std::string text =
      "CCSDS_OEM_VERS = 2.0\n"
      "COMMENT written by hand\n"
      "\n"
      "META_START\nOBJECT_NAME = FIRST\nTIME_SYSTEM = TT\nMETA_STOP\n"
      "COMMENT day 60 of 2021 is 1 March\n"
      "2021-060T00:00:00 1 2 3 4 5 6\n"
      "  2021-03-01T00:01:00.5 +7 8 9 10 11 12 0.1 0.2 0.3  \n"
      "META_START\nOBJECT_NAME = SECOND\nTIME_SYSTEM = GPS\nMETA_STOP\n"
      "2021-12-31T23:59:60.5 -1 -2 -3 -4 -5 -6\n"
      "2024-366T12:00:00 1 1 1 1 1 1\n";
  std::istringstream in(text);
  const OemMessage message = readOem(in, "hand.oem");
  EXPECT_EQ(message.metadata.at("OBJECT_NAME"), "SECOND");
  ASSERT_EQ(message.states.size(), 4U);
  EXPECT_EQ(message.states[0].epoch.tType, kTimeTdt);
  EXPECT_EQ(message.states[0].epoch.mjd, 59274.0);  // 2021-03-01
  EXPECT_EQ(message.states[1].epoch.sec, 60.5);
  EXPECT_EQ(message.states[1].rKm[0], 7.0);
  EXPECT_EQ(message.states[1].vKmS[2], 12.0);
  EXPECT_EQ(message.states[2].epoch.tType, kTimeGpst);
  EXPECT_EQ(message.states[2].epoch.sec, 86400.5);  // a leap second's 60.5 s
  EXPECT_EQ(message.states[2].rKm[2], -3.0);
  EXPECT_EQ(message.states[3].epoch.day, 60675.0);  // 2024-12-31, day 366 of a leap year
  EXPECT_EQ(message.states[3].epoch.sec, 43200.0);
}

// A state far outside any orbit prints some 200 digits: the data line keeps
// them all (it was once cut at 200 characters) and reads back exactly.
TEST(OemTest, HugeValuesAreWrittenWholeAndReadBack) {
  std::vector<OemState> states = sampleStates();
  states[1].rKm = {1e200, -2.5e150, 3.0};
  states[1].vKmS = {-1e100, 0.0, 4.25};
  std::ostringstream out;
  writeOem(out, OemHeader{}, states);
  std::istringstream in(out.str());
  const OemMessage message = readOem(in, "memory");
  ASSERT_EQ(message.states.size(), states.size());
  EXPECT_EQ(message.states[1].rKm, states[1].rKm);
  EXPECT_EQ(message.states[1].vKmS, states[1].vKmS);
  EXPECT_EQ(message.states[2].rKm[0], std::stod(std::to_string(states[2].rKm[0])));  // %.6f like the writer
}

// saveOem writes the stream form to a file; states it refuses leave no file,
// and a path that cannot be opened names the path.
TEST(OemTest, SaveOemWritesTheFileOrNothing) {
  const auto dir = test_support::scratchPath("kesta_oem_save");
  std::filesystem::create_directories(dir);
  OemHeader header;
  header.creationDate = "2026-12-13T00:00:00";
  const std::vector<OemState> states = sampleStates();
  const std::string path = (dir / "a.oem").string();
  saveOem(path, header, states);
  std::ostringstream expected;
  writeOem(expected, header, states);
  std::ifstream file(path);
  std::ostringstream written;
  written << file.rdbuf();
  EXPECT_EQ(written.str(), expected.str());

  const std::string refused = (dir / "refused.oem").string();
  EXPECT_THROW(saveOem(refused, header, {}), std::invalid_argument);
  EXPECT_FALSE(std::filesystem::exists(refused));

  const std::string unwritable = (dir / "no_such_folder" / "b.oem").string();
  try {
    saveOem(unwritable, header, states);
    ADD_FAILURE() << "wrote " << unwritable;
  } catch (const OutputFileError& error) {
    EXPECT_EQ(error.path(), unwritable);
  }
  // A full disk: the write itself fails, named as the output file.
  try {
    saveOem("/dev/full", header, states);
    ADD_FAILURE() << "wrote /dev/full";
  } catch (const OutputFileError& error) {
    EXPECT_EQ(error.path(), "/dev/full");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kesta
