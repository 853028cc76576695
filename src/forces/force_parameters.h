#pragma once
// The force parameters of one satellite: the eight switches, the gravity
// degree and the six coefficients of the drag and radiation-pressure terms.
// The one bundle the force model and its terms take; a satellite record's
// fields become one at the edge (forceParametersOf, satellite layer).

#include <array>

namespace kesta {

// The eight switches in the order K_tesseral, K_lunar, K_lunarTide, K_solor,
// K_solarTide, K_SRP, K_drag, K_PN; a switch is on only when it is exactly 1.
using ForceSwitches = std::array<int, 8>;

// Positions in ForceSwitches (and in TYPE_SATELLITE::forceSwitches).
enum ForceSwitch : int {
  kSwitchTesseral = 0,
  kSwitchLunar = 1,
  kSwitchLunarTide = 2,
  kSwitchSolar = 3,
  kSwitchSolarTide = 4,
  kSwitchSrp = 5,
  kSwitchDrag = 6,
  kSwitchPostNewton = 7,
};

struct ForceParameters {
  ForceSwitches switches{};            // K_tesseral, K_lunar, ..., K_PN (on when exactly 1)
  int gravityOrder = 0;                // degree of the field; 0 and 1 mean no field term
  double dragCoefficient = 0.0;        // Cd
  double dragAreaToMassM2PerKg = 0.0;  // area-to-mass ratio for drag, m^2/kg
  double f107 = 0.0;                   // solar flux index F10.7
  double ap = 0.0;                     // geomagnetic index Ap
  double reflectivity = 0.0;           // 0 absorbs, 1 doubles the radiation pressure
  double srpAreaToMassM2PerKg = 0.0;   // area-to-mass ratio for radiation pressure, m^2/kg

  bool switchedOn(ForceSwitch which) const noexcept { return switches[which] == 1; }

  friend bool operator==(const ForceParameters&, const ForceParameters&) = default;
};

}  // namespace kesta
