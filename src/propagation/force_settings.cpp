/*
 * Copies eight force switches and six scalar parameters into ForceSettings fields, reads the
 * switches back in the same order, tests whether any force term is active, and hands out one
 * shared instance. Both assign overloads fill every field, so a later assign overwrites all
 * earlier values.
 */
#include "kesta/propagation/force_settings.h"

namespace kesta {

// Switch order is fixed: index 0 tesseral, 1 lunar, 2 lunar tide, 3 solar, 4 solar tide, 5 SRP, 6
// drag, 7 K_PN; switches() returns them in that order.
void ForceSettings::assign(const ForceSwitches& switches, int gravityOrder, double dragCoefficient,
                           double dragAreaToMass, double solarFlux, double geomagneticIndex,
                           double surfaceReflectivity, double srpAreaToMass) noexcept {
  K_tesseral = switches[0];
  K_lunar = switches[1];
  K_lunarTide = switches[2];
  K_solor = switches[3];
  K_solarTide = switches[4];
  K_SRP = switches[5];
  K_drag = switches[6];
  K_PN = switches[7];
  order = gravityOrder;
  Cd = dragCoefficient;
  amrDrag = dragAreaToMass;
  F107 = solarFlux;
  Ap = geomagneticIndex;
  reflectivity = surfaceReflectivity;
  amrSRP = srpAreaToMass;
}

void ForceSettings::assign(const ForceParameters& p) noexcept {
  assign(p.switches, p.gravityOrder, p.dragCoefficient, p.dragAreaToMassM2PerKg, p.f107, p.ap,
         p.reflectivity, p.srpAreaToMassM2PerKg);
}

ForceSwitches ForceSettings::switches() const noexcept {
  return {K_tesseral, K_lunar, K_lunarTide, K_solor, K_solarTide, K_SRP, K_drag, K_PN};
}

// A gravity order of 0 or 1 counts as no gravity term, but order 2 counts. A switch counts only
// when it equals exactly 1.
bool ForceSettings::anyForceTerm() const noexcept {
  // The tide switches act only through a body switch, so they are not listed.
  return (order != 0 && order != 1) || K_SRP == 1 || K_drag == 1 || K_lunar == 1 ||
         K_solor == 1 || K_PN == 1;
}

// Built on first call and returned by reference, so every caller reads and changes the same
// settings.
ForceSettings& defaultForceSettings() {
  static ForceSettings settings;
  return settings;
}

}  // namespace kesta
