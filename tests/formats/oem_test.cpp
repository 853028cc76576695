// Tests of the CCSDS OEM (KVN) export: the message's required keys and line
// layout, epoch texts (calendar dates from Python's datetime), read-back to
// the printed precision, and agreement with the position/velocity ephemeris
// file written by the same satellite.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/stop.h"
#include "kesta/satellite/oem.h"
#include "kesta/satellite/satellite.h"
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

TEST(OemTest, SatelliteExportMatchesItsPositionVelocityFile) {
  // Two non-singular (kind 3) entries: a, i, RAAN, e cos w, e sin w, w + M.
  TYPE_SATELLITE satellite;
  satellite.satNumber = 7;
  const std::vector<std::array<double, 8>> table = {
      {59274.0, 0.0, 1.0783, 1.7, 2.1, 0.001, 0.0005, 0.3},
      {59274.0, 60.0, 1.0783, 1.7, 2.1, 0.001, 0.0005, 0.37}};
  satellite.setEphemeris(3, 2, table);
  const auto dir = test_support::scratchPath("kesta_oem_satellite");
  std::filesystem::create_directories(dir);
  const std::string oemPath = (dir / "sat.oem").string();
  const std::string pvPath = (dir / "sat.txt").string();
  saveEphemerisOem(satellite, oemPath);
  satellite.saveEphemeris(2, pvPath, false);

  std::ifstream oemFile(oemPath);
  const OemMessage message = readOem(oemFile, oemPath);
  EXPECT_EQ(message.metadata.at("OBJECT_NAME"), "SATELLITE 7");
  std::ifstream pvFile(pvPath);
  std::vector<std::array<double, 8>> rows;
  std::array<double, 8> row{};
  while (pvFile >> row[0] >> row[1] >> row[2] >> row[3] >> row[4] >> row[5] >> row[6] >> row[7]) {
    rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 2U);
  ASSERT_EQ(message.states.size(), 2U);
  for (std::size_t k = 0; k < 2; ++k) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(message.states[k].rKm[c], rows[k][2 + c], 1e-6);
      EXPECT_NEAR(message.states[k].vKmS[c], rows[k][5 + c], 1e-7);
    }
  }
  std::filesystem::remove_all(dir);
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
  EXPECT_TRUE(out.str().empty());  // nothing written on refusal
  TYPE_SATELLITE empty;
  EXPECT_THROW(ephemerisStatesKm(empty), std::invalid_argument);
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

}  // namespace
}  // namespace kesta
