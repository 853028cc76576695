// Physical sanity of drag and lunisolar attraction on whole runs of the
// program, checked against textbook rates:
// - drag on a circular orbit: da/dt = -Cd (A/m) rho sqrt(mu a) (e.g. Vallado,
//   Fundamentals of Astrodynamics and Applications, 4th ed., sec. 9.6);
// - a near-geostationary orbit: the lunisolar pull turns its orbit pole at
//   about 0.75 to 0.95 degrees per year, depending on the lunar node (Soop,
//   Handbook of Geostationary Orbits, sec. 3.3).
// The runs use the data directory KESTA/files of the repository.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_path.h"

namespace {

namespace fs = std::filesystem;

struct Elements {
  double mjdDay, sec, aKm, e, iDeg, raanDeg, argpDeg, meanAnomalyDeg;
};

// Runs the program from the repository root with the arguments before the
// file name and those after the layout (each already quoted as needed), and
// reads its Keplerian ephemeris file (layout 1).
std::vector<Elements> runProgram(const std::string& name, const std::string& before,
                                 const std::string& after) {
  const std::string stem = "kesta_forces_" + name + "_" + std::to_string(std::random_device{}());
  const fs::path out = kesta::test_support::scratchPath(stem).string() + ".txt";
  const fs::path log = kesta::test_support::scratchPath(stem).string() + ".log";
  fs::remove(out);
  const std::string command = std::string("cd '") + KESTA_REPO_DIR + "' && '" +
                              ORBIT_PREDICTION_EXE + "' " + before + " '" + out.string() + "' 1 " +
                              after + " > '" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command;
  std::vector<Elements> rows;
  std::ifstream in(out);
  Elements row{};
  while (in >> row.mjdDay >> row.sec >> row.aKm >> row.e >> row.iDeg >> row.raanDeg >>
         row.argpDeg >> row.meanAnomalyDeg) {
    rows.push_back(row);
  }
  if (rows.empty()) {
    std::ifstream logIn(log);
    std::stringstream text;
    text << logIn.rdbuf();
    ADD_FAILURE() << "no ephemeris from: " << command << "\n" << text.str();
  }
  fs::remove(out);
  fs::remove(log);
  return rows;
}

bool dataPresent() { return fs::exists(fs::path(KESTA_REPO_DIR) / "KESTA/files/JPLEPH_DE440"); }

// Density (kg/m^3) at a level of a profile file: record k - 2 for 10k km.
double fileDensity(const std::string& file, int levelKm) {
  std::ifstream in(fs::path(KESTA_REPO_DIR) / "KESTA/files/nrlmsise00_vorn" / file);
  std::string label;
  double density = 0.0, scale = 0.0;
  for (int record = 1; record <= levelKm / 10 - 2; ++record) in >> label >> density >> scale;
  return density;
}

// 400 km circular orbit, drag only (no field term, order 0), one day.
TEST(WholeRun, DragLowersACircularOrbitAtTheTextbookRate) {
  if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  const double cd = 2.2, amr = 0.02;
  const auto rows = runProgram("drag",
                               "'2023 03 01 00 00 00.000' '6778.1363 0.0001 51.6 30 0 0' "
                               "'2023 03 02 00 00 00.000' 3600",
                               "2.2 0.02 130 15 0 0.02 0 0 0 0 0 0 0 1 0");
  ASSERT_EQ(rows.size(), 25u);
  const double rho = fileDensity("Ap=15_F10.7=130.txt", 400);
  ASSERT_GT(rho, 1e-13);
  const double mu = 3.986004415e14;
  const double aM = 6778.1363e3;
  const double expectedKmPerDay = -cd * amr * rho * std::sqrt(mu * aM) * 86400.0 / 1000.0;
  const double actualKmPerDay = rows.back().aKm - rows.front().aKm;
  EXPECT_LT(actualKmPerDay, expectedKmPerDay / 2.0);
  EXPECT_GT(actualKmPerDay, expectedKmPerDay * 2.0);
  // The decay is steady: each hour lowers the orbit.
  for (std::size_t k = 1; k < rows.size(); ++k) EXPECT_LT(rows[k].aKm, rows[k - 1].aKm) << k;
}

// Near-geostationary orbit at i = 0.1 degrees with the Sun and the Moon: the
// inclination vector (i cos Omega, i sin Omega) moves at 0.75 to 0.95 degrees
// per year. The Sun's share is seasonal (nothing at an equinox, twice its
// mean at a solstice, and a sideways part that changes sign between them),
// so the rate is taken from two 30-day runs, one centred on the March
// equinox and one on the June solstice, whose mean is the yearly mean.
TEST(WholeRun, SunAndMoonTurnAGeostationaryOrbitPole) {
  if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  auto vec = [](const Elements& el) {
    const double raan = el.raanDeg * std::numbers::pi / 180.0;
    return std::pair{el.iDeg * std::cos(raan), el.iDeg * std::sin(raan)};
  };
  double dx = 0.0, dy = 0.0;
  for (const char* window :
       {"'2023 03 05 12 00 00.000' '42164.17 0.0001 0.1 40 0 0' '2023 04 04 12 00 00.000' 86400",
        "'2023 06 06 00 00 00.000' '42164.17 0.0001 0.1 40 0 0' '2023 07 06 00 00 00.000' 86400"}) {
    const auto rows = runProgram("geo", window, "2.2 0.02 130 15 0 0.02 0 0 1 0 1 0 0 0 0");
    ASSERT_EQ(rows.size(), 31u);
    const auto [x0, y0] = vec(rows.front());
    const auto [x1, y1] = vec(rows.back());
    dx += 0.5 * (x1 - x0);
    dy += 0.5 * (y1 - y0);
  }
  const double degPerYear = std::hypot(dx, dy) * 365.25 / 30.0;
  EXPECT_GT(degPerYear, 0.75);
  EXPECT_LT(degPerYear, 0.95);
}

}  // namespace
