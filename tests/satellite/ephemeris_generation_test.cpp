// Tests of ephemeris generation (numerical and two-body), the ephemeris set
// from a table and its interpolation.
#include <gtest/gtest.h>

#include "support/console_capture.h"

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/core/stop.h"
#include "kesta/satellite/ephemeris_generation.h"
#include "kesta/satellite/satellite.h"

namespace kesta {
namespace {

// Captures what is printed on std::cout while it lives.
using test_support::ConsoleCapture;

// The first field is 1 and the last is the MJD. For example, day 59945 and 43200 s give MJD
// 59945.5.
TYPE_T utc(double day, double sec) { return TYPE_T{1, day, sec, sec * kDaysPerSecond + day}; }

// Grid of `n` epochs from `start`, `stepSeconds` apart (seconds rolled over
// into the day number).
std::vector<TYPE_T> grid(const TYPE_T& start, double stepSeconds, int n) {
  std::vector<TYPE_T> epochs;
  for (int k = 0; k < n; ++k) {
    double day = start.day;
    double sec = start.sec + k * stepSeconds;
    // Rolls seconds past midnight into the next day. With 900 s steps from 43200 s, entry 48
    // reaches 86400 s and becomes day + 1 at 0 s.
    while (sec >= 86400.0) {
      sec -= 86400.0;
      day += 1.0;
    }
    epochs.push_back(utc(day, sec));
  }
  return epochs;
}

// A satellite of kind `kind` holding the classical orbit `classical` at
// MJD 59945.5, every force off.
TYPE_SATELLITE satelliteOf(int kind, const State6& classical, const char* propagator) {
  // Order 0 and all eight force switches at 0 leave only central-body motion, which the tests
  // compare with Kepler's closed form.
  TYPE_SATELLITE s;
  s.initialEpoch = utc(59945.0, 43200.0);
  s.eleType = kind;
  s.order = 0;
  s.forceSwitches = {0, 0, 0, 0, 0, 0, 0, 0};
  s.propagator = propagator;
  // Puts the classical orbit into the representation of the kind. Unknown kinds such as 5 keep the
  // classical values, so the generator's own handling of them can be tested.
  switch (kind) {
    case 1: s.initialState = classical; break;
    case 2: s.initialState = classicalToCartesian(classical); break;
    case 3: s.initialState = classicalToNonsingular(classical); break;
    case 4: s.initialState = classicalToKind4(classical); break;
    default: s.initialState = classical; break;
  }
  return s;
}

// Maps any kind to Cartesian for comparison. Every kind other than 1, 2 and 3 is treated as kind
// 4.
State6 cartesianOf(int kind, const State6& state) {
  switch (kind) {
    case 1: return classicalToCartesian(state);
    case 2: return state;
    case 3: return nonsingularToCartesian(state);
    default: return kind4ToCartesian(state);
  }
}

// a = 1.2 Earth radii, e = 0.05, and four angles in radians.
const State6 kOrbit{1.2, 0.05, 0.8, 0.4, 1.1, 0.3};

TEST(GenerateEphemeris, NumericalAndTwoBodyFollowKeplerInEveryElementKind) {
  for (const char* propagator : {"numerical", "two-body"}) {
    for (int kind : {1, 2, 3, 4}) {
      TYPE_SATELLITE s = satelliteOf(kind, kOrbit, propagator);
      const std::vector<TYPE_T> epochs = grid(s.initialEpoch, 900.0, 25);
      s.generateEphemeris(epochs);
      ASSERT_EQ(s.nEph_, 25) << propagator << " kind " << kind;
      ASSERT_EQ(s.ephemeris->size(), 25u);
      for (int k = 0; k < 25; ++k) {
        const TYPE_EPHEMERIS& entry = (*s.ephemeris)[k];
        EXPECT_EQ(entry.epoch, epochs[k]);
        State6 classical = kOrbit;
        // Only the mean anomaly moves: by n·Δt with n = a^-1.5 in canonical units. Δt goes from
        // seconds to days to time units; entry 4, for example, is 3600 s after the start.
        classical[5] += std::pow(kOrbit[0], -1.5) * k * 900.0 * kDaysPerSecond * kTimeUnitsPerDay;
        const State6 expected = classicalToCartesian(classical);
        const State6 actual = cartesianOf(kind, entry.state);
        for (int c = 0; c < 6; ++c) {
          ASSERT_NEAR(actual[c], expected[c], 1e-10)
              << propagator << " kind " << kind << " entry " << k << " component " << c;
        }
      }
    }
  }
}

TEST(GenerateEphemeris, FirstEntryAtTheInitialEpochIsTheInitialState) {
  TYPE_SATELLITE s = satelliteOf(3, kOrbit, "numerical");
  const std::vector<TYPE_T> epochs = grid(s.initialEpoch, 60.0, 3);
  s.generateEphemeris(epochs);
  // Kind 3 must match the initial state exactly. Kind 1 is compared with a 1e-15 tolerance to
  // allow for round-off.
  EXPECT_EQ((*s.ephemeris)[0].state, s.initialState);
  TYPE_SATELLITE t = satelliteOf(1, kOrbit, "numerical");
  t.generateEphemeris(epochs);
  for (int c = 0; c < 6; ++c) EXPECT_NEAR((*t.ephemeris)[0].state[c], kOrbit[c], 1e-15) << c;
}

TEST(GenerateEphemeris, TwoBodyOverOnePeriodReturnsLambdaToItsStart) {
  TYPE_SATELLITE s = satelliteOf(3, {1.1, 0.0, 0.5, 0.3, 0.0, 0.0}, "two-body");
  // One period is 2π a^1.5 time units, converted to days and then to seconds for the epoch.
  const double periodDays = 2.0 * kPi * std::pow(1.1, 1.5) * kDaysPerTimeUnit;
  const std::vector<TYPE_T> epochs{utc(59945.0, 43200.0 + periodDays * 86400.0)};
  s.generateEphemeris(epochs);
  const State6& state = (*s.ephemeris)[0].state;
  // Over one two-body period, the five slow elements are unchanged bit for bit. Lambda matches its
  // start only modulo 2π.
  for (int c = 0; c < 5; ++c) EXPECT_EQ(state[c], s.initialState[c]) << c;
  EXPECT_NEAR(std::remainder(state[5], 2.0 * kPi), 0.0, 1e-9);
}

TEST(GenerateEphemeris, EmptyGridGivesAnEmptyEphemeris) {
  for (const char* propagator : {"numerical", "two-body"}) {
    TYPE_SATELLITE s = satelliteOf(3, kOrbit, propagator);
    // Both propagators leave an ephemeris that is present but empty, not absent.
    s.generateEphemeris({});
    EXPECT_EQ(s.nEph_, 0) << propagator;
    ASSERT_TRUE(s.ephemeris.has_value()) << propagator;
    EXPECT_TRUE(s.ephemeris->empty()) << propagator;
  }
}

TEST(GenerateEphemeris, PropagatorNamesOtherThanTheTwoBuiltOnesMakeNoEphemeris) {
  struct Case {
    const char* name;
    const char* console;
  };
  // Only "SGP4", with or without trailing blanks, prints the unfinished note. Other spellings,
  // including a different letter case and an empty name, print nothing. None of them produces an
  // ephemeris.
  const Case cases[] = {
      {"SGP4", " unfinished part! @generateEphemerisSGP4\n"},
      {"SGP4      ", " unfinished part! @generateEphemerisSGP4\n"},
      {"Numerical", ""},
      {"kepler", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    TYPE_SATELLITE s = satelliteOf(3, kOrbit, c.name);
    ConsoleCapture console;
    s.generateEphemeris(grid(s.initialEpoch, 60.0, 3));
    EXPECT_EQ(console.text(), c.console) << c.name;
    EXPECT_FALSE(s.ephemeris.has_value()) << c.name;
    EXPECT_EQ(s.nEph_, 0) << c.name;
  }
}

TEST(GenerateEphemeris, NumericalWithAnUnknownElementKindStops) {
  // Kind 5 has no conversion in the numerical path. It prints an error and throws ProgramStop with
  // exit status 0.
  TYPE_SATELLITE s = satelliteOf(5, kOrbit, "numerical");
  ConsoleCapture console;
  try {
    s.generateEphemeris(grid(s.initialEpoch, 60.0, 3));
    FAIL() << "expected a stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.exitStatus(), 0);
  }
  EXPECT_EQ(console.text(), " Error: unfinished part! @subroutine generateEphemeris.\n");
}

TEST(GenerateEphemeris, EquatorialOrbitsGiveFiniteKeplerEphemerides) {
  // A geostationary orbit given with i = 0, and an eccentric retrograde one
  // with i = 180 degrees, through the numerical propagator in kinds 3 and 2.
  const State6 orbits[] = {{6.6107, 0.0, 0.0, 0.0, 0.0, 0.0}, {1.3, 0.1, kPi, 0.5, 1.0, 2.0}};
  for (const State6& orbit : orbits) {
    for (int kind : {3, 2}) {
      TYPE_SATELLITE s = satelliteOf(kind, orbit, "numerical");
      s.generateEphemeris(grid(s.initialEpoch, 3600.0, 25));
      ASSERT_EQ(s.nEph_, 25);
      for (int k = 0; k < 25; ++k) {
        State6 classical = orbit;
        classical[5] += std::pow(orbit[0], -1.5) * k * 3600.0 * kDaysPerSecond * kTimeUnitsPerDay;
        const State6 expected = classicalToCartesian(classical);
        const State6 actual = cartesianOf(kind, (*s.ephemeris)[k].state);
        for (int c = 0; c < 6; ++c) {
          ASSERT_NEAR(actual[c], expected[c], 1e-9) << "kind " << kind << " entry " << k;
        }
      }
    }
  }
}

TEST(GenerateEphemeris, ADecayedOrbitStopsThePredictionAndKeepsTheEarlierEntries) {
  // A perigee 95 km above the surface from the start: nothing is kept.
  TYPE_SATELLITE s = satelliteOf(3, {1.1, 1.0 - 6473.1363 / 6378.1363 / 1.1, 0.8, 0, 0, 1.0},
                                 "numerical");
  ConsoleCapture console;
  s.generateEphemeris(grid(s.initialEpoch, 60.0, 10));
  EXPECT_EQ(s.nEph_, 0);
  EXPECT_TRUE(s.ephemeris->empty());
  EXPECT_NE(console.text().find("perigee altitude has fallen to 100 km or below"),
            std::string::npos)
      << console.text();
  EXPECT_NE(console.text().find("keeps the 0 entries"), std::string::npos);
}

TEST(GenerateEphemeris, ANonFiniteStateStopsThePredictionWithoutWritingNonNumbers) {
  // A hyperbolic state (a < 0, e = 2) with its perigee far above the
  // surface: entry 1 is the initial epoch itself, the first integration
  // gives non-numbers.
  TYPE_SATELLITE s = satelliteOf(3, kOrbit, "numerical");
  // Kind 3 order is a, i, Omega, xi, eta, lambda. Here xi = 2 and eta = 0 give e = 2, and the
  // perigee a(1 − e) = 2 radii.
  s.initialState = {-2.0, 0.8, 0.4, 2.0, 0.0, 1.0};
  ConsoleCapture console;
  s.generateEphemeris(grid(s.initialEpoch, 60.0, 10));
  EXPECT_EQ(s.nEph_, 1);
  ASSERT_EQ(s.ephemeris->size(), 1u);
  EXPECT_EQ((*s.ephemeris)[0].state, s.initialState);
  // 59945.50069444445 is 59945.5 + 60/86400, the second grid epoch, the first one actually
  // integrated.
  EXPECT_EQ(console.text(),
            " stop prediction at MJD 59945.50069444445: the orbit state is no longer a finite "
            "number.\n the ephemeris keeps the 1 entries computed before, of 10 requested.\n");
}

TEST(GenerateEphemeris, AnOrbitThatDipsBelowOneHundredKilometresStopsOnTheWay) {
  // Perigee 105 km above the surface: the Earth's oblateness (degree 2 of
  // the field on the bundled data) moves the osculating perigee by several
  // km within an orbit, below 100 km before the orbit is complete.
  TYPE_SATELLITE s =
      satelliteOf(3, {6483.1363 / 6378.1363 / 0.99, 0.01, 0.9, 0.0, 0.0, 0.0}, "numerical");
  s.order = 2;
  ConsoleCapture console;
  s.generateEphemeris(grid(s.initialEpoch, 60.0, 200));
  EXPECT_GT(s.nEph_, 1);
  EXPECT_LT(s.nEph_, 200);
  // When the run is cut short, the count must still match the stored vector.
  EXPECT_EQ(static_cast<std::size_t>(s.nEph_), s.ephemeris->size());
  EXPECT_NE(console.text().find("perigee altitude has fallen to 100 km or below"),
            std::string::npos)
      << console.text();
}

// ---- setEphemeris and interpolation ----------------------------------------

// Lagrange polynomial through the nodes, written out for the test.
double lagrange(const double* x, const double* y, int n, double t) {
  // Sum over nodes of y_l times the product of (t − x_k)/(x_l − x_k) over k ≠ l. Four nodes give a
  // cubic.
  double sum = 0.0;
  for (int l = 0; l < n; ++l) {
    double term = y[l];
    for (int k = 0; k < n; ++k) {
      if (k != l) term *= (t - x[k]) / (x[l] - x[k]);
    }
    sum += term;
  }
  return sum;
}

// An ephemeris of `n` entries 60 s apart from MJD 59945.5 whose components
// are not polynomials, so that each choice of four nodes gives its own value.
TYPE_SATELLITE tabulated(int n) {
  std::vector<std::array<double, 8>> table;
  for (int k = 0; k < n; ++k) {
    std::array<double, 8> row{59945.0, 43200.0 + 60.0 * k};
    // Each component is sin(0.7k + c) + 0.1k². This is not a cubic in k, so a wrong choice of
    // nodes shows up in the result.
    for (int c = 0; c < 6; ++c) row[2 + c] = std::sin(0.7 * k + c) + 0.1 * k * k;
    table.push_back(row);
  }
  TYPE_SATELLITE s;
  s.setEphemeris(3, n, table);
  return s;
}

TEST(SetEphemeris, FillsEpochsAndStatesFromTheRows) {
  const std::array<double, 8> rows[] = {{59945.0, 43200.0, 1, 2, 3, 4, 5, 6},
                                        {59946.0, 10.5, -1, -2, -3, -4, -5, -6}};
  TYPE_SATELLITE s;
  s.setEphemeris(2, 2, rows);
  EXPECT_EQ(s.eleType, 2);
  EXPECT_EQ(s.nEph_, 2);
  ASSERT_EQ(s.ephemeris->size(), 2u);
  EXPECT_EQ((*s.ephemeris)[1].epoch, TYPE_T(1, 59946.0, 10.5, 10.5 * kDaysPerSecond + 59946.0));
  EXPECT_EQ((*s.ephemeris)[1].state, (State6{-1, -2, -3, -4, -5, -6}));
  // A count of 0 with an empty span leaves an ephemeris that is present but empty.
  s.setEphemeris(1, 0, {});
  EXPECT_EQ(s.nEph_, 0);
  EXPECT_TRUE(s.ephemeris->empty());
}

TEST(GetPV, IsExactAtNodesAndUsesTheFourNodesAroundTheEpoch) {
  const int n = 10;
  TYPE_SATELLITE s = tabulated(n);
  const auto& entries = *s.ephemeris;
  // Entry 5 (1-based) exactly.
  EXPECT_EQ(s.getPV(entries[4].epoch, std::cout), entries[4].state);
  struct Case {
    const char* what;
    int left;       // 1-based entry on the left of the epoch
    int firstNode;  // 1-based first of the four nodes expected
  };
  // The expected first node is the left entry minus 1, clamped to 1 at the start and to n − 3 = 7
  // at the end. For example, left 2 gives 1, left 5 gives 4 and left 9 gives 7.
  const Case cases[] = {
      {"between 1 and 2", 1, 1}, {"between 2 and 3", 2, 1}, {"between 3 and 4", 3, 2},
      {"between 5 and 6", 5, 4}, {"between 7 and 8", 7, 6}, {"between 8 and 9", 8, 7},
      {"between the last two", 9, 7},
  };
  for (const Case& c : cases) {
    // 25 s past the left node, so the epoch falls between two nodes.
    const TYPE_T epoch = utc(59945.0, 43200.0 + 60.0 * (c.left - 1) + 25.0);
    const State6 result = s.getPV(epoch, std::cout);
    double x[4];
    // The reference polynomial uses the nodes' MJDs as abscissae.
    for (int k = 0; k < 4; ++k) x[k] = entries[c.firstNode - 1 + k].epoch.mjd;
    for (int comp = 0; comp < 6; ++comp) {
      double y[4];
      for (int k = 0; k < 4; ++k) y[k] = entries[c.firstNode - 1 + k].state[comp];
      EXPECT_NEAR(result[comp], lagrange(x, y, 4, epoch.mjd), 1e-9) << c.what;
    }
  }
}

TEST(GetPV, StopsOutsideTheEphemerisOrWithoutOne) {
  TYPE_SATELLITE s = tabulated(6);
  {
    ConsoleCapture console;
    // One second before the first entry. The later block asks for 301 s, just past the last entry
    // at 300 s for six entries.
    EXPECT_THROW(s.getPV(utc(59945.0, 43199.0), std::cout), ProgramStop);
    EXPECT_EQ(console.text().rfind(" error @function getPV.\n ephemeris is not been prepared at t = ", 0), 0u)
        << console.text();
  }
  {
    ConsoleCapture console;
    EXPECT_THROW(s.getPV(utc(59945.0, 43200.0 + 301.0), std::cout), ProgramStop);
    EXPECT_NE(console.text().find("is not been prepared at t = 59945.50"), std::string::npos);
  }
  TYPE_SATELLITE empty;
  ConsoleCapture console;
  EXPECT_THROW(empty.getPV(utc(59945.0, 0.0), std::cout), ProgramStop);
  // A satellite that never had an ephemeris gets a different message, telling the user to run
  // prediction first.
  EXPECT_EQ(console.text(),
            " error @function getPV.\n ephemeris is not been prepared, please execute orbit "
            "prediction first.\n");
}

TEST(GetPV, FewerThanFourEntriesAnswerOnlyAtTheirEpochs) {
  // With fewer than four entries, an exact node epoch still returns its state, but any epoch
  // between nodes stops with a message.
  for (int n : {1, 2, 3}) {
    TYPE_SATELLITE s = tabulated(n);
    const auto& last = s.ephemeris->back();
    EXPECT_EQ(s.getPV(last.epoch, std::cout), last.state) << n;
    if (n > 1) {
      ConsoleCapture console;
      EXPECT_THROW(s.getPV(utc(59945.0, 43230.0), std::cout), ProgramStop) << n;
      EXPECT_NE(console.text().find("interpolation needs at least 4"), std::string::npos)
          << console.text();
    }
  }
}

TEST(GetPV, UnevenSpacingNeverReadsPastTheEnd) {
  // Spacing taken from the first two entries (1 s) while the rest are an
  // hour apart: the fractional index runs far past the entry count.
  std::vector<std::array<double, 8>> table;
  const double seconds[] = {0.0, 1.0, 3600.0, 7200.0, 10800.0};
  for (double sec : seconds) table.push_back({59945.0, sec, sec, 1, 2, 3, 4, 5});
  TYPE_SATELLITE s;
  s.setEphemeris(1, 5, table);
  // With a 1 s step taken from the first two entries, 9000 s gives a fractional index near 9000.
  // The first component equals the seconds, so any four nodes reproduce it exactly, provided none
  // is read past the end.
  const State6 result = s.getPV(utc(59945.0, 9000.0), std::cout);
  EXPECT_NEAR(result[0], 9000.0, 1e-6);  // the first component is linear in time
}

// A record type that replaces getPV: getPVCartesian must follow it.
class FixedStateSatellite : public TYPE_SATELLITE {
 public:
  // Returns one fixed state whatever the epoch.
  State6 getPV(const TYPE_T&, std::ostream&) override { return {1.3, 0.1, 0.5, 0.2, 0.3, 0.4}; }
};

TEST(GetPVCartesian, ConvertsWhatTheTableOfOperationsGives) {
  FixedStateSatellite s;
  const State6 x{1.3, 0.1, 0.5, 0.2, 0.3, 0.4};
  s.eleType = 1;
  // The result matches only if getPVCartesian calls the overridden getPV and then converts by the
  // current element kind.
  EXPECT_EQ(s.getPVCartesian(TYPE_T{}, std::cout), classicalToCartesian(x));
  s.eleType = 2;
  EXPECT_EQ(s.getPVCartesian(TYPE_T{}, std::cout), x);
  s.eleType = 3;
  EXPECT_EQ(s.getPVCartesian(TYPE_T{}, std::cout), nonsingularToCartesian(x));
  s.eleType = 4;
  EXPECT_EQ(s.getPVCartesian(TYPE_T{}, std::cout), kind4ToCartesian(x));
}

}  // namespace
}  // namespace kesta
