// Cost of the rotation to the Earth-fixed frame as the gravity field calls
// it: once per evaluation of the equations of motion, at epochs a few
// seconds apart, with the Earth-orientation lookup included.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include "kesta/context/defaults.h"
#include "kesta/context/run_context.h"
#include "kesta/orientation/orientation.h"
#include "kesta/time/leap_eop.h"

namespace {

// The data files are found relative to the repository root.
void enterRepository() {
  static const bool entered = chdir(KESTA_REPO_DIR) == 0;
  (void)entered;
}

void BM_InertialToFixedMatrix(benchmark::State& state) {
  enterRepository();
  double mjdUtc = 59501.25;  // inside the EOP table
  benchmark::DoNotOptimize(kesta::inertial_to_fixed_matrix(mjdUtc));  // loads the files
  for (auto _ : state) {
    benchmark::DoNotOptimize(kesta::inertial_to_fixed_matrix(mjdUtc));
    mjdUtc += 7.0e-5;  // about 6 s, a Runge-Kutta stage apart
    if (mjdUtc > 59900.0) mjdUtc = 59501.25;
  }
}
BENCHMARK(BM_InertialToFixedMatrix);

void BM_SyncEop(benchmark::State& state) {
  enterRepository();
  kesta::EarthOrientationTables& tables = kesta::defaultRunContext().earthOrientation();
  double mjdUtc = 59501.25;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tables.syncEOP(mjdUtc));
    mjdUtc += 7.0e-5;
    if (mjdUtc > 59900.0) mjdUtc = 59501.25;
  }
}
BENCHMARK(BM_SyncEop);

void BM_NutationAngles(benchmark::State& state) {
  enterRepository();
  double t = 0.2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kesta::nutation_angles(t));
    t += 2.0e-9;
  }
}
BENCHMARK(BM_NutationAngles);

}  // namespace

BENCHMARK_MAIN();
