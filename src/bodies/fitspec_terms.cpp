// Terms of the fitted spectral series of the Sun and the Moon: the
// periods of each coordinate and the evaluation of one coordinate.

#include <algorithm>
#include <cmath>

#include "kesta/bodies/body_ephemeris.h"
#include "kesta/core/constants.h"

namespace kesta::fitspec {

namespace {

// Frequencies 1/P per day of the periods P (days), as stored doubles.
constexpr double kMoonX[] = {0.14062719729995782, 0.10918222513374821, 0.10432968179447051, 0.07288629737609328,
                             0.06802721088435375, 0.06531678641410843, 0.04145936981757877, 0.03933910306845004,
                             0.036603221083455345, 0.031123560535325237, 0.028392958546280524,
                             0.007905138339920948};
constexpr double kMoonY[] = {0.14062719729995782, 0.10918222513374821, 0.10431879824744418, 0.07288629737609328,
                             0.06802721088435375, 0.06531678641410843, 0.04145936981757877, 0.03933910306845004,
                             0.036603221083455345, 0.031123560535325237, 0.03097893432465923,
                             0.028392958546280524, 0.007905138339920948};
constexpr double kMoonZ[] = {0.10918222513374821, 0.10431879824744418, 0.07304601899196494, 0.07288629737609328,
                             0.06802721088435375, 0.036751194413818446, 0.036603221083455345,
                             0.031123560535325237, 0.03097893432465923, 0.007905138339920948,
                             0.005310674455655868};
constexpr double kSunX[] = {0.002737045288079934, 0.005474090576309696, 0.036592483520103004, 0.01551628112750056};
constexpr double kSunY[] = {0.002737045288079934, 0.005474090576309696, 0.03662109374552965, 0.01471519470160815};
constexpr double kSunZ[] = {0.002737045288079934, 0.005474090576309696, 0.03662109374552965, 0.01473426818929156};

constexpr double kMoonLastRate = 0.03247124189756892;  // rad/day

const CoordinateTerms kTerms[2][3] = {
    {{kMoonX, kMoonLastRate}, {kMoonY, kMoonLastRate}, {kMoonZ, kMoonLastRate}},
    {{kSunX, 0.13068797260451684}, {kSunY, 0.12721254737808807}, {kSunZ, 0.1273923107526877}},
};

}  // namespace

const CoordinateTerms& terms(int bodyIndex, int coordinate) noexcept { return kTerms[bodyIndex][coordinate]; }

int segmentOf(double mjd) noexcept {
  const int k = static_cast<int>(std::floor((mjd - kFirstMjd) * (1.0 / kSegmentDays))) + 1;
  return std::clamp(k, 1, kSegments);
}

double evaluate(const CoordinateTerms& t, std::span<const double> c, double dt) noexcept {
  double value = c[0] + c[1] * dt;
  std::size_t k = 2;
  for (const double f : t.frequencies) {
    const double arg = kTwoPi * f * dt;
    value += c[k] * std::sin(arg) + c[k + 1] * std::cos(arg);
    k += 2;
  }
  const double arg = t.lastRate * dt;
  value += c[k] * std::sin(arg) + c[k + 1] * std::cos(arg);
  return value;
}

}  // namespace kesta::fitspec
