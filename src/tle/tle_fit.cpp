/*
 * Fits a record's elements to reference states by differential correction. parameters and
 * setParameters convert the element fields to and from fit units (mean motion in rev/day), and
 * setParameters also rewrites the element lines. predict runs the SGP4 prediction and takes the
 * states out of the record. fitTle loops over iterations: predict, form residuals, test the RMS,
 * build the design matrix by forward differences, solve the least-squares problem, apply the
 * clamped correction, then test the correction norm.
 */
#include "kesta/tle/tle_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kesta/linalg/least_squares.h"
#include "kesta/linalg/matrix.h"

namespace kesta::tle {

namespace {

constexpr double kRevDayPerRadMin = 229.1831180523293;
constexpr double kRadMinPerRevDay = 0.004363323129985824;
constexpr double kMinBstar = 1.0e-7;
// Orbital periods of 225 minutes or more count as deep space, so B* is not fitted for them.
constexpr double kDeepSpaceMinutes = 225.0;

// Parameters in fit units.
std::array<double, 7> parameters(const TYPE_TLE& r) {
  return {r.meanMotion * kRevDayPerRadMin, r.ecc, r.incl, r.raan, r.argp, r.meanAnomaly, r.bstar};
}

void setParameters(TYPE_TLE& r, const std::array<double, 7>& p, bool fromLines) {
  r.meanMotion = p[0] * kRadMinPerRevDay;
  // A correction that drives the eccentricity below zero is replaced by 1e-10 so the lines and the
  // prediction stay valid.
  r.ecc = p[1] < 0.0 ? 1.0e-10 : p[1];
  r.incl = p[2];
  r.raan = p[3];
  r.argp = p[4];
  r.meanAnomaly = p[5];
  r.bstar = p[6];
  // With fromLines the fields are read back from the lines, so they carry only the precision of
  // the line columns.
  TLE_writeLines(r);
  // Read back what the lines hold, so the fields and the lines agree.
  if (fromLines) TLE_parse(r);
}

// Predicted states at the reference times; false when a column failed.
bool predict(TYPE_TLE& r, std::span<const double> times, const TleFitSettings& s, TemeToJ2000* rotation,
             std::vector<TleEphColumn>& states) {
  std::string log;
  const RecordOutcome outcome = predictRecord(r, times, static_cast<TleFrame>(s.frame), s.prediction, nullptr,
                                              rotation, log, s.fromLines);
  if (outcome != RecordOutcome::Ok) return false;
  // The states are moved out and eph is cleared, so a record never carries an old ephemeris into
  // the next prediction.
  states = *r.eph;
  r.eph.reset();
  return true;
}

}  // namespace

TleFitResult fitTle(TYPE_TLE& tle, std::span<const TleEphColumn> reference, const TleFitSettings& s,
                    std::ostream& out) {
  TleFitResult result;
  std::vector<double> times;
  for (const TleEphColumn& c : reference) times.push_back(c[0]);
  std::unique_ptr<TemeToJ2000> rotation;
  // The rotation is built only for J2000 reference states, and one object serves every prediction
  // of the fit.
  if (s.frame == 1) rotation = s.prediction.rotation ? s.prediction.rotation() : frameCellTemeToJ2000(predictionData(s.prediction));

  // B* is fitted only for near-Earth sets: deep-space SGP4 has no drag term
  // that a state fit could observe, and the normal matrix turns singular.
  const bool deep = 2.0 * 3.141592653589793 / tle.meanMotion >= kDeepSpaceMinutes;
  // Example: with B* at 5e-8, or a mean motion of 0.0262 rad/min (a period of about 240 min), only
  // 6 parameters are fitted.
  const int np = (std::fabs(tle.bstar) >= kMinBstar && !deep) ? 7 : 6;
  result.parameters = np;
  const int rows = 6 * static_cast<int>(reference.size());

  std::array<double, 7> p = parameters(tle);
  // This round trip makes p match what the lines hold before the first residuals are formed.
  setParameters(tle, p, s.fromLines);
  p = parameters(tle);
  std::vector<TleEphColumn> nominal, perturbed;
  for (int iteration = 1; iteration <= s.maxIterations; ++iteration) {
    result.iterations = iteration;
    if (!predict(tle, times, s, rotation.get(), nominal)) {
      result.status = TleFitStatus::PropagationFailed;
      return result;
    }
    std::vector<double> residuals(static_cast<std::size_t>(rows));
    double sum = 0.0;
    for (std::size_t j = 0; j < reference.size(); ++j) {
      for (int k = 0; k < 6; ++k) {
        const double d = reference[j][1 + k] - nominal[j][1 + k];
        residuals[6 * j + static_cast<std::size_t>(k)] = d;
        sum += d * d;
      }
    }
    // Dividing by at least 1 keeps an empty reference from producing a division by zero.
    result.rms = std::sqrt(sum / std::max(rows, 1));
    if (result.rms <= s.rmsTolerance) {
      result.status = TleFitStatus::SmallResiduals;
      return result;
    }

    // Partials by forward differences, each over the step the lines really hold.
    Matrix design(rows, np);
    for (int q = 0; q < np; ++q) {
      TYPE_TLE trial = tle;
      std::array<double, 7> pq = p;
      pq[static_cast<std::size_t>(q)] += s.steps[static_cast<std::size_t>(q)];
      setParameters(trial, pq, s.fromLines);
      // The step is measured after the lines round the value; a step that rounding removes
      // entirely ends the fit as PropagationFailed.
      const double step = parameters(trial)[static_cast<std::size_t>(q)] - p[static_cast<std::size_t>(q)];
      if (step == 0.0 || !predict(trial, times, s, rotation.get(), perturbed)) {
        result.status = TleFitStatus::PropagationFailed;
        return result;
      }
      for (std::size_t j = 0; j < reference.size(); ++j) {
        for (int k = 0; k < 6; ++k) {
          design(static_cast<int>(6 * j) + k, q) = (perturbed[j][1 + k] - nominal[j][1 + k]) / step;
        }
      }
    }
    std::vector<double> dx;
    if (solveLeastSquares(design, residuals, dx, out) != lsq::kSuccess) {
      result.status = TleFitStatus::SingularNormal;
      return result;
    }
    double norm = 0.0;
    for (int q = 0; q < np; ++q) {
      const auto i = static_cast<std::size_t>(q);
      const double bound = s.maxCorrection[i];
      // Clamping to maxCorrection keeps one poor linearisation from throwing the elements far off.
      const double d = std::clamp(dx[i], -bound, bound);
      p[i] += d;
      norm += d * d;
    }
    result.correctionNorm = std::sqrt(norm);
    setParameters(tle, p, s.fromLines);
    p = parameters(tle);
    if (result.correctionNorm <= s.correctionTolerance) {
      result.status = TleFitStatus::SmallCorrection;
      return result;
    }
  }
  // When maxIterations is 0 or less, the loop never runs and the result reports 0 iterations.
  result.status = TleFitStatus::IterationLimit;
  return result;
}

}  // namespace kesta::tle
