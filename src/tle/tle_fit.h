#pragma once
// Fit of one element set to a reference ephemeris by finite-difference
// differential correction: the mean motion, eccentricity, inclination,
// node, argument of perigee, mean anomaly and (for near-Earth sets with a
// B* of 1e-7 or more) B* are adjusted so that the SGP4 states match the
// reference states in the least-squares sense.

#include <array>
#include <cstdint>
#include <iostream>
#include <span>

#include "kesta/tle/tle.h"
#include "kesta/tle/tle_prediction.h"

namespace kesta::tle {

struct TleFitSettings {
  // Stop rules: at most this many iterations; stop when the norm of the
  // correction vector is at most correctionTolerance or the root mean square
  // of the residuals (canonical units, Earth radii and 7.905 km/s) at most
  // rmsTolerance. The defaults (10, 1e-6, 1e-5) stop as soon as the RMS is
  // below 1e-5 Earth radii (64 m), often with the mean motion some 1e-7
  // rev/day off. Tight values such as (30, 1e-12, 1e-10) go on to the
  // rounding of the element lines.
  int maxIterations = 10;
  double correctionTolerance = 1.0e-6;
  double rmsTolerance = 1.0e-5;
  // Finite-difference steps of the parameters, in their units: mean motion
  // rev/day, eccentricity, angles in radians, B* in 1/Earth radii.
  std::array<double, 7> steps{1.0e-4, 1.0e-5, 1.0e-4, 1.0e-4, 1.0e-4, 1.0e-4, 1.0e-3};
  // Largest correction of each parameter in one iteration (same units).
  std::array<double, 7> maxCorrection{0.1, 0.05, 0.05, 0.1, 0.5, 0.5, 1.0e-3};
  // Frame of the reference states: 1 J2000, 2 TEME.
  std::int32_t frame = 1;
  // Propagate from the rewritten element lines (true), as a catalogue user
  // would, or from the element fields (false), free of the rounding of the
  // lines.
  bool fromLines = true;
  TlePredictionSettings prediction{};
};

enum class TleFitStatus : std::int32_t {
  SmallCorrection = 0,     // the correction norm reached its tolerance
  SmallResiduals = 1,      // the RMS reached its tolerance
  IterationLimit = 2,
  PropagationFailed = 1101,
  SingularNormal = 1001,   // the normal matrix could not be inverted
};

struct TleFitResult {
  TleFitStatus status = TleFitStatus::IterationLimit;
  int iterations = 0;
  int parameters = 0;     // 6 or 7
  double rms = 0.0;       // of the residuals before the last correction, canonical units
  double correctionNorm = 0.0;
};

// Fits `tle` (its element fields, with line1 and line2 rewritten after each
// iteration) to `reference`: one column per time (MJD, then the state in
// canonical units in the frame of the settings), the MJDs as the times.
// Solver messages go to `out`.
TleFitResult fitTle(TYPE_TLE& tle, std::span<const TleEphColumn> reference, const TleFitSettings& settings,
                    std::ostream& out);

}  // namespace kesta::tle
