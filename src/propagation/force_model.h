#pragma once
// The force model of one satellite: its switches and parameters, the density
// profile chosen for its F10.7 and Ap, its shadow model, its Sun and Moon
// position cache and the element kind of its last integration call, over a
// run context that supplies the shared tables (forces/run_context.h).
//
// Give every satellite its own model: two satellites predicted one after the
// other, or on two threads (each with its own context), then do not disturb
// each other. A model is used by one thread at a time, the thread of its
// context.
//
//   kesta::RunContext context;                       // or defaultRunContext()
//   kesta::ForceParameters parameters{.switches = {1, 1, 1, 1, 1, 1, 1, 1},
//                                     .gravityOrder = 50, .dragCoefficient = 2.2,
//                                     .dragAreaToMassM2PerKg = 0.02, .f107 = 150, .ap = 15,
//                                     .reflectivity = 0.3, .srpAreaToMassM2PerKg = 0.02};
//   kesta::ForceModel model(context, parameters);
//   kesta::integrateOrbit(model, 3, x, t0MjdUtc, deltaDays, xOut);   // integrator.h

#include "kesta/bodies/planets.h"
#include "kesta/forces/atmosphere.h"
#include "kesta/forces/radiation_pressure.h"
#include "kesta/context/run_context.h"
#include "kesta/propagation/force_settings.h"

namespace kesta {

// Where the force terms take their run state from: the context (gravity
// field, rotation, ephemeris) and the parts that belong to one satellite.
// A view; it owns nothing. Either every pointer is set, or none is: the
// empty view ForceTerms{} stands for the program's defaults, which the forms
// of the equations of motion without a model use, and which are made only
// when a force term is first evaluated.
struct ForceTerms {
  RunContext* context = nullptr;
  AtmosphereState* atmosphere = nullptr;
  const RadiationPressureSettings* radiation = nullptr;
  PlanetPositions* planets = nullptr;
};

// The program's defaults: defaultRunContext(), defaultAtmosphereState(),
// defaultRadiationPressureSettings() and defaultPlanetPositions().
ForceTerms defaultForceTerms();

class ForceModel {
 public:
  // A model over `context` with the given parameters: a density profile not
  // chosen yet (read on the first drag evaluation through the context's
  // profile cache), shadow model 1, an empty position cache on the
  // context's planetary ephemeris, last element kind 3. Messages go to the
  // context's console.
  explicit ForceModel(RunContext& context, const ForceParameters& parameters = {});

  RunContext& context() const noexcept { return *context_; }
  ForceTerms terms() noexcept { return {context_, &atmosphere, &radiation, &planets}; }

  ForceSettings settings;               // switches, order, parameters, last element kind
  AtmosphereState atmosphere;           // this satellite's density profile
  RadiationPressureSettings radiation;  // this satellite's shadow model
  PlanetPositions planets;              // Sun and Moon for this satellite, with its cache

 private:
  RunContext* context_;
};

}  // namespace kesta
