#pragma once
// Solar radiation pressure with the Earth's cylindrical shadow, as a force
// term (forces/radiation_pressure.h): the Sun from the satellite's planet
// positions, the satellite's own shadow model (1 unless changed).

#include "kesta/forces/force_term.h"
#include "kesta/forces/force_terms.h"
#include "kesta/forces/radiation_pressure.h"

namespace kesta {

class RadiationPressureTerm final : public ForceTerm {
 public:
  explicit RadiationPressureTerm(const ForceTermSources& sources) : planets_(&sources.planets) {}

  bool configure(const ForceParameters& parameters) override {
    reflectivity_ = parameters.reflectivity;
    areaToMassM2PerKg_ = parameters.srpAreaToMassM2PerKg;
    return parameters.switchedOn(kSwitchSrp);
  }

  Vec3 accelerationMS2(double mjdUtc, const Vec3& rKm, const Vec3& /*vKmS*/) override {
    return solar_radiation_pressure(*planets_, shadow_, mjdUtc, rKm, reflectivity_,
                                    areaToMassM2PerKg_);
  }

  // This satellite's shadow model.
  RadiationPressureSettings& shadow() noexcept { return shadow_; }

 private:
  PlanetPositions* planets_;
  RadiationPressureSettings shadow_;
  double reflectivity_ = 0.0;
  double areaToMassM2PerKg_ = 0.0;
};

}  // namespace kesta
