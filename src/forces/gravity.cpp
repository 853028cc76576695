// Loading of the gravity coefficient files and the gravity field of a run:
// lazy load, order check, rotation to and from the Earth-fixed frame.
#include "kesta/forces/gravity.h"

#include <fstream>
#include <iostream>
#include <string>
#include <utility>

#include "kesta/core/constants.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"
#include "kesta/forces/force_terms.h"
#include "kesta/forces/run_context.h"
#include "kesta/orientation/orientation.h"

namespace kesta {

namespace {

// Opens a coefficient file read-only; throws DataFileError when it cannot be opened.
std::ifstream openCoefficientFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw DataFileError(path, "cannot be opened for reading");
  return in;
}

// Describes record `record` (1-based) holding degree n, order m, for messages.
std::string recordText(int record, int n, int m) {
  return "record " + std::to_string(record) + " (degree " + std::to_string(n) + ", order " +
         std::to_string(m) + ")";
}

// One free-format read statement of a coefficient file; turns the reader's
// failures into a DataFileError naming the file and the record.
void readRecord(std::istream& in, const std::string& path, int record, int n, int m,
                std::initializer_list<fortran::ReadTarget> targets) {
  try {
    fortran::listRead(in, targets);
  } catch (const fortran::EndOfInput&) {
    throw DataFileError(path, "ends early: " + recordText(record, n, m) + " is missing");
  } catch (const fortran::ReadError& e) {
    throw DataFileError(path, recordText(record, n, m) + " cannot be read: " + e.what());
  }
}

// The model-1 path as used: cut to the 50-character setting, trailing blanks removed.
std::string trimmedGravityFile(const std::string& text) {
  std::string path = text.substr(0, 50);
  const auto last = path.find_last_not_of(' ');
  path.erase(last == std::string::npos ? 0 : last + 1);
  return path;
}

}  // namespace

GravityCoefficients load_gravity_model1(const std::string& path) {
  GravityCoefficients coeffs;
  std::ifstream in = openCoefficientFile(path);
  int record = 0;
  for (int n = 2; n <= kGravityMaxDegree; ++n) {
    for (int m = 0; m <= n; ++m) {
      ++record;
      std::string degreeText;
      std::string orderText;
      double cnm = 0.0;
      double snm = 0.0;
      readRecord(in, path, record, n, m, {&degreeText, &orderText, &cnm, &snm});
      coeffs.set(n, m, cnm, snm);
    }
  }
  return coeffs;
}

GravityCoefficients load_gravity_model2(const std::string& zonalPath,
                                        const std::string& tesseralPath) {
  GravityCoefficients coeffs;
  {
    std::ifstream in = openCoefficientFile(zonalPath);
    for (int n = 1; n <= kGravityMaxDegree; ++n) {
      double cn0 = 0.0;
      readRecord(in, zonalPath, n, n, 0, {&cn0});
      coeffs.set(n, 0, cn0, 0.0);
    }
  }
  {
    std::ifstream in = openCoefficientFile(tesseralPath);
    int record = 0;
    for (int n = 1; n <= kGravityMaxDegree; ++n) {
      for (int m = 1; m <= n; ++m) {
        ++record;
        double cnm = 0.0;
        double snm = 0.0;
        readRecord(in, tesseralPath, record, n, m, {&cnm, &snm});
        coeffs.set(n, m, cnm, snm);
      }
    }
  }
  return coeffs;
}

GravityField::GravityField(GravitySettings settings, std::ostream* messages)
    : settings_(std::move(settings)), messages_(messages != nullptr ? messages : &std::cout) {}

GravityField::GravityField(const GravityCoefficients& coeffs)
    : messages_(&std::cout), loaded_(true), coeffs_(std::make_shared<const GravityCoefficients>(coeffs)) {}

GravityField::GravityField(std::shared_ptr<const GravityCoefficients> coeffs, std::ostream* messages)
    : messages_(messages != nullptr ? messages : &std::cout), loaded_(true), coeffs_(std::move(coeffs)) {}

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
      coeffs_ = std::make_shared<const GravityCoefficients>(load_gravity_model2());
      break;
    default:
      *messages_ << " Invalid gravity model @ subroutine aspherical_perturbation\n"
                 << " gravityModel = " << settings_.gravityModel << "\n";
      break;
  }
}

void GravityField::checkOrder(int order) const {
  if (order >= kGravityMaxDegree + 1) {
    // Reported on every such call; the sums are then limited to degree 50.
    *messages_ << " Invalid order @subroutine aspherical_perturbation\n"
               << " order = " << order << " while maximum is 50\n";
  }
}

void GravityField::prepare(int order) {
  checkOrder(order);
  if (!loaded_) load();
}

Vec3 GravityField::perturbation(double mjdUtc, int order, int K_tesseral, const Vec3& rKm) {
  prepare(order);
  return evaluate(inertial_to_fixed_matrix(mjdUtc), order, K_tesseral, rKm);
}

Vec3 GravityField::perturbation(const Mat3& M_inertialToFixed, int order, int K_tesseral,
                                const Vec3& rKm) {
  prepare(order);
  return evaluate(M_inertialToFixed, order, K_tesseral, rKm);
}

Vec3 GravityField::evaluate(const Mat3& M, int order, int K_tesseral, const Vec3& rKm) const {
  const Vec3 rFixed = multiply(M, scaled(rKm, kEarthRadiiPerKm));
  const Vec3 aFixed = gravityAccelerationFixed(coefficients(), order, K_tesseral == 1, rFixed);
  // Back to the inertial frame with the transpose, then to m/s^2.
  return scaled(multiplyTransposed(M, aFixed), kMS2PerAccelerationUnit);
}

GravityField& defaultGravityField() {
  static GravityField field;
  return field;
}

Vec3 aspherical_perturbation(double mjdUtc, int order, int K_tesseral, const Vec3& rKm) {
  return aspherical_perturbation(defaultRunContext(), mjdUtc, order, K_tesseral, rKm);
}

// The order lines and the coefficient load come before the rotation (which
// may read the Earth-orientation and nutation files), as in perturbation().
Vec3 aspherical_perturbation(RunContext& context, double mjdUtc, int order, int K_tesseral,
                             const Vec3& rKm) {
  GravityField& field = context.gravityField();
  field.prepare(order);
  return field.evaluate(context.inertialToFixed(mjdUtc), order, K_tesseral, rKm);
}

}  // namespace kesta
