// Timings of the equations of motion and of the integrator with every force
// switch off (Kepler motion through the full rates machinery).
#include <benchmark/benchmark.h>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/propagation/equations_of_motion.h"
#include "kesta/context/run_context.h"
#include "kesta/propagation/force_model.h"
#include "kesta/propagation/integrator.h"

namespace {

using kesta::State6;

const State6 kElements{7000.0 * kesta::kEarthRadiiPerKm, 0.7853981633974483, 0.5235987755982988,
                       0.005, 0.008660254037844387, 2.6179938779938};

void BM_ElementRatesSwitchesOff(benchmark::State& state) {
  kesta::ForceModel model(kesta::defaultRunContext());  // every switch off
  double t = 6.4e6;
  for (auto _ : state) {
    State6 rates = kesta::elementRates(t, kElements, model);
    benchmark::DoNotOptimize(rates);
    t += 1e-3;
  }
}
BENCHMARK(BM_ElementRatesSwitchesOff);

void BM_CartesianRatesSwitchesOff(benchmark::State& state) {
  kesta::ForceModel model(kesta::defaultRunContext());  // every switch off
  const State6 x = kesta::nonsingularToCartesian(kElements);
  for (auto _ : state) {
    State6 rates = kesta::cartesianRates(6.4e6, x, model);
    benchmark::DoNotOptimize(rates);
  }
}
BENCHMARK(BM_CartesianRatesSwitchesOff);

void BM_RungeKuttaStepElements(benchmark::State& state) {
  kesta::ForceModel model(kesta::defaultRunContext());  // every switch off
  State6 out{};
  double error = 0.0;
  for (auto _ : state) {
    kesta::rungeKuttaStep(kesta::IntegrationForm::elements, 6.4e6, kesta::kInitialStepTimeUnits,
                          kElements, out, error, model);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_RungeKuttaStepElements);

// One day at 60-s output intervals, as ephemeris generation chains them.
void BM_OneDayAtSixtySeconds(benchmark::State& state) {
  kesta::ForceModel model(kesta::defaultRunContext());  // every switch off
  for (auto _ : state) {
    State6 x = kElements;
    double t0 = 59945.5;
    const double delta = 60.0 * kesta::kDaysPerSecond;
    for (int k = 0; k < 1440; ++k) {
      State6 next{};
      kesta::integrateOrbit(model, {{0, 0, 0, 0, 0, 0, 0, 0}, 0, 2.2, 0.02, 130.0, 15.0, 0.0, 0.02},
                            3, x, t0, delta, next);
      x = next;
      t0 += delta;
    }
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_OneDayAtSixtySeconds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
