// A step of the integrator allocates nothing: every allocation through the
// global operator new is counted while a step runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "core/constants.h"
#include "core/elements.h"
#include "propagation/integrator.h"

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

TEST(RungeKuttaStep, AllocatesNothing) {
  ForceSettings settings;
  const State6 elements{1.1, 0.9, 0.5, 0.01, 0.02, 1.0};
  const State6 cartesian = nonsingularToCartesian(elements);
  State6 out{};
  double error = 0.0;
  const long before = allocations;
  rungeKuttaStep(IntegrationForm::elements, 1000.0, kInitialStepTimeUnits, elements, out, error,
                 settings);
  rungeKuttaStep(IntegrationForm::cartesian, 1000.0, kInitialStepTimeUnits, cartesian, out, error,
                 settings);
  EXPECT_EQ(allocations - before, 0);
}

TEST(IntegrateOrbit, AWholeIntervalAllocatesNothing) {
  ForceSettings settings;
  State6 x{1.1, 0.9, 0.5, 0.01, 0.02, 1.0};
  State6 out{};
  const long before = allocations;
  for (int k = 0; k < 10; ++k) {
    integrateOrbit({0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 3, x, 59945.0, 0.01, out,
                   settings);
    x = out;
  }
  State6 equatorial{6.6, 0.0, 0.0, 0.0, 0.0, 1.0};
  integrateOrbit({0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 3, equatorial, 59945.0, 0.01, out,
                 settings);
  EXPECT_EQ(allocations - before, 0);
}

}  // namespace
}  // namespace kesta
