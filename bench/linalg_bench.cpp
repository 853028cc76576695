// Cost of the linear-algebra layer: natural-spline evaluation (the bisection
// and one cubic, on a prepared table), a whole splineInterpolate call, and
// representative matrix operations at orbit-determination sizes (6 or 7
// unknowns). Spline evaluation reports the heap allocations inside the
// timed calls (0 expected).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <sstream>
#include <vector>

#include "kesta/linalg/least_squares.h"
#include "kesta/linalg/linear_estimator.h"
#include "kesta/linalg/lu_inverse.h"
#include "kesta/linalg/matrix_toolkit.h"
#include "kesta/linalg/spline.h"

namespace {
// Counts every call to the replacement operator new below; it is atomic, so increments from any
// thread are counted.
std::atomic<long> allocations{0};
}  // namespace

// Counting replacement of the global allocation functions (both go through
// malloc, whatever g++ 12 says about the pairing).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // The count rises before malloc, so a failed request is counted too.
  ++allocations;
  // A zero-byte request is passed on as 1 so that malloc returns a usable pointer; a null result
  // throws std::bad_alloc, as the standard operator new does.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc{};
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form ignores the size and frees just as the unsized one does, so both kinds of delete
// match the malloc above.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using kesta::Matrix;

// A smooth table of n uneven nodes.
struct Table {
  std::vector<double> x, y, y2;
  // Nodes are i + 0.3 sin(1.7 i). Adjacent gaps are 1 plus at most ±0.6, so they stay at least 0.4
  // and the nodes keep increasing.
  explicit Table(int n) {
    for (int i = 0; i < n; ++i) {
      const double xi = i + 0.3 * std::sin(1.7 * i);
      x.push_back(xi);
      y.push_back(std::cos(0.1 * xi) * 1e3);
    }
    y2.resize(x.size());
    // Second derivatives are computed once here, so BM_SplineEvaluate times only the lookup and
    // one cubic.
    kesta::splineSecondDerivatives(x, y, y2);
  }
};

void BM_SplineEvaluate(benchmark::State& state) {
  const Table table(static_cast<int>(state.range(0)));
  const double span = table.x.back() - table.x.front();
  double t = table.x.front();
  double sum = 0.0;
  // Every operator new between this load and the one after the loop is counted, not only those
  // made inside splineEvaluate.
  const long before = allocations.load();
  for (auto _ : state) {
    // With Arg(10) the span is about 9.12, so each step is 0.618 × 9.12 / 97 ≈ 0.058. Once t
    // passes the last node by 1, subtracting span + 2 puts it about 1 below the first node, so
    // queries fall outside the table at both ends.
    t += 0.6180339887 * span / 97.0;  // wanders over the table and a little beyond
    if (t > table.x.back() + 1.0) t -= span + 2.0;
    double value = 0.0;
    kesta::splineEvaluate(table.x, table.y, table.y2, t, value);
    sum += value;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["allocations"] = static_cast<double>(allocations.load() - before);
}
BENCHMARK(BM_SplineEvaluate)->Arg(10)->Arg(100)->Arg(10000);

void BM_SplineInterpolate(benchmark::State& state) {
  const Table table(static_cast<int>(state.range(0)));
  std::ostringstream out;
  kesta::ErrorHeap heap(out);
  double t = 0.25;
  for (auto _ : state) {
    // t steps by 0.37 and wraps to 0.25 after passing 8.0, so with Arg(100) only the first few
    // nodes are queried.
    t = t > 8.0 ? 0.25 : t + 0.37;
    benchmark::DoNotOptimize(kesta::splineInterpolate(heap, table.x, table.y, t));
  }
}
BENCHMARK(BM_SplineInterpolate)->Arg(10)->Arg(100);

// Adds n to each diagonal entry while every other entry is a sine of magnitude at most 1, so the
// diagonal dominates each row.
Matrix wellConditioned(int n) {
  Matrix a(n, n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) a(i, j) = std::sin(1.0 + 3.0 * i + 7.0 * j);
    a(j, j) += static_cast<double>(n);
  }
  return a;
}

Matrix positiveDefinite(int n) {
  const Matrix a = wellConditioned(n);
  // AᵀA of a nonsingular A is symmetric positive definite, which the Cholesky and
  // positive-definite inversion benchmarks need.
  return kesta::transposedTimes(a, a);
}

void BM_InvertGaussJordan(benchmark::State& state) {
  const Matrix a = wellConditioned(static_cast<int>(state.range(0)));
  Matrix b;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kesta::InvMatrix_GaussJordan(a, b, std::cout));
  }
}
BENCHMARK(BM_InvertGaussJordan)->Arg(6)->Arg(20);

void BM_InvertLu(benchmark::State& state) {
  const Matrix a = wellConditioned(static_cast<int>(state.range(0)));
  Matrix b;
  for (auto _ : state) {
    kesta::InvMatrix_LUsolver(a, b, std::cout);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_InvertLu)->Arg(6)->Arg(20);

void BM_InvertPositiveDefinite(benchmark::State& state) {
  const Matrix a = positiveDefinite(static_cast<int>(state.range(0)));
  std::ostringstream out;
  kesta::ErrorHeap heap(out);
  Matrix b;
  for (auto _ : state) {
    kesta::invertPositiveDefinite(heap, a, b);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_InvertPositiveDefinite)->Arg(6)->Arg(20);

void BM_Cholesky(benchmark::State& state) {
  const Matrix a = positiveDefinite(static_cast<int>(state.range(0)));
  std::ostringstream out;
  kesta::ErrorHeap heap(out);
  Matrix l;
  for (auto _ : state) {
    kesta::cholesky(heap, l, a);
    benchmark::DoNotOptimize(l.data());
  }
}
BENCHMARK(BM_Cholesky)->Arg(6)->Arg(20);

// One TLE-fit-sized iteration: 100 residuals, 7 unknowns.
void BM_SolveLeastSquares(benchmark::State& state) {
  const int m = 100;
  const int n = 7;
  Matrix a(m, n);
  std::vector<double> y(m);
  for (int i = 0; i < m; ++i) {
    // Column j mixes a cosine of frequency 0.05(j + 1) with the pattern i mod (j + 2), so no two
    // of the seven columns are alike.
    for (int j = 0; j < n; ++j) a(i, j) = std::cos(0.05 * i * (j + 1)) + (i % (j + 2));
    y[static_cast<std::size_t>(i)] = std::sin(0.1 * i);
  }
  std::vector<double> x;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kesta::solveLeastSquares(a, y, x, std::cout));
  }
}
BENCHMARK(BM_SolveLeastSquares);

// One accepted observation epoch of batch orbit determination: two
// measurements on six unknowns, weighted.
void BM_EstimatorAddData(benchmark::State& state) {
  std::ostringstream out;
  kesta::TYPE_SLE sle(out);
  sle.create(6);
  Matrix b(2, 6);
  for (int j = 0; j < 6; ++j) {
    b(0, j) = std::sin(1.0 + j);
    b(1, j) = std::cos(2.0 + j);
  }
  const Matrix w = Matrix::fromRows({{4, 0.5}, {0.5, 2}});
  const std::vector<double> y{0.3, -0.2};
  for (auto _ : state) {
    // sle is never reset inside the loop, so each call adds to the state left by all the previous
    // ones.
    sle.addData(b, y, &w);
    benchmark::DoNotOptimize(sle.N.data());
  }
}
BENCHMARK(BM_EstimatorAddData);

// Kalman update with three measurements on six unknowns.
void BM_EstimatorDataFusion(benchmark::State& state) {
  std::ostringstream out;
  kesta::TYPE_SLE sle(out);
  sle.create(6);
  const Matrix p0 = positiveDefinite(6);
  Matrix h(3, 6);
  for (int j = 0; j < 6; ++j) {
    for (int i = 0; i < 3; ++i) h(i, j) = std::sin(1.0 + i + 3.0 * j);
  }
  const Matrix r = Matrix::fromRows({{1, 0.1, 0}, {0.1, 2, 0}, {0, 0, 3}});
  const std::vector<double> z{0.1, 0.2, 0.3};
  for (auto _ : state) {
    // P is restored from p0 before every update; without this, each dataFusion would start from
    // the previous call's result.
    sle.P = p0;
    sle.dataFusion(h, z, r);
    benchmark::DoNotOptimize(sle.x.data());
  }
}
BENCHMARK(BM_EstimatorDataFusion);

}  // namespace

BENCHMARK_MAIN();
