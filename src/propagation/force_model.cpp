#include "kesta/propagation/force_model.h"

namespace kesta {

ForceTerms defaultForceTerms() {
  return {&defaultRunContext(), &defaultAtmosphereState(), &defaultRadiationPressureSettings(),
          &defaultPlanetPositions()};
}

ForceModel::ForceModel(RunContext& context, const ForceParameters& parameters)
    : atmosphere(context.densityProfileDirectory(), &context.console(), &context.densityProfiles()),
      planets(context.console(), &context.planetaryEphemeris()),
      context_(&context) {
  settings.assign(parameters);
}

}  // namespace kesta
