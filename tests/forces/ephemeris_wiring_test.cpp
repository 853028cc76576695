// The force terms take the Sun and the Moon from the planetary ephemeris at
// the TT epoch (UTC + 69.184 s), through one satellite's planet positions.
// Uses KESTA/files/JPLEPH_DE440.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "kesta/core/elements.h"
#include "kesta/forces/atmosphere.h"
#include "kesta/forces/force_terms.h"
#include "kesta/bodies/planets.h"
#include "kesta/forces/radiation_pressure.h"
#include "kesta/context/run_context.h"
#include "kesta/forces/third_body.h"

namespace kesta {
namespace {

double norm(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

bool ephemerisPresent() { return std::filesystem::exists("KESTA/files/JPLEPH_DE440"); }

// One satellite's run state for its terms, on a context of its own.
struct SatelliteTerms {
  RunContext context{std::cout};
  PlanetPositions planets{context.console(), &context.planetaryEphemeris()};
  RadiationPressureSettings shadow;
  AtmosphereState atmosphere{context.densityProfileDirectory(), context.console(),
                             &context.densityProfiles()};
};

// The geocentric body from positions of their own (not the terms' cache).
Vec3 bodyKm(double mjdTt, int target) {
  RunContext context{std::cout};
  PlanetPositions planets(context.console(), &context.planetaryEphemeris());
  State6 pv{};
  planets.planetsPV(mjdTt, 3, target, pv);
  return {pv[0], pv[1], pv[2]};
}

constexpr double kMjdUtc = 60035.25;  // 2023-03-31 06:00 UTC
constexpr double kTtOffsetDays = 69.184 / 86400.0;

TEST(EphemerisWiring, ThirdBodyUsesTheMoonAndSunAtTt) {
  if (!ephemerisPresent()) GTEST_SKIP() << "KESTA/files not present";
  const Vec3 rKm{-2100.0, 6200.0, 1800.0};
  SatelliteTerms terms;
  for (const ThirdBodySwitches s : {ThirdBodySwitches{1, 1, 0, 0}, ThirdBodySwitches{0, 0, 1, 1},
                                    ThirdBodySwitches{1, 1, 1, 1}}) {
    const Vec3 a =
        third_body_perturbation(terms.planets, kMjdUtc, rKm, s.lunar, s.lunarTide, s.solar,
                                s.solarTide);
    const double tt = kMjdUtc + kTtOffsetDays;
    const Vec3 atTt = thirdBodyPerturbationFromBodies(rKm, bodyKm(tt, 10), bodyKm(tt, 11), s);
    const Vec3 atUtc =
        thirdBodyPerturbationFromBodies(rKm, bodyKm(kMjdUtc, 10), bodyKm(kMjdUtc, 11), s);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], atTt[i], 1e-14 * norm(atTt));
    if (s.lunar == 1) {
      EXPECT_GT(norm({a[0] - atUtc[0], a[1] - atUtc[1], a[2] - atUtc[2]}), 1e-6 * norm(a));
    }
  }
}

// Late March the Sun is 0.9985 AU away; the pressure scales with 1/d^2.
TEST(EphemerisWiring, RadiationPressureAtTheSunsDistance) {
  if (!ephemerisPresent()) GTEST_SKIP() << "KESTA/files not present";
  const double tt = kMjdUtc + kTtOffsetDays;
  const Vec3 sun = bodyKm(tt, 11);
  const Vec3 rKm{sun[0] / norm(sun) * 7000.0, sun[1] / norm(sun) * 7000.0,
                 sun[2] / norm(sun) * 7000.0};
  SatelliteTerms terms;
  const Vec3 a = solar_radiation_pressure(terms.planets, terms.shadow, kMjdUtc, rKm, 0.0, 0.02);
  const double d = norm(sun) - 7000.0;
  const double expected = 4.560018126771734e-06 * 0.02 * (149591492.0 / d) * (149591492.0 / d);
  EXPECT_NEAR(norm(a), expected, 1e-12 * expected);
  EXPECT_NEAR(d / 149597870.7, 0.9985, 0.001);
  // Behind the Earth: nothing.
  EXPECT_EQ(norm(solar_radiation_pressure(terms.planets, terms.shadow, kMjdUtc,
                                          {-rKm[0], -rKm[1], -rKm[2]}, 0.0, 0.02)),
            0.0);
}

// In the order the equations of motion call them at one new epoch, radiation
// pressure reads the Sun, drag gets it from the one-entry cache, and the
// third-body term reads the Moon and then the Sun again: three reads.
TEST(EphemerisWiring, DragIsServedFromTheCacheAfterRadiationPressure) {
  if (!ephemerisPresent()) GTEST_SKIP() << "KESTA/files not present";
  const Vec3 rKm{-2100.0, 6200.0, 1800.0};
  const Vec3 vKmS{-7.0, -2.2, 1.1};
  const double mjdUtc = 60036.123456;
  SatelliteTerms terms;
  const long before = terms.planets.computations();
  solar_radiation_pressure(terms.planets, terms.shadow, mjdUtc, rKm, 0.3, 0.02);
  EXPECT_EQ(terms.planets.computations(), before + 1);
  atmospherical_drag_perturbation(terms.atmosphere, terms.planets, mjdUtc, rKm, vKmS, 2.2, 0.02,
                                  150.0, 15.0);
  EXPECT_EQ(terms.planets.computations(), before + 1);
  third_body_perturbation(terms.planets, mjdUtc, rKm, 1, 1, 1, 1);
  EXPECT_EQ(terms.planets.computations(), before + 3);
}

}  // namespace
}  // namespace kesta
