// The forms without a context of the forces layer's routines that use the
// run context: one-line wrappers over defaultRunContext().
#include "kesta/context/run_context.h"
#include "kesta/forces/force_terms.h"

namespace kesta {

Vec3 aspherical_perturbation(double mjdUtc, int order, int K_tesseral, const Vec3& rKm) {
  return aspherical_perturbation(defaultRunContext(), mjdUtc, order, K_tesseral, rKm);
}

}  // namespace kesta
