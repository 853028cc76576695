// Measurement models and their derivatives with respect to the target state.
// Oracles: five-point numerical derivatives of the computed values (right
// ascension times the cosine of the declination, as the row is defined),
// the worked geometry of simple configurations, and the angle wrap.
#include "kesta/od/measurement_partials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kesta/observation/access.h"

namespace kesta {
namespace {

constexpr double kPiRef = 3.141592653589793;

struct Geometry {
  const char* name;
  State6 target;
  State6 tracker;
};

// A LEO satellite seen from a station, from another satellite and close to
// the celestial pole, in canonical units.
const std::vector<Geometry> kGeometries = {
    {"station", {0.8, 0.7, 0.4, -0.3, 0.6, 0.5}, {0.6, 0.75, 0.3, -0.05, 0.04, 0.0}},
    {"satellite", {1.05, 0.1, -0.2, 0.1, 0.95, 0.2}, {-0.3, 1.0, 0.5, -0.9, -0.2, 0.1}},
    {"near pole", {0.01, -0.02, 1.1, 0.9, 0.1, 0.0}, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {"ra near zero", {1.0, -1e-6, 0.2, 0.0, 1.0, 0.1}, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
};

TEST(CalDYDR, AgreesWithNumericalDerivatives) {
  for (int type : {11, 12, 13, 14, 15, 17}) {
    const int K = measurementComponents(type);
    const auto used = usedComponents(type);
    for (const auto& g : kGeometries) {
      const MeasurementRows H = calDYDR(type, g.target, g.tracker);
      const MeasurementValues y0 = computeObservation(type, g.target, g.tracker);
      for (int c = 0; c < 6; ++c) {
        const double h = 1e-4;
        auto at = [&](double d) {
          State6 s = g.target;
          s[c] += d;
          // The residual of the shifted computation against the unshifted
          // one: right ascension wrapped and times cos(dec), as used.
          return observationResidual(type, computeObservation(type, s, g.tracker), y0);
        };
        const auto m2 = at(-2 * h), m1 = at(-h), p1 = at(h), p2 = at(2 * h);
        for (int j = 0; j < K; ++j) {
          if (!used[j]) {
            EXPECT_EQ(H[j][c], 0.0);
            continue;
          }
          const double numeric = (m2[j] - 8 * m1[j] + 8 * p1[j] - p2[j]) / (12 * h);
          double scale = 0;
          for (double v : H[j]) scale = std::fmax(scale, std::fabs(v));
          EXPECT_NEAR(H[j][c], numeric, 1e-7 * scale) << "type " << type << " " << g.name << " row " << j
                                                      << " column " << c;
        }
      }
      // The tracker's derivatives are the negatives for the relative types.
      if (type == 11 || type == 13 || type == 17) {
        State6 moved = g.tracker;
        moved[0] += 1e-7;
        const auto d = observationResidual(type, computeObservation(type, g.target, moved), y0);
        EXPECT_NEAR(d[0] / 1e-7, -H[0][0], 1e-5 * (1 + std::fabs(H[0][0])));
      }
    }
  }
}

TEST(CalDYDR, WorkedGeometries) {
  const State6 origin{};
  // Target at (1, 1, 0) seen from the origin: right ascension row
  // (-0.5, 0.5, 0), declination row (0, 0, 1/sqrt 2).
  const MeasurementRows a = calDYDR(11, {1, 1, 0, 0, 0, 0}, origin);
  const std::array<double, 6> ra{-0.5, 0.5, 0, 0, 0, 0}, dec{0, 0, 1 / std::sqrt(2.0), 0, 0, 0};
  for (int c = 0; c < 6; ++c) {
    EXPECT_NEAR(a[0][c], ra[c], 1e-15);
    EXPECT_NEAR(a[1][c], dec[c], 1e-15);
  }
  // Target at (2, 0, 0) moving with (0, 1, 0): range row (1, 0, 0, 0, 0, 0),
  // range-rate row (0, 0.5, 0, 1, 0, 0).
  const MeasurementRows b = calDYDR(17, {2, 0, 0, 0, 1, 0}, origin);
  const std::array<double, 6> range{1, 0, 0, 0, 0, 0}, rate{0, 0.5, 0, 1, 0, 0};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(b[0][c], range[c]);
    EXPECT_EQ(b[1][c], rate[c]);
  }
  // GNSS position: [I3 0]; position and velocity: I6.
  const MeasurementRows p = calDYDR(15, {1, 2, 3, 4, 5, 6}, origin);
  const MeasurementRows pv = calDYDR(14, {1, 2, 3, 4, 5, 6}, origin);
  for (int j = 0; j < 6; ++j) {
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(p[j][c], j < 3 && j == c ? 1.0 : 0.0);
      EXPECT_EQ(pv[j][c], j == c ? 1.0 : 0.0);
    }
  }
}

TEST(CalDYDR, DegenerateGeometryGivesZerosNotNaN) {
  const State6 s{0, 0, 1.2, 0.1, 0.0, 0.0};
  for (int type : {11, 12, 13, 16, 17}) {
    for (const State6& tracker : {State6{}, s}) {
      const MeasurementRows H = calDYDR(type, s, tracker);
      for (const auto& row : H) {
        for (double v : row) EXPECT_TRUE(std::isfinite(v)) << type;
      }
    }
  }
  const MeasurementRows az = calDYDR(16, {1, 2, 3, 0, 0, 0}, {});
  for (const auto& row : az) {
    for (double v : row) EXPECT_EQ(v, 0.0);
  }
}

TEST(ObservationResidual, WrapsAnglesAndScalesRightAscension) {
  const double deg = kPiRef / 180;
  struct Case {
    double observedRa, computedRa, dec, expectedRaArc;
  };
  const Case cases[] = {
      {359.9999 * deg, 0.0001 * deg, 0.0, -0.0002 * deg},        // across 0 h
      {0.0001 * deg, 359.9999 * deg, 60 * deg, 0.0001 * deg},    // the other way, cos 60 = 0.5
      {180 * deg, 0.0, 0.0, kPiRef},                             // exactly half a turn: +pi
      {10 * deg, 350 * deg, 0.0, 20 * deg},
  };
  for (const Case& c : cases) {
    const MeasurementValues r = observationResidual(11, {c.observedRa, c.dec}, {c.computedRa, c.dec});
    EXPECT_NEAR(r[0], c.expectedRaArc, 1e-12);
    EXPECT_EQ(r[1], 0.0);
  }
  // Type 12: azimuth and elevation never contribute.
  const MeasurementValues r12 = observationResidual(12, {1, 2, 3, 4}, {0.5, 0.5, 2.5, 3.5});
  EXPECT_EQ(r12[0], 0.0);
  EXPECT_EQ(r12[1], 0.0);
  EXPECT_EQ(r12[2], 0.5);
  EXPECT_EQ(r12[3], 0.5);
}

TEST(ComputeObservation, ValuesOfEachType) {
  const State6 target{1, 1, std::sqrt(2.0), 0.1, 0.2, 0.3};
  const State6 tracker{};
  const MeasurementValues ra = computeObservation(11, target, tracker);
  EXPECT_NEAR(ra[0], kPiRef / 4, 1e-15);
  EXPECT_NEAR(ra[1], kPiRef / 4, 1e-15);
  const MeasurementValues below = computeObservation(11, {1, -1, 0, 0, 0, 0}, tracker);
  EXPECT_NEAR(below[0], 7 * kPiRef / 4, 1e-15);  // [0, 2 pi)
  EXPECT_NEAR(computeObservation(13, target, tracker)[0], 2.0, 1e-15);
  const MeasurementValues rr = computeObservation(17, target, tracker);
  EXPECT_NEAR(rr[1], (0.1 + 0.2 + 0.3 * std::sqrt(2.0)) / 2.0, 1e-15);
  EXPECT_EQ(computeObservation(15, target, tracker)[2], std::sqrt(2.0));
  EXPECT_EQ(computeObservation(14, target, tracker)[5], 0.3);
  EXPECT_EQ(measurementComponents(12), 4);
  EXPECT_EQ(measurementComponents(18), 0);
}

// The measurement models are keyed by the codes of the observation-type
// table: every type has its model, and no model stands without a type.
TEST(MeasurementModels, OneForEveryObservationType) {
  const auto types = observationTypes();
  const auto models = measurementModels();
  ASSERT_EQ(models.size(), types.size());
  for (std::size_t t = 0; t < types.size(); ++t) {
    SCOPED_TRACE("type " + std::to_string(types[t].type));
    const MeasurementModel* model = findMeasurementModel(types[t].type);
    ASSERT_NE(model, nullptr) << "no measurement model";
    EXPECT_EQ(model, &models[t]);  // in the same code order
    EXPECT_NE(model->computed, nullptr);
    EXPECT_NE(model->partials, nullptr);
    EXPECT_EQ(measurementComponents(types[t].type), types[t].componentCount);
  }
  for (const MeasurementModel& model : models) EXPECT_NE(findObservationType(model.type), nullptr);
}

TEST(MeasurementModels, ACodeThatIsNoTypeIsRefusedNotAnsweredWithZeros) {
  const State6 target{1, 1, 1, 0, 0, 0};
  for (int code : {0, 10, 99, 1017}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(findMeasurementModel(code), nullptr);
    EXPECT_THROW(computeObservation(code, target, {}), UnknownObservationType);
    EXPECT_THROW(calDYDR(code, target, {}), UnknownObservationType);
    EXPECT_THROW(observationResidual(code, {}, {}), UnknownObservationType);
    EXPECT_THROW(measurementModel(code), UnknownObservationType);
    const auto used = usedComponents(code);
    for (bool u : used) EXPECT_FALSE(u);
  }
}

// The computed values of orbit determination are the values the simulation
// writes, component by component, for every fitted component; the others
// are zero on both sides or only simulated (azimuth, elevation). Two
// satellites with a clear line of sight, at a right ascension away from 0
// and 180 degrees (where the simulation's arc-cosine form is least exact).
TEST(MeasurementModels, ComputedValuesAreTheSimulatedValues) {
  const State6 target{3.0, 0.5, 1.0, 0.1, 0.4, -0.2};
  const State6 tracker{2.0, 3.0, -1.0, -0.3, 0.2, 0.1};
  for (const ObservationTypeDescriptor& type : observationTypes()) {
    SCOPED_TRACE("type " + std::to_string(type.type));
    std::array<double, kMaxValuesPerEpoch> simulated{};
    const bool observed = satelliteObservationValues(type.type, target, tracker, simulated);
    EXPECT_EQ(observed, type.betweenSatellites);
    if (!observed) continue;
    const MeasurementValues computed = computeObservation(type.type, target, tracker);
    for (int k = 0; k < type.componentCount; ++k) {
      if (type.components[static_cast<std::size_t>(k)].fitted) {
        EXPECT_NEAR(computed[k], simulated[k], 1e-14 * (1.0 + std::fabs(simulated[k]))) << k;
      } else {
        EXPECT_EQ(computed[k], 0.0) << k;
      }
    }
    for (int k = type.componentCount; k < kMaxMeasurementComponents; ++k) EXPECT_EQ(computed[k], 0.0);
  }
}

}  // namespace
}  // namespace kesta
