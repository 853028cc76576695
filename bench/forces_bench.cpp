// Cost of the third-body, tide, radiation-pressure, relativity and drag
// terms from given Sun and Moon positions (no ephemeris lookup), and of one
// whole perturbing acceleration with every switch on and the gravity field
// to degree and order 50 (which needs the data directory: run from the
// repository root).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/core/vec3.h"
#include "kesta/forces/atmosphere.h"
#include "kesta/forces/force_terms.h"
#include "kesta/context/run_context.h"
#include "kesta/forces/radiation_pressure.h"
#include "kesta/forces/third_body.h"
#include "kesta/propagation/equations_of_motion.h"
#include "kesta/propagation/force_model.h"
#include "kesta/propagation/integrator.h"

namespace {

using kesta::Vec3;

const Vec3 kMoonKm{300000.0, -210000.0, 110000.0};
const Vec3 kSunKm{-1.27e8, 7.4e7, 3.2e7};

// Points along a 400 km circular orbit inclined by 51.6 degrees (km, km/s).
Vec3 positionKm(long i) {
  const double u = 0.001 * static_cast<double>(i % 6283);
  return {6778.0 * std::cos(u), 6778.0 * std::sin(u) * 0.6211, 6778.0 * std::sin(u) * 0.7837};
}
Vec3 velocityKmS(long i) {
  const double u = 0.001 * static_cast<double>(i % 6283);
  return {-7.67 * std::sin(u), 7.67 * std::cos(u) * 0.6211, 7.67 * std::cos(u) * 0.7837};
}

void BM_ThirdBodyWithTides(benchmark::State& state) {
  long i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kesta::thirdBodyPerturbationFromBodies(positionKm(i++), kMoonKm, kSunKm, {1, 1, 1, 1}));
  }
}
BENCHMARK(BM_ThirdBodyWithTides);

void BM_RadiationPressure(benchmark::State& state) {
  const kesta::RadiationPressureSettings settings;
  long i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kesta::solarRadiationPressureFromSun(positionKm(i++), kSunKm, 0.3, 0.02, settings));
  }
}
BENCHMARK(BM_RadiationPressure);

void BM_Relativity(benchmark::State& state) {
  long i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kesta::relativity_perturbation(positionKm(i), velocityKmS(i)));
    ++i;
  }
}
BENCHMARK(BM_Relativity);

// Drag with a profile already loaded: one exponential per call. Uses the
// profile directory of the repository.
void BM_Drag(benchmark::State& state) {
  kesta::AtmosphereState atmosphere(std::string(KESTA_REPO_DIR) + "/" +
                                    kesta::defaultDataFile(kesta::data_file::kDensityProfiles),
                                    std::cout);
  try {
    atmosphere.load_density_profile(400.0, 150.0, 15.0);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  long i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kesta::dragAcceleration(atmosphere, positionKm(i), velocityKmS(i),
                                                     kSunKm, 2.2, 0.02, 150.0, 15.0));
    ++i;
  }
}
BENCHMARK(BM_Drag);

// One perturbingAcceleration with every force term: field 50 x 50 with
// tesseral terms, radiation pressure, drag, Moon and Sun with tides,
// relativity. Each call is at a new epoch (1 s later), as the stages of an
// integration are, so the Sun and the Moon are read from the ephemeris at
// every call (the one-entry cache still serves drag after radiation pressure).
void BM_PerturbingAccelerationAllOn(benchmark::State& state) {
  if (!std::filesystem::exists("KESTA/files/JPLEPH_DE440")) {
    state.SkipWithError("run from the repository root with KESTA/files present");
    return;
  }
  kesta::ForceModel model(kesta::defaultRunContext(),
                          {{1, 1, 1, 1, 1, 1, 1, 1}, 50, 2.2, 0.02, 150.0, 15.0, 0.3, 0.02});
  const double mjdStart = 59580.0;  // 2022-01-01, inside the Earth-orientation table
  long i = 0;
  for (auto _ : state) {
    const Vec3 r = positionKm(i);
    const Vec3 v = velocityKmS(i);
    using kesta::kEarthRadiiPerKm;
    using kesta::kVelocityUnitsPerKmS;
    const kesta::State6 x{r[0] * kEarthRadiiPerKm,     r[1] * kEarthRadiiPerKm,
                          r[2] * kEarthRadiiPerKm,     v[0] * kVelocityUnitsPerKmS,
                          v[1] * kVelocityUnitsPerKmS, v[2] * kVelocityUnitsPerKmS};
    const double mjdUtc = mjdStart + kesta::kDaysPerSecond * static_cast<double>(i);
    benchmark::DoNotOptimize(kesta::perturbingAcceleration(mjdUtc, x, model));
    ++i;
  }
}
BENCHMARK(BM_PerturbingAccelerationAllOn);

// One day of a 400 km circular orbit (i = 51.6 deg) with every force term and
// the 50 x 50 field, integrated as the program does it: 1440 output
// intervals of 60 s, each restarting from the previous result. Reports the
// number of force evaluations (13 per trial step, rejected ones included).
// The first repetition also loads the data files.
void BM_OneDay400kmAllOn(benchmark::State& state) {
  if (!std::filesystem::exists("KESTA/files/JPLEPH_DE440")) {
    state.SkipWithError("run from the repository root with KESTA/files present");
    return;
  }
  kesta::ForceModel model(kesta::defaultRunContext(),
                          {{1, 1, 1, 1, 1, 1, 1, 1}, 50, 2.2, 0.02, 150.0, 15.0, 0.3, 0.02});
  long trialSteps = 0;
  const std::function<void(const kesta::StepRecord&)> count =
      [&trialSteps](const kesta::StepRecord&) { ++trialSteps; };
  kesta::IntervalOptions options;
  options.observer = &count;
  for (auto _ : state) {
    trialSteps = 0;
    kesta::State6 y = kesta::classicalToNonsingular(
        kesta::elementsToCanonical({6778.1363, 0.0001, 51.6, 30.0, 0.0, 0.0}));
    kesta::State6 work = y;
    const double mjdStart = 59580.0;  // 2022-01-01 UTC
    for (int k = 0; k < 1440; ++k) {
      kesta::integrateInterval(kesta::IntegrationForm::elements, y,
                               mjdStart + k * 60.0 * kesta::kDaysPerSecond,
                               60.0 * kesta::kDaysPerSecond, work, model, options);
    }
    benchmark::DoNotOptimize(y);
  }
  state.counters["evaluations"] = static_cast<double>(13 * trialSteps);
}
BENCHMARK(BM_OneDay400kmAllOn)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
