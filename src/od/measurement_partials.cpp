#include "kesta/od/measurement_partials.h"

#include <cmath>

#include "kesta/core/constants.h"

namespace kesta {

namespace {

struct LineOfSight {
  double dr[3];
  double dv[3];
  double rho;
  double rhoXY;
  double rhoDot;
};

LineOfSight lineOfSight(const State6& sT, const State6& sS) {
  LineOfSight l{};
  for (int c = 0; c < 3; ++c) {
    l.dr[c] = sT[c] - sS[c];
    l.dv[c] = sT[c + 3] - sS[c + 3];
  }
  l.rho = std::sqrt(l.dr[0] * l.dr[0] + l.dr[1] * l.dr[1] + l.dr[2] * l.dr[2]);
  l.rhoXY = std::hypot(l.dr[0], l.dr[1]);
  l.rhoDot = l.rho > 0.0 ? (l.dv[0] * l.dr[0] + l.dv[1] * l.dr[1] + l.dv[2] * l.dr[2]) / l.rho : 0.0;
  return l;
}

// An angle difference wrapped into (-pi, pi].
double wrapAngle(double d) {
  d = std::remainder(d, kTwoPi);
  if (d <= -kPi) d += kTwoPi;
  return d;
}

}  // namespace

int measurementComponents(int obsType) noexcept {
  switch (obsType) {
    case 11: return 2;
    case 12: return 4;
    case 13: return 1;
    case 14: return 6;
    case 15: return 3;
    case 16: return 2;
    case 17: return 2;
    default: return 0;
  }
}

std::array<bool, kMaxMeasurementComponents> usedComponents(int obsType) noexcept {
  std::array<bool, kMaxMeasurementComponents> used{};
  const int k = measurementComponents(obsType);
  for (int j = 0; j < k; ++j) used[j] = true;
  if (obsType == 12) used[0] = used[1] = false;
  if (obsType == 16) used[0] = used[1] = false;
  return used;
}

MeasurementValues computeObservation(int obsType, const State6& sT, const State6& sS) noexcept {
  MeasurementValues y{};
  const LineOfSight l = lineOfSight(sT, sS);
  switch (obsType) {
    case 11: {
      double ra = l.rhoXY > 0.0 ? std::atan2(l.dr[1], l.dr[0]) : 0.0;
      if (ra < 0.0) ra += kTwoPi;
      y[0] = ra;
      y[1] = l.rho > 0.0 ? std::asin(std::fmax(-1.0, std::fmin(1.0, l.dr[2] / l.rho))) : 0.0;
      break;
    }
    case 12:
      y[2] = l.rho;
      y[3] = l.rhoDot;
      break;
    case 13:
      y[0] = l.rho;
      break;
    case 14:
      for (int c = 0; c < 6; ++c) y[c] = sT[c];
      break;
    case 15:
      for (int c = 0; c < 3; ++c) y[c] = sT[c];
      break;
    case 17:
      y[0] = l.rho;
      y[1] = l.rhoDot;
      break;
    default:
      break;
  }
  return y;
}

MeasurementValues observationResidual(int obsType, const MeasurementValues& observed,
                                      const MeasurementValues& computed) noexcept {
  MeasurementValues r{};
  const auto used = usedComponents(obsType);
  for (int j = 0; j < kMaxMeasurementComponents; ++j) {
    if (used[j]) r[j] = observed[j] - computed[j];
  }
  if (obsType == 11) {
    r[0] = wrapAngle(r[0]) * std::cos(computed[1]);
    r[1] = wrapAngle(r[1]);
  }
  return r;
}

MeasurementRows calDYDR(int obsType, const State6& sT, const State6& sS) noexcept {
  MeasurementRows H{};
  const LineOfSight l = lineOfSight(sT, sS);
  auto rangeRow = [&](std::array<double, 6>& row) {
    if (l.rho <= 0.0) return;
    for (int c = 0; c < 3; ++c) row[c] = l.dr[c] / l.rho;
  };
  auto rateRow = [&](std::array<double, 6>& row) {
    if (l.rho <= 0.0) return;
    for (int c = 0; c < 3; ++c) {
      const double u = l.dr[c] / l.rho;
      row[c] = (l.dv[c] - l.rhoDot * u) / l.rho;
      row[c + 3] = u;
    }
  };
  switch (obsType) {
    case 11:
      if (l.rhoXY > 0.0) {
        const double d1 = l.rhoXY * l.rho;
        H[0][0] = -l.dr[1] / d1;
        H[0][1] = l.dr[0] / d1;
        const double d2 = l.rhoXY * l.rho * l.rho;
        H[1][0] = -l.dr[0] * l.dr[2] / d2;
        H[1][1] = -l.dr[1] * l.dr[2] / d2;
        H[1][2] = l.rhoXY * l.rhoXY / d2;
      }
      break;
    case 12:
      rangeRow(H[2]);
      rateRow(H[3]);
      break;
    case 13:
      rangeRow(H[0]);
      break;
    case 14:
      for (int c = 0; c < 6; ++c) H[c][c] = 1.0;
      break;
    case 15:
      for (int c = 0; c < 3; ++c) H[c][c] = 1.0;
      break;
    case 17:
      rangeRow(H[0]);
      rateRow(H[1]);
      break;
    default:
      break;
  }
  return H;
}

}  // namespace kesta
