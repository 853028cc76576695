// The routines without a context are the routines of defaultRunContext():
// its planetary-ephemeris reader, its Earth-orientation lookups and
// nutation.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "kesta/context/data_context.h"
#include "kesta/context/defaults.h"
#include "kesta/context/run_context.h"
#include "kesta/jplde/jpl_ephemeris.h"
#include "kesta/orientation/orientation.h"

namespace kesta {
namespace {

bool shippedData() { return std::filesystem::exists(defaultDataFile(data_file::kPlanetaryEphemeris)); }

// The shipped file, in AU, opened on first use: the Moon from the Earth at
// J2000 (JPL's own reader of DE440, x component in AU).
TEST(DefaultReader, ReadsTheProgramsFile) {
  if (!shippedData()) GTEST_SKIP() << "KESTA/files not present";
  StateVector6 pv{};
  PVDE(2451545.0, 10, 3, pv);
  JplEphemeris& reader = defaultRunContext().planetaryEphemeris();
  EXPECT_TRUE(reader.isOpen());
  EXPECT_EQ(reader.path(), "KESTA/files/JPLEPH_DE440");
  EXPECT_NEAR(pv[0], -0.00194928167834370041, 1e-17);
  EXPECT_FALSE(reader.useKm());
}

// The program's rotation is a fresh context's over the same directory, bit
// for bit, and the forms of positions and states use it.
TEST(DefaultRotation, IsThatOfAContextOverTheDefaultDirectory) {
  if (!shippedData()) GTEST_SKIP() << "KESTA/files not present";
  std::ostringstream console;
  RunContext fresh(console);
  for (double mjdUtc : {58849.3, 59215.375, 61000.0}) {
    SCOPED_TRACE(mjdUtc);
    EXPECT_EQ(inertial_to_fixed_matrix(mjdUtc), fresh.inertialToFixed(mjdUtc));
    const Vec3 r{6778.137, -1234.5, 3000.25};
    EXPECT_EQ(inertial_to_fixed_position(mjdUtc, r),
              inertial_to_fixed_position(mjdUtc, fresh.earthOrientation(), fresh.nutation(), r));
    EXPECT_EQ(nutation_angles(0.2).dEps, nutation_angles(fresh.nutation(), 0.2).dEps);
  }
}

}  // namespace
}  // namespace kesta
