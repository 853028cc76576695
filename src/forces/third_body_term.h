#pragma once
// Lunar and solar attraction with the solid-Earth tides they raise, as a
// force term (forces/third_body.h): the Moon and the Sun from the
// satellite's planet positions. On when K_lunar or K_solor is 1; a tide
// switch acts only with its body switch.

#include "kesta/forces/force_term.h"
#include "kesta/forces/force_terms.h"

namespace kesta {

class ThirdBodyTerm final : public ForceTerm {
 public:
  explicit ThirdBodyTerm(const ForceTermSources& sources) : planets_(&sources.planets) {}

  bool configure(const ForceParameters& parameters) override {
    lunar_ = parameters.switches[kSwitchLunar];
    lunarTide_ = parameters.switches[kSwitchLunarTide];
    solar_ = parameters.switches[kSwitchSolar];
    solarTide_ = parameters.switches[kSwitchSolarTide];
    return lunar_ == 1 || solar_ == 1;
  }

  Vec3 accelerationMS2(double mjdUtc, const Vec3& rKm, const Vec3& /*vKmS*/) override {
    return third_body_perturbation(*planets_, mjdUtc, rKm, lunar_, lunarTide_, solar_, solarTide_);
  }

 private:
  PlanetPositions* planets_;
  int lunar_ = 0;
  int lunarTide_ = 0;
  int solar_ = 0;
  int solarTide_ = 0;
};

}  // namespace kesta
