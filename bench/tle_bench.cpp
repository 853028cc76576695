// SGP4 and catalogue prediction speed:
//  - propagations per second over a catalogue of 20,000 near-Earth objects
//    and of 20,000 deep-space objects (one propagation per object per pass,
//    the time moving on each pass);
//  - the near-Earth catalogue through the vector kernels on each instruction
//    set, one object over 1440 minutes through the time-batched kernel, and
//    the formatting of catalogue ephemeris lines;
//  - TLE_orbitPrediction of 20,000 records at 145 MJD times in J2000 and in
//    TEME, on one and on two threads (real time, for the speed-up);
//  - the same routine over 1,440 minutes for 20,000 near-Earth records (the
//    vector and the scalar SGP4, one and two threads) and 20,000 deep-space
//    records.
// The catalogues are generated from fixed seeds so every run measures the same work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "kesta/tle/sgp4.h"
#include "kesta/tle/sgp4_batch.h"
#include "kesta/tle/tle.h"
#include "kesta/tle/tle_prediction.h"

namespace {

using namespace kesta::tle;

constexpr int kObjects = 20000;
constexpr double kDeg = 0.017453292519943295;

// Mean elements of a random catalogue: near-Earth with 11-16 rev/day, deep
// space with 0.9-6 rev/day (a mix of 12 h and 24 h resonant and other orbits).
std::vector<Sgp4Elements> randomElements(bool deep, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<Sgp4Elements> out;
  out.reserve(kObjects);
  for (int i = 0; i < kObjects; ++i) {
    Sgp4Elements e{};
    e.epochDaysFrom1950 = 26000.0 + 100.0 * u(rng);
    const double revDay = deep ? 0.9 + 5.0 * u(rng) : 11.0 + 5.0 * u(rng);
    e.meanMotionRadMin = revDay * 0.004363323129985824;
    e.ecc = deep ? 0.7 * u(rng) * u(rng) : 0.02 * u(rng);
    e.inclRad = 180.0 * kDeg * u(rng);
    e.raanRad = 360.0 * kDeg * u(rng);
    e.argpRad = 360.0 * kDeg * u(rng);
    e.meanAnomalyRad = 360.0 * kDeg * u(rng);
    e.bstar = 1.0e-4 * u(rng);
    out.push_back(e);
  }
  return out;
}

std::vector<Sgp4> models(bool deep) {
  std::vector<Sgp4> out;
  for (const Sgp4Elements& e : randomElements(deep, deep ? 7 : 3)) {
    Sgp4 m;
    if (m.init(e, 72) == Sgp4Error::None) out.push_back(m);
  }
  return out;
}

void propagateCatalogue(benchmark::State& state, bool deep) {
  std::vector<Sgp4> catalogue = models(deep);
  double t = 0.0;
  kesta::Vec3 r, v;
  double sink = 0.0;
  for (auto _ : state) {
    t += 7.0;
    for (Sgp4& m : catalogue) {
      m.propagate(t, r, v);
      sink += r[0];
    }
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(catalogue.size()));
}

void BM_Sgp4NearEarth(benchmark::State& state) { propagateCatalogue(state, false); }
void BM_Sgp4DeepSpace(benchmark::State& state) { propagateCatalogue(state, true); }
BENCHMARK(BM_Sgp4NearEarth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sgp4DeepSpace)->Unit(benchmark::kMillisecond);

// The same near-Earth catalogue through the vector kernels, one time for
// all objects per pass, on each instruction set the processor runs (the
// argument is the index in sgp4BatchTargets(), best first).
void BM_Sgp4BatchNearEarth(benchmark::State& state) {
  const std::vector<std::int64_t> targets = sgp4BatchTargets();
  const auto which = static_cast<std::size_t>(state.range(0));
  if (which >= targets.size()) {
    state.SkipWithError("no such target on this processor");
    return;
  }
  restrictSgp4BatchTarget(targets[which]);
  state.SetLabel(sgp4BatchActiveTarget());
  const std::vector<Sgp4> catalogue = models(false);
  Sgp4Batch batch(catalogue);
  std::vector<kesta::Vec3> r(catalogue.size()), v(catalogue.size());
  std::vector<Sgp4Error> e(catalogue.size());
  double t = 0.0;
  for (auto _ : state) {
    t += 7.0;
    batch.propagate(t, r, v, e);
    benchmark::DoNotOptimize(r.data());
  }
  restrictSgp4BatchTarget(0);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(catalogue.size()));
}
BENCHMARK(BM_Sgp4BatchNearEarth)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// One near-Earth object over 1440 minutes per pass, several times per vector.
void BM_Sgp4TimeBatch(benchmark::State& state) {
  Sgp4 model = models(false).front();
  std::vector<double> times(1440);
  for (std::size_t k = 0; k < times.size(); ++k) times[k] = static_cast<double>(k);
  std::vector<kesta::Vec3> r(times.size()), v(times.size());
  std::vector<Sgp4Error> e(times.size());
  for (auto _ : state) {
    propagateTimes(model, times, r, v, e);
    benchmark::DoNotOptimize(r.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(times.size()));
}
BENCHMARK(BM_Sgp4TimeBatch)->Unit(benchmark::kMicrosecond);

// Formatting of catalogue ephemeris lines (145 columns per record), the text
// of the files tle_prediction writes.
void BM_TleEphemerisLines(benchmark::State& state) {
  std::vector<TleEphColumn> columns(145);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const double a = 0.01 * static_cast<double>(k);
    columns[k] = {58950.0 + static_cast<double>(k) * 10.0 / 1440.0, 1.1 * std::cos(a), 1.1 * std::sin(a), 0.1 * a,
                  -0.9 * std::sin(a), 0.9 * std::cos(a), 0.01};
  }
  std::string buffer;
  for (auto _ : state) {
    buffer.clear();
    for (const TleEphColumn& c : columns) {
      appendTleEphemerisLine(buffer, c);
      buffer += '\n';
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(columns.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(buffer.size()));
}
BENCHMARK(BM_TleEphemerisLines)->Unit(benchmark::kMicrosecond);

// 20,000 records with written element lines: every fourth deep-space
// (deepEvery 4), all near-Earth (0) or all deep-space (1).
std::vector<TYPE_TLE> records(int deepEvery = 4) {
  std::vector<TYPE_TLE> out;
  const auto nearEarth = randomElements(false, 11), deep = randomElements(true, 13);
  for (int i = 0; i < kObjects; ++i) {
    const bool isDeep = deepEvery > 0 && i % deepEvery == deepEvery - 1;
    const Sgp4Elements& e = isDeep ? deep[static_cast<std::size_t>(i)] : nearEarth[static_cast<std::size_t>(i)];
    TYPE_TLE r;
    r.name = "OBJECT";
    r.satNum = i + 1;
    r.designator = " 20001A   ";
    r.epochYear = 20;
    r.epochDay = 100.0 + (e.epochDaysFrom1950 - 26000.0) * 0.01;
    r.incl = e.inclRad;
    r.raan = e.raanRad;
    r.ecc = e.ecc;
    r.argp = e.argpRad;
    r.meanAnomaly = e.meanAnomalyRad;
    r.meanMotion = e.meanMotionRadMin;
    r.bstar = e.bstar;
    TLE_writeLines(r);
    TLE_parse(r);
    out.push_back(r);
  }
  return out;
}

void predict(benchmark::State& state, int frame) {
  const std::vector<TYPE_TLE> catalogue = records();
  std::vector<double> times;
  for (int k = 0; k < 145; ++k) times.push_back(58950.0 + k * 10.0 / 1440.0);  // one day by 10 min
  TlePredictionSettings settings;
  settings.progress = false;
  settings.threads = static_cast<int>(state.range(0));
  std::ostringstream console;
  TleOptions options(console);
  // The same records are predicted on every pass; their ephemerides keep
  // their storage from one pass to the next, as in repeated runs over a
  // catalogue. One untimed pass first: the first writes into fresh memory
  // (160 MB of ephemerides) cost a page fault per page, which on a virtual
  // machine is more than the prediction itself and would hide its speed.
  std::vector<TYPE_TLE> work = catalogue;
  TLE_orbitPrediction(kObjects, work, times, frame, false, false, options, settings);
  for (auto _ : state) {
    console.str("");
    TLE_orbitPrediction(kObjects, work, times, frame, false, false, options, settings);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * kObjects * 145);
}

void BM_PredictionJ2000(benchmark::State& state) { predict(state, 1); }
void BM_PredictionTeme(benchmark::State& state) { predict(state, 2); }
BENCHMARK(BM_PredictionJ2000)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PredictionTeme)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The catalogue routine over 1,440 minutes (one a minute from each epoch,
// TEME, no files, each ephemeris released after its record): 20,000
// near-Earth or 20,000 deep-space records, on range(0) threads, through the
// vector SGP4 (range(1) 1) or one scalar call per time (0). Propagations
// per second in the items rate; CPU time beside the real time.
void catalogueDay(benchmark::State& state, int deepEvery) {
  const std::vector<TYPE_TLE> catalogue = records(deepEvery);
  std::vector<double> days;
  for (int k = 0; k < 1440; ++k) days.push_back(k / 1440.0);
  TlePredictionSettings settings;
  settings.progress = false;
  settings.gravitySet = 72;
  settings.threads = static_cast<int>(state.range(0));
  settings.vectorSgp4 = state.range(1) != 0;
  std::ostringstream console;
  TleOptions options(console);
  std::vector<TYPE_TLE> work = catalogue;
  for (auto _ : state) {
    console.str("");
    TLE_orbitPrediction(kObjects, work, days, 2, false, true, options, settings);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * kObjects * 1440);
}

void BM_CatalogueDayNearEarth(benchmark::State& state) { catalogueDay(state, 0); }
void BM_CatalogueDayDeepSpace(benchmark::State& state) { catalogueDay(state, 1); }
BENCHMARK(BM_CatalogueDayNearEarth)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"threads", "vector"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(2);
BENCHMARK(BM_CatalogueDayDeepSpace)
    ->ArgsProduct({{1, 2}, {1}})
    ->ArgNames({"threads", "vector"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
