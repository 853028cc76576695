// Cost of the Sun and Moon positions that every evaluation of the equations
// of motion asks for: planetsPV for the geocentric Moon and then the Sun at
// a new epoch inside the data record already read. Reported per planetsPV
// call, with the number of heap allocations and record reads inside the timed
// calls (both 0 expected).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <new>

#include "kesta/bodies/planets.h"
#include "kesta/jplde/jpl_ephemeris.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Counting replacement of the global allocation functions. g++ 12 flags
// the free() in the replaced delete as mismatched with the replaced new,
// which it is not: both go through malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc{};
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr const char* kFile = KESTA_REPO_DIR "/KESTA/files/JPLEPH_DE440";

// MJD 59216.0 (JD 2459216.5) lies in the record that starts at JD
// 2459216.5; the epochs below stay within its first 20 days.
void BM_PlanetsPvMoonThenSunSameRecord(benchmark::State& state) {
  kesta::JplEphemeris eph(kFile, std::cout);
  kesta::PlanetPositions positions(std::cout, &eph);
  kesta::State6 moon{}, sun{};
  positions.planetsPV(59216.0, 3, 10, moon);  // open the file and read the record
  const long readsBefore = eph.recordReads();
  double mjd = 59216.0;
  long calls = 0;
  long allocationsInCalls = 0;
  for (auto _ : state) {
    mjd += 0.0001;  // a new epoch every time (8.64 s)
    if (mjd > 59236.0) mjd = 59216.0001;
    const long before = allocations.load(std::memory_order_relaxed);
    positions.planetsPV(mjd, 3, 10, moon);
    positions.planetsPV(mjd, 3, 11, sun);
    allocationsInCalls += allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(moon);
    benchmark::DoNotOptimize(sun);
    calls += 2;
  }
  state.SetItemsProcessed(calls);
  // Seconds per planetsPV call.
  state.counters["per_call"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations"] = static_cast<double>(allocationsInCalls);
  state.counters["record_reads"] = static_cast<double>(eph.recordReads() - readsBefore);
}
BENCHMARK(BM_PlanetsPvMoonThenSunSameRecord);

// One reader call, for comparison: the geocentric Moon in AU.
void BM_PvdeGeocentricMoon(benchmark::State& state) {
  kesta::JplEphemeris eph(kFile, std::cout);
  kesta::StateVector6 pv{};
  eph.PVDE(2459216.5, 10, 3, pv);
  double jd = 2459216.5;
  for (auto _ : state) {
    jd += 0.0001;
    if (jd > 2459236.5) jd = 2459216.5001;
    eph.PVDE(jd, 10, 3, pv);
    benchmark::DoNotOptimize(pv);
  }
}
BENCHMARK(BM_PvdeGeocentricMoon);

}  // namespace

BENCHMARK_MAIN();
