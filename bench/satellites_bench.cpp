// Eight satellites with the full force model (every switch, order 50 where
// the orbit allows, six hours each) predicted on 1, 2 and 4 threads, one run
// context per thread sharing the tables of one loaded context. Wall-clock
// time is the measure (UseRealTime): the speed-up of 2 threads over 1 is the
// ratio of the two medians. Run from the repository root (data in
// KESTA/files/), e.g.
//   build/bench/bench_satellites --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/satellite/ephemeris_generation.h"
#include "kesta/satellite/satellite.h"

namespace {

using kesta::State6;

struct SatelliteCase {
  double mjdDay;
  State6 elements;  // a km, e, i, RAAN, argp, M deg
  double f107, ap;
  int order;
};

const std::array<SatelliteCase, 8> kEight = {{
    {59274, {6778.137, 0.001, 51.6, 120, 90, 0}, 150, 15, 50},
    {59274, {6678.137, 0.002, 28.5, 10, 0, 40}, 200, 10, 50},
    {59280, {7078.137, 0.0012, 98.2, 45, 30, 200}, 70, 5, 50},
    {59300, {6928.137, 0.0005, 53.0, 300, 60, 10}, 230, 15, 20},
    {59274, {7278.137, 0.01, 89.9, 0, 0, 0}, 90, 10, 50},
    {59275, {7000.0, 0.001, 0.0, 0, 0, 0}, 130, 15, 8},
    {59590, {26600, 0.72, 63.4, 250, 270, 10}, 110, 5, 50},
    {58562, {42164.2, 0.0002, 0.05, 80, 10, 30}, 150, 15, 50},
}};

kesta::TYPE_T utcEpoch(double day, double sec) {
  return kesta::TYPE_T{kesta::kTimeUtc, day, sec, sec * kesta::kDaysPerSecond + day};
}

void predict(const SatelliteCase& c, kesta::RunContext& context) {
  kesta::TYPE_SATELLITE satellite;
  satellite.sat_init(utcEpoch(c.mjdDay, 0.0), c.elements,
                     {.eleType = 3, .propagator = "numerical", .Cd = 2.2, .amrDrag = 0.02,
                      .F107 = c.f107, .Ap = c.ap, .reflectivity = 0.3, .amrSRP = 0.02,
                      .order = c.order, .forceSwitches = std::array<int, 8>{1, 1, 1, 1, 1, 1, 1, 1}},
                     context.console());
  std::vector<kesta::TYPE_T> grid;
  for (int k = 1; k <= 12; ++k) grid.push_back(utcEpoch(c.mjdDay, k * 1800.0));
  kesta::generateNumerical(satellite, grid, context);
  benchmark::DoNotOptimize(satellite.ephemeris);
}

void BM_EightSatellitesOnThreads(benchmark::State& state) {
  const auto threadCount = static_cast<std::size_t>(state.range(0));
  std::ostringstream console;
  kesta::RunContext loaded(console);
  loaded.loadTables();
  std::vector<std::unique_ptr<kesta::RunContext>> contexts;
  for (std::size_t t = 0; t < threadCount; ++t) {
    contexts.push_back(std::make_unique<kesta::RunContext>(loaded, console));
  }
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < threadCount; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t k = t; k < kEight.size(); k += threadCount) predict(kEight[k], *contexts[t]);
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kEight.size()));
}
BENCHMARK(BM_EightSatellitesOnThreads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
