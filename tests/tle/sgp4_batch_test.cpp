// The vector SGP4 against the scalar model, on every instruction set this
// processor runs: the test catalogue (near-Earth and deep-space objects,
// both gravity sets and modes) and the published verification set over
// its own windows, including the objects that end on a model error, in
// the same vectors as healthy ones. Every state within 1 um and 1 nm/s of
// Sgp4::propagate, with the same error code.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "kesta/tle/sgp4.h"
#include "kesta/tle/sgp4_batch.h"
#include "kesta/tle/sgp4_driver.h"

namespace kesta::tle {
namespace {

constexpr double kPositionToleranceKm = 1.0e-9;    // 1 um
constexpr double kVelocityToleranceKmS = 1.0e-12;  // 1 nm/s

struct ElementSet {
  std::string line1, line2;
};

std::vector<ElementSet> readSets(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::vector<ElementSet> sets;
  std::string line, previous;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("2 ", 0) == 0 && previous.rfind("1 ", 0) == 0) sets.push_back({previous, line});
    previous = line;
  }
  return sets;
}

std::vector<Sgp4> modelsOf(const std::vector<ElementSet>& sets, std::int32_t gravity, OperationMode mode) {
  std::vector<Sgp4> models(sets.size());
  for (std::size_t i = 0; i < sets.size(); ++i) {
    models[i].init(sgp4ElementsFromFields(parseTleLines(sets[i].line1, sets[i].line2)), gravity, mode);
  }
  return models;
}

double distance(const Vec3& a, const Vec3& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Largest differences seen, reported at the end of each test.
struct Worst {
  double rKm = 0.0, vKmS = 0.0;
  int states = 0;
};

void expectSame(const Vec3& r, const Vec3& v, Sgp4Error e, const Vec3& rRef, const Vec3& vRef, Sgp4Error eRef,
                Worst& worst, const std::string& where) {
  ++worst.states;
  ASSERT_EQ(static_cast<int>(e), static_cast<int>(eRef)) << where;
  const double dr = distance(r, rRef), dv = distance(v, vRef);
  // A state beyond the catalogue prediction's plausibility bound (|r| of
  // 500000 km; SGP4 far outside its span, 1e15 km here and there) agrees
  // to a relative 1e-12 instead: its numbers carry no physical meaning.
  const double scale = std::max(1.0, std::hypot(rRef[0], rRef[1], rRef[2]) / 500000.0);
  if (scale == 1.0) {
    worst.rKm = std::max(worst.rKm, dr);
    worst.vKmS = std::max(worst.vKmS, dv);
  }
  ASSERT_LE(dr, kPositionToleranceKm * scale) << where << " code " << static_cast<int>(e);
  ASSERT_LE(dv, kVelocityToleranceKmS * scale) << where << " code " << static_cast<int>(e);
}

void report(const char* what, const std::string& target, const Worst& w) {
  std::printf("%s on %s: %d states, largest differences %.3g km, %.3g km/s\n", what, target.c_str(), w.states,
              w.rKm, w.vKmS);
}

// Runs `body` once per instruction set, dispatch restricted to it.
template <class Body>
void forEachTarget(const Body& body) {
  const std::vector<std::int64_t> targets = sgp4BatchTargets();
  ASSERT_FALSE(targets.empty());
  for (const std::int64_t target : targets) {
    restrictSgp4BatchTarget(target);
    const std::string name = sgp4BatchTargetName(target);
    SCOPED_TRACE(name);
    EXPECT_EQ(sgp4BatchActiveTarget(), name);
    body(name);
  }
  restrictSgp4BatchTarget(0);
}

// Times from -1 day to +1 day by 10 min, then far from epoch, where the
// angles leave the range of the vector sine and cosine.
std::vector<double> catalogueTimes() {
  std::vector<double> times;
  for (double t = -1440.0; t <= 1440.0; t += 10.0) times.push_back(t);
  for (double t : {-40000.0, 30000.5, 86400.0, 525960.0}) times.push_back(t);
  return times;
}

TEST(Sgp4Batch, CatalogueMatchesScalarModelOnEveryTarget) {
  const auto sets = readSets(KESTA_TEST_FIXTURES "/tle/catalogue.tle");
  ASSERT_GE(sets.size(), 30u);
  struct Case {
    std::int32_t gravity;
    OperationMode mode;
  };
  for (const Case& c : {Case{72, OperationMode::Improved}, Case{84, OperationMode::Afspc}}) {
    SCOPED_TRACE("gravity set " + std::to_string(c.gravity));
    const std::vector<Sgp4> models = modelsOf(sets, c.gravity, c.mode);
    std::vector<Sgp4> reference = models;
    const std::size_t n = models.size();
    forEachTarget([&](const std::string& target) {
      Sgp4Batch batch(models);
      ASSERT_EQ(batch.size(), n);
      EXPECT_GT(batch.laneObjects(), 5u);
      EXPECT_LT(batch.laneObjects(), n);  // the deep-space objects stay scalar
      std::vector<Vec3> r(n), v(n);
      std::vector<Sgp4Error> e(n);
      std::vector<double> tsince(n);
      Worst worst;
      for (const double t : catalogueTimes()) {
        // One time for all, then a different time for each object.
        batch.propagate(t, r, v, e);
        for (std::size_t i = 0; i < n; ++i) {
          Vec3 rr, vr;
          const Sgp4Error er = reference[i].propagate(t, rr, vr);
          expectSame(r[i], v[i], e[i], rr, vr, er, worst, "object " + std::to_string(i) + " t " + std::to_string(t));
        }
        for (std::size_t i = 0; i < n; ++i) tsince[i] = t + 7.25 * static_cast<double>(i);
        batch.propagate(tsince, r, v, e);
        for (std::size_t i = 0; i < n; ++i) {
          Vec3 rr, vr;
          const Sgp4Error er = reference[i].propagate(tsince[i], rr, vr);
          expectSame(r[i], v[i], e[i], rr, vr, er, worst,
                     "object " + std::to_string(i) + " t " + std::to_string(tsince[i]));
        }
      }
      report("catalogue", target, worst);
    });
  }
}

// Window of a verification case: line 2, columns 70-81, 82-93 and 94-105.
std::vector<double> windowTimes(const std::string& line2) {
  const double start = std::stod(line2.substr(69, 12)), stop = std::stod(line2.substr(81, 12)),
               step = std::stod(line2.substr(93, 12));
  std::vector<double> times{0.0};
  for (double t = start; t <= stop; t += step) times.push_back(t);
  if (times.back() < stop) times.push_back(stop);
  return times;
}

TEST(Sgp4Batch, VerificationSetMatchesScalarModelOnEveryTarget) {
  const auto sets = readSets(KESTA_TEST_FIXTURES "/tle/SGP4-VER.TLE");
  ASSERT_EQ(sets.size(), 33u);
  const std::vector<Sgp4> models = modelsOf(sets, 72, OperationMode::Improved);
  forEachTarget([&](const std::string& target) {
    // One object over its window, several times per vector.
    Worst worst;
    for (std::size_t i = 0; i < sets.size(); ++i) {
      const std::vector<double> times = windowTimes(sets[i].line2);
      Sgp4 model = models[i], reference = models[i];
      std::vector<Vec3> r(times.size()), v(times.size());
      std::vector<Sgp4Error> e(times.size());
      propagateTimes(model, times, r, v, e);
      for (std::size_t k = 0; k < times.size(); ++k) {
        Vec3 rr, vr;
        const Sgp4Error er = reference.propagate(times[k], rr, vr);
        expectSame(r[k], v[k], e[k], rr, vr, er, worst,
                   sets[i].line1.substr(2, 5) + " t " + std::to_string(times[k]));
      }
    }
    report("verification windows", target, worst);

    // All objects together, those that fail (error 1 at 494 min, a decay
    // at 55 min, error 4 at 25 min) sharing vectors with those that do not.
    Sgp4Batch batch(models);
    std::vector<Sgp4> reference = models;
    const std::size_t n = models.size();
    std::vector<Vec3> r(n), v(n);
    std::vector<Sgp4Error> e(n);
    Worst together;
    for (double t = -720.0; t <= 2880.0; t += 15.0) {
      batch.propagate(t, r, v, e);
      for (std::size_t i = 0; i < n; ++i) {
        Vec3 rr, vr;
        const Sgp4Error er = reference[i].propagate(t, rr, vr);
        expectSame(r[i], v[i], e[i], rr, vr, er, together, sets[i].line1.substr(2, 5) + " t " + std::to_string(t));
      }
    }
    report("verification objects together", target, together);
  });
}

// The published states themselves (tcppver.out) through the vector path,
// within 1 mm and 1 mm/s: the first state line of each block is the epoch.
TEST(Sgp4Batch, VerificationSetWithinOneMillimetreOfPublishedStates) {
  const auto sets = readSets(KESTA_TEST_FIXTURES "/tle/SGP4-VER.TLE");
  std::ifstream published(KESTA_TEST_FIXTURES "/tle/tcppver.out");
  ASSERT_TRUE(published);
  std::string line;
  std::size_t set = sets.size();
  Sgp4 model;
  int compared = 0;
  forEachTarget([&](const std::string&) {
    published.clear();
    published.seekg(0);
    set = sets.size();
    while (std::getline(published, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find(" xx") != std::string::npos) {
        const long satNum = std::stol(line);
        // Next set with this number (20413 appears twice).
        std::size_t next = set == sets.size() ? 0 : set + 1;
        while (next < sets.size() && std::stol(sets[next].line1.substr(2, 5)) != satNum) ++next;
        ASSERT_LT(next, sets.size()) << satNum;
        set = next;
        model = Sgp4{};
        model.init(sgp4ElementsFromFields(parseTleLines(sets[set].line1, sets[set].line2)), 72,
                   OperationMode::Improved);
        continue;
      }
      if (line.empty() || line[0] == '#' || set == sets.size()) continue;
      double t;
      Vec3 rp, vp;
      if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %lf", &t, &rp[0], &rp[1], &rp[2], &vp[0], &vp[1],
                      &vp[2]) != 7) {
        continue;
      }
      if (sets[set].line1.substr(2, 5) == "33334") continue;  // its one line repeats the previous object
      const double times[1] = {t};
      Vec3 r[1], v[1];
      Sgp4Error e[1];
      propagateTimes(model, times, r, v, e);
      EXPECT_LE(distance(r[0], rp), 1.0e-6) << line;
      EXPECT_LE(distance(v[0], vp), 1.0e-6) << line;
      ++compared;
    }
  });
  EXPECT_GT(compared, 500);
}

TEST(Sgp4Batch, RefusesMismatchedListsAndUninitialisedModels) {
  const auto sets = readSets(KESTA_TEST_FIXTURES "/tle/catalogue.tle");
  std::vector<Sgp4> models = modelsOf({sets[0], sets[1]}, 72, OperationMode::Improved);
  Sgp4Batch batch(models);
  std::vector<Vec3> r(2), v(2), shortList(1);
  std::vector<Sgp4Error> e(2);
  const std::vector<double> times{0.0, 1.0};
  EXPECT_THROW(batch.propagate(times, shortList, v, e), std::invalid_argument);
  EXPECT_THROW(batch.propagate(std::span<const double>(times).first(1), r, v, e), std::invalid_argument);
  EXPECT_THROW(batch.propagate(0.0, r, shortList, e), std::invalid_argument);
  EXPECT_THROW(propagateTimes(models[0], times, r, shortList, e), std::invalid_argument);

  models.emplace_back();  // never initialised
  Sgp4Batch withUnset(models);
  std::vector<Vec3> r3(3), v3(3);
  std::vector<Sgp4Error> e3(3);
  EXPECT_THROW(withUnset.propagate(0.0, r3, v3, e3), std::logic_error);
  EXPECT_THROW(propagateTimes(models[2], times, r, v, e), std::logic_error);

  // An empty batch and an empty time list do nothing.
  Sgp4Batch empty;
  empty.propagate(0.0, {}, {}, {});
  propagateTimes(models[0], {}, {}, {}, {});
}

}  // namespace
}  // namespace kesta::tle
