/*
 * Computes each observation type's values, and their derivatives with respect to the target's
 * Cartesian state, from the line of sight between target and tracker, and binds them by type code
 * in one constant table. The lookups search that table. computeObservation and calDYDR dispatch
 * through the entry they find. observationResidual combines the observation-type descriptor (which
 * components are fitted and which wrap as angles) with the entry's optional residual scaling.
 */
#include "kesta/od/measurement_partials.h"

#include <cmath>

#include "kesta/core/constants.h"

namespace kesta {

namespace {

// Relative geometry shared by the models that use the tracker: position and velocity differences,
// range, its x-y projection and range rate.
struct LineOfSight {
  double dr[3];
  double dv[3];
  double rho;
  double rhoXY;
  double rhoDot;
};

// At rho = 0, rhoDot is set to 0 instead of dividing by zero, and the range and rate rows then
// stay zero as well.
LineOfSight lineOfSight(const State6& sT, const State6& sS) noexcept {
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
double wrapAngle(double d) noexcept {
  // std::remainder returns a value in [-pi, pi], and the next line moves -pi to +pi. Example: d =
  // 3 pi / 2 gives -pi / 2, and d = -pi gives pi.
  d = std::remainder(d, kTwoPi);
  if (d <= -kPi) d += kTwoPi;
  return d;
}

// Rows of the range and the range rate along the line of sight; zero at
// rho = 0.
void rangeRow(const LineOfSight& l, std::array<double, 6>& row) noexcept {
  if (l.rho <= 0.0) return;
  // Range does not depend on velocity, so columns 3 to 5 keep the zeros the caller's row already
  // holds.
  for (int c = 0; c < 3; ++c) row[c] = l.dr[c] / l.rho;
}

void rateRow(const LineOfSight& l, std::array<double, 6>& row) noexcept {
  if (l.rho <= 0.0) return;
  for (int c = 0; c < 3; ++c) {
    const double u = l.dr[c] / l.rho;
    // The derivative of rhoDot = dv . dr / rho with respect to position is (dv - rhoDot u) / rho;
    // with respect to velocity it is u.
    row[c] = (l.dv[c] - l.rhoDot * u) / l.rho;
    row[c + 3] = u;
  }
}

// ---- the models, one block per type ----

MeasurementValues raDecComputed(const State6& sT, const State6& sS) noexcept {
  const LineOfSight l = lineOfSight(sT, sS);
  MeasurementValues y{};
  // When dr lies along the z axis the direction in the x-y plane is undefined and right ascension
  // is set to 0. A negative atan2 result is shifted into [0, 2 pi).
  double ra = l.rhoXY > 0.0 ? std::atan2(l.dr[1], l.dr[0]) : 0.0;
  if (ra < 0.0) ra += kTwoPi;
  y[0] = ra;
  // The clamp keeps the ratio within asin's domain when rounding pushes it slightly past plus or
  // minus 1.
  y[1] = l.rho > 0.0 ? std::asin(std::fmax(-1.0, std::fmin(1.0, l.dr[2] / l.rho))) : 0.0;
  return y;
}

MeasurementRows raDecPartials(const State6& sT, const State6& sS) noexcept {
  const LineOfSight l = lineOfSight(sT, sS);
  MeasurementRows H{};
  // Row 0 is the right-ascension derivative already multiplied by cos dec = rhoXY / rho: -dy /
  // rhoXY^2 times rhoXY / rho gives -dy / (rhoXY rho). Both rows stay zero at rhoXY = 0.
  if (l.rhoXY > 0.0) {
    const double d1 = l.rhoXY * l.rho;
    H[0][0] = -l.dr[1] / d1;
    H[0][1] = l.dr[0] / d1;
    const double d2 = l.rhoXY * l.rho * l.rho;
    H[1][0] = -l.dr[0] * l.dr[2] / d2;
    H[1][1] = -l.dr[1] * l.dr[2] / d2;
    H[1][2] = l.rhoXY * l.rhoXY / d2;
  }
  return H;
}

// The right-ascension residual measured as an arc on the sky, like its row.
void raDecScaleResidual(MeasurementValues& r, const MeasurementValues& computed) noexcept {
  // This gives the residual the same cos dec factor that row 0 of raDecPartials carries. It uses
  // the computed declination, not the observed one.
  r[0] *= std::cos(computed[1]);
}

// Range and range rate as components `first` and `first + 1`.
template <int first>
MeasurementValues rangeAndRateComputed(const State6& sT, const State6& sS) noexcept {
  const LineOfSight l = lineOfSight(sT, sS);
  MeasurementValues y{};
  y[first] = l.rho;
  y[first + 1] = l.rhoDot;
  return y;
}

template <int first>
MeasurementRows rangeAndRatePartials(const State6& sT, const State6& sS) noexcept {
  const LineOfSight l = lineOfSight(sT, sS);
  MeasurementRows H{};
  rangeRow(l, H[first]);
  rateRow(l, H[first + 1]);
  return H;
}

MeasurementValues rangeComputed(const State6& sT, const State6& sS) noexcept {
  MeasurementValues y{};
  y[0] = lineOfSight(sT, sS).rho;
  return y;
}

MeasurementRows rangePartials(const State6& sT, const State6& sS) noexcept {
  MeasurementRows H{};
  rangeRow(lineOfSight(sT, sS), H[0]);
  return H;
}

// The first n components of the target's own state: the observer does not
// enter.
template <int n>
MeasurementValues ownStateComputed(const State6& sT, const State6&) noexcept {
  MeasurementValues y{};
  for (int c = 0; c < n; ++c) y[c] = sT[c];
  return y;
}

template <int n>
MeasurementRows ownStatePartials(const State6&, const State6&) noexcept {
  MeasurementRows H{};
  for (int c = 0; c < n; ++c) H[c][c] = 1.0;
  return H;
}

// Azimuth and elevation: no value and no derivative without the station's
// local frame.
MeasurementValues azElComputed(const State6&, const State6&) noexcept { return {}; }

MeasurementRows azElPartials(const State6&, const State6&) noexcept { return {}; }

// One entry per type, listed as codes 11 to 17. Only raDec has a residual scaling; the others
// leave it null.
constexpr MeasurementModel kModels[] = {
    {kObsRaDec, raDecComputed, raDecPartials, raDecScaleResidual},
    {kObsAzElRangeRate, rangeAndRateComputed<2>, rangeAndRatePartials<2>, nullptr},
    {kObsRange, rangeComputed, rangePartials, nullptr},
    {kObsPositionVelocity, ownStateComputed<6>, ownStatePartials<6>, nullptr},
    {kObsPosition, ownStateComputed<3>, ownStatePartials<3>, nullptr},
    {kObsAzEl, azElComputed, azElPartials, nullptr},
    {kObsRangeRangeRate, rangeAndRateComputed<0>, rangeAndRatePartials<0>, nullptr},
};

}  // namespace

std::span<const MeasurementModel> measurementModels() noexcept { return kModels; }

const MeasurementModel* findMeasurementModel(int obsType) noexcept {
  for (const MeasurementModel& m : kModels) {
    // A linear search that returns the first entry with the code.
    if (m.type == obsType) return &m;
  }
  return nullptr;
}

const MeasurementModel& measurementModel(int obsType) {
  const MeasurementModel* m = findMeasurementModel(obsType);
  if (m == nullptr) throw UnknownObservationType(obsType);
  return *m;
}

int measurementComponents(int obsType) noexcept {
  const ObservationTypeDescriptor* type = findObservationType(obsType);
  // The count comes from the observation-type table, not from the model table, so a type without a
  // model still reports its count.
  return type != nullptr ? type->componentCount : 0;
}

std::array<bool, kMaxMeasurementComponents> usedComponents(int obsType) noexcept {
  std::array<bool, kMaxMeasurementComponents> used{};
  const ObservationTypeDescriptor* type = findObservationType(obsType);
  if (type == nullptr) return used;
  // Entries at and beyond componentCount stay false.
  for (int j = 0; j < type->componentCount; ++j) used[j] = type->components[j].fitted;
  return used;
}

MeasurementValues computeObservation(int obsType, const State6& sT, const State6& sS) {
  return measurementModel(obsType).computed(sT, sS);
}

MeasurementValues observationResidual(int obsType, const MeasurementValues& observed,
                                      const MeasurementValues& computed) {
  const ObservationTypeDescriptor& type = observationType(obsType);
  const MeasurementModel& model = measurementModel(obsType);
  MeasurementValues r{};
  // Components that are not fitted stay 0 and so add nothing to a fit. Example of the wrap:
  // observed 0.1 and computed 2 pi - 0.1 differ by 0.2 - 2 pi, which wraps to 0.2.
  for (int j = 0; j < type.componentCount; ++j) {
    const ObservationComponent& component = type.components[j];
    if (!component.fitted) continue;
    r[j] = observed[j] - computed[j];
    if (component.wrapsAngle) r[j] = wrapAngle(r[j]);
  }
  // The scaling comes after the wrap, so it multiplies the wrapped difference.
  if (model.scaleResidual != nullptr) model.scaleResidual(r, computed);
  return r;
}

MeasurementRows calDYDR(int obsType, const State6& sT, const State6& sS) {
  return measurementModel(obsType).partials(sT, sS);
}

}  // namespace kesta
