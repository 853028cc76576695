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

#include "kesta/core/vec3.h"

namespace kesta {

// Highest degree (and order) held in a coefficient table.
inline constexpr int kGravityMaxDegree = 50;

// Default paths of the coefficient files.
inline constexpr const char* kGravityModel1DefaultPath = "KESTA/files/GGM03C.txt";
inline constexpr const char* kGravityZonalFilePath = "KESTA/files/GL01.dat";
inline constexpr const char* kGravityTesseralFilePath = "KESTA/files/GLM1.dat";

// Fully normalized coefficients C̄nm, S̄nm for 0 <= m <= n <= 50. Entries
// not read from a file stay 0. Immutable once built; build one with
// load_gravity_model1 / load_gravity_model2, or start from the all-zero
// table and set entries (tests).
class GravityCoefficients {
 public:
  struct Pair {
    double C;
    double S;
  };
  // Number of (n, m) pairs held: degrees 0 … 50, orders 0 … n.
  static constexpr int kPairs = (kGravityMaxDegree + 1) * (kGravityMaxDegree + 2) / 2;

  // All coefficients zero.
  GravityCoefficients() = default;

  // C̄nm and S̄nm for 0 <= m <= n <= 50 (not checked in release builds).
  double C(int n, int m) const { return pairs_[index(n, m)].C; }
  double S(int n, int m) const { return pairs_[index(n, m)].S; }

  // Sets one pair, 0 <= m <= n <= 50; for building tables in code.
  void set(int n, int m, double cnm, double snm);

  // All pairs in the order (0,0), (1,0), (1,1), (2,0), …, that is (n, m) at
  // n(n + 1)/2 + m: the layout the field evaluation walks through.
  const Pair* pairs() const noexcept { return pairs_.data(); }

 private:
  static int index(int n, int m) { return n * (n + 1) / 2 + m; }
  std::array<Pair, kPairs> pairs_{};
};

// Reads a model-1 coefficient file: no header, 1323 records in the fixed
// order n = 2 … 50 and, within a degree, m = 0 … n. Each record is one
// line read free-format as four items n, m, C̄nm, S̄nm (further items on the
// line are ignored, blank lines skipped). The position of the record
// decides which (n, m) it fills, and the line's own n and m must agree with
// it. Degrees 0 and 1 stay 0.
// Throws DataFileError naming the file for a missing file, a file that ends
// early, and naming also the line for a line that is not four numbers or
// whose n m differ from the degree and order of its position.
GravityCoefficients load_gravity_model1(const std::string& path = kGravityModel1DefaultPath);

// Reads a model-2 pair of files: the zonal file holds 50 records, record k
// starting with C̄k,0 (the rest of its line is ignored); the tesseral file
// holds records for n = 1 … 50, m = 1 … n (1275 records), each starting with
// C̄nm, S̄nm. Degree-1 values are stored but never enter the field.
// Throws DataFileError naming the file as load_gravity_model1 does.
GravityCoefficients load_gravity_model2(const std::string& zonalPath = kGravityZonalFilePath,
                                        const std::string& tesseralPath = kGravityTesseralFilePath);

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

// Process-wide choice of the gravity model; nothing on the command-line path
// changes it.
struct GravitySettings {
  // 1: one coefficient file (gravityFile); 2: a zonal and a tesseral file
  // (GL01.dat, GLM1.dat); any other value: no model, zero field.
  int gravityModel = 1;
  // Path of the model-1 file, used with trailing blanks removed (at most 50
  // characters are kept).
  std::string gravityFile = kGravityModel1DefaultPath;
};

// The gravity field of one run: the settings, the coefficients loaded on the
// first evaluation and kept to the end (never reloaded), and the evaluation
// in the inertial frame. The coefficients are an immutable table that
// several fields (one per run context) may share. Not thread-safe: the first
// evaluation loads; a field whose coefficients are loaded only reads them.
class GravityField {
 public:
  // Messages go to `messages` (standard output when null).
  explicit GravityField(GravitySettings settings = {}, std::ostream* messages = nullptr);
  // A field with the given coefficients already loaded (tests, tools).
  explicit GravityField(const GravityCoefficients& coeffs);
  // A field sharing a loaded table.
  GravityField(std::shared_ptr<const GravityCoefficients> coeffs, std::ostream* messages);

  // Perturbing acceleration in m/s^2 in the inertial frame (mean equator and
  // equinox of J2000.0) at the inertial position rKm (km) and the epoch
  // mjdUtc (UTC MJD, days). Degrees 2 … order are summed; with K_tesseral = 1
  // all orders, otherwise the zonal terms only. An order of 51 or more
  // prints two lines on every such call and is then limited to 50; an order
  // below 2 gives zero. The first call loads the coefficients (throws
  // DataFileError for a missing or defective file); an unknown gravityModel
  // prints two lines once and leaves the field zero for the run.
  Vec3 perturbation(double mjdUtc, int order, int K_tesseral, const Vec3& rKm);
  // The same with the rotation given (order check and first-call load
  // included): M_inertialToFixed is M such that r_fixed = M * r_inertial; its
  // transpose maps the acceleration back.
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

// The program's gravity field, with default settings; loads on first use.
GravityField& defaultGravityField();

}  // namespace kesta
