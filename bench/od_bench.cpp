// Cost of one batch orbit-determination iteration for one satellite over
// one day (1441 epochs at 60 s: GNSS positions at every epoch plus RA/Dec
// and range/range rate from four stations), split into the prediction of
// the orbit and everything else: computed observations at the observed
// epochs, residual pairing and screening, the partials of every accepted
// epoch (cal_B_Y) and the solution of the normal equations.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "kesta/linalg/linear_estimator.h"
#include "kesta/od/batch_least_squares.h"
#include "kesta/od/od_scenario.h"

namespace {

namespace fs = std::filesystem;

// Holds one predicted-and-simulated scenario with its OD scenario. setup() builds it once and both
// benchmarks share it; the destructor deletes the temporary input files.
struct Setup {
  std::ostringstream console;
  kesta::RunContext context{console};
  kesta::TYPE_SATELLITESCENARIO ss{context};
  std::unique_ptr<kesta::TYPE_ODSCENARIO> ods;
  fs::path dir;

  Setup() {
    // Moves the process to the repository root so relative data paths resolve; the previous
    // directory is not restored.
    fs::current_path(KESTA_REPO_DIR);
    dir = fs::temp_directory_path() / "kesta_od_bench";
    fs::create_directories(dir);
    // The temporary ofstream is flushed and closed at the end of its statement, so the file is
    // complete before its path is returned.
    auto write = [&](const char* name, const std::string& text) {
      std::ofstream(dir / name) << text;
      return (dir / name).string();
    };
    ss.createScenario(write("scenario.txt", "59731.0 0.0\n60.0\n1440\n3\nbench\n"));
    ss.addSatFromFile(write("sats.txt",
                            "1\n1\n'SSO 500'\nMJD\n59731.0\nKepler\n6878.1363 0.0012 97.4 30.0 90.0 10.0\n"
                            "0.0 0.02 2.2 0.01 15.0 150.0\n4 1 0 0 0 0 0 0 0\n"));
    ss.addStationsFromFile(write("stations.txt",
                                 "4\n1\nSvalbard\n15.4 78.2 500.0\n2\nHartebeesthoek\n27.7 -25.9 1500.0\n"
                                 "3\nGoldstone\n-116.9 35.4 1000.0\n4\nCanberra\n149.0 -35.4 690.0\n"));
    ss.addAccessesFromFile(write("accesses.txt",
                                 "9\n1 15 102 0 1 0\n2 11 102 101 1 1\n3 11 102 101 1 2\n4 11 102 101 1 3\n"
                                 "5 11 102 101 1 4\n6 17 102 101 1 1\n7 17 102 101 1 2\n8 17 102 101 1 3\n"
                                 "9 17 102 101 1 4\n"));
    const int one[] = {1};
    // The order is fixed: predict, then simulate, then build the OD scenario on ss.
    ss.predictOrbits(one);
    ss.simulateObservations();
    // ods is a unique_ptr so it can be constructed after ss has been filled in this body, rather
    // than before, as a plain member would be.
    ods = std::make_unique<kesta::TYPE_ODSCENARIO>(ss, console);
    ods->initializeFromFileOD(write("settings.txt",
                                    "sat_num = 1\nsat_NO = 1\naccess_num = 9\naccess_NO = 1 2 3 4 5 6 7 8 9\n"
                                    "method = batch\nobsDataFN_1_1 = a\nobsDataFN_2_1 = a\nobsDataFN_3_1 = a\n"
                                    "obsDataFN_4_1 = a\nobsDataFN_5_1 = a\nobsDataFN_6_1 = a\n"
                                    "obsDataFN_7_1 = a\nobsDataFN_8_1 = a\nobsDataFN_9_1 = a\n"));
  }
  ~Setup() { fs::remove_all(dir); }
};

Setup& setup() {
  // A function-local static, built on the first call, so the first benchmark to run pays for setup
  // outside its timing loop.
  static Setup s;
  return s;
}

void BM_PredictOneSatelliteOneDay(benchmark::State& state) {
  Setup& s = setup();
  const int one[] = {1};
  for (auto _ : state) s.ss.predictOrbits(one);
}
BENCHMARK(BM_PredictOneSatelliteOneDay)->Unit(benchmark::kMillisecond);

void BM_IterationWithoutPrediction(benchmark::State& state) {
  Setup& s = setup();
  kesta::TYPE_ODSCENARIO& ods = *s.ods;
  long rows = 0;
  for (auto _ : state) {
    // Residuals and sle are rebuilt every iteration, so each solve starts from an empty system.
    kesta::TYPE_RESIDUAL residuals;
    residuals.create(ods.nAccess);
    kesta::TYPE_SLE sle(s.console);
    sle.create(ods.nPar);
    kesta::Matrix B;
    for (int k = 1; k <= ods.nAccess; ++k) {
      // accessNo holds 1-based access numbers, hence the − 1 when indexing accesses.
      const kesta::TYPE_ACCESS& observed = s.ss.accesses[static_cast<std::size_t>(ods.accessNo[k - 1] - 1)];
      const kesta::TYPE_ACCESS computed = kesta::computeAccess(s.ss, observed);
      kesta::TYPE_ACC& record = residuals.acc[static_cast<std::size_t>(k - 1)];
      record.set(observed, computed, s.console);
      residuals.screen(k);
      residuals.computeRMS();
      std::vector<double> y(static_cast<std::size_t>(record.K));
      // Accepted epochs are 1-based, hence e1 − 1 for both observedIndex and residual.
      for (int e1 : record.accepted) {
        kesta::cal_B_Y(ods, observed, record.observedIndex[static_cast<std::size_t>(e1 - 1)], B);
        for (int c = 0; c < record.K; ++c) y[static_cast<std::size_t>(c)] = record.residual(e1 - 1, c);
        sle.addData(B, y);
        rows += record.K;
      }
    }
    sle.solve();
    benchmark::DoNotOptimize(sle.x);
  }
  // rows accumulates over all iterations; kAvgIterations divides by the iteration count, giving
  // rows added per iteration.
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IterationWithoutPrediction)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
