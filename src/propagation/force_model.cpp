#include "kesta/propagation/force_model.h"

#include "kesta/forces/drag_term.h"
#include "kesta/forces/gravity_field_term.h"
#include "kesta/forces/radiation_pressure_term.h"
#include "kesta/forces/relativity_term.h"
#include "kesta/forces/third_body_term.h"

namespace kesta {

namespace {

template <class Term>
std::unique_ptr<ForceTerm> makeTerm(const ForceTermSources& sources) {
  return std::make_unique<Term>(sources);
}

struct ForceTermRegistration {
  std::unique_ptr<ForceTerm> (*make)(const ForceTermSources&);
  // When this is the first term switched on, the sum begins with its value
  // instead of adding it to zero. True only for the gravity field, whose
  // value has always been the start of the sum: 0.0 + x is not x for
  // x = -0.0, so this keeps every bit of the results. A new term: false.
  bool valueStartsSum;
};

// The force terms of every model, in summation order: the order fixes the
// rounding of the sum, so a new term goes at the end. A new term is a class
// deriving from ForceTerm in a header of its own, constructible from
// ForceTermSources, plus one line here.
constexpr ForceTermRegistration kForceTerms[] = {
    {&makeTerm<GravityFieldTerm>, true},        // order not 0 or 1
    {&makeTerm<RadiationPressureTerm>, false},  // K_SRP
    {&makeTerm<DragTerm>, false},               // K_drag
    {&makeTerm<ThirdBodyTerm>, false},          // K_lunar or K_solor (with their tides)
    {&makeTerm<RelativityTerm>, false},         // K_PN
};

}  // namespace

ForceModel::ForceModel(RunContext& context, const ForceParameters& parameters)
    : context_(&context), planets_(context.console(), &context.planetaryEphemeris()) {
  const ForceTermSources sources{context, planets_};
  terms_.reserve(std::size(kForceTerms));
  for (const ForceTermRegistration& registration : kForceTerms) {
    terms_.push_back(registration.make(sources));
  }
  active_.reserve(terms_.size());
  setParameters(parameters);
}

ForceModel::~ForceModel() = default;

void ForceModel::setParameters(const ForceParameters& parameters) noexcept {
  parameters_ = parameters;
  active_.clear();
  firstStartsSum_ = false;
  for (std::size_t k = 0; k < terms_.size(); ++k) {
    if (!terms_[k]->configure(parameters_)) continue;
    if (active_.empty()) firstStartsSum_ = kForceTerms[k].valueStartsSum;
    active_.push_back(terms_[k].get());  // within the reserved room
  }
}

Vec3 ForceModel::accelerationMS2(double mjdUtc, const Vec3& rKm, const Vec3& vKmS) {
  Vec3 sumMS2{0.0, 0.0, 0.0};
  std::size_t k = 0;
  if (firstStartsSum_) {
    sumMS2 = active_[0]->accelerationMS2(mjdUtc, rKm, vKmS);
    k = 1;
  }
  for (; k < active_.size(); ++k) {
    const Vec3 termMS2 = active_[k]->accelerationMS2(mjdUtc, rKm, vKmS);
    sumMS2[0] += termMS2[0];
    sumMS2[1] += termMS2[1];
    sumMS2[2] += termMS2[2];
  }
  return sumMS2;
}

}  // namespace kesta
