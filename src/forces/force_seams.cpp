// Force terms not yet available return zero here; each is removed from this
// file when its model lands in its own source file.
#include "forces/force_terms.h"

namespace kesta {

Vec3 solar_radiation_pressure(double, const Vec3&, double, double) { return {0.0, 0.0, 0.0}; }

Vec3 atmospherical_drag_perturbation(double, const Vec3&, const Vec3&, double, double, double,
                                     double) {
  return {0.0, 0.0, 0.0};
}

Vec3 third_body_perturbation(double, const Vec3&, int, int, int, int) { return {0.0, 0.0, 0.0}; }

}  // namespace kesta
