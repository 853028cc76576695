#pragma once
// The post-Newtonian correction of the Earth's field, as a force term
// (relativity_perturbation, forces/force_terms.h). On when K_PN is 1.

#include "kesta/forces/force_term.h"
#include "kesta/forces/force_terms.h"

namespace kesta {

class RelativityTerm final : public ForceTerm {
 public:
  explicit RelativityTerm(const ForceTermSources& /*sources*/) {}

  bool configure(const ForceParameters& parameters) override {
    return parameters.switchedOn(kSwitchPostNewton);
  }

  Vec3 accelerationMS2(double /*mjdUtc*/, const Vec3& rKm, const Vec3& vKmS) override {
    return relativity_perturbation(rKm, vKmS);
  }
};

}  // namespace kesta
