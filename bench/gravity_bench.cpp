// Cost of the Earth gravity field: the Earth-fixed field alone and the full
// inertial perturbation (rotation included) at degree and order 50, and the
// zonal and degree-2 cases the command line also uses.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "kesta/context/data_context.h"
#include "kesta/core/vec3.h"
#include "kesta/forces/force_terms.h"
#include "kesta/forces/gravity.h"

namespace {

using kesta::Vec3;

// The data directory is looked up from the repository root.
std::string dataPath(const std::string& relative) { return std::string(KESTA_REPO_DIR) + "/" + relative; }

// The real coefficients when present, else a full synthetic set of the same size.
const kesta::GravityCoefficients& benchCoefficients() {
  static const kesta::GravityCoefficients coeffs = [] {
    const std::string path = dataPath(kesta::defaultDataFile(kesta::data_file::kGravity));
    if (std::filesystem::exists(path)) return kesta::load_gravity_model1(path);
    kesta::GravityCoefficients c;
    for (int n = 2; n <= kesta::kGravityMaxDegree; ++n) {
      for (int m = 0; m <= n; ++m) c.set(n, m, 1e-6 / (n * n), m == 0 ? 0.0 : -1e-6 / (n * n));
    }
    return c;
  }();
  return coeffs;
}

// Positions along a polar-ish circular orbit of radius 1.1 Earth radii.
Vec3 orbitPoint(long i) {
  const double u = 0.001 * static_cast<double>(i % 6283);
  return {1.1 * std::cos(u) * 0.2, 1.1 * std::sin(u), 1.1 * std::cos(u) * 0.98};
}

void BM_FieldFixed(benchmark::State& state) {
  const auto& coeffs = benchCoefficients();
  const int order = static_cast<int>(state.range(0));
  const bool tesseral = state.range(1) != 0;
  long i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kesta::gravityAccelerationFixed(coeffs, order, tesseral, orbitPoint(i++)));
  }
}
BENCHMARK(BM_FieldFixed)->Args({50, 1})->Args({50, 0})->Args({2, 0})->Args({2, 1});

// The program's aspherical_perturbation: default field (real coefficients)
// and the inertial-to-Earth-fixed rotation of the default tables. Needs the
// data directory in the working directory.
void BM_AsphericalPerturbation(benchmark::State& state) {
  if (!std::filesystem::exists(kesta::defaultDataFile(kesta::data_file::kGravity))) {
    state.SkipWithError("run from the repository root with KESTA/files present");
    return;
  }
  const int order = static_cast<int>(state.range(0));
  const int tesseral = static_cast<int>(state.range(1));
  long i = 0;
  double mjdUtc = 59000.0;
  for (auto _ : state) {
    const Vec3 r = orbitPoint(i++);
    const Vec3 rKm{r[0] * 6378.1363, r[1] * 6378.1363, r[2] * 6378.1363};
    mjdUtc += 1e-4;
    benchmark::DoNotOptimize(kesta::aspherical_perturbation(mjdUtc, order, tesseral, rKm));
  }
}
BENCHMARK(BM_AsphericalPerturbation)->Args({50, 1})->Args({50, 0})->Args({2, 0});

}  // namespace

BENCHMARK_MAIN();
