#pragma once
// The force model of one satellite: its force parameters, its force terms
// (each with its own run state: the density profile chosen for its F10.7 and
// Ap, its shadow model), its Sun and Moon positions with their cache, and
// the element kind of its last integration call, over a run context that
// supplies the shared tables (forces/run_context.h).
//
// Give every satellite its own model: two satellites predicted one after the
// other, or on two threads (each with its own context), then do not disturb
// each other. A model is used by one thread at a time, the thread of its
// context.
//
//   kesta::RunContext context(std::cout);            // or defaultRunContext()
//   kesta::ForceParameters parameters{.switches = {1, 1, 1, 1, 1, 1, 1, 1},
//                                     .gravityOrder = 50, .dragCoefficient = 2.2,
//                                     .dragAreaToMassM2PerKg = 0.02, .f107 = 150, .ap = 15,
//                                     .reflectivity = 0.3, .srpAreaToMassM2PerKg = 0.02};
//   kesta::ForceModel model(context, parameters);
//   kesta::integrateOrbit(model, 3, x, t0MjdUtc, deltaDays, xOut);   // integrator.h
//
// The terms and their summation order are the table in force_model.cpp: a
// new term is a class deriving from ForceTerm (forces/force_term.h) in a
// header of its own, plus its line in that table.

#include <memory>
#include <stdexcept>
#include <vector>

#include "kesta/bodies/planets.h"
#include "kesta/forces/force_parameters.h"
#include "kesta/forces/force_term.h"
#include "kesta/context/run_context.h"
#include "kesta/propagation/force_settings.h"

namespace kesta {

class ForceModel {
 public:
  // A model over `context` with the given parameters: every term made (a
  // density profile not chosen yet, read on the first drag evaluation through
  // the context's profile cache; shadow model 1), an empty position cache on
  // the context's planetary ephemeris, last element kind 3. Messages go to
  // the context's console.
  explicit ForceModel(RunContext& context, const ForceParameters& parameters = {});
  ~ForceModel();
  // The terms hold on to the model's parts: a model stays where it is made.
  ForceModel(const ForceModel&) = delete;
  ForceModel& operator=(const ForceModel&) = delete;

  RunContext& context() const noexcept { return *context_; }
  const ForceParameters& parameters() const noexcept { return parameters_; }

  // Replaces the parameters and switches the terms on and off accordingly.
  // Each term keeps its run state (a density profile once read stays).
  // Allocates nothing.
  void setParameters(const ForceParameters& parameters) noexcept;

  // True when at least one term is switched on (the gravity field for an
  // order other than 0 and 1, or any other term); when false the perturbing
  // acceleration is exactly zero whatever the state.
  bool anyForceTerm() const noexcept { return !active_.empty(); }

  // Sum of the switched-on terms in m/s^2, inertial axes, in the order of the
  // table (gravity field, radiation pressure, drag, third bodies with tides,
  // post-Newtonian); the order fixes the rounding of the sum. Epoch as a
  // fractional UTC MJD (days), position in km, velocity in km/s, inertial.
  // Zero when no term is on. Allocates nothing once the data are loaded.
  Vec3 accelerationMS2(double mjdUtc, const Vec3& rKm, const Vec3& vKmS);

  // The model's term of class Term (every registered term exists, on or off).
  template <class Term>
  Term& term() {
    for (const auto& t : terms_) {
      if (auto* found = dynamic_cast<Term*>(t.get())) return *found;
    }
    throw std::logic_error("ForceModel::term: no such term");
  }

  // This satellite's Sun and Moon positions, shared by its terms.
  PlanetPositions& planets() noexcept { return planets_; }

  ForceSettings settings;  // the element kind of the last integration call

 private:
  RunContext* context_;
  ForceParameters parameters_;
  PlanetPositions planets_;
  // Every registered term in summation order, and the switched-on ones (the
  // room for all of them is reserved, so switching allocates nothing).
  std::vector<std::unique_ptr<ForceTerm>> terms_;
  std::vector<ForceTerm*> active_;
  // True when the first switched-on term's value starts the sum as it is
  // (see the table in force_model.cpp).
  bool firstStartsSum_ = false;
};

}  // namespace kesta
