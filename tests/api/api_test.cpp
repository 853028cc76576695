// The small API (kesta/api/kesta.h) in C++: results that must not depend on
// the number of threads or on the form the epochs are given in, epochs at a
// leap second, and refusals that say why. The Python suite (tests/python)
// compares the same calls with the programs and independent libraries;
// these run under the sanitizers too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kesta/api/kesta.h"

namespace {

namespace api = kesta::api;

// KESTA_REPO_DIR and KESTA_TEST_FIXTURES are string literals that the build supplies, joined to
// these paths by literal concatenation.
const std::string kData = KESTA_REPO_DIR "/KESTA/files/";
const std::string kCatalogue = KESTA_TEST_FIXTURES "/tle/catalogue.tle";

// A fresh satellite on each call, so a test may change its copy, as the "no ellipse" refusal does.
api::Satellite leo() {
  api::Satellite sat;
  sat.epoch = api::Epoch::fromCalendar(2021, 3, 1, 0, 0, 0.0);
  sat.elements = {6878.137, 0.001, 97.4, 120.0, 90.0, 0.0};
  sat.forces = api::ForceModelSettings::full(8);
  return sat;
}

TEST(ApiSgp4Catalogue, TwoThreadsGiveTheStatesOfOne) {
  const api::Data data = api::Data::open(kData);
  const api::Catalogue catalogue = api::Catalogue::readFile(kCatalogue);
  const std::vector<double> days = {0.0, 0.3, 0.7, 1.0};
  // Each run fills six numbers per record and day, with one status per record; the 1-thread run
  // goes to index 0 and the 2-thread run to index 1.
  std::vector<std::vector<double>> states(2, std::vector<double>(catalogue.size() * days.size() * 6));
  std::vector<std::vector<api::Sgp4Status>> status(2, std::vector<api::Sgp4Status>(catalogue.size()));
  for (unsigned threads : {1u, 2u}) {
    api::sgp4Catalogue(data, catalogue, days, api::Sgp4Times::DaysSinceEpoch, {"J2000", 72, threads},
                       states[threads - 1], status[threads - 1]);
  }
  EXPECT_EQ(status[0], status[1]);
  for (std::size_t k = 0; k < states[0].size(); ++k) {
    // NaN never compares equal, so a NaN from one run must be matched by a NaN from the other.
    if (std::isnan(states[0][k])) {
      EXPECT_TRUE(std::isnan(states[1][k])) << k;
    } else {
      // Exact equality: splitting the work across threads may not change a single bit.
      EXPECT_EQ(states[0][k], states[1][k]) << k;
    }
  }
  EXPECT_EQ(status[0][0], api::Sgp4Status::Ok);
  // Catalogue number 5 at its epoch: about 7000 km from the Earth's centre.
  EXPECT_NEAR(std::hypot(states[0][0], states[0][1], states[0][2]), 7130.0, 200.0);
}

TEST(ApiPrediction, ListOnThreadsAndGivenEpochsEqualTheGrid) {
  const api::Data data = api::Data::open(kData);
  const api::Satellite sat = leo();
  // Seven epochs 600 s apart from the satellite's epoch; the list below gives the same instants as
  // day plus seconds (0, 600, ..., 3600) in UTC.
  const api::EpochGrid grid{sat.epoch, 600.0, 7};
  const std::vector<double> alone = api::predictNumerical(data, sat, grid);
  std::vector<api::Epoch> epochs;
  for (int k = 0; k < 7; ++k) epochs.push_back({sat.epoch.mjdDay, 600.0 * k, api::TimeScale::UTC});
  const std::vector<api::Satellite> list(3, sat);
  // 3 satellites × 7 epochs × 6 numbers; each satellite's slice is 42 numbers, compared exactly
  // with the single-grid result.
  std::vector<double> out(3 * 7 * 6);
  std::vector<api::PredictionStatus> status(3);
  api::predictNumerical(data, list, epochs, 2, out, status);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(status[i], api::PredictionStatus::Complete);
    EXPECT_EQ(std::vector<double>(out.begin() + i * 42, out.begin() + (i + 1) * 42), alone);
  }
}

TEST(ApiTime, LeapSecondAndFixedOffsets) {
  const api::Data data = api::Data::open(kData);
  // TAI 2017-01-01 00:00:37 is UTC 2017-01-01 00:00:00 (TAI - UTC = 37 s).
  const api::Epoch utc = api::convertTime(data, {57754.0, 37.0, api::TimeScale::TAI}, api::TimeScale::UTC);
  EXPECT_EQ(utc.mjdDay, 57754.0);
  EXPECT_EQ(utc.seconds, 0.0);
  const api::Epoch gps = api::convertTime(data, {59274.0, 100.0, api::TimeScale::UTC}, api::TimeScale::GPS);
  EXPECT_NEAR(gps.seconds, 118.0, 1e-9);  // GPS = TAI - 19 s = UTC + 18 s
  const api::Epoch tt = api::convertTime(data, gps, api::TimeScale::TT);
  // TT = TAI + 32.184 s and TAI = GPS + 19 s, so 118 + 19 + 32.184 = 169.184.
  EXPECT_NEAR(tt.seconds, 169.184, 1e-9);
}

TEST(ApiObservations, RangeIsVisibleOnlyAboveTheMask) {
  const api::Data data = api::Data::open(kData);
  // 361 epochs, 60 s apart, span six hours.
  const api::EpochGrid grid{leo().epoch, 60.0, 361};
  std::vector<double> values(grid.count * 4);
  std::vector<std::uint8_t> visible(grid.count);
  const std::size_t seen = api::observeFromStation(data, leo(), {116.0, 40.0, 50.0}, 12, grid, 10.0, values, visible);
  // Requiring both more than zero and fewer than all visible epochs means the span holds time both
  // above and below the 10-degree mask.
  EXPECT_GT(seen, 0u);
  EXPECT_LT(seen, grid.count);
  for (std::size_t j = 0; j < grid.count; ++j) {
    if (visible[j]) {
      EXPECT_GE(values[j * 4 + 1], 10.0);   // elevation, deg
      EXPECT_LT(values[j * 4 + 2], 3.5e6);  // range, m
    } else {
      EXPECT_TRUE(std::isnan(values[j * 4 + 2]));
    }
  }
}

// Each refusal: the call, the code and words of its text.
struct Refusal {
  const char* name;
  // A plain function pointer, so only capture-less lambdas fit here.
  void (*call)(const api::Data&);
  int code;
  const char* words;
};

// Every call must throw KestaError with the listed code and words; a call that returns is reported
// through ADD_FAILURE.
TEST(ApiRefusals, SayWhyWithTheirCode) {
  const api::Data data = api::Data::open(kData);
  const Refusal refusals[] = {
      {"unknown frame",
       [](const api::Data& d) { api::convertFrame(d, api::StateKm{{7000, 0, 0}, {0, 7.5, 0}, "J2000"}, {}, "ECEF"); },
       16, "unknown frame \"ECEF\""},
      {"unknown scale", [](const api::Data&) { api::timeScaleNamed("GMT"); }, 3001, "unknown time scale"},
      {"no ellipse",
       [](const api::Data& d) {
         api::Satellite s = leo();
         s.elements.eccentricity = 1.2;
         api::predictNumerical(d, s, api::EpochGrid{s.epoch, 60.0, 2});
       },
       2002, "not an ellipse"},
      {"grid output size",
       [](const api::Data& d) {
         // One satellite at two epochs needs 1 × 2 × 6 = 12 numbers, and this buffer holds only 5.
         std::vector<double> out(5);
         std::vector<api::PredictionStatus> status(1);
         const std::vector<api::Satellite> list(1, leo());
         api::predictNumerical(d, list, api::EpochGrid{leo().epoch, 60.0, 2}, 1, out, status);
       },
       16, "holds 5 numbers where 12 are needed"},
      {"not a date", [](const api::Data&) { api::Epoch::fromCalendar(2021, 13, 1, 0, 0, 0.0); }, 16,
       "not a calendar date"},
  };
  for (const Refusal& r : refusals) {
    try {
      r.call(data);
      ADD_FAILURE() << r.name << ": no error";
    } catch (const kesta::KestaError& e) {
      EXPECT_EQ(e.code(), r.code) << r.name;
      EXPECT_NE(std::string(e.what()).find(r.words), std::string::npos) << r.name << ": " << e.what();
    }
  }
  // Opening a data directory that does not exist throws DataFileError.
  EXPECT_THROW(api::Data::open(kData + "nowhere/"), kesta::DataFileError);
}

}  // namespace
