#pragma once
// Settings of the integration in progress: the force switches, the gravity
// order and the force parameters that the rates functions read, plus the
// element kind of the last integration call (which selects the altitude
// guard of the next call).
//
// Not thread-safe: one integration at a time per instance. The program uses
// one default instance (defaultForceSettings()); tests build their own.

#include <array>

namespace kesta {

// The eight switches in the order K_tesseral, K_lunar, K_lunarTide, K_solor,
// K_solarTide, K_SRP, K_drag, K_PN; a switch is on only when it is exactly 1.
using ForceSwitches = std::array<int, 8>;

// The force parameters of one satellite, as the integrator takes them.
struct ForceParameters {
  ForceSwitches switches{};            // K_tesseral, K_lunar, ..., K_PN (on when exactly 1)
  int gravityOrder = 0;                // degree of the field; 0 and 1 mean no field term
  double dragCoefficient = 0.0;        // Cd
  double dragAreaToMassM2PerKg = 0.0;  // area-to-mass ratio for drag, m^2/kg
  double f107 = 0.0;                   // solar flux index F10.7
  double ap = 0.0;                     // geomagnetic index Ap
  double reflectivity = 0.0;           // 0 absorbs, 1 doubles the radiation pressure
  double srpAreaToMassM2PerKg = 0.0;   // area-to-mass ratio for radiation pressure, m^2/kg
};

class ForceSettings {
 public:
  int K_tesseral = 0;
  int K_lunar = 0;
  int K_lunarTide = 0;
  int K_solor = 0;
  int K_solarTide = 0;
  int K_SRP = 0;
  int K_drag = 0;
  int K_PN = 0;
  int order = 0;            // gravity-field degree; 0 and 1 mean no field term
  double Cd = 0.0;          // drag coefficient
  double amrDrag = 0.0;     // area-to-mass ratio for drag, m^2/kg
  double F107 = 0.0;        // solar flux index
  double Ap = 0.0;          // geomagnetic index
  double reflectivity = 0.0;
  double amrSRP = 0.0;      // area-to-mass ratio for radiation pressure, m^2/kg
  int lastKind = 3;         // element kind of the last integration call

  // Copies the switches, the order and the six force parameters.
  void assign(const ForceSwitches& switches, int gravityOrder, double dragCoefficient,
              double dragAreaToMass, double solarFlux, double geomagneticIndex,
              double surfaceReflectivity, double srpAreaToMass) noexcept;

  // The same from one parameter set.
  void assign(const ForceParameters& parameters) noexcept;

  // The switches as an array, in the order of ForceSwitches.
  ForceSwitches switches() const noexcept;

  // True when at least one force term would be evaluated (the gravity field
  // for an order other than 0 and 1, or any term switched on); when false the
  // perturbing acceleration is exactly zero whatever the state.
  bool anyForceTerm() const noexcept;
};

// The program's settings, filled by every integration call.
ForceSettings& defaultForceSettings();

}  // namespace kesta
