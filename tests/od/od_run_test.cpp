// Batch orbit determination, end to end: a satellite scenario predicts the
// truth, simulates its accesses (10 degree elevation mask) and writes the
// observation files with their headers; the estimated satellites then
// start from a-priori orbits off by 100 or 2000 km, and the estimator must
// bring the predicted orbit back onto the truth over the whole arc.
//
// The truth is the scenario's own prediction, so a noise-free fit can reach
// the precision of the files (1e-5 degree, 1 mm, 1 micrometre/s); with
// noise the errors are compared with the printed covariance.
#include "kesta/od/batch_least_squares.h"
#include "kesta/od/od_scenario.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/core/stop.h"
#include "support/scratch_path.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;

// One day at 60 s from 2022-06-01 0h UTC.
std::string scenarioFile(int eleType, int steps) {
  return "59731.0 0.0\n60.0\n" + std::to_string(steps) + "\n" + std::to_string(eleType) +
         "\norbit determination test scenario\n";
}

// 1: a 500 km sun-synchronous satellite without drag; 2: a 440 km satellite
// with drag (amrDrag 0.01 m^2/kg, F10.7 150, Ap 15); 3: a GEO satellite;
// 4: an eccentric orbit (e = 0.05, perigee 747 km, with drag), where
// classical elements are well defined.
const char* const kSatellites =
    "4\n"
    "1\n'SSO 500'\nMJD\n59731.0\nKepler\n6878.1363 0.0012 97.4 30.0 90.0 10.0\n"
    "0.0 0.02 2.2 0.01 15.0 150.0\n4 1 0 0 0 0 0 0 0\n"
    "2\n'LEO 440'\nMJD\n59731.0\nKepler\n6818.1363 0.0008 51.6 200.0 30.0 0.0\n"
    "0.0 0.02 2.2 0.01 15.0 150.0\n4 1 0 0 0 0 0 1 0\n"
    "3\n'GEO'\nMJD\n59731.0\nKepler\n42164.0 0.0002 0.05 10.0 20.0 300.0\n"
    "0.0 0.02 2.2 0.01 15.0 150.0\n2 0 0 0 0 0 0 0 0\n"
    "4\n'Eccentric'\nMJD\n59731.0\nKepler\n7500.0 0.05 63.0 120.0 250.0 40.0\n"
    "0.0 0.02 2.2 0.01 15.0 150.0\n4 1 0 0 0 0 0 1 0\n";

const char* const kStations =
    "4\n"
    "1\nSvalbard\n15.4 78.2 500.0\n"
    "2\nHartebeesthoek\n27.7 -25.9 1500.0\n"
    "3\nGoldstone\n-116.9 35.4 1000.0\n"
    "4\nCanberra\n149.0 -35.4 690.0\n";

// Accesses 1-4: RA/Dec of satellite 1 from the four stations; 5-8: range
// and range rate of satellite 1; 9: GNSS positions of satellite 1; 10: GNSS
// positions of satellite 2; 11, 12: range and range rate of satellite 2;
// 13: satellite 1 seen from satellite 3 (RA/Dec); 14: satellite 2 seen from
// satellite 1 (range, range rate); 15-18: RA/Dec and range/range rate of
// satellite 4 from stations 1 and 3.
const char* const kAccesses =
    "18\n"
    "1 11 102 101 1 1\n2 11 102 101 1 2\n3 11 102 101 1 3\n4 11 102 101 1 4\n"
    "5 17 102 101 1 1\n6 17 102 101 1 2\n7 17 102 101 1 3\n8 17 102 101 1 4\n"
    "9 15 102 0 1 0\n10 15 102 0 2 0\n11 17 102 101 2 1\n12 17 102 101 2 3\n"
    "13 11 102 102 1 3\n14 17 102 102 2 1\n"
    "15 11 102 101 4 1\n16 11 102 101 4 3\n17 17 102 101 4 1\n18 17 102 101 4 3\n";

struct Noise {
  double angleArcsec = 0;
  double rangeM = 0;
  double rateMS = 0;
};

class OdRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = test_support::scratchPath(std::string("kesta_od_") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << text;
    return path.string();
  }

  // Loads the scenario, predicts the truth, simulates every access and
  // writes the observation files obs_<k>.txt, with noise when asked.
  void simulate(int eleType, int steps, Noise noise = {}) {
    context_ = std::make_unique<RunContext>(console_);
    ss_ = std::make_unique<TYPE_SATELLITESCENARIO>(*context_);
    ss_->createScenario(write("scenario.txt", scenarioFile(eleType, steps)));
    ss_->addSatFromFile(write("satellites.txt", kSatellites));
    ss_->addStationsFromFile(write("stations.txt", kStations));
    ss_->addAccessesFromFile(write("accesses.txt", kAccesses));
    const int all[] = {1, 2, 3, 4};
    ss_->predictOrbits(all);
    truth_.clear();
    for (const TYPE_SATELLITE& s : ss_->satellites) {
      std::vector<State6> track;
      for (const TYPE_EPHEMERIS& e : *s.ephemeris) {
        track.push_back(s.eleType == 1 ? classicalToCartesian(e.state) : nonsingularToCartesian(e.state));
      }
      truth_.push_back(track);
      truthAmr_.push_back(s.amrDrag);
    }
    ss_->simulateObservations();
    std::mt19937 random(20221213);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (TYPE_ACCESS& access : ss_->accesses) {
      const std::size_t K = static_cast<std::size_t>(access.Npe);
      for (std::size_t j = 0; j < access.obsEpochs.size(); ++j) {
        double* v = &access.obsData[j * K];
        if (access.obsType == 11) {
          const double s = noise.angleArcsec * kRadiansPerDegree / 3600.0;
          v[0] += normal(random) * s / std::cos(v[1]);
          v[1] += normal(random) * s;
        } else if (access.obsType == 17) {
          v[0] += normal(random) * noise.rangeM / 6378136.3;
          v[1] += normal(random) * noise.rateMS / 7905.366149846075;
        } else if (access.obsType == 15) {
          for (int c = 0; c < 3; ++c) v[c] += normal(random) * noise.rangeM / 6378136.3;
        }
      }
      std::ostringstream quiet;
      access.saveData((dir_ / ("obs_" + std::to_string(access.accessNumber) + ".txt")).string(), quiet);
    }
  }

  // Moves satellite `s` by about `km` kilometres: four fifths along the
  // track (mean anomaly) and three fifths across it (node), the orbit's
  // size and shape unchanged; the drag ratio to `amr` when given.
  void perturb(int s, double km, double amr = -1) {
    TYPE_SATELLITE& sat = ss_->satellite(s);
    State6 c = sat.eleType == 1 ? sat.initialState : nonsingularToClassical(sat.initialState);
    const double angle = km / (c[0] * kKmPerEarthRadius);
    c[5] += 0.8 * angle;
    c[3] += 0.6 * angle;
    sat.initialState = sat.eleType == 1 ? c : classicalToNonsingular(c);
    if (amr > 0) sat.amrDrag = amr;
  }

  std::string settings(const std::vector<int>& sats, const std::vector<int>& accesses,
                       const std::string& extra = "") {
    std::string text = "sat_num = " + std::to_string(sats.size()) + "\nsat_NO =";
    for (int s : sats) text.append(" ").append(std::to_string(s));
    text += "\naccess_num = " + std::to_string(accesses.size()) + "\naccess_NO =";
    for (int a : accesses) text.append(" ").append(std::to_string(a));
    text += "\nmethod = batch\n";
    for (int a : accesses) {
      text += "obsDataFN_" + std::to_string(a) + "_1 = " + (dir_ / ("obs_" + std::to_string(a) + ".txt")).string() + "\n";
    }
    return write("settings.txt", text + extra);
  }

  BatchResult determine(const std::string& settingsFile) {
    ods_ = std::make_unique<TYPE_ODSCENARIO>(*ss_, console_);
    ods_->resultFile = (dir_ / "result.txt").string();
    ods_->initializeFromFileOD(settingsFile);
    ods_->loadObsData();
    return orbit_determination_batch(*ods_);
  }

  // Largest distance (m) between the satellite's final ephemeris and the
  // truth over the arc.
  double maxPositionErrorM(int s) {
    const TYPE_SATELLITE& sat = ss_->satellite(s);
    double worst = 0;
    for (std::size_t k = 0; k < sat.ephemeris->size(); ++k) {
      const State6& e = (*sat.ephemeris)[k].state;
      const State6 c = sat.eleType == 1 ? classicalToCartesian(e) : nonsingularToCartesian(e);
      const State6& t = truth_[static_cast<std::size_t>(s - 1)][k];
      worst = std::fmax(worst, std::sqrt(std::pow(c[0] - t[0], 2) + std::pow(c[1] - t[1], 2) +
                                         std::pow(c[2] - t[2], 2)) * 6378136.3);
    }
    return worst;
  }

  fs::path dir_;
  std::ostringstream console_;
  std::unique_ptr<RunContext> context_;
  std::unique_ptr<TYPE_SATELLITESCENARIO> ss_;
  std::unique_ptr<TYPE_ODSCENARIO> ods_;
  std::vector<std::vector<State6>> truth_;
  std::vector<double> truthAmr_;
};

struct ConvergenceCase {
  const char* name;
  int satellite;
  int eleType;
  std::vector<int> accesses;
  double offsetKm;
  int maxIterations;
};

TEST_F(OdRun, RecoversTheOrbitFromStationsAndFromGnss) {
  const std::vector<ConvergenceCase> cases = {
      {"stations RA/Dec + range/rate, kind 3", 1, 3, {1, 2, 3, 4, 5, 6, 7, 8}, 100, 6},
      {"GNSS positions", 1, 3, {9}, 100, 6},
      {"stations, 2000 km off", 1, 3, {1, 2, 3, 4, 5, 6, 7, 8}, 2000, 15},
      {"eccentric orbit, kind 1", 4, 1, {15, 16, 17, 18}, 100, 6},
      {"eccentric orbit, kind 3", 4, 3, {15, 16, 17, 18}, 100, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    simulate(c.eleType, 1440);
    perturb(c.satellite, c.offsetKm);
    const BatchResult r = determine(settings({c.satellite}, c.accesses));
    EXPECT_TRUE(r.converged);
    EXPECT_LE(r.iterations, c.maxIterations);
    EXPECT_LT(maxPositionErrorM(c.satellite), 1.0);
  }
}

TEST_F(OdRun, PassesAcrossRightAscensionZeroAreFitted) {
  simulate(3, 1440);
  // Some pass of the RA/Dec accesses crosses 0 h: a jump of more than 180
  // degrees between neighbouring epochs.
  bool crosses = false;
  for (int a = 1; a <= 4; ++a) {
    const TYPE_ACCESS& acc = ss_->accesses[static_cast<std::size_t>(a - 1)];
    for (std::size_t j = 1; j < acc.obsEpochs.size(); ++j) {
      const bool neighbours = daysBetween(acc.obsEpochs[j], acc.obsEpochs[j - 1]) < 61.0 / 86400.0;
      if (neighbours && std::fabs(acc.value(j, 0) - acc.value(j - 1, 0)) > kPi) crosses = true;
    }
  }
  ASSERT_TRUE(crosses) << "the fixture must hold a pass across right ascension 0";
  perturb(1, 100);
  const BatchResult r = determine(settings({1}, {1, 2, 3, 4}));
  EXPECT_TRUE(r.converged);
  EXPECT_LT(maxPositionErrorM(1), 1.0);
}

TEST_F(OdRun, NoisyDataGiveErrorsWithinTheCovariance) {
  simulate(3, 1440, Noise{2.0, 10.0, 0.01});
  perturb(1, 100);
  const double deg = 1.0;  // standard deviations in the file's units
  const std::string sigmas =
      "errStd_obs_1 = " + std::to_string(2.0 / 3600 * deg) + " " + std::to_string(2.0 / 3600) + "\n" +
      "errStd_obs_2 = " + std::to_string(2.0 / 3600) + " " + std::to_string(2.0 / 3600) + "\n" +
      "errStd_obs_3 = " + std::to_string(2.0 / 3600) + " " + std::to_string(2.0 / 3600) + "\n" +
      "errStd_obs_4 = " + std::to_string(2.0 / 3600) + " " + std::to_string(2.0 / 3600) + "\n" +
      "errStd_obs_5 = 10 0.01\nerrStd_obs_6 = 10 0.01\nerrStd_obs_7 = 10 0.01\nerrStd_obs_8 = 10 0.01\n";
  const BatchResult r = determine(settings({1}, {1, 2, 3, 4, 5, 6, 7, 8}, sigmas));
  EXPECT_TRUE(r.converged);
  // With the right weights the a-posteriori factor is near 1.
  EXPECT_NEAR(r.sigma0, 1.0, 0.1);
  // Each element's error within 4 standard deviations.
  const TYPE_SATELLITE& sat = ss_->satellite(1);
  const State6 truth = classicalToNonsingular(
      elementsToCanonical({6878.1363, 0.0012, 97.4, 30.0, 90.0, 10.0}));
  for (int k = 0; k < 6; ++k) {
    const double sigma = std::sqrt(r.covariance(k, k));
    EXPECT_LT(std::fabs(sat.initialState[static_cast<std::size_t>(k)] - truth[static_cast<std::size_t>(k)]),
              4 * sigma)
        << "element " << k;
  }
  // And metres in position for the whole arc: a few tens at most.
  EXPECT_LT(maxPositionErrorM(1), 50.0);
}

// The a-priori sigmas fill P at set-up but do not weight the batch fit:
// tiny, large or absent, the estimate is the same to the last bit (what
// the README says).
TEST_F(OdRun, APrioriSigmasDoNotWeightTheBatchFit) {
  std::vector<std::vector<double>> estimates;
  for (const char* sigmas : {"errStd_nsg1 = 1e-9 1e-9 1e-9 1e-9 1e-9 1e-9\n", "errStd_nsg1 = 100 10 10 0.1 0.1 10\n", ""}) {
    SCOPED_TRACE(sigmas);
    simulate(3, 1440);
    perturb(1, 100);
    const BatchResult r = determine(settings({1}, {9}, sigmas));
    EXPECT_TRUE(r.converged);
    estimates.push_back(ods_->x);
  }
  EXPECT_EQ(estimates[0], estimates[1]);
  EXPECT_EQ(estimates[0], estimates[2]);
}

TEST_F(OdRun, RecoversTheDragRatioOfALowSatellite) {
  simulate(3, 1440);
  perturb(2, 100, 0.012);  // truth 0.01 m^2/kg
  const BatchResult r = determine(settings({2}, {10, 11, 12}, "keyDrag = 1\n"));
  EXPECT_TRUE(r.converged);
  EXPECT_NEAR(ss_->satellite(2).amrDrag / truthAmr_[1], 1.0, 0.01);
  EXPECT_LT(maxPositionErrorM(2), 1.0);
}

TEST_F(OdRun, EstimatesObserverAndObservedSatellitesTogether) {
  simulate(3, 1440);
  perturb(1, 100);
  perturb(2, 100);
  // Satellite 1 from GNSS and stations; satellite 2 from satellite 1 and
  // GNSS: access 14 carries partials for both groups.
  const BatchResult r = determine(settings({1, 2}, {9, 5, 14, 10}));
  EXPECT_TRUE(r.converged);
  EXPECT_LT(maxPositionErrorM(1), 1.0);
  EXPECT_LT(maxPositionErrorM(2), 1.0);
}

// ---- failures and settings --------------------------------------------------

TEST_F(OdRun, ObservationsOutsideThePredictionEndTheRunWithAnError) {
  simulate(3, 60);
  // Observations of the next day: no computed partner anywhere.
  write("late.txt",
        "  59732    0.000  1.0 2.0 3.0\n  59732   60.000  1.0 2.0 3.0\n");
  const std::string s = write("settings.txt",
                              "sat_num = 1\nsat_NO = 1\naccess_num = 1\naccess_NO = 9\nmethod = batch\n"
                              "obsDataFN_9_1 = " + (dir_ / "late.txt").string() + "\n");
  console_.str("");
  EXPECT_THROW(determine(s), ProgramStop);
  EXPECT_NE(console_.str().find("2 of 2 observed entries have no computed value"), std::string::npos);
  EXPECT_NE(console_.str().find("no observation is accepted"), std::string::npos);
}

// Observation files are read only when they are what their access needs:
// a regular file of bounded size and line length whose header names the
// access's type and whose rows hold that type's values.
TEST_F(OdRun, ObservationFilesThatCannotBeUsedAreRefused) {
  simulate(3, 60);
  auto readText = [&](const char* name) {
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string radec = readText("obs_1.txt");  // access 1: type 11, RA/Dec
  const std::string header = radec.substr(0, radec.find("\n  5973") + 1);
  const std::string firstRow = radec.substr(header.size(), radec.find('\n', header.size()) + 1 - header.size());
  fs::create_directories(dir_ / "folder");
  std::string manyTextLines;
  for (int k = 0; k < 21; ++k) manyTextLines += "text line\n";
  struct Case {
    const char* name;
    std::string path;
    const char* message;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"missing", (dir_ / "missing.txt").string(), "does not exist"},
      {"directory", (dir_ / "folder").string(), "is a directory, not a file"},
      {"device", "/dev/zero", "is not a regular file (a device, pipe or socket)"},
      {"empty", write("empty.txt", ""), "is empty: it holds no observation rows"},
      {"garbage text", write("garbage.txt", "GIF89a\x01\x02 not an observation file\n\xff\xfe\n"),
       "header line(s) do not name an observation type"},
      {"range and range rate under RA/Dec", (dir_ / "obs_5.txt").string(),
       "holds observations of type 17 (range, range rate), but access 1 is of type 11 (right ascension, "
       "declination)"},
      {"GNSS rows without header", write("bare.txt", "59731 0 1 2 3\n"),
       "line 1 holds 5 values, but a row of type 11 (right ascension, declination) holds 4"},
      {"line too long", write("long.txt", header + firstRow + std::string(2000, ' ') + "1\n"),
       "line 7 is longer than 1024 characters"},
      // A line of separators alone once read past the end of an empty list.
      {"separators before the rows", write("commas1.txt", ",\n" + header + firstRow), ""},
      {"separators between rows", write("commas2.txt", header + firstRow + " , \n"),
       "line 7 holds 0 values, but a row of type 11 (right ascension, declination) holds 4"},
      {"value that is not finite", write("inf.txt", header + "59731 0 1e400 2\n"), "line 6: "},
      {"too much text", write("text.txt", manyTextLines + firstRow),
       "holds more than 20 lines of text before its first row of numbers"},
      {"header of its type without rows", write("none.txt", header), ""},
      {"the file itself", (dir_ / "obs_1.txt").string(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& path = c.path;
    const char* message = c.message;
    if (*message == '\0') {
      EXPECT_NO_THROW(readOdObservationFile(path, 11, 1));
      continue;
    }
    try {
      (void)readOdObservationFile(path, 11, 1);
      ADD_FAILURE() << "accepted";
    } catch (const DataFileError& error) {
      EXPECT_EQ(error.path(), path);
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
  // Rows in the file's units, with their line numbers.
  const ObservationRows rows = readOdObservationFile((dir_ / "obs_1.txt").string(), 11, 1);
  ASSERT_FALSE(rows.epochs.empty());
  EXPECT_EQ(rows.lines.front(), 6);
  EXPECT_EQ(rows.values.size(), 2 * rows.epochs.size());
  EXPECT_NEAR(rows.values[0], ss_->accesses[0].obsData[0] * kDegreesPerRadian, 1e-5);
  EXPECT_TRUE(readOdObservationFile((dir_ / "none.txt").string(), 11, 1).epochs.empty());
}

// A row repeated in a file, or a file listed twice, is used once, with one
// warning for the access.
TEST_F(OdRun, RepeatedObservationRowsAreUsedOnce) {
  simulate(3, 60);
  const std::string obs = (dir_ / "obs_9.txt").string();
  std::ifstream in(obs);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GT(lines.size(), 8u);
  std::string twice;
  for (const auto& line : lines) twice += line + "\n";
  // The second and the first row again; the warning names the first
  // repeat in file order, the second row again.
  for (const std::size_t k : {6u, 5u}) twice.append(lines[k]).append("\n");
  const std::string repeated = write("twice.txt", twice);
  const std::size_t rows = lines.size() - 5;
  struct Case {
    const char* name;
    std::string extra;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"two rows again in one file", "",
       " warning @loadObsData\n access 9: 2 observation row(s) repeat an earlier row and are used once (" +
           repeated + " line " + std::to_string(lines.size() + 1) + " repeats " + repeated + " line 7)\n"},
      {"the file listed twice", "obsDataFN_9_2 = " + repeated + "\n",
       " warning @loadObsData\n access 9: " + std::to_string(2 + rows + 2) +
           " observation row(s) repeat an earlier row and are used once (" + repeated + " line " +
           std::to_string(lines.size() + 1) + " repeats " + repeated + " line 7)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string s = write("settings.txt", "sat_num = 1\nsat_NO = 1\naccess_num = 1\naccess_NO = 9\n"
                                                "method = batch\nobsDataFN_9_1 = " + repeated + "\n" + c.extra);
    console_.str("");
    TYPE_ODSCENARIO ods(*ss_, console_);
    ods.initializeFromFileOD(s);
    ods.loadObsData();
    EXPECT_NE(console_.str().find(c.warning), std::string::npos) << console_.str();
    const TYPE_ACCESS& access = ss_->accesses[8];
    EXPECT_EQ(access.obsEpochs.size(), rows);
    EXPECT_EQ(access.nData, static_cast<int>(rows));
    EXPECT_EQ(access.obsData.size(), 3 * rows);
  }
}

// A fit that fails stops with status 1 and writes no result file; a result
// that cannot be written stops with OutputFileError naming it, before the
// fit when the file cannot be created, without the "saved" line when the
// write fails.
TEST_F(OdRun, FailedFitsAndUnwritableResultsWriteNoResult) {
  simulate(3, 1440);
  perturb(1, 2000);
  const std::string s = settings({1}, {9});
  {
    SCOPED_TRACE("not converged in one iteration");
    std::ostringstream errors;
    ods_ = std::make_unique<TYPE_ODSCENARIO>(*ss_, console_);
    ods_->resultFile = (dir_ / "result.txt").string();
    ods_->errors = &errors;
    ods_->maxIterations = 1;
    ods_->initializeFromFileOD(s);
    ods_->loadObsData();
    try {
      orbit_determination_batch(*ods_);
      ADD_FAILURE() << "accepted";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.exitStatus(), 1);
    }
    EXPECT_TRUE(errors.str().starts_with(" error @orbit_determination_batch\n the orbit determination did not "
                                         "converge in 1 iterations"))
        << errors.str();
    EXPECT_NE(console_.str().find("iterations: 1 (not converged)"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "result.txt"));
  }
  struct Case {
    const char* name;
    std::string resultFile;
    const char* message;
    bool fitted;  // the failure comes after the fit
  };
  fs::create_directories(dir_ / "result folder");
  std::ofstream(dir_ / "blocked") << "a file, not a folder\n";
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  const std::vector<Case> cases = {
      {"full disk", "/dev/full", "could not be written", true},
      {"a folder in its place", (dir_ / "result folder").string(), "cannot be created or written", false},
      {"its folder a file", (dir_ / "blocked" / "result.txt").string(), "cannot be created", false},
      {"a pipe", (dir_ / "pipe").string(), "is a pipe or socket, not a file", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    simulate(3, 1440);
    perturb(1, 100);
    console_.str("");
    ods_ = std::make_unique<TYPE_ODSCENARIO>(*ss_, console_);
    ods_->resultFile = c.resultFile;
    ods_->initializeFromFileOD(s);
    ods_->loadObsData();
    try {
      orbit_determination_batch(*ods_);
      ADD_FAILURE() << "accepted";
    } catch (const OutputFileError& error) {
      EXPECT_EQ(error.path(), c.resultFile);
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(console_.str().find("o_o iteration") != std::string::npos, c.fitted);
    EXPECT_EQ(console_.str().find("is saved into"), std::string::npos);
  }
}

TEST_F(OdRun, TooFewDataAreReportedAsSingular) {
  simulate(3, 60);
  // Two range and range-rate epochs cannot determine six elements.
  const TYPE_ACCESS& acc = ss_->accesses[4];
  ASSERT_GE(acc.obsEpochs.size(), 3u);
  std::string text;
  for (std::size_t j = 0; j < 2; ++j) {
    text += "  " + std::to_string(static_cast<long>(acc.obsEpochs[j].day)) + " " +
            std::to_string(acc.obsEpochs[j].sec) + " " + std::to_string(acc.value(j, 0) * 6378136.3) + " " +
            std::to_string(acc.value(j, 1) * 7905.366149846075) + "\n";
  }
  write("few.txt", text);
  const std::string s = write("settings.txt",
                              "sat_num = 1\nsat_NO = 1\naccess_num = 1\naccess_NO = 5\nmethod = batch\n"
                              "obsDataFN_5_1 = " + (dir_ / "few.txt").string() + "\n");
  console_.str("");
  EXPECT_THROW(determine(s), ProgramStop);
  EXPECT_NE(console_.str().find("the normal matrix is singular"), std::string::npos);
}

TEST_F(OdRun, EntriesArePairedByEpochNotByPosition) {
  simulate(3, 1440);
  // The GNSS file reversed, with one entry after the arc appended.
  std::ifstream in(dir_ / "obs_9.txt");
  std::vector<std::string> header, data;
  for (std::string line; std::getline(in, line);) (header.size() < 5 ? header : data).push_back(line);
  std::string text;
  for (const auto& h : header) text += h + "\n";
  for (auto it = data.rbegin(); it != data.rend(); ++it) text += *it + "\n";
  text += "  59733       0.000  1.0 2.0 3.0\n";
  write("obs_9.txt", text);
  perturb(1, 100);
  const BatchResult r = determine(settings({1}, {9}));
  EXPECT_TRUE(r.converged);
  EXPECT_LT(maxPositionErrorM(1), 1.0);
  EXPECT_NE(console_.str().find("access 9: 1 of 1442 observed entries have no computed value"),
            std::string::npos);
}

// ---- settings, groups and the exchange with the satellites -------------------

TEST_F(OdRun, GroupsAndAPrioriCovarianceFollowTheSettings) {
  struct Case {
    const char* name;
    int eleType;
    std::string extra;
    std::vector<double> sigma;  // expected a-priori sigmas of the six elements
  };
  const double km = 0.0001567856114959475, deg = 0.017453292519943295;
  const std::vector<Case> cases = {
      {"classical", 1, "errStd_kpl = 1 0.001 0.1 0.1 0.1 0.1\nerrStd_nsg1 = 9 9 9 9 9 9\n",
       {1 * km, 0.001, 0.1 * deg, 0.1 * deg, 0.1 * deg, 0.1 * deg}},
      {"non-singular", 3, "errStd_nsg1 = 2, 0.5, 0.25, 0.001, 0.002, 0.125\n",
       {2 * km, 0.5 * deg, 0.25 * deg, 0.001, 0.002, 0.125 * deg}},
      {"no sigmas", 3, "", {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    simulate(c.eleType, 2);
    ods_ = std::make_unique<TYPE_ODSCENARIO>(*ss_, console_);
    ods_->initializeFromFileOD(settings({2, 4}, {10, 15}, "keyDrag = 1\nerrStd_amrDrag = 0.003\n" + c.extra));
    ASSERT_EQ(ods_->nGroup, 2);
    EXPECT_EQ(ods_->nPar, 14);
    EXPECT_EQ(ods_->groups[0].idx, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ods_->groups[1].idx, (std::vector<int>{8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(ods_->groups[1].type, kGroupDrag);
    for (int g = 0; g < 2; ++g) {
      for (int k = 0; k < 6; ++k) {
        const int p = 7 * g + k;
        EXPECT_DOUBLE_EQ(ods_->P(p, p), c.sigma[static_cast<std::size_t>(k)] * c.sigma[static_cast<std::size_t>(k)]);
        EXPECT_EQ(ods_->x[static_cast<std::size_t>(p)],
                  ss_->satellite(g == 0 ? 2 : 4).initialState[static_cast<std::size_t>(k)]);
      }
      EXPECT_DOUBLE_EQ(ods_->P(7 * g + 6, 7 * g + 6), 0.003 * 0.003);
      EXPECT_EQ(ods_->x[static_cast<std::size_t>(7 * g + 6)], 0.01);
    }
    EXPECT_EQ(ods_->P(0, 1), 0.0);
    // x back into the satellites.
    ods_->x[0] += 1e-3;
    ods_->x[13] = 0.02;
    ods_->ODS2SS();
    EXPECT_EQ(ss_->satellite(2).initialState[0], ods_->x[0]);
    EXPECT_EQ(ss_->satellite(4).amrDrag, 0.02);
  }
}

// Settings the run cannot use are refused before anything is read or
// fitted, with DataFileError naming the settings file and the fault.
TEST_F(OdRun, SettingsThatCannotWorkAreRefusedNamingTheFile) {
  struct Case {
    const char* name;
    const char* key;   // the line of this key is replaced (removed when `line` is empty)...
    std::string line;  // ...or, for a key the settings do not hold, appended
    const char* message;
  };
  const std::string longName = (dir_ / std::string(240, 'o')).string();
  std::string manyItems;
  for (int k = 0; k < 100; ++k) manyItems += "item_" + std::to_string(k) + " = 1\n";
  const std::vector<Case> cases = {
      {"satellite outside the scenario", "sat_NO", "sat_NO = 5", "sat_NO holds 5, which is not a satellite of the scenario (1 to 4)"},
      {"count over capacity", "sat_num", "sat_num = 101", "sat_num = 101 is outside 1 to 100"},
      {"no satellite", "sat_num", "sat_num = 0", "sat_num = 0 is outside 1 to 100"},
      {"negative count", "access_num", "access_num = -2", "access_num = -2 is outside 1 to 100"},
      {"list shorter than its count", "sat_num", "sat_num = 2", "sat_NO holds 1 value(s), but sat_num = 2"},
      {"list longer than its count", "access_NO", "access_NO = 9 10", "access_NO holds 2 value(s), but access_num = 1"},
      {"required key missing", "sat_num", "", "the key sat_num is missing"},
      {"count that is no integer", "access_num", "access_num = 1.5", "access_num: \"1.5\" is not an integer"},
      {"drag flag 2", "keyDrag", "keyDrag = 2", "keyDrag = 2: 1 estimates the drag area-to-mass ratio"},
      {"radiation pressure", "keySRP", "keySRP = 1", "keySRP = 1 asks for the radiation-pressure area-to-mass ratio"},
      {"method in capitals", "method", "method = Batch", "the method \"Batch\" is unknown; use method = batch"},
      {"method missing", "method", "", "the key method is missing"},
      {"sequential method", "method", "method = squential", "the method squential is not implemented"},
      {"Kalman filter", "method", "method = KF", "the method KF is not implemented"},
      {"key given twice", "again", "sat_num = 1", "the key sat_num is given more than once"},
      {"a-priori deviation 0", "errStd_nsg1", "errStd_nsg1 = 0 1 1 0.01 0.01 1",
       "errStd_nsg1: the standard deviation 0 is not positive"},
      {"a-priori deviation negative", "errStd_amrDrag", "errStd_amrDrag = -0.01",
       "errStd_amrDrag: the standard deviation -0.01 is not positive"},
      {"five a-priori deviations", "errStd_kpl", "errStd_kpl = 1 1 1 1 1",
       "errStd_kpl holds 5 value(s); 6 standard deviations are expected"},
      {"measurement deviation 0", "errStd_obs_9", "errStd_obs_9 = 1 0 1",
       "errStd_obs_9: the standard deviation 0 is not positive"},
      {"line cut by the reader", "obsDataFN_9_1", "obsDataFN_9_1 = " + longName,
       "line 6 is longer than a setting may be (256 characters a line, 50 a name, 200 a value)"},
      {"more than 100 items", "items", manyItems, "holds more than 100 settings"},
      {"no usable access", "access_NO", "access_NO = 30", "no listed access can be used"},
  };
  simulate(3, 2);
  const std::string base = "sat_num = 1\nsat_NO = 1\naccess_num = 1\naccess_NO = 9\nmethod = batch\n"
                           "obsDataFN_9_1 = " + (dir_ / "obs_9.txt").string() + "\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    bool replaced = false;
    std::istringstream lines(base);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(std::string(c.key) + " =")) {
        replaced = true;
        if (!c.line.empty()) text += c.line + "\n";
      } else {
        text += line + "\n";
      }
    }
    if (!replaced) text += c.line + (c.line.ends_with("\n") ? "" : "\n");
    const std::string file = write("s.txt", text);
    console_.str("");
    TYPE_ODSCENARIO ods(*ss_, console_);
    try {
      ods.initializeFromFileOD(file);
      ADD_FAILURE() << "accepted:\n" << text;
    } catch (const DataFileError& error) {
      EXPECT_EQ(error.path(), file);
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST_F(OdRun, SettingsFilesThatAreNoRegularFilesAreRefused) {
  simulate(3, 2);
  const fs::path dir = dir_ / "a folder";
  fs::create_directories(dir);
  struct Case {
    std::string path;
    const char* message;
  };
  const std::vector<Case> cases = {
      {(dir_ / "missing.txt").string(), "does not exist"},
      {dir.string(), "is a directory, not a file"},
      {"/dev/zero", "is not a regular file"},
      {write("empty.txt", ""), "holds no settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TYPE_ODSCENARIO ods(*ss_, console_);
    try {
      ods.initializeFromFileOD(c.path);
      ADD_FAILURE() << "accepted";
    } catch (const DataFileError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// Absent optional keys are listed once on one line with the value used;
// the end of a file list is silent.
TEST_F(OdRun, AbsentOptionalSettingsArePrintedOnceQuietly) {
  simulate(3, 2);
  console_.str("");
  TYPE_ODSCENARIO ods(*ss_, console_);
  ods.initializeFromFileOD(settings({2}, {10}, "keyDrag = 1\n"));
  const std::string text = console_.str();
  EXPECT_NE(text.find("\n settings not given, defaults used: station_num = 0, keySRP = 0, errStd_nsg1 = 0, "
                      "errStd_amrDrag = 0\n"),
            std::string::npos)
      << text;
  for (const char* noise : {"not found", "Returned 'None'", "@getInteger", "item not exists"}) {
    EXPECT_EQ(text.find(noise), std::string::npos) << noise;
  }
}

// A method other than batch, set after the settings were read, is refused
// by the dispatch with status 2 on the error stream; nothing is estimated.
TEST_F(OdRun, MethodDispatch) {
  simulate(3, 2);
  const State6 before = ss_->satellite(1).initialState;
  for (const char* method : {"squential", "KF", "Batch"}) {
    SCOPED_TRACE(method);
    std::ostringstream errors;
    TYPE_ODSCENARIO ods(*ss_, console_);
    ods.errors = &errors;
    ods.initializeFromFileOD(settings({1}, {9}));
    ods.method = method;
    try {
      ods.orbitDetermination();
      ADD_FAILURE() << "accepted";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.exitStatus(), 2);
    }
    EXPECT_EQ(errors.str(), " Error: the method \"" + std::string(method) +
                                "\" is not implemented: nothing is estimated (use method = batch)\n");
    EXPECT_EQ(ss_->satellite(1).initialState, before);
  }
}

TEST_F(OdRun, UnusableListEntriesAreDroppedWithAWarning) {
  simulate(3, 2);
  const std::string obs = (dir_ / "obs_9.txt").string();
  console_.str("");
  TYPE_ODSCENARIO ods(*ss_, console_);
  ods.resultFile = (dir_ / "result.txt").string();
  ods.initializeFromFileOD(write("s.txt",
                                 "sat_num = 3\nsat_NO = 1 1 2\n"
                                 "access_num = 6\naccess_NO = 9 0 30 12 9 100\n"
                                 "obsDataFN_9_1 = " + obs + "\nobsDataFN_9_3 = " + obs + "\n"
                                 "obsDataFN_30_1 = " + obs + "\nobsDataFN_100_1 = " + obs + "\n"
                                 "method = batch\n"));
  const std::string text = console_.str();
  EXPECT_EQ(ods.satNo, (std::vector<int>{1, 2}));
  EXPECT_NE(text.find("satellite 1 is listed twice"), std::string::npos);
  EXPECT_NE(text.find("access 0 is not an access of the scenario (1 to 18)"), std::string::npos);
  EXPECT_NE(text.find("access 30 is not an access of the scenario"), std::string::npos);
  EXPECT_NE(text.find("access 12 has no observation file"), std::string::npos);
  EXPECT_NE(text.find("access 9 is listed twice"), std::string::npos);
  EXPECT_NE(text.find(" warning @initializeFromFileOD\n accIdx cannot exceed 99, accIdx = 100\n"), std::string::npos);
  EXPECT_EQ(ods.accessNo, (std::vector<int>{9}));
  // The list of access 9 ends at the gap: obsDataFN_9_2 is missing.
  EXPECT_EQ(ods.obsFiles[9], (std::vector<std::string>{obs}));
}

TEST_F(OdRun, SatelliteEpochIsMovedToTheScenarioStart) {
  simulate(3, 2);
  ss_->satellite(1).initialEpoch = MJD2T(59731.5);
  console_.str("");
  TYPE_ODSCENARIO ods(*ss_, console_);
  ods.initializeFromFileOD(settings({1}, {9}));
  EXPECT_NE(console_.str().find(" warning @SS2ODs\n epochs are different!\n"
                                " satellite's initial epoch is changed to: 59731 0\n"),
            std::string::npos);
  EXPECT_EQ(daysBetween(ss_->satellite(1).initialEpoch, ss_->epochs.epochs.front()), 0.0);
}

// B at an epoch equal to the reference epoch is H C for the observed
// satellite and -H C for an observing one (Phi is the identity there):
// compared with numerical derivatives of the computed observation with
// respect to each satellite's elements.
TEST_F(OdRun, PartialsOfASatelliteToSatelliteAccessCoverBothSatellites) {
  simulate(3, 60);
  const std::string obs = (dir_ / "obs_14.txt").string();
  TYPE_ODSCENARIO ods(*ss_, console_);
  ods.initializeFromFileOD(write("s.txt", "sat_num = 2\nsat_NO = 1 2\naccess_num = 1\naccess_NO = 14\n"
                                          "method = batch\nobsDataFN_14_1 = " + obs + "\n"));
  ods.loadObsData();
  const TYPE_ACCESS& acc = ss_->accesses[13];
  ASSERT_GT(acc.obsEpochs.size(), 0u);
  const int entry = static_cast<int>(acc.obsEpochs.size() / 2);
  const TYPE_T t = acc.obsEpochs[static_cast<std::size_t>(entry)];
  ods.epoch = t;  // reference epoch at the observation: Phi = I
  const Matrix B = cal_B_Y(ods, acc, entry);
  ASSERT_EQ(B.rows(), 2);
  ASSERT_EQ(B.cols(), 12);

  const State6 el2 = ss_->satellite(2).getPV(t, std::cout);  // observed
  const State6 el1 = ss_->satellite(1).getPV(t, std::cout);  // observer
  auto observe = [&](const State6& target, const State6& tracker) {
    return computeObservation(17, nonsingularToCartesian(target), nonsingularToCartesian(tracker));
  };
  for (int group = 0; group < 2; ++group) {
    for (int k = 0; k < 6; ++k) {
      const double h = 1e-6;
      State6 tp = el2, tm = el2, sp = el1, sm = el1;
      (group == 1 ? tp : sp)[static_cast<std::size_t>(k)] += h;
      (group == 1 ? tm : sm)[static_cast<std::size_t>(k)] -= h;
      const auto plus = observe(tp, sp), minus = observe(tm, sm);
      // Group 1 (positions 1-6) is satellite 1, the observer.
      const int column = group == 1 ? 6 + k : k;
      for (int r = 0; r < 2; ++r) {
        const double numeric = (plus[static_cast<std::size_t>(r)] - minus[static_cast<std::size_t>(r)]) / (2 * h);
        EXPECT_NEAR(B(r, column), numeric, 1e-6 * (1 + std::fabs(numeric))) << "row " << r << " column " << column;
      }
    }
  }
}

TEST(Residuals, ScreeningThresholdAndRms) {
  TYPE_RESIDUAL set;
  EXPECT_TRUE(std::isnan(set.computeRMS()));
  set.create(2);
  set.acc[0].K = 2;
  set.acc[0].epochs.resize(3);
  // Norms 100 (rejected: the test is strict), 99.999 (accepted) and 5.
  set.acc[0].res = {60, 80, 99.999, 0, 3, 4};
  EXPECT_DOUBLE_EQ(set.screen(1), 5.0);
  EXPECT_EQ(set.acc[0].accepted, (std::vector<int>{2, 3}));
  EXPECT_DOUBLE_EQ(set.computeRMS(), std::sqrt((99.999 * 99.999 + 25) / 2));
  // A record without epochs adds nothing; none accepted at all gives NaN.
  set.screen(2);
  EXPECT_EQ(set.acceptedCount(), 2);
  set.threshold = 1;
  set.screen(1);
  EXPECT_TRUE(std::isnan(set.computeRMS()));
}

TEST(Residuals, PairingByEpochWithinAMillisecond) {
  TYPE_ACCESS observed;
  observed.obsType = 13;
  observed.Npe = 1;
  observed.accessNumber = 7;
  for (double sec : {0.0, 60.0, 120.0, 180.0}) observed.obsEpochs.emplace_back(1, 59731.0, sec, 0.0);
  observed.obsData = {10, 20, 30, 40};
  TYPE_ACCESS computed = observed;
  // Computed in another order, 0.4 ms off, and without the third epoch.
  computed.obsEpochs = {TYPE_T(1, 59731.0, 180.0004, 0.0), TYPE_T(1, 59731.0, 0.0, 0.0),
                        TYPE_T(1, 59730.0, 86460.0, 0.0)};
  computed.obsData = {39, 9.5, 19.75};
  TYPE_ACC record;
  std::ostringstream out;
  record.set(observed, computed, out);
  EXPECT_EQ(record.observedIndex, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(record.res, (std::vector<double>{0.5, 0.25, 1.0}));
  EXPECT_EQ(out.str(), " warning @TYPE_ACC%set\n access 7: 1 of 4 observed entries have no computed value at"
                       " their epoch (outside the predicted orbits); they are not used\n");
}

TEST(ObservationFiles, HeaderLinesAndUnitsAtLoad) {
  const fs::path dir = test_support::scratchPath("kesta_od_units");
  fs::create_directories(dir);
  const fs::path withHeader = dir / "h.txt";
  std::ofstream(withHeader) << "Simulated observation data by MIRO.\nRange/Range rate observation data.\n"
                               "Each line ...\n    day  sec  dis/m  vel/(m/s)\n  -----  ---\n"
                               "  59731  0.000  6378136.3  7905.366149846075\n";
  const fs::path bare = dir / "b.txt";
  std::ofstream(bare) << "\n  59731  0.000  1 2\n";
  EXPECT_EQ(observationHeaderLines(withHeader.string()), 5);
  EXPECT_EQ(observationHeaderLines(bare.string()), 0);
  EXPECT_EQ(observationHeaderLines((dir / "missing.txt").string()), 0);
  fs::remove_all(dir);

  struct UnitCase {
    int type;
    std::vector<double> file;
    std::vector<double> canonical;
  };
  const double r = 6378136.3, v = 7905.366149846075, d = kRadiansPerDegree;
  const std::vector<UnitCase> cases = {
      {11, {180, -45}, {180 * d, -45 * d}},
      {12, {90, 10, r, v}, {90 * d, 10 * d, 1, 1}},
      {13, {2 * r}, {2}},
      {14, {r, 2 * r, 3 * r, v, 2 * v, 3 * v}, {1, 2, 3, 1, 2, 3}},
      {15, {r, -r, 0.5 * r}, {1, -1, 0.5}},
      {16, {360, 90}, {360 * d, 90 * d}},
      {17, {r, -v}, {1, -1}},
  };
  for (const auto& c : cases) {
    TYPE_ACCESS a;
    a.obsType = c.type;
    a.Npe = measurementComponents(c.type);
    a.obsEpochs.resize(1);
    a.obsData = c.file;
    observationFileUnitsToCanonical(a);
    for (std::size_t k = 0; k < c.file.size(); ++k) {
      EXPECT_NEAR(a.obsData[k], c.canonical[k], 1e-15) << c.type << " " << k;
    }
  }
}

}  // namespace
}  // namespace kesta
