// A step of the integrator allocates nothing: every allocation through the
// global operator new is counted while a step runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/context/run_context.h"
#include "kesta/propagation/force_model.h"
#include "kesta/propagation/integrator.h"

namespace {
long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace kesta {
namespace {

// The models below run on the program's context (made before counting, as
// the data it loads), each with its own terms.
TEST(RungeKuttaStep, AllocatesNothing) {
  ForceModel model(defaultRunContext());
  const State6 elements{1.1, 0.9, 0.5, 0.01, 0.02, 1.0};
  const State6 cartesian = nonsingularToCartesian(elements);
  State6 out{};
  double error = 0.0;
  const long before = allocations;
  rungeKuttaStep(IntegrationForm::elements, 1000.0, kInitialStepTimeUnits, elements, out, error,
                 model);
  rungeKuttaStep(IntegrationForm::cartesian, 1000.0, kInitialStepTimeUnits, cartesian, out, error,
                 model);
  EXPECT_EQ(allocations - before, 0);
}

TEST(IntegrateOrbit, AWholeIntervalAllocatesNothing) {
  ForceModel model(defaultRunContext());
  State6 x{1.1, 0.9, 0.5, 0.01, 0.02, 1.0};
  State6 out{};
  const long before = allocations;
  for (int k = 0; k < 10; ++k) {
    integrateOrbit(model, ForceParameters{}, 3, x, 59945.0, 0.01, out);
    x = out;
  }
  State6 equatorial{6.6, 0.0, 0.0, 0.0, 0.0, 1.0};
  integrateOrbit(model, ForceParameters{}, 3, equatorial, 59945.0, 0.01, out);
  EXPECT_EQ(allocations - before, 0);
}

// With every force term on, the data tables are loaded by the first call;
// after that the intervals, across a day boundary of the Earth-orientation
// table, allocate nothing either.
TEST(IntegrateOrbit, EveryForceTermAllocatesNothingOnceTheDataAreLoaded) {
  if (!std::filesystem::exists("KESTA/files/JPLEPH_DE440")) {
    GTEST_SKIP() << "KESTA/files not present";
  }
  ForceModel model(defaultRunContext());
  const ForceParameters all{{1, 1, 1, 1, 1, 1, 1, 1}, 10, 2.2, 0.01, 150.0, 15.0, 1.3, 0.01};
  State6 x{1.06, 0.9, 0.5, 0.001, 0.002, 1.0};
  State6 out{};
  integrateOrbit(model, all, 3, x, 59945.8, 0.01, out);
  x = out;
  const long before = allocations;
  for (int k = 1; k <= 30; ++k) {
    integrateOrbit(model, all, 3, x, 59945.8 + 0.01 * k, 0.01, out);
    x = out;
  }
  EXPECT_EQ(allocations - before, 0);
  for (double value : x) EXPECT_TRUE(std::isfinite(value));
}

}  // namespace
}  // namespace kesta
