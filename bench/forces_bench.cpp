// Cost of the third-body, tide, radiation-pressure, relativity and drag
// terms from given Sun and Moon positions (no ephemeris lookup).
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/vec3.h"
#include "forces/atmosphere.h"
#include "forces/force_terms.h"
#include "forces/radiation_pressure.h"
#include "forces/third_body.h"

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
    benchmark::DoNotOptimize(kesta::solarRadiationPressureFromSun(positionKm(i++), kSunKm, 0.3, 0.02, settings));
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
                                    std::string(kesta::kDensityProfileDirectory));
  try {
    atmosphere.load_density_profile(400.0, 150.0, 15.0);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  long i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kesta::dragAcceleration(atmosphere, positionKm(i), velocityKmS(i), kSunKm, 2.2, 0.02, 150.0, 15.0));
    ++i;
  }
}
BENCHMARK(BM_Drag);

}  // namespace

BENCHMARK_MAIN();
