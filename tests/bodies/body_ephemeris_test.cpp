// Body ephemeris models by name, against the shipped planetary file
// (KESTA/files/JPLEPH_DE440, read through our reader) as the reference.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "kesta/bodies/body_ephemeris.h"
#include "kesta/core/error_heap.h"
#include "kesta/jplde/jpl_ephemeris.h"

namespace kesta {
namespace {

constexpr const char* kDeFile = "KESTA/files/JPLEPH_DE440";  // tests run from the repository root

struct Fixture {
  std::ostringstream out;
  ErrorHeap heap{out};
  JplEphemeris de{kDeFile, out};
  BodyEphemeris bodies{heap, de, out};
  explicit Fixture(bool initialise = true) {
    if (initialise) de.initDE(heap, kDeFile, 4, 2036, 3);
  }
  // Geocentric reference state from the file, km and km/s.
  State6 reference(double mjd, int body) {
    const bool km = de.useKm();
    de.setDEUnits(true);
    StateVector6 pv{};
    de.PVDE(mjd + 2400000.5, body, 3, pv);
    de.setDEUnits(km);
    return {pv[0], pv[1], pv[2], pv[3], pv[4], pv[5]};
  }
  int count(const std::string& text) const {
    const std::string s = out.str();
    int n = 0;
    for (std::size_t p = s.find(text); p != std::string::npos; p = s.find(text, p + 1)) ++n;
    return n;
  }
};

double distance(const State6& a, const State6& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(BodyEphemeris, FixtureInitialises) {
  Fixture f;
  EXPECT_TRUE(f.de.initialised());
  EXPECT_FALSE(f.heap.pending());
}

// The element and series models over 1976-2047.
TEST(BodyEphemeris, LowAccuracyModelsAgainstPlanetaryFile) {
  Fixture f;
  double sunSecular = 0.0, moonSecular = 0.0, moonPeriodic = 0.0;
  for (double mjd = 42778.0; mjd < 64693.0; mjd += 3.17) {  // 1976-01-01 .. 2047-12-31
    State6 pv{};
    ASSERT_EQ(f.bodies.body_ephemeris_pv("secular", mjd, 11, 3, pv), BodyStatus::kOk);
    sunSecular = std::max(sunSecular, distance(pv, f.reference(mjd, 11)));
    const State6 moon = f.reference(mjd, 10);
    ASSERT_EQ(f.bodies.body_ephemeris_pv("secular", mjd, 10, 3, pv), BodyStatus::kOk);
    moonSecular = std::max(moonSecular, distance(pv, moon));
    ASSERT_EQ(f.bodies.body_ephemeris_pv("periodic", mjd, 10, 3, pv), BodyStatus::kOk);
    moonPeriodic = std::max(moonPeriodic, distance(pv, moon));
    EXPECT_EQ(pv[3], 0.0);
  }
  EXPECT_LT(sunSecular, 35000.0);
  EXPECT_LT(moonSecular, 20000.0);
  EXPECT_LT(moonPeriodic, 600.0);
  RecordProperty("secular Sun km", std::to_string(sunSecular));
  RecordProperty("secular Moon km", std::to_string(moonSecular));
  RecordProperty("periodic Moon km", std::to_string(moonPeriodic));
  EXPECT_FALSE(f.heap.pending());
}

// The fitted series on every one of the 41 segments, between the samples
// the fit used as well.
TEST(BodyEphemeris, FittedSeriesOnEverySegment) {
  Fixture f;
  for (int segment = 1; segment <= fitspec::kSegments; ++segment) {
    const double start = fitspec::kFirstMjd + fitspec::kSegmentDays * (segment - 1);
    double sun = 0.0, moon = 0.0;
    for (double mjd = start; mjd < start + 180.0 && mjd <= fitspec::kLastMjd; mjd += 0.37) {
      State6 pv{};
      ASSERT_EQ(f.bodies.body_ephemeris_pv("fitspec", mjd, 11, 3, pv), BodyStatus::kOk);
      sun = std::max(sun, distance(pv, f.reference(mjd, 11)));
      ASSERT_EQ(f.bodies.body_ephemeris_pv("fitspec", mjd, 10, 3, pv), BodyStatus::kOk);
      moon = std::max(moon, distance(pv, f.reference(mjd, 10)));
    }
    EXPECT_LT(sun, 2500.0) << "segment " << segment;
    EXPECT_LT(moon, 400.0) << "segment " << segment;
  }
  // 62577 itself belongs to segment 41.
  EXPECT_EQ(fitspec::segmentOf(62577.0), 41);
  EXPECT_EQ(fitspec::segmentOf(62396.99), 40);
  State6 pv{};
  ASSERT_EQ(f.bodies.body_ephemeris_pv("specfit", 62577.0, 10, 3, pv), BodyStatus::kOk);
  EXPECT_LT(distance(pv, f.reference(62577.0, 10)), 400.0);
  // The velocity notes, once each (the lunar one shared with "periodic").
  ASSERT_EQ(f.bodies.body_ephemeris_pv("periodic", 60000.0, 10, 3, pv), BodyStatus::kOk);
  EXPECT_EQ(f.count("Lunar velocity is not available"), 1);
  EXPECT_EQ(f.count(" [+] Lunar velocity is not available in \"fitspec\" model.\n"), 1);
  EXPECT_EQ(f.count(" [+] Solar velocity is not available in \"fitspec\" model.\n"), 1);
}

TEST(BodyEphemeris, FittedSeriesOutsideItsSpan) {
  Fixture f;
  State6 pv{1, 1, 1, 1, 1, 1};
  EXPECT_EQ(f.bodies.body_ephemeris_pv("fitspec", 55196.9, 10, 3, pv), BodyStatus::kOutsideFitRange);
  EXPECT_EQ(pv, (State6{}));
  EXPECT_FALSE(f.heap.pending());
  EXPECT_EQ(f.out.str(),
            " [ERROR] Make sure TDB is between 55197 (2010/1/1) and 62577 (2030/3/17).\n"
            "         Lunar positions are returned as zeros.\n");
  f.out.str("");
  EXPECT_EQ(f.bodies.body_ephemeris_pv("fitspec", 62577.01, 11, 3, pv), BodyStatus::kOutsideFitRange);
  EXPECT_NE(f.out.str().find("Solar positions are returned as zeros."), std::string::npos);
  // A relative state with one body outside: the other body's state remains.
  EXPECT_EQ(f.bodies.body_ephemeris_pv("fitspec", 50000.0, 3, 11, pv), BodyStatus::kOutsideFitRange);
  EXPECT_EQ(pv, (State6{}));
}

// The file model is the file's state; the reader's unit setting survives.
TEST(BodyEphemeris, FileModelKeepsTheReadersUnits) {
  for (const bool km : {false, true}) {
    Fixture f;
    f.de.setDEUnits(km);
    State6 pv{};
    ASSERT_EQ(f.bodies.body_ephemeris_pv("JPLDE", 59000.25, 4, 3, pv), BodyStatus::kOk);
    EXPECT_EQ(f.de.useKm(), km);
    EXPECT_EQ(pv, f.reference(59000.25, 4));
    // After the call, the reader still answers in its own units.
    StateVector6 sun{};
    f.de.PVDE(2459000.75, 11, 3, sun);
    const double r = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    EXPECT_NEAR(r, km ? 1.5e8 : 1.0, km ? 3e6 : 0.02);
  }
  // Moon relative to the Sun = Moon - Sun.
  Fixture f;
  State6 rel{};
  ASSERT_EQ(f.bodies.body_ephemeris_pv("jpleph", 59000.25, 10, 11, rel), BodyStatus::kOk);
  const State6 m = f.reference(59000.25, 10), s = f.reference(59000.25, 11);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(rel[k], m[k] - s[k], 1e-9 * std::fabs(s[k]) + 1e-12);
  // The Earth as target: minus the centre.
  ASSERT_EQ(f.bodies.body_ephemeris_pv("secular", 59000.25, 3, 10, rel), BodyStatus::kOk);
  State6 moon{};
  ASSERT_EQ(f.bodies.body_ephemeris_pv("secular", 59000.25, 10, 3, moon), BodyStatus::kOk);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(rel[k], -moon[k]);
}

// Velocities of the element models are the rates of their positions, to
// the difference between the models' mean-motion rates and the Keplerian
// motion of the ellipse (2e-6 for the Sun, 1e-3 for the Moon): catches a
// missing scale or rotation of the velocity.
TEST(BodyEphemeris, ElementModelVelocitiesMatchTheirPositions) {
  std::ostringstream out;
  ErrorHeap heap(out);
  const double h = 1e-3;  // day
  for (const double mjd : {45000.0, 58000.5}) {
    for (int body = 0; body < 2; ++body) {
      auto state = [&](double t) { return body == 0 ? secularSun(t, heap) : secularMoon(t, heap); };
      const State6 a = state(mjd - h), b = state(mjd + h), c = state(mjd);
      for (std::size_t k = 0; k < 3; ++k) {
        const double rate = (b[k] - a[k]) / (2 * h * 86400.0);
        const double speed = std::sqrt(c[3] * c[3] + c[4] * c[4] + c[5] * c[5]);
        EXPECT_NEAR(c[k + 3], rate, (body == 0 ? 1e-5 : 3e-3) * speed) << body << " " << k;
      }
    }
  }
}

TEST(BodyEphemeris, ErrorsAndWarnings) {
  struct Case {
    const char* model;
    int target, centre;
    int code;
  };
  const Case cases[] = {
      {"jplde", 12, 3, 3014}, {"jplde", 10, 0, 3014},    {"jplde", 7, 3, 2},     {"jplde", 3, 9, 2},
      {"secular", 4, 3, 2},   {"periodic", 11, 3, 3015}, {"kepler", 10, 3, 3015}, {"fitspec", 5, 3, 3015},
      {"spectrum", 11, 3, 3015},
  };
  for (const Case& c : cases) {
    Fixture f;
    State6 pv{7, 7, 7, 7, 7, 7};
    EXPECT_EQ(f.bodies.body_ephemeris_pv(c.model, 60000.0, c.target, c.centre, pv), BodyStatus::kError)
        << c.model << " " << c.target;
    EXPECT_EQ(f.heap.errorCode(), c.code) << c.model << " " << c.target;
    EXPECT_EQ(pv[0], 7.0);
  }
  // The file before its settings were checked.
  Fixture uninitialised(false);
  State6 pv{};
  EXPECT_EQ(uninitialised.bodies.body_ephemeris_pv("jplde", 60000.0, 10, 3, pv), BodyStatus::kError);
  EXPECT_EQ(uninitialised.heap.errorCode(), 4017);
  EXPECT_FALSE(uninitialised.de.useKm());

  // Target = centre: zeros and the warning, whatever the model.
  Fixture f;
  pv = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(f.bodies.body_ephemeris_pv("anything", 60000.0, 10, 10, pv), BodyStatus::kOk);
  EXPECT_EQ(pv, (State6{}));
  EXPECT_EQ(f.out.str(), "WARNING[ceph]: Target and Central are the same. Return zero vector.\n");
  // Capitals and trailing blanks in the model name.
  State6 a{}, b{};
  ASSERT_EQ(f.bodies.body_ephemeris_pv("SECULAR  ", 60000.0, 10, 3, a), BodyStatus::kOk);
  ASSERT_EQ(f.bodies.body_ephemeris_pv("secular", 60000.0, 10, 3, b), BodyStatus::kOk);
  EXPECT_EQ(a, b);
  // A Julian Date is taken as MJD + 2400000.5, with one note per run.
  f.out.str("");
  ASSERT_EQ(f.bodies.body_ephemeris_pv("secular", 2460000.5, 10, 3, a), BodyStatus::kOk);
  ASSERT_EQ(f.bodies.body_ephemeris_pv("secular", 2460000.5, 11, 3, a), BodyStatus::kOk);
  ASSERT_EQ(f.bodies.body_ephemeris_pv("secular", 2460000.5, 10, 3, a), BodyStatus::kOk);
  ASSERT_EQ(f.bodies.body_ephemeris_pv("secular", 60000.0, 10, 3, b), BodyStatus::kOk);
  EXPECT_EQ(a, b);
  EXPECT_EQ(f.out.str(), " Input TDB is greater than 2400000.5 and will be processed as Julidan day.\n");
  EXPECT_EQ(f.heap.depth(), 0);
}

}  // namespace
}  // namespace kesta
