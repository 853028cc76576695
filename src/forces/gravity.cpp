// Loading of the gravity coefficient files and the gravity field of a run:
// lazy load, order check, rotation to and from the Earth-fixed frame.
#include "kesta/forces/gravity.h"

#include <ostream>
#include <string>
#include <utility>

#include "kesta/core/constants.h"
#include "kesta/forces/force_terms.h"
#include "kesta/context/run_context.h"

namespace kesta {

namespace {

// The model-1 path as used: cut to the 50-character setting, trailing blanks removed.
std::string trimmedGravityFile(const std::string& text) {
  std::string path = text.substr(0, 50);
  const auto last = path.find_last_not_of(' ');
  path.erase(last == std::string::npos ? 0 : last + 1);
  return path;
}

// Reported on every call with an order above 50; the sums are then limited
// to degree 50.
void reportGravityOrder(int order, std::ostream& messages) {
  if (order >= kGravityMaxDegree + 1) {
    messages << " Invalid order @subroutine aspherical_perturbation\n"
             << " order = " << order << " while maximum is 50\n";
  }
}

}  // namespace

GravityField::GravityField(GravitySettings settings, std::ostream& messages)
    : settings_(std::move(settings)), messages_(&messages) {}

GravityField::GravityField(const GravityCoefficients& coeffs, std::ostream& messages)
    : messages_(&messages), loaded_(true), coeffs_(std::make_shared<const GravityCoefficients>(coeffs)) {}

GravityField::GravityField(std::shared_ptr<const GravityCoefficients> coeffs, std::ostream& messages)
    : messages_(&messages), loaded_(true), coeffs_(std::move(coeffs)) {}

const GravityCoefficients& GravityField::coefficients() const {
  static const GravityCoefficients kZero;
  return coeffs_ ? *coeffs_ : kZero;
}

void GravityField::load() {
  // Marked loaded whatever happens: an unknown model leaves the field zero
  // for the whole run, and a defective file ends the run by its exception.
  loaded_ = true;
  switch (settings_.gravityModel) {
    case 1:
      coeffs_ = std::make_shared<const GravityCoefficients>(
          load_gravity_model1(trimmedGravityFile(settings_.gravityFile)));
      break;
    case 2:
      coeffs_ = std::make_shared<const GravityCoefficients>(load_gravity_model2(
          defaultDataFile(data_file::kGravityZonal), defaultDataFile(data_file::kGravityTesseral)));
      break;
    default:
      *messages_ << " Invalid gravity model @ subroutine aspherical_perturbation\n"
                 << " gravityModel = " << settings_.gravityModel << "\n";
      break;
  }
}

void GravityField::checkOrder(int order) const { reportGravityOrder(order, *messages_); }

void GravityField::prepare(int order) {
  checkOrder(order);
  if (!loaded_) load();
}

Vec3 GravityField::perturbation(const Mat3& M_inertialToFixed, int order, int K_tesseral,
                                const Vec3& rKm) {
  prepare(order);
  return evaluate(M_inertialToFixed, order, K_tesseral, rKm);
}

Vec3 GravityField::evaluate(const Mat3& M, int order, int K_tesseral, const Vec3& rKm) const {
  return gravityPerturbation(coefficients(), M, order, K_tesseral, rKm);
}

Vec3 gravityPerturbation(const GravityCoefficients& coeffs, const Mat3& M, int order, int K_tesseral,
                         const Vec3& rKm) {
  const Vec3 rFixed = multiply(M, scaled(rKm, kEarthRadiiPerKm));
  const Vec3 aFixed = gravityAccelerationFixed(coeffs, order, K_tesseral == 1, rFixed);
  // Back to the inertial frame with the transpose, then to m/s^2.
  return scaled(multiplyTransposed(M, aFixed), kMS2PerAccelerationUnit);
}

// The order lines and the coefficient load come before the rotation (which
// may read the Earth-orientation and nutation files), as in
// GravityField::perturbation. The coefficients are the data context's, the
// rotation this context's own.
Vec3 aspherical_perturbation(RunContext& context, double mjdUtc, int order, int K_tesseral,
                             const Vec3& rKm) {
  reportGravityOrder(order, context.console());
  const GravityCoefficients& coeffs = context.data().gravity();
  return gravityPerturbation(coeffs, context.inertialToFixed(mjdUtc), order, K_tesseral, rKm);
}

}  // namespace kesta
