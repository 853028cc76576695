// The fit of an element set to an ephemeris: started from perturbed
// elements, it must recover the original set from the original's own SGP4
// states, with 7 parameters near the Earth and 6 (no B*) in deep space.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "kesta/tle/tle.h"
#include "kesta/tle/tle_fit.h"
#include "kesta/tle/tle_prediction.h"

namespace kesta::tle {
namespace {

constexpr double kRevDayPerRadMin = 229.1831180523293;
constexpr double kDegPerRad = 57.29577951308232;

TYPE_TLE setOf(const std::string& l1, const std::string& l2) {
  TYPE_TLE r;
  r.name = "FIT";
  r.line1 = l1;
  r.line2 = l2;
  TLE_parse(r);
  return r;
}

// States of the set over one day by 30 minutes, TEME, from its lines.
std::vector<TleEphColumn> referenceOf(TYPE_TLE r) {
  const double epochMjd = (r.jdEpoch - 2400000.5) + r.jdEpochFrac;
  std::vector<double> times;
  for (int k = 0; k <= 48; ++k) times.push_back(epochMjd + k / 48.0);
  TlePredictionSettings s;
  s.progress = false;
  std::string log;
  EXPECT_EQ(predictRecord(r, times, TleFrame::Teme, s, nullptr, nullptr, log), RecordOutcome::Ok);
  return *r.eph;
}

void perturb(TYPE_TLE& r) {
  r.meanMotion *= 1.0 + 2.0e-5;
  r.ecc += 2.0e-4;
  r.incl += 1.0e-3;
  r.raan -= 1.0e-3;
  r.argp += 2.0e-3;
  r.meanAnomaly -= 2.0e-3;
  r.bstar *= 1.3;
}

struct Case {
  const char* name;
  std::string l1, l2;
  int parameters;
};

const Case kCases[] = {
    {"DELTA 1 DEB (near-Earth, drag)", "1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3985",
     "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6774", 7},
    {"MOLNIYA 2-14 (deep space)", "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
     "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656", 6},
};

TEST(TleFit, TightThresholdsRecoverTheElements) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TYPE_TLE truth = setOf(c.l1, c.l2);
    const auto reference = referenceOf(truth);
    TYPE_TLE start = truth;
    perturb(start);
    TleFitSettings s;
    s.frame = 2;
    s.maxIterations = 30;
    s.correctionTolerance = 1e-12;
    s.rmsTolerance = 1e-10;
    s.prediction.progress = false;
    std::ostringstream out;
    const TleFitResult result = fitTle(start, reference, s, out);
    EXPECT_EQ(result.parameters, c.parameters);
    EXPECT_NE(result.status, TleFitStatus::PropagationFailed);
    EXPECT_NE(result.status, TleFitStatus::SingularNormal);
    EXPECT_NEAR(start.meanMotion * kRevDayPerRadMin, truth.meanMotion * kRevDayPerRadMin, 1e-8);
    EXPECT_NEAR(start.ecc, truth.ecc, 2e-7);
    EXPECT_NEAR(start.incl * kDegPerRad, truth.incl * kDegPerRad, 1e-4);
    EXPECT_NEAR(start.raan * kDegPerRad, truth.raan * kDegPerRad, 1e-4);
    EXPECT_NEAR(std::remainder(start.argp - truth.argp, 6.283185307179586) * kDegPerRad, 0.0, 1e-3);
    // The fitted lines are the original text, up to the rounding of their columns.
    EXPECT_EQ(start.line2.substr(0, 26), truth.line2.substr(0, 26));
    EXPECT_LT(result.rms * 6378.1363, 0.05);  // km
  }
}

// The default stop rule ends once the residuals are below 1e-5 Earth radii
// (64 m).
TEST(TleFit, DefaultThresholdsStopNearSixtyMetres) {
  const Case& c = kCases[0];
  const TYPE_TLE truth = setOf(c.l1, c.l2);
  const auto reference = referenceOf(truth);
  TYPE_TLE start = truth;
  perturb(start);
  TleFitSettings s;
  s.frame = 2;
  s.prediction.progress = false;
  std::ostringstream out;
  const TleFitResult result = fitTle(start, reference, s, out);
  EXPECT_EQ(result.status, TleFitStatus::SmallResiduals);
  EXPECT_LE(result.rms, 1e-5);
  EXPECT_LE(result.iterations, 10);
}

}  // namespace
}  // namespace kesta::tle
