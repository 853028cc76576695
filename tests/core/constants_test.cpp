// The stored unit constants agree with one another: each "per" constant and
// its inverse multiply to 1, and the metre forms are 1000 times the km forms,
// to the last bits the stored digits allow. A mistyped digit anywhere fails.
#include <gtest/gtest.h>

#include <cmath>

#include "kesta/core/constants.h"

namespace kesta {
namespace {

TEST(UnitConstants, InversePairsAndMetreFormsAgree) {
  struct Case {
    const char* name;
    double product;  // 1 when the pair agrees
  };
  const Case cases[] = {
      {"kKmPerEarthRadius * kEarthRadiiPerKm", kKmPerEarthRadius * kEarthRadiiPerKm},
      {"kKmSPerVelocityUnit * kVelocityUnitsPerKmS", kKmSPerVelocityUnit * kVelocityUnitsPerKmS},
      {"kSecondsPerTimeUnit * kTimeUnitsPerDay / 86400", kSecondsPerTimeUnit * kTimeUnitsPerDay / 86400.0},
      {"kTimeUnitsPerDay * kDaysPerTimeUnit", kTimeUnitsPerDay * kDaysPerTimeUnit},
      {"kMS2PerAccelerationUnit * kAccelerationUnitsPerMS2", kMS2PerAccelerationUnit * kAccelerationUnitsPerMS2},
      {"kMetresPerEarthRadius * kEarthRadiiPerMetre", kMetresPerEarthRadius * kEarthRadiiPerMetre},
      {"kMSPerVelocityUnit * kVelocityUnitsPerMS", kMSPerVelocityUnit * kVelocityUnitsPerMS},
      {"kMetresPerEarthRadius / (1000 kKmPerEarthRadius)", kMetresPerEarthRadius / (1000.0 * kKmPerEarthRadius)},
      {"kMSPerVelocityUnit / (1000 kKmSPerVelocityUnit)", kMSPerVelocityUnit / (1000.0 * kKmSPerVelocityUnit)},
      // The canonical units: velocity unit = length unit / time unit (GM = 1).
      {"kKmSPerVelocityUnit * kSecondsPerTimeUnit / kKmPerEarthRadius",
       kKmSPerVelocityUnit * kSecondsPerTimeUnit / kKmPerEarthRadius},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.product, 1.0, 4e-16) << c.name;
}

}  // namespace
}  // namespace kesta
