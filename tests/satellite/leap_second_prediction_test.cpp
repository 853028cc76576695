// A numerical prediction whose span holds the leap second at the end of
// 2016-12-31 against the same model integrated in TT: the UTC epochs of the
// grid become TT through the leap-second table (TT = UTC + TAI - UTC +
// 32.184 s), the intervals are the TT differences, and the model reads the
// TT instant as the initial epoch's UTC continued (TT - 68.184 s, TAI - UTC
// being 36 s there). The two must agree within 1 mm at every epoch, also
// after the step (on UTC days alone every later epoch would be 1 s, about
// 7.5 km along track, off).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kesta/context/data_context.h"
#include "kesta/context/run_context.h"
#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/propagation/force_model.h"
#include "kesta/propagation/integrator.h"
#include "kesta/satellite/ephemeris_generation.h"
#include "kesta/satellite/satellite.h"
#include "kesta/time/epoch.h"

namespace kesta {
namespace {

TYPE_T utc(double day, double sec) { return TYPE_T{kTimeUtc, day, sec, sec * kDaysPerSecond + day}; }

// A 630 km orbit with the tesseral field, the Moon and the Sun switched on,
// so that the forces depend on the epoch; non-singular elements (kind 3),
// which the integrator carries as they are.
TYPE_SATELLITE leoSatellite(const TYPE_T& epoch) {
  TYPE_SATELLITE s;
  s.initialEpoch = epoch;
  s.eleType = 3;
  s.order = 8;
  s.forceSwitches = {1, 1, 0, 1, 0, 0, 0, 0};
  s.propagator = "numerical";
  s.initialState = classicalToNonsingular({7000.0 / kKmPerEarthRadius, 0.001, 0.9, 0.4, 1.1, 0.3});
  return s;
}

double positionDifferenceKm(const State6& a, const State6& b) {
  const State6 ca = nonsingularToCartesian(a), cb = nonsingularToCartesian(b);
  return std::hypot(ca[0] - cb[0], ca[1] - cb[1], ca[2] - cb[2]) * kKmPerEarthRadius;
}

struct Span {
  TYPE_T start;
  std::vector<TYPE_T> grid;
};

// TT - UTC (s) at a UTC epoch from the shipped leap-second table.
double ttMinusUtc(const DataContext& data, const TYPE_T& e) {
  return *data.taiMinusUtc(e.sec * kDaysPerSecond + e.day) + 32.184;
}

// The reference: the same force model stepped through the TT epochs.
std::vector<State6> integrateInTt(RunContext& context, const TYPE_SATELLITE& s, const std::vector<TYPE_T>& grid) {
  ForceModel model(context, forceParametersOf(s));
  const double offset0 = ttMinusUtc(context.data(), s.initialEpoch);
  // TT of an epoch as seconds from the initial epoch's UTC day start.
  const auto ttSeconds = [&](const TYPE_T& e) {
    return (e.day - s.initialEpoch.day) * 86400.0 + e.sec + ttMinusUtc(context.data(), e);
  };
  std::vector<State6> states;
  State6 x = s.initialState;
  double previous = ttSeconds(s.initialEpoch);
  for (const TYPE_T& e : grid) {
    const double now = ttSeconds(e);
    // The model's time argument: TT less the initial TT - UTC, in MJD days.
    const double t0 = s.initialEpoch.day + (previous - offset0) * kDaysPerSecond;
    State6 next{};
    EXPECT_EQ(integrateOrbit(model, 3, x, t0, (now - previous) * kDaysPerSecond, next), IntegrationOutcome::completed);
    states.push_back(next);
    x = next;
    previous = now;
  }
  return states;
}

TEST(LeapSecondPrediction, AcrossTheStepAgreesWithAnIntegrationInTt) {
  RunContext& context = defaultRunContext();
  // 2016-12-31 22:00 UTC, every 20 minutes to 2017-01-01 02:00, and one
  // epoch exactly at 2017-01-01 00:00:00.
  const TYPE_T start = utc(57753.0, 79200.0);
  std::vector<TYPE_T> grid;
  for (double sec = 80400.0; sec < 86400.0; sec += 1200.0) grid.push_back(utc(57753.0, sec));
  for (double sec = 0.0; sec <= 7200.0; sec += 1200.0) grid.push_back(utc(57754.0, sec));
  TYPE_SATELLITE s = leoSatellite(start);
  generateNumerical(s, grid, context);
  ASSERT_EQ(s.ephemeris->size(), grid.size());
  const std::vector<State6> reference = integrateInTt(context, s, grid);
  for (std::size_t i = 0; i < grid.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "UTC " << grid[i].day << " " << grid[i].sec);
    EXPECT_EQ((*s.ephemeris)[i].epoch, grid[i]);  // the entries keep their UTC epochs
    EXPECT_LT(positionDifferenceKm((*s.ephemeris)[i].state, reference[i]), 1e-6);
  }
}

TEST(LeapSecondPrediction, WithoutAStepTheSpanIsIntegratedOnUtcAlone) {
  // Within 2017 TAI - UTC stays 37 s: the entries are exactly those of the
  // plain UTC integration (the same calls, the same arithmetic).
  RunContext& context = defaultRunContext();
  const TYPE_T start = utc(57760.0, 3600.0);
  std::vector<TYPE_T> grid;
  for (double sec = 4800.0; sec <= 12000.0; sec += 2400.0) grid.push_back(utc(57760.0, sec));
  TYPE_SATELLITE s = leoSatellite(start);
  generateNumerical(s, grid, context);
  ForceModel model(context, forceParametersOf(s));
  State6 x = s.initialState;
  const TYPE_T* previous = &s.initialEpoch;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    State6 next{};
    ASSERT_EQ(integrateOrbit(model, 3, x, previous->mjd, daysBetween(grid[i], *previous), next),
              IntegrationOutcome::completed);
    EXPECT_EQ((*s.ephemeris)[i].state, next) << i;
    x = next;
    previous = &grid[i];
  }
}

}  // namespace
}  // namespace kesta
