// The SGP4 catalogue call of the small API (kesta::api::sgp4Catalogue) from
// C++: the reference rate for bench/python_sgp4_rate.py. The catalogue is
// the shipped one (tests/fixtures/tle/catalogue.tle) repeated up to
// $KESTA_BENCH_OBJECTS objects (default 2000), predicted over
// $KESTA_BENCH_MINUTES minutes by 1 minute (default 1440), in TEME with
// WGS-72, on 1 and 2 threads. Rate counter: object-minutes per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/api/kesta.h"

namespace {

std::size_t fromEnvironment(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? static_cast<std::size_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

const kesta::api::Catalogue& benchCatalogue() {
  static const kesta::api::Catalogue catalogue = [] {
    std::ifstream file(KESTA_REPO_DIR "/tests/fixtures/tle/catalogue.tle");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    const std::size_t wanted = fromEnvironment("KESTA_BENCH_OBJECTS", 2000);
    std::ostringstream text;
    for (std::size_t n = 0; n < wanted;) {
      for (std::size_t k = 0; k + 2 < lines.size() && n < wanted; k += 3, ++n) {
        text << lines[k] << '\n' << lines[k + 1] << '\n' << lines[k + 2] << '\n';
      }
    }
    return kesta::api::Catalogue::fromText(text.str());
  }();
  return catalogue;
}

void BM_ApiSgp4Catalogue(benchmark::State& state) {
  const kesta::api::Catalogue& catalogue = benchCatalogue();
  const kesta::api::Data data = kesta::api::Data::open(KESTA_REPO_DIR "/KESTA/files/");
  const std::size_t minutes = fromEnvironment("KESTA_BENCH_MINUTES", 1440);
  std::vector<double> days(minutes);
  for (std::size_t j = 0; j < minutes; ++j) days[j] = static_cast<double>(j) / 1440.0;
  std::vector<double> out(catalogue.size() * minutes * 6);
  std::vector<kesta::api::Sgp4Status> status(catalogue.size());
  const kesta::api::Sgp4Settings settings{"TEME", 72, static_cast<unsigned>(state.range(0))};
  for (auto _ : state) {
    kesta::api::sgp4Catalogue(data, catalogue, days, kesta::api::Sgp4Times::DaysSinceEpoch, settings, out, status);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["object_minutes_per_s"] = benchmark::Counter(
      static_cast<double>(catalogue.size() * minutes) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ApiSgp4Catalogue)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One satellite-day of numerical prediction with every force (degree 50),
// output every 60 s: the reference of the same call from Python.
void BM_ApiPredictDay(benchmark::State& state) {
  const kesta::api::Data data = kesta::api::Data::open(KESTA_REPO_DIR "/KESTA/files/");
  kesta::api::Satellite sat;
  sat.epoch = kesta::api::Epoch::fromCalendar(2021, 3, 1, 0, 0, 0.0);
  sat.elements = {6878.137, 0.001, 97.4, 120.0, 90.0, 0.0};
  sat.forces = kesta::api::ForceModelSettings::full(50);
  const kesta::api::EpochGrid grid{sat.epoch, 60.0, 1441};
  for (auto _ : state) benchmark::DoNotOptimize(kesta::api::predictNumerical(data, sat, grid));
}
BENCHMARK(BM_ApiPredictDay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
