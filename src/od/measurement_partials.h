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
// derivatives here: their components are marked unused (their computed
// value is 0 and they never enter a solution). For type 12 the range and
// range-rate rows are used; type 16 gives no usable component.
//
// Pure functions; reentrant.

#include <array>

#include "kesta/core/elements.h"

namespace kesta {

inline constexpr int kMaxMeasurementComponents = 6;

// Number of components per epoch (the access field Npe) of an observation
// type; 0 for a type outside 11-17.
int measurementComponents(int obsType) noexcept;

// Values of one epoch: the first K entries are used.
using MeasurementValues = std::array<double, kMaxMeasurementComponents>;

// Which components of a type carry derivatives (and so enter the
// estimation).
std::array<bool, kMaxMeasurementComponents> usedComponents(int obsType) noexcept;

// Computed values of type `obsType` (11-17) for the target state sT seen
// from sS (ignored for types 14 and 15). Right ascension lies in [0, 2 pi);
// at rhoXY = 0 it is 0. Unused components (azimuth, elevation) are 0; a
// type outside 11-17 gives zeros.
MeasurementValues computeObservation(int obsType, const State6& sT, const State6& sS) noexcept;

// Observed minus computed, component by component, for the used components
// (others are 0). Angle differences are wrapped into (-pi, pi]; the
// right-ascension difference is multiplied by the cosine of the computed
// declination, as its derivative row is (calDYDR), so that both measure an
// arc on the sky.
MeasurementValues observationResidual(int obsType, const MeasurementValues& observed,
                                      const MeasurementValues& computed) noexcept;

// H[row][column], rows the K components, columns the target's x, y, z, vx,
// vy, vz; rows beyond K and unused rows are zero.
using MeasurementRows = std::array<std::array<double, 6>, kMaxMeasurementComponents>;

// Derivatives of the computed values with respect to the target state:
//   11: row 1 (-dy, dx, 0, 0) / (rhoXY rho) (right ascension times cos dec),
//       row 2 (-dx dz, -dy dz, rhoXY^2, 0) / (rhoXY rho^2) (declination);
//       both zero at rhoXY = 0;
//   12: rows 1, 2 zero (unused); row 3 (u, 0); row 4 ((dv - rhoDot u) / rho, u);
//   13: (u, 0);
//   14: the 6 x 6 identity;
//   15: (I3, 0);
//   16 and any other type: zero.
// The derivatives with respect to the tracker's state are the negatives for
// types 11, 12, 13 and 17 and zero for 14, 15.
MeasurementRows calDYDR(int obsType, const State6& sT, const State6& sS) noexcept;

}  // namespace kesta
