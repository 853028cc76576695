#pragma once
// Measurement models of orbit determination: the computed value of each
// observation type from the Cartesian states of the observed satellite
// (target) and its observer (tracker), the observed-minus-computed residual,
// and the derivatives of the measurements with respect to the target's
// Cartesian state (calDYDR).
//
// States are (x, y, z, vx, vy, vz), inertial J2000, canonical units (Earth
// radius, velocity unit 7.905366149846076 km/s); angles in radians. With
// dr = r_T - r_S, dv = v_T - v_S, rho = |dr|, u = dr / rho,
// rhoDot = dv . u, rhoXY = sqrt(dx^2 + dy^2).
//
// Observation types and their K components:
//   11 right ascension, declination of dr (J2000)            K = 2
//   12 azimuth, elevation, range, range rate                 K = 4
//   13 range                                                 K = 1
//   14 position and velocity of the target                   K = 6
//   15 position of the target                                K = 3
//   16 azimuth, elevation                                    K = 2
//   17 range, range rate                                     K = 2
// Azimuth and elevation need the station's local frame and carry no
// derivatives here: their components are not fitted (observation_types.h;
// their computed value is 0 and they never enter a solution). For type 12
// the range and range-rate rows are used; type 16 gives no usable component.
//
// Each type has one entry in the table of measurement models
// (measurement_partials.cpp): its computed value and its derivatives, keyed
// by the type code of the observation-type table; a test checks that every
// observation type has its model. A code that is no type is refused
// (UnknownObservationType), never answered with zeros.
//
// Pure functions; reentrant.

#include <array>
#include <span>

#include "kesta/core/elements.h"
#include "kesta/observation/observation_types.h"

namespace kesta {

inline constexpr int kMaxMeasurementComponents = static_cast<int>(kMaxValuesPerEpoch);

// Values of one epoch: the first K entries are used.
using MeasurementValues = std::array<double, kMaxMeasurementComponents>;

// H[row][column], rows the K components, columns the target's x, y, z, vx,
// vy, vz; rows beyond K and unused rows are zero.
using MeasurementRows = std::array<std::array<double, 6>, kMaxMeasurementComponents>;

// The measurement model of one observation type.
struct MeasurementModel {
  ObservationType type;
  // Computed values of the target state sT seen from sS.
  MeasurementValues (*computed)(const State6& sT, const State6& sS) noexcept;
  // Derivatives of the computed values with respect to the target state.
  MeasurementRows (*partials)(const State6& sT, const State6& sS) noexcept;
  // Applied to the residual after the angle wrap, or null: the right
  // ascension difference times the cosine of the computed declination.
  void (*scaleResidual)(MeasurementValues& residual, const MeasurementValues& computed) noexcept;
};

// Every measurement model, in type-code order.
std::span<const MeasurementModel> measurementModels() noexcept;
// The model of a type code, or null for a code without one.
const MeasurementModel* findMeasurementModel(int obsType) noexcept;
// The model of a type code; throws UnknownObservationType for a code
// without one.
const MeasurementModel& measurementModel(int obsType);

// Number of components per epoch (the access field Npe) of an observation
// type; 0 for a code that is no type.
int measurementComponents(int obsType) noexcept;

// Which components of a type carry derivatives (and so enter the
// estimation); none for a code that is no type.
std::array<bool, kMaxMeasurementComponents> usedComponents(int obsType) noexcept;

// Computed values of type `obsType` for the target state sT seen from sS
// (ignored for types 14 and 15). Right ascension lies in [0, 2 pi); at
// rhoXY = 0 it is 0. Unused components (azimuth, elevation) are 0. Throws
// UnknownObservationType for a code that is no type.
MeasurementValues computeObservation(int obsType, const State6& sT, const State6& sS);

// Observed minus computed, component by component, for the used components
// (others are 0). Angle differences are wrapped into (-pi, pi]; the
// right-ascension difference is multiplied by the cosine of the computed
// declination, as its derivative row is (calDYDR), so that both measure an
// arc on the sky. Throws UnknownObservationType for a code that is no type.
MeasurementValues observationResidual(int obsType, const MeasurementValues& observed,
                                      const MeasurementValues& computed);

// Derivatives of the computed values with respect to the target state:
//   11: row 1 (-dy, dx, 0, 0) / (rhoXY rho) (right ascension times cos dec),
//       row 2 (-dx dz, -dy dz, rhoXY^2, 0) / (rhoXY rho^2) (declination);
//       both zero at rhoXY = 0;
//   12: rows 1, 2 zero (unused); row 3 (u, 0); row 4 ((dv - rhoDot u) / rho, u);
//   13: (u, 0);
//   14: the 6 x 6 identity;
//   15: (I3, 0);
//   16: zero;
//   17: (u, 0), ((dv - rhoDot u) / rho, u).
// The derivatives with respect to the tracker's state are the negatives for
// the types that depend on it (all but 14 and 15, the target's own state).
// Throws UnknownObservationType for a code that is no type.
MeasurementRows calDYDR(int obsType, const State6& sT, const State6& sS);

}  // namespace kesta
