// Satellites that share a process do not disturb each other: each is
// predicted with its own force model, in a run context of its thread.
// - Two satellites predicted one after the other in one context give the
//   ephemerides each gives alone in a fresh context, bit for bit (before
//   the force model per satellite, the density profile of the first and the
//   element kind of the last call carried over to the next).
// - Eight satellites with the full force model predicted on 2 and 4 threads
//   (one data context shared by the threads, each making its run context
//   inside the thread) give the sequential ephemerides bit for bit. tools/run-tests also runs this program under
//   ThreadSanitizer.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/core/stop.h"
#include "kesta/forces/gravity.h"
#include "kesta/orientation/orientation.h"
#include "kesta/satellite/ephemeris_generation.h"
#include "kesta/satellite/satellite.h"
#include "kesta/satellite/satellite_list.h"
#include "kesta/time/leap_eop.h"

namespace kesta {
namespace {

struct SatelliteCase {
  const char* name;
  double mjdDay;     // start: 0 h UTC of this day
  State6 elements;   // a km, e, i, RAAN, argp, M deg
  double f107, ap;
  int order;
  std::array<int, 8> switches;
};

constexpr std::array<int, 8> kAllOn{1, 1, 1, 1, 1, 1, 1, 1};

// Different altitudes, F10.7 and Ap (so different density profiles), orders
// and switches, element kinds of very different orbits.
const std::vector<SatelliteCase> kEight = {
    {"leo400", 59274, {6778.137, 0.001, 51.6, 120, 90, 0}, 150, 15, 50, kAllOn},
    {"leo300", 59274, {6678.137, 0.002, 28.5, 10, 0, 40}, 200, 10, 50, kAllOn},
    {"sso700", 59280, {7078.137, 0.0012, 98.2, 45, 30, 200}, 70, 5, 50, kAllOn},
    {"leo550", 59300, {6928.137, 0.0005, 53.0, 300, 60, 10}, 230, 15, 20, kAllOn},
    {"polar900", 59274, {7278.137, 0.01, 89.9, 0, 0, 0}, 90, 10, 50, kAllOn},
    {"equatorial", 59275, {7000.0, 0.001, 0.0, 0, 0, 0}, 130, 15, 8, kAllOn},
    {"molniya", 59590, {26600, 0.72, 63.4, 250, 270, 10}, 110, 5, 50, kAllOn},
    {"geo", 58562, {42164.2, 0.0002, 0.05, 80, 10, 30}, 150, 15, 50, kAllOn},
};

bool dataPresent() { return std::filesystem::exists("KESTA/files/JPLEPH_DE440"); }

TYPE_T utcEpoch(double day, double sec) { return TYPE_T{kTimeUtc, day, sec, sec * kDaysPerSecond + day}; }

// The satellite of one case, ready to predict.
TYPE_SATELLITE satelliteOf(const SatelliteCase& c) {
  TYPE_SATELLITE satellite;
  satellite.sat_init(utcEpoch(c.mjdDay, 0.0), c.elements,
                     {.satNumber = 1, .eleType = 3, .propagator = "numerical", .Cd = 2.2,
                      .amrDrag = 0.02, .F107 = c.f107, .Ap = c.ap, .reflectivity = 0.3,
                      .amrSRP = 0.02, .order = c.order, .forceSwitches = c.switches},
                     std::cout);
  return satellite;
}

// `hours` of epochs with a 30-minute step from the start of the case's day.
std::vector<TYPE_T> gridOf(const SatelliteCase& c, int hours) {
  std::vector<TYPE_T> grid;
  for (int k = 1; k <= hours * 2; ++k) {
    const int seconds = k * 1800;
    grid.push_back(utcEpoch(c.mjdDay + seconds / 86400, seconds % 86400));
  }
  return grid;
}

std::vector<State6> statesOf(const TYPE_SATELLITE& satellite) {
  std::vector<State6> states;
  for (const TYPE_EPHEMERIS& entry : *satellite.ephemeris) states.push_back(entry.state);
  return states;
}

// Predicts one case over `hours` in `context` and returns its ephemeris
// states (non-singular elements, canonical units).
std::vector<State6> predict(const SatelliteCase& c, RunContext& context, int hours = 6) {
  TYPE_SATELLITE satellite = satelliteOf(c);
  generateNumerical(satellite, gridOf(c, hours), context);
  return statesOf(satellite);
}

// Bit-for-bit equality (0.0 and -0.0 differ, as a NaN does from itself).
bool sameBits(const std::vector<State6>& a, const std::vector<State6>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(State6)) == 0);
}

TEST(IndependentSatellites, OneAfterTheOtherEachGivesWhatItGivesAlone) {
  if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  const SatelliteCase dragHigh{"drag7078", 59274, {7078.0, 0.001, 51.6, 0, 0, 0}, 70, 15, 0,
                               {0, 0, 0, 0, 0, 0, 1, 0}};
  const SatelliteCase dragLow{"drag6678", 59274, {6678.0, 0.001, 51.6, 0, 0, 0}, 200, 15, 0,
                              {0, 0, 0, 0, 0, 0, 1, 0}};
  const SatelliteCase equatorialAllOn{"equatorial", 59275, {7000.0, 0.001, 0.0, 0, 0, 0}, 130, 15,
                                      8, kAllOn};
  struct Pair {
    const SatelliteCase& first;
    const SatelliteCase& second;
  };
  // The drag pair of the fault report (the profile of the first satellite
  // was kept), both orders, and pairs that differ in order, switches and
  // the integration form (an equatorial orbit goes the Cartesian way).
  const std::vector<Pair> pairs = {{dragLow, dragHigh}, {dragHigh, dragLow},
                                   {kEight[0], kEight[2]}, {equatorialAllOn, kEight[6]},
                                   {kEight[7], dragLow}};
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(std::string(pair.first.name) + " then " + pair.second.name);
    std::ostringstream aloneConsole1, aloneConsole2, sharedConsole;
    RunContext alone1(aloneConsole1);
    RunContext alone2(aloneConsole2);
    RunContext shared(sharedConsole);
    const auto firstAlone = predict(pair.first, alone1, 12);
    const auto secondAlone = predict(pair.second, alone2, 12);
    EXPECT_TRUE(sameBits(predict(pair.first, shared, 12), firstAlone));
    EXPECT_TRUE(sameBits(predict(pair.second, shared, 12), secondAlone));
  }
}

TEST(IndependentSatellites, TheDefaultContextKeepsNoSatelliteStateEither) {
  if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  const SatelliteCase dragHigh{"drag7078", 59274, {7078.0, 0.001, 51.6, 0, 0, 0}, 70, 15, 0,
                               {0, 0, 0, 0, 0, 0, 1, 0}};
  const SatelliteCase dragLow{"drag6678", 59274, {6678.0, 0.001, 51.6, 0, 0, 0}, 200, 15, 0,
                              {0, 0, 0, 0, 0, 0, 1, 0}};
  std::ostringstream console;
  RunContext fresh(console);
  predict(dragLow, defaultRunContext(), 24);
  const auto after = predict(dragHigh, defaultRunContext(), 24);
  const auto alone = predict(dragHigh, fresh, 24);
  ASSERT_EQ(alone.size(), 48u);
  EXPECT_TRUE(sameBits(after, alone));
  // The high satellite alone loses little semi-major axis in a day (the
  // fault gave 30 times more after the low one).
  EXPECT_LT((alone.front()[0] - alone.back()[0]) * kKmPerEarthRadius, 0.01);
}

// Each worker makes its run context over the shared data inside the worker.
std::vector<std::vector<State6>> predictOnThreads(const std::shared_ptr<const DataContext>& data,
                                                  int threadCount) {
  std::vector<std::vector<State6>> results(kEight.size());
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&, t] {
      std::ostringstream console;
      RunContext context(data, console);
      for (std::size_t k = static_cast<std::size_t>(t); k < kEight.size();
           k += static_cast<std::size_t>(threadCount)) {
        results[k] = predict(kEight[k], context);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return results;
}

TEST(IndependentSatellites, EightSatellitesOnTwoAndFourThreadsMatchTheSequentialRun) {
  if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  std::ostringstream console;
  RunContext sequential(console);
  std::vector<std::vector<State6>> expected;
  for (const SatelliteCase& c : kEight) expected.push_back(predict(c, sequential));
  for (const auto& states : expected) ASSERT_EQ(states.size(), 12u);

  for (int threadCount : {2, 4}) {
    SCOPED_TRACE(std::to_string(threadCount) + " threads");
    // Nothing loaded beforehand: the workers' first uses load the shared
    // tables, once.
    const auto data = std::make_shared<const DataContext>();
    const auto results = predictOnThreads(data, threadCount);
    for (std::size_t k = 0; k < kEight.size(); ++k) {
      EXPECT_TRUE(sameBits(results[k], expected[k])) << kEight[k].name;
    }
  }
}

// The list routine: the satellites of kEight set up as predict() does, with
// their grids.
struct SatelliteList {
  std::vector<TYPE_SATELLITE> satellites;
  std::vector<std::vector<TYPE_T>> grids;
};

SatelliteList eightSatellites(int hours = 6) {
  SatelliteList list;
  for (const SatelliteCase& c : kEight) {
    list.satellites.push_back(satelliteOf(c));
    list.grids.push_back(gridOf(c, hours));
  }
  return list;
}

TEST(SatelliteList, OnOneTwoAndThreeThreadsEqualsTheSequentialRunWithTheSameConsole) {
  if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  // Ap 7 for one satellite gives a console line from its drag model.
  std::vector<SatelliteCase> cases = kEight;
  cases[3].ap = 7;
  std::ostringstream sequentialConsole;
  RunContext sequential(sequentialConsole);
  std::vector<std::vector<State6>> expected;
  for (const SatelliteCase& c : cases) expected.push_back(predict(c, sequential));
  ASSERT_NE(sequentialConsole.str(), "");

  for (unsigned threads : {1U, 2U, 3U}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    SatelliteList list = eightSatellites();
    list.satellites[3].Ap = 7;
    const auto data = std::make_shared<const DataContext>();
    std::ostringstream console;
    predictSatellites(data, list.satellites, list.grids, threads, console);
    EXPECT_EQ(console.str(), sequentialConsole.str());
    for (std::size_t k = 0; k < kEight.size(); ++k) {
      EXPECT_TRUE(sameBits(statesOf(list.satellites[k]), expected[k])) << kEight[k].name;
    }
  }
}

TEST(SatelliteList, AFailingSatelliteEndsTheCallAfterTheOthersAndAGridCountMismatchIsRefused) {
  if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  const auto data = std::make_shared<const DataContext>();
  SatelliteList list = eightSatellites(1);
  // An element kind that cannot be integrated stops that satellite's run.
  list.satellites[2].eleType = 9;
  std::ostringstream console;
  EXPECT_THROW(predictSatellites(data, list.satellites, list.grids, 2, console), ProgramStop);
  EXPECT_NE(console.str().find("unfinished part! @subroutine generateEphemeris."), std::string::npos);
  // Every other satellite was predicted all the same.
  for (std::size_t k = 0; k < list.satellites.size(); ++k) {
    if (k == 2) continue;
    ASSERT_TRUE(list.satellites[k].ephemeris.has_value()) << kEight[k].name;
    EXPECT_EQ(list.satellites[k].ephemeris->size(), 2u) << kEight[k].name;
  }

  SatelliteList fresh = eightSatellites(1);
  fresh.grids.pop_back();
  EXPECT_THROW(predictSatellites(data, fresh.satellites, fresh.grids, 2, console), std::invalid_argument);
  for (const TYPE_SATELLITE& satellite : fresh.satellites) EXPECT_FALSE(satellite.ephemeris.has_value());

  // One grid for all (the satellites that start on day 59274): the same as
  // that grid given to each.
  SatelliteList common, each;
  for (SatelliteList* l : {&common, &each}) {
    SatelliteList all = eightSatellites(1);
    for (std::size_t k = 0; k < kEight.size(); ++k) {
      if (kEight[k].mjdDay == 59274) l->satellites.push_back(all.satellites[k]);
    }
  }
  ASSERT_EQ(common.satellites.size(), 3u);
  const std::vector<TYPE_T> grid = {utcEpoch(59274, 600.0), utcEpoch(59274, 1200.0)};
  each.grids.assign(each.satellites.size(), grid);
  predictSatellites(data, common.satellites, grid, 3, console);
  predictSatellites(data, each.satellites, each.grids, 1, console);
  for (std::size_t k = 0; k < common.satellites.size(); ++k) {
    EXPECT_EQ(common.satellites[k].ephemeris->size(), 2u);
    EXPECT_TRUE(sameBits(statesOf(common.satellites[k]), statesOf(each.satellites[k]))) << k;
  }
}

TEST(RunContext, ASharingContextUsesTheSameTablesAndReadsNoFile) {
  if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  std::ostringstream console;
  RunContext loaded(console);
  RunContext sharing(loaded, console);  // loads `loaded` first
  EXPECT_EQ(&sharing.nutation(), &loaded.nutation());
  EXPECT_EQ(sharing.earthOrientation().sharedEopTable(), loaded.earthOrientation().sharedEopTable());
  EXPECT_EQ(sharing.earthOrientation().sharedLeapTable(),
            loaded.earthOrientation().sharedLeapTable());
  EXPECT_EQ(&sharing.gravityCoefficients(), &loaded.gravityCoefficients());
  EXPECT_EQ(sharing.sharedData(), loaded.sharedData());
  EXPECT_TRUE(sharing.earthOrientation().eopLoaded());
  // Mutable parts are its own.
  EXPECT_NE(&sharing.planetaryEphemeris(), &loaded.planetaryEphemeris());
  EXPECT_NE(&sharing.errorHeap(), &loaded.errorHeap());
  EXPECT_NE(&sharing.fileUnits(), &loaded.fileUnits());
}

TEST(RunContext, MessagesGoToTheContextsConsole) {
  if (!dataPresent()) GTEST_SKIP() << "KESTA/files not present";
  // Ap 7 is not a table value: the drag model says so when it picks the
  // profile, on the console of the satellite's context.
  SatelliteCase c = kEight[0];
  c.ap = 7;
  c.switches = {0, 0, 0, 0, 0, 0, 1, 0};
  std::ostringstream console;
  RunContext context(console);
  testing::internal::CaptureStdout();
  predict(c, context, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(console.str(), " Ap value error, which should be 5, 10 or 15.\n");
}

TEST(RunContext, AMissingDataDirectoryIsADataFileErrorNamingTheFile) {
  std::ostringstream console;
  RunContext context(console, "no/such/directory/");
  try {
    context.loadTables();
    FAIL() << "no error";
  } catch (const DataFileError& error) {
    EXPECT_NE(std::string(error.what()).find("no/such/directory/"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace kesta
