#pragma once
// The Earth's gravity field beyond the central term: fully normalized
// spherical-harmonic coefficients to degree and order 50, the acceleration
// they give in the Earth-fixed frame, and the inertial perturbing
// acceleration used by the equations of motion.
//
// Units: inside the field, lengths are Earth radii (6378.1363 km), the
// potential is scaled so that GM = 1 and the reference radius = 1, and
// accelerations come out in units of GM/R^2 = 9.79828762253515 m/s^2.

#include <array>
#include <iosfwd>
#include <memory>
#include <string>

#include "kesta/context/data_context.h"
#include "kesta/context/gravity_coefficients.h"
#include "kesta/core/vec3.h"

namespace kesta {

// Acceleration of the field of degrees 2 … `order` (clamped to 50 here; an
// order below 2 gives zero) at the Earth-fixed position rFixed, in Earth
// radii. With `tesseral` all orders m = 0 … n are summed, otherwise the
// zonal terms only. Returns the gradient of
//   U = sum_n sum_m r^-(n+1) P̄nm(sin φ) (C̄nm cos mλ + S̄nm sin mλ)
// in the Earth-fixed frame, in units of GM/R^2.
//
// Evaluated with Cunningham's recursions of the solid harmonics
// r^-(n+1) P̄nm cos mλ, r^-(n+1) P̄nm sin mλ on the Cartesian coordinates
// (Montenbruck & Gill, Satellite Orbits, 2000, sect. 3.2.4-3.2.5, here in
// fully normalized form): no division by cos φ or by the distance from the
// axis, so the result stays finite and continuous on and near the Earth's
// axis. The recursion factors are precomputed once; the call allocates
// nothing. rFixed must not be the origin.
Vec3 gravityAccelerationFixed(const GravityCoefficients& coeffs, int order, bool tesseral,
                              const Vec3& rFixedEarthRadii);

// Fully normalized associated Legendre functions P̄nm(w) and their
// derivatives dP̄nm/dw of w = sin φ, for n = 0 … 51 and m = 0 … n, by the
// column recursions (zonal: three-term in n; tesseral: from P̄1,1 =
// sqrt(3(1 - w^2)) with the sectorial step P̄nn = sqrt((2n+1)/(2n)) cos φ
// P̄n-1,n-1). P̄nm = sqrt((2 - δ0m)(2n + 1)(n - m)!/(n + m)!) Pnm, without the
// Condon–Shortley phase. Entries above degree nMax (and m > n) are 0. The
// derivatives divide by 1 - w^2 and by cos φ: not defined at the poles.
struct NormalizedLegendre {
  static constexpr int kSide = kGravityMaxDegree + 2;  // degrees 0 … 51
  double P[kSide][kSide];
  double dP[kSide][kSide];
};
void normalizedLegendre(double w, int nMax, NormalizedLegendre& out);

// The same field as gravityAccelerationFixed, computed from the geocentric
// latitude and longitude with the Legendre functions above and the
// east-unit-vector form of the longitude gradient. Divides by the distance
// from the axis and by cos φ: valid only away from the axis. Kept as the
// reference form of the field for checking.
Vec3 gravityAccelerationFixedSpherical(const GravityCoefficients& coeffs, int order, bool tesseral,
                                       const Vec3& rFixedEarthRadii);

// The inertial perturbing acceleration in m/s^2 of `coeffs` at rKm (km) with
// M_inertialToFixed (r_fixed = M r_inertial): the evaluation of
// GravityField::evaluate without the order message or load.
Vec3 gravityPerturbation(const GravityCoefficients& coeffs, const Mat3& M_inertialToFixed, int order,
                         int K_tesseral, const Vec3& rKm);

// Process-wide choice of the gravity model; nothing on the command-line path
// changes it.
struct GravitySettings {
  // 1: one coefficient file (gravityFile); 2: the zonal and tesseral files
  // of the default data directory; any other value: no model, zero field.
  int gravityModel = 1;
  // Path of the model-1 file, used with trailing blanks removed (at most 50
  // characters are kept).
  std::string gravityFile = defaultDataFile(data_file::kGravity);
};

// A gravity field of its own settings (tests, tools): the coefficients loaded
// on the first evaluation and kept to the end (never reloaded), and the
// evaluation in the inertial frame at a rotation the caller gives. A run
// context's field is aspherical_perturbation(context, ...) over the data
// context's coefficients. Not thread-safe: the first evaluation loads; a
// field whose coefficients are loaded only reads them.
class GravityField {
 public:
  // Messages (the order and model lines) go to `messages`.
  GravityField(GravitySettings settings, std::ostream& messages);
  // A field with the given coefficients already loaded (tests, tools).
  GravityField(const GravityCoefficients& coeffs, std::ostream& messages);
  // A field sharing a loaded table.
  GravityField(std::shared_ptr<const GravityCoefficients> coeffs, std::ostream& messages);

  // Perturbing acceleration in m/s^2 in the inertial frame (mean equator and
  // equinox of J2000.0) at the inertial position rKm (km), with the rotation
  // of the epoch given: M_inertialToFixed is M such that
  // r_fixed = M * r_inertial; its transpose maps the acceleration back.
  // Degrees 2 … order are summed; with K_tesseral = 1 all orders, otherwise
  // the zonal terms only. An order of 51 or more prints two lines on every
  // such call and is then limited to 50; an order below 2 gives zero. The
  // first call loads the coefficients (throws DataFileError for a missing or
  // defective file); an unknown gravityModel prints two lines once and
  // leaves the field zero for the run. The field of a run context at a UTC
  // epoch is aspherical_perturbation(context, ...) (forces/force_terms.h),
  // which rotates with that context's own Earth-orientation tables.
  Vec3 perturbation(const Mat3& M_inertialToFixed, int order, int K_tesseral, const Vec3& rKm);

  // The two halves of perturbation, for callers that supply the rotation
  // after the load: prepare prints the order lines and loads on first use;
  // evaluate only reads.
  void prepare(int order);
  Vec3 evaluate(const Mat3& M_inertialToFixed, int order, int K_tesseral, const Vec3& rKm) const;

  bool loaded() const { return loaded_; }
  // The coefficients in use (all zero before the first evaluation).
  const GravityCoefficients& coefficients() const;
  // The loaded table for sharing (null before the load, or for an unknown model).
  const std::shared_ptr<const GravityCoefficients>& sharedCoefficients() const { return coeffs_; }

 private:
  void load();
  void checkOrder(int order) const;

  GravitySettings settings_;
  std::ostream* messages_;
  bool loaded_ = false;
  std::shared_ptr<const GravityCoefficients> coeffs_;
};

}  // namespace kesta
