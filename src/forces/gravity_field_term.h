#pragma once
// The Earth's gravity field beyond the central term, as a force term: the
// field of the run context (forces/gravity.h) to the satellite's degree,
// with tesseral terms when K_tesseral is 1.

#include "kesta/forces/force_term.h"
#include "kesta/forces/force_terms.h"

namespace kesta {

class GravityFieldTerm final : public ForceTerm {
 public:
  explicit GravityFieldTerm(const ForceTermSources& sources) : context_(&sources.context) {}

  // Orders 0 and 1 carry no field term beyond the central one; every other
  // value, a negative one included, asks the field model (which rejects it).
  bool configure(const ForceParameters& parameters) override {
    order_ = parameters.gravityOrder;
    tesseral_ = parameters.switches[kSwitchTesseral];
    return order_ != 0 && order_ != 1;
  }

  Vec3 accelerationMS2(double mjdUtc, const Vec3& rKm, const Vec3& /*vKmS*/) override {
    return aspherical_perturbation(*context_, mjdUtc, order_, tesseral_, rKm);
  }

 private:
  RunContext* context_;
  int order_ = 0;
  int tesseral_ = 0;
};

}  // namespace kesta
