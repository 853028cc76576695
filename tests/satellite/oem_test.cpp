// The OEM of a satellite's stored ephemeris: it agrees with the
// position/velocity ephemeris file the same satellite writes, and a satellite
// without an ephemeris is refused.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kesta/satellite/oem.h"
#include "kesta/satellite/satellite.h"
#include "support/scratch_path.h"

namespace kesta {
namespace {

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
  satellite.saveEphemeris(2, pvPath, false, std::cout);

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

TEST(OemTest, SatelliteWithoutAnEphemerisIsRefused) {
  TYPE_SATELLITE empty;
  EXPECT_THROW(ephemerisStatesKm(empty), std::invalid_argument);
}

}  // namespace
}  // namespace kesta
