#pragma once
// Atmospheric drag, as a force term (forces/atmosphere.h): the satellite's
// own density profile, read from the run context's profile files on the
// first evaluation for its F10.7, Ap and altitude and kept for the life of
// the model (parameters set later do not choose another), and the Sun from
// the satellite's planet positions.

#include "kesta/forces/atmosphere.h"
#include "kesta/forces/force_term.h"
#include "kesta/forces/force_terms.h"
#include "kesta/context/run_context.h"

namespace kesta {

class DragTerm final : public ForceTerm {
 public:
  explicit DragTerm(const ForceTermSources& sources)
      : planets_(&sources.planets),
        atmosphere_(sources.context.densityProfileDirectory(), sources.context.console(),
                    &sources.context.densityProfiles()) {}

  bool configure(const ForceParameters& parameters) override {
    dragCoefficient_ = parameters.dragCoefficient;
    areaToMassM2PerKg_ = parameters.dragAreaToMassM2PerKg;
    f107_ = parameters.f107;
    ap_ = parameters.ap;
    return parameters.switchedOn(kSwitchDrag);
  }

  Vec3 accelerationMS2(double mjdUtc, const Vec3& rKm, const Vec3& vKmS) override {
    return atmospherical_drag_perturbation(atmosphere_, *planets_, mjdUtc, rKm, vKmS,
                                           dragCoefficient_, areaToMassM2PerKg_, f107_, ap_);
  }

  // This satellite's atmosphere model and density profile.
  AtmosphereState& atmosphere() noexcept { return atmosphere_; }

 private:
  PlanetPositions* planets_;
  AtmosphereState atmosphere_;
  double dragCoefficient_ = 0.0;
  double areaToMassM2PerKg_ = 0.0;
  double f107_ = 0.0;
  double ap_ = 0.0;
};

}  // namespace kesta
