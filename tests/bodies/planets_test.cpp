// Sun and Moon positions for the force models: the ephemeris-file source
// against an independent reader and physical bounds, the one-entry cache,
// the analytical sources and their error lines.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "kesta/core/stop.h"
#include "kesta/bodies/planets.h"
#include "kesta/jplde/jpl_ephemeris.h"

namespace kesta {
namespace {

constexpr const char* kShippedFile = "KESTA/files/JPLEPH_DE440";
constexpr double kMjdJan2020 = 58849.0;  // 2020-01-01
constexpr double kMjdJan2026 = 61041.0;  // 2026-01-01

double norm3(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double angleDeg(const double* a, const double* b) {
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (norm3(a) * norm3(b));
  return std::acos(std::min(1.0, c)) * 57.29577951308232;
}

class PlanetsOnFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kShippedFile))
        << kShippedFile << " is missing (tests run from the repository root)";
  }
  State6 get(double mjdTt, int centre, int target) {
    State6 pv{};
    positions_.planetsPV(mjdTt, centre, target, pv);
    return pv;
  }
  std::ostringstream messages_;
  JplEphemeris eph_{kShippedFile, messages_};
  PlanetPositions positions_{messages_, &eph_};
};

// The geocentric Sun and Moon at JD 2451545.0 (MJD 51544.5) printed by
// Debian's pluto-jpl-eph (program testeph, see the reader's tests), in AU
// and AU/day. planetsPV works with the AU of 149597870 km that its stored
// factors imply: 23454.79352644126 Earth radii x 6378.1363 km, and
// 219.02297703660653 x 7.905366149846076 km/s = 149597870 km / 86400 s.
TEST_F(PlanetsOnFile, FileStatesInKmAndKmPerSecond) {
  struct Row {
    int target;
    double pv[6];
  };
  const Row rows[] = {
      {11, {0.1771351029694605006, -0.88742852456035969944, -0.38474289227546676351, 0.01720762505701730477,
            0.00289816780531183945, 0.00125639500939071194}},
      {10, {-0.00194928167834370041, -0.00178289188212001743, -0.00050871366665635311, 0.00037167046845588649,
            -0.00038469783447515638, -0.00017403015785364605}},
  };
  const double kmPerAu = 149597870.0;
  for (const auto& row : rows) {
    const State6 pv = get(51544.5, 3, row.target);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(pv[j], row.pv[j] * kmPerAu, 1e-6) << row.target << " km " << j;
      EXPECT_NEAR(pv[3 + j], row.pv[3 + j] * kmPerAu / 86400.0, 1e-11) << row.target << " km/s " << j;
    }
  }
}

TEST_F(PlanetsOnFile, SunAndMoonWithinTheirPhysicalRanges) {
  // Every 0.9 day over 2020-2025: the Moon between perigee and apogee and
  // the Sun at about 1 AU, moving at about 30 km/s relative to the Earth.
  double moonMin = 1e9, moonMax = 0.0;
  for (double mjd = kMjdJan2020; mjd < kMjdJan2026; mjd += 0.9) {
    const State6 moon = get(mjd, 3, 10);
    const State6 sun = get(mjd, 3, 11);
    const double moonKm = norm3(moon.data());
    moonMin = std::min(moonMin, moonKm);
    moonMax = std::max(moonMax, moonKm);
    EXPECT_NEAR(norm3(moon.data() + 3), 1.02, 0.1) << mjd;  // km/s
    EXPECT_GT(norm3(sun.data()), 1.470e8) << mjd;
    EXPECT_LT(norm3(sun.data()), 1.522e8) << mjd;
    EXPECT_NEAR(norm3(sun.data() + 3), 29.8, 0.6) << mjd;
  }
  EXPECT_GE(moonMin, 356000.0);
  EXPECT_LE(moonMax, 407000.0);
  EXPECT_LT(moonMin, 358000.0);  // the span does reach perigee and apogee
  EXPECT_GT(moonMax, 405500.0);
}

TEST_F(PlanetsOnFile, CacheServesTheSamePairAtTheSameEpochOnly) {
  const double mjd = 59215.25;
  const State6 first = get(mjd, 3, 11);
  EXPECT_EQ(positions_.computations(), 1);
  EXPECT_EQ(positions_.cache().mjd(), mjd);
  EXPECT_EQ(positions_.cache().centre(), 3);
  EXPECT_EQ(positions_.cache().target(), 11);

  // 0.5e-8 day later: the cached result, bit for bit.
  EXPECT_EQ(get(mjd + 0.5e-8, 3, 11), first);
  EXPECT_EQ(positions_.computations(), 1);

  // 2e-8 day later: computed again.
  const State6 later = get(mjd + 2e-8, 3, 11);
  EXPECT_EQ(positions_.computations(), 2);
  EXPECT_NE(later, first);

  // Another pair at the cached epoch misses, and so does the swapped pair.
  get(mjd + 2e-8, 11, 3);
  EXPECT_EQ(positions_.computations(), 3);
}

TEST_F(PlanetsOnFile, AlternatingSunAndMoonNeverHit) {
  const double mjd = 59215.5;
  for (int i = 0; i < 3; ++i) {
    get(mjd, 3, 10);
    get(mjd, 3, 11);
  }
  EXPECT_EQ(positions_.computations(), 6);
  // ... while the Sun asked for twice in a row is served once.
  get(mjd, 3, 11);
  EXPECT_EQ(positions_.computations(), 6);
}

TEST_F(PlanetsOnFile, EpochOutsideTheFileStopsWithTheReadersLine) {
  State6 pv{};
  EXPECT_THROW(positions_.planetsPV(36000.0, 3, 11, pv), ProgramStop);
  EXPECT_EQ(messages_.str(),
            " ***  Requested JED,  2436000.50 not within ephemeris limits,  2436912.50  2473488.50  ***\n");
}

// The low-precision series keeps six longitude and four latitude terms: its
// direction errors are a few tenths of a degree, and in 2020-2025 reach
// 0.55 degree (near 2022-01-01, sampled every 0.37 day) with a mean of 0.24.
// Without the precession to J2000 the worst case would be 0.72 degree, with
// the rotation in the wrong sense 1.0 degree.
TEST_F(PlanetsOnFile, AnalyticalMoonFollowsTheFileWithinAFewTenthsOfADegree) {
  double worst = 0.0, sum = 0.0, worstDistance = 0.0;
  int n = 0;
  for (double mjd = kMjdJan2020; mjd < kMjdJan2026; mjd += 0.37) {
    const State6 file = get(mjd, 3, 10);
    const Vec3 series = analytical_lunar_position(mjd);
    Vec3 seriesKm{};
    for (int j = 0; j < 3; ++j) seriesKm[j] = series[j] * 6378.1363;
    const double angle = angleDeg(file.data(), seriesKm.data());
    worst = std::max(worst, angle);
    sum += angle;
    ++n;
    worstDistance = std::max(worstDistance, std::abs(norm3(seriesKm.data()) / norm3(file.data()) - 1.0));
  }
  EXPECT_LT(worst, 0.6);
  EXPECT_LT(sum / n, 0.3);
  EXPECT_LT(worstDistance, 0.01);
}

TEST_F(PlanetsOnFile, MeanSolarElementsFollowTheFile) {
  // The mean elements are referred to the equator of date: over 2020-2025
  // precession since J2000 (up to 0.36 degree) dominates their difference
  // from the file's Sun.
  double worst = 0.0;
  std::ostringstream warnings;
  for (double mjd = kMjdJan2020; mjd < kMjdJan2026; mjd += 11.3) {
    const State6 file = get(mjd, 3, 11);
    const State6 mean = mean_solar_position(mjd, warnings);
    worst = std::max(worst, angleDeg(file.data(), mean.data()));
    EXPECT_NEAR(norm3(mean.data()) * 6378.1363 / norm3(file.data()), 1.0, 2e-4) << mjd;
  }
  EXPECT_LT(worst, 0.5);
}

class PlanetsAnalytical : public ::testing::Test {
 protected:
  std::ostringstream messages_;
  // No ephemeris file is needed by the analytical sources: the reader
  // given here points nowhere and would throw if it were used.
  JplEphemeris nowhere_{"no/such/ephemeris", messages_};
  PlanetPositions positions_{messages_, &nowhere_};
};

TEST_F(PlanetsAnalytical, TypeTwoSunWarnsOnEveryCallAndIsNotCached) {
  positions_.setPlanetsEphType(2);
  State6 a{}, b{};
  positions_.planetsPV(60000.0, 3, 11, a);
  positions_.planetsPV(60000.0, 3, 11, b);
  const std::string line = " WARNING:it may be wrong! (subroutine mean_solar_position)\n";
  EXPECT_EQ(messages_.str(), line + line);
  EXPECT_EQ(positions_.computations(), 2);
  EXPECT_EQ(a, b);
  // km and km/s of the canonical mean-element Sun.
  std::ostringstream ignored;
  const State6 canonical = mean_solar_position(60000.0, ignored);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(a[j], canonical[j] * 6378.1363);
    EXPECT_EQ(a[3 + j], canonical[3 + j] * 7.905366149846076);
  }
  EXPECT_FALSE(nowhere_.isOpen());
}

TEST_F(PlanetsAnalytical, TypeTwoMoonHasPositionOnly) {
  positions_.setPlanetsEphType(2);
  State6 pv;
  pv.fill(5.0);
  positions_.planetsPV(60000.0, 3, 10, pv);
  const Vec3 r = analytical_lunar_position(60000.0);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(pv[j], r[j] * 6378.1363);
  for (int j = 3; j < 6; ++j) EXPECT_EQ(pv[j], 0.0);
  EXPECT_EQ(messages_.str(), "");
}

TEST_F(PlanetsAnalytical, TypeThreeMoonIsTheCircularMeanMoonAndIsCached) {
  positions_.setPlanetsEphType(3);
  State6 pv{};
  positions_.planetsPV(60000.0, 3, 10, pv);
  positions_.planetsPV(60000.0, 3, 10, pv);
  EXPECT_EQ(positions_.computations(), 1);
  EXPECT_NEAR(norm3(pv.data()), 60.268389059042214 * 6378.1363, 1e-6);
  // Circular orbit with GM = 1: speed sqrt(1/a) velocity units.
  EXPECT_NEAR(norm3(pv.data() + 3), std::sqrt(1.0 / 60.268389059042214) * 7.905366149846076, 1e-12);
}

TEST_F(PlanetsAnalytical, PairsAndTypesWithoutASourceStop) {
  struct Case {
    int type, centre, target;
    const char* line;
  };
  const char* pairLine =
      " Error:analytical planets' ephemeris doesn't support this object or origin! (subroutine planetsPV)\n";
  const char* typeLine = " Error: unaccepted planets ephemeris type! (subroutine planetsPV)\n";
  const Case cases[] = {
      {2, 3, 5, pairLine}, {2, 10, 3, pairLine}, {2, 11, 3, pairLine}, {3, 3, 11, pairLine},
      {3, 11, 10, pairLine}, {0, 3, 11, typeLine}, {4, 3, 10, typeLine},
  };
  for (const auto& c : cases) {
    PlanetPositions positions(messages_, &nowhere_);
    positions.setPlanetsEphType(c.type);
    messages_.str("");
    State6 pv{};
    try {
      positions.planetsPV(60000.0, c.centre, c.target, pv);
      ADD_FAILURE() << "type " << c.type << " pair " << c.centre << "," << c.target << " accepted";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.exitStatus(), 0);
    }
    EXPECT_EQ(messages_.str(), c.line) << "type " << c.type;
  }
}

// Invariants of Keplerian motion with GM = 1 for the mean lunar elements.
TEST(MeanLunarElements, OrbitsWithTheStatedElements) {
  struct Case {
    State6 (*position)(double);
    double a, e;
  };
  const Case cases[] = {
      {mean_lunar_position, 60.268389059042214, 0.0},
      {mean_lunar_position_eccentric, 60.32294747291619, 0.05488000065088272},
  };
  for (const auto& c : cases) {
    for (const double mjd : {51544.5, 58849.0, 60000.25}) {
      const State6 s = c.position(mjd);
      const double r = norm3(s.data()), v = norm3(s.data() + 3);
      EXPECT_NEAR(v * v / 2.0 - 1.0 / r, -1.0 / (2.0 * c.a), 1e-14) << mjd;  // energy
      EXPECT_GE(r, c.a * (1.0 - c.e) * (1.0 - 1e-12));
      EXPECT_LE(r, c.a * (1.0 + c.e) * (1.0 + 1e-12));
      // Orbital plane: inclination 0.08953189996880512 rad to the xy plane.
      const Vec3 h = {s[1] * s[5] - s[2] * s[4], s[2] * s[3] - s[0] * s[5], s[0] * s[4] - s[1] * s[3]};
      EXPECT_NEAR(h[2] / norm3(h.data()), std::cos(0.08953189996880512), 1e-12);
      EXPECT_NEAR(norm3(h.data()), std::sqrt(c.a * (1.0 - c.e * c.e)), 1e-12);
    }
  }
  // The node regresses at -0.0009242193345523101 rad/day: at J2000 it is at
  // 2.1824399818393014 rad, the direction of h x z.
  const State6 s = mean_lunar_position(51544.5);
  const Vec3 h = {s[1] * s[5] - s[2] * s[4], s[2] * s[3] - s[0] * s[5], s[0] * s[4] - s[1] * s[3]};
  EXPECT_NEAR(std::atan2(h[0], -h[1]), 2.1824399818393014, 1e-12);
}

}  // namespace
}  // namespace kesta
