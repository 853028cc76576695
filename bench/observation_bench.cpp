// Ground-station states and simulated observations. Run from the repository
// root (data in KESTA/files/), e.g.
//   build/bench/bench_observation --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// StationStatePerEpoch: one entry of a station's state table (three Earth
// rotations: the position and the two ends of the velocity's difference).
// StationLookupBetweenEpochs: station_getPV between table epochs.
// AccessEpochWithFileLine: one epoch of a satellite seen from a station
// (type 12: satellite and station states, Earth-fixed position, azimuth,
// elevation, range and rate) including the formatting of its file line.
// SampleScenarioInProcess: the sample scenario's prediction, observation and
// files, in one process with its tables already loaded.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/context/run_context.h"
#include "kesta/observation/satellite_scenario.h"

namespace {

namespace fs = std::filesystem;

kesta::TYPE_STATION beijing() {
  kesta::TYPE_STATION s;
  s.longitude = 116.3;
  s.latitude = 39.9;
  s.altitude = 50.0;
  s.geodeticToFixed();
  return s;
}

void StationStatePerEpoch(benchmark::State& state) {
  kesta::RunContext& context = kesta::defaultRunContext();
  const kesta::TYPE_STATION s = beijing();
  double mjd = 59731.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kesta::inertialStationState(mjd, s.fixedPosition, context));
    mjd += 60.0 * kesta::kDaysPerSecond;
  }
}
BENCHMARK(StationStatePerEpoch);

kesta::TYPE_TIMESERIES minutes(int n) {
  kesta::TYPE_TIMESERIES t;
  t.createSeries(kesta::TYPE_T(kesta::kTimeUtc, 59731.0, 0.0, 59731.0), 60.0, n);
  return t;
}

void StationLookupBetweenEpochs(benchmark::State& state) {
  kesta::TYPE_STATION s = beijing();
  s.generateEph(minutes(181), kesta::defaultRunContext());
  const kesta::TYPE_T t(kesta::kTimeUtc, 59731.0, 3630.0, 3630.0 * kesta::kDaysPerSecond + 59731.0);
  for (auto _ : state) benchmark::DoNotOptimize(s.station_getPV(t, std::cout));
}
BENCHMARK(StationLookupBetweenEpochs);

void AccessEpochWithFileLine(benchmark::State& state) {
  std::ostringstream console;
  kesta::RunContext& context = kesta::defaultRunContext();
  kesta::TYPE_SATELLITESCENARIO scenario(context);
  scenario.out = &console;
  scenario.epochs = minutes(181);
  scenario.satelliteScenario_addSatellite(1);
  kesta::TYPE_SATELLITE& sat = scenario.satellite(1);
  sat.sat_init(scenario.epochs.epochs[0], {6778.0, 0.001, 51.6, 240.0, 60.0, 0.0},
               {.eleType = 3, .propagator = "two-body"}, console);
  sat.generateEphemeris(scenario.epochs.epochs);
  scenario.satelliteScenario_addStation(1);
  scenario.station(1) = beijing();
  scenario.station(1).generateEph(scenario.epochs, context);

  kesta::TYPE_ACCESS access;
  access.obsType = kesta::kObsAzElRangeRate;
  access.getNpe(console);
  access.obsEpochs.resize(1);
  access.obsData.resize(4);
  access.nData = 1;
  std::string line;
  line.reserve(160);
  std::array<double, kesta::kMaxValuesPerEpoch> values{};
  std::size_t j = 0;
  const auto& epochs = scenario.epochs.epochs;
  for (auto _ : state) {
    const kesta::TYPE_T& t = epochs[j];
    j = (j + 1) % epochs.size();
    const kesta::State6 s = sat.getPVCartesian(t, console);
    const kesta::State6 g = scenario.station(1).station_getPV(t, console);
    const kesta::Mat3 m = context.inertialToFixed(t.mjd);
    kesta::Vec3 fixed{};
    for (int k = 0; k < 3; ++k) fixed[k] = m[k][0] * s[0] + m[k][1] * s[1] + m[k][2] * s[2];
    kesta::stationObservationValues(kesta::kObsAzElRangeRate, s, g, fixed, scenario.station(1),
                                    false, 0.0, values);
    access.obsEpochs[0] = t;
    std::copy(values.begin(), values.begin() + 4, access.obsData.begin());
    line.clear();
    access.appendDataLine(line, 0);
    benchmark::DoNotOptimize(line.data());
  }
}
BENCHMARK(AccessEpochWithFileLine);

void SampleScenarioInProcess(benchmark::State& state) {
  const fs::path previous = fs::current_path();
  const fs::path work = fs::temp_directory_path() / "kesta_bench_scenario";
  fs::remove_all(work);
  fs::create_directories(work / "files");
  fs::copy(previous / "examples/scenario/files", work / "files", fs::copy_options::recursive);
  fs::create_directory_symlink(previous / "KESTA", work / "KESTA");
  fs::current_path(work);
  std::ostringstream console;
  kesta::RunContext context(console);
  context.loadTables();
  for (auto _ : state) {
    console.str("");
    kesta::runObservationSimulation(context);
  }
  fs::current_path(previous);
  fs::remove_all(work);
}
BENCHMARK(SampleScenarioInProcess)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
