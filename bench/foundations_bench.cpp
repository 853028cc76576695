// Cost of the library foundations: one time-scale conversion by name (MJD
// and day/second form, tables already loaded), one element conversion each
// way, the full partials matrix, and the Kepler solver.

#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>
#include <string>

#include "kesta/bodies/body_ephemeris.h"
#include "kesta/core/element_library.h"
#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/jplde/jpl_ephemeris.h"
#include "kesta/time/leap_eop.h"
#include "kesta/time/time_scales.h"

namespace {

// Bundles what a time conversion needs. Members are built in declaration order, so out exists
// before heap and units, and loaded is filled before tables is given a callback that returns it.
struct TimeFixture {
  std::ostringstream out;
  kesta::ErrorHeap heap{out};
  kesta::FileUnitRegistry units{heap, out};
  kesta::LoadedEarthOrientation loaded =
      kesta::loadEarthOrientationFiles(KESTA_REPO_DIR "/KESTA/files/EOP20170101_20230426.txt",
                                       KESTA_REPO_DIR "/KESTA/files/leap.txt", out);
  // The tables read the loaded files through this callback, which captures this, so a copied or
  // moved fixture would still point at the original's loaded member.
  kesta::EarthOrientationTables tables{heap, units,
                                       [this]() -> const kesta::LoadedEarthOrientation& { return loaded; }};
  // syncEOP runs once, at MJD 59000, in the constructor, so that work happens before any timed
  // loop.
  TimeFixture() { tables.syncEOP(59000.0); }
};

void BM_ConvertTimeScalesUtc(benchmark::State& state) {
  TimeFixture f;
  kesta::TimeScales t;
  double mjd = 59000.1;
  for (auto _ : state) {
    // Only the utc field is set before naming "utc" as the source scale; the other fields keep
    // whatever the previous conversion left in them.
    t.utc = mjd;
    kesta::convertTimeScales(f.tables, "utc", t);
    benchmark::DoNotOptimize(t);
    mjd += 0.001;
    // The input advances 0.001 day per iteration and wraps once past 59900, so about (59900 −
    // 59000.1) / 0.001 ≈ 899900 distinct epochs are used before it repeats.
    if (mjd > 59900.0) mjd = 59000.1;
  }
}
BENCHMARK(BM_ConvertTimeScalesUtc);

void BM_ConvertTimeScalesTdb(benchmark::State& state) {
  TimeFixture f;
  kesta::TimeScales t;
  double mjd = 59000.1;
  for (auto _ : state) {
    t.tdb = mjd;
    kesta::convertTimeScales(f.tables, "tdb", t);
    benchmark::DoNotOptimize(t);
    mjd += 0.001;
    if (mjd > 59900.0) mjd = 59000.1;
  }
}
BENCHMARK(BM_ConvertTimeScalesTdb);

void BM_ConvertTimeScalesDSTt(benchmark::State& state) {
  TimeFixture f;
  kesta::TimeScalesDS t;
  double sec = 100.0;
  for (auto _ : state) {
    // Day/second form: the day part stays at 59000 while the seconds advance 7 per iteration and
    // wrap to 100 once past 86000, so the seconds never reach a full day.
    t.tt = {59000.0, sec};
    kesta::convertTimeScalesDS(f.tables, "tt", t);
    benchmark::DoNotOptimize(t);
    sec += 7.0;
    if (sec > 86000.0) sec = 100.0;
  }
}
BENCHMARK(BM_ConvertTimeScalesDSTt);

// The same six elements seed every element benchmark below.
const kesta::State6 kKepler{1.2, 0.15, 0.9, 0.4, 1.3, 2.2};

void BM_KeplerToPV(benchmark::State& state) {
  std::ostringstream out;
  kesta::ErrorHeap heap(out);
  kesta::ElementLibrary lib(heap);
  kesta::State6 k = kKepler, pv{};
  for (auto _ : state) {
    lib.keplerToPV(k, pv);
    benchmark::DoNotOptimize(pv);
    // Moving the last element by 0.01 each pass gives every call a different input.
    k[5] += 0.01;
  }
}
BENCHMARK(BM_KeplerToPV);

void BM_PvToKepler(benchmark::State& state) {
  std::ostringstream out;
  kesta::ErrorHeap heap(out);
  kesta::ElementLibrary lib(heap);
  kesta::State6 pv{}, k{};
  // pv starts as the Cartesian image of kKepler, so the inverse conversion begins from a
  // consistent state, which then drifts by 1e-9 in its first component each pass.
  lib.keplerToPV(kKepler, pv);
  for (auto _ : state) {
    lib.pvToKepler(pv, k);
    benchmark::DoNotOptimize(k);
    pv[0] += 1e-9;
  }
}
BENCHMARK(BM_PvToKepler);

void BM_NonsingularToPV(benchmark::State& state) {
  std::ostringstream out;
  kesta::ErrorHeap heap(out);
  kesta::ElementLibrary lib(heap);
  // The Keplerian-to-nonsingular step runs once, outside the loop; only nonsingular1ToPV is timed.
  kesta::State6 ns = kesta::keplerToNonsingular1(kKepler), pv{};
  for (auto _ : state) {
    lib.nonsingular1ToPV(ns, pv);
    benchmark::DoNotOptimize(pv);
    ns[5] += 0.01;
  }
}
BENCHMARK(BM_NonsingularToPV);

void BM_PartialsNonsingular(benchmark::State& state) {
  std::ostringstream out;
  kesta::ErrorHeap heap(out);
  kesta::ElementLibrary lib(heap);
  kesta::State6 pv{};
  lib.keplerToPV(kKepler, pv);
  kesta::Partials3x6 dr{}, dv{};
  for (auto _ : state) {
    // Passes code 3 with both output matrices, whereas BM_PartialsKeplerian passes 2 with no
    // velocity output.
    lib.stateElementPartials(pv, 3, &dr, &dv);
    benchmark::DoNotOptimize(dr);
    benchmark::DoNotOptimize(dv);
    pv[0] += 1e-9;
  }
}
BENCHMARK(BM_PartialsNonsingular);

void BM_PartialsKeplerian(benchmark::State& state) {
  std::ostringstream out;
  kesta::ErrorHeap heap(out);
  kesta::ElementLibrary lib(heap);
  kesta::State6 pv{};
  lib.keplerToPV(kKepler, pv);
  kesta::Partials3x6 dr{};
  for (auto _ : state) {
    lib.stateElementPartials(pv, 2, &dr, nullptr);
    benchmark::DoNotOptimize(dr);
    pv[0] += 1e-9;
  }
}
BENCHMARK(BM_PartialsKeplerian);

void BM_SolveKepler(benchmark::State& state) {
  double M = 0.1;
  // The argument is the eccentricity in hundredths: Arg(1), Arg(50) and Arg(95) give e = 0.01, 0.5
  // and 0.95.
  const double e = static_cast<double>(state.range(0)) / 100.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kesta::solveKeplerNewton(e, M));
    // M grows by 0.37 per call and is never wrapped, so the solver sees ever larger mean
    // anomalies.
    M += 0.37;
  }
}
BENCHMARK(BM_SolveKepler)->Arg(1)->Arg(50)->Arg(95);

// body_ephemeris_pv by model; state(0) = 0 Sun, 1 Moon. Epochs move by
// 0.01 day inside one record of the file.
void bodyBench(benchmark::State& state, const char* model) {
  std::ostringstream out;
  kesta::ErrorHeap heap(out);
  kesta::JplEphemeris de(KESTA_REPO_DIR "/KESTA/files/JPLEPH_DE440", out);
  de.initDE(heap, KESTA_REPO_DIR "/KESTA/files/JPLEPH_DE440", 4, 2036, 3);
  kesta::BodyEphemeris bodies(heap, de, out);
  // Following the convention above, argument 0 selects target 11 (Sun) and any other value selects
  // 10 (Moon).
  const int target = state.range(0) == 0 ? 11 : 10;
  kesta::State6 pv{};
  double mjd = 59216.0;
  for (auto _ : state) {
    bodies.body_ephemeris_pv(model, mjd, target, 3, pv);
    benchmark::DoNotOptimize(pv);
    mjd += 0.01;
    // Steps of 0.01 day across MJD 59216 to 59236 give 2000 epochs before the cycle restarts.
    if (mjd > 59236.0) mjd = 59216.0;
  }
  // Errors are checked only after timing, so failed lookups are still timed, but a pending error
  // marks the whole run as skipped.
  if (heap.pending()) state.SkipWithError("error raised");
}
void BM_BodyJplde(benchmark::State& state) { bodyBench(state, "jplde"); }
void BM_BodySecular(benchmark::State& state) { bodyBench(state, "secular"); }
void BM_BodyFitspec(benchmark::State& state) { bodyBench(state, "fitspec"); }
void BM_BodyPeriodic(benchmark::State& state) { bodyBench(state, "periodic"); }
BENCHMARK(BM_BodyJplde)->Arg(0)->Arg(1);
BENCHMARK(BM_BodySecular)->Arg(0)->Arg(1);
BENCHMARK(BM_BodyFitspec)->Arg(0)->Arg(1);
BENCHMARK(BM_BodyPeriodic)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
