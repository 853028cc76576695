// The forms without a context of the routines below the context layer:
// one-line wrappers over defaultRunContext().
#include "kesta/context/defaults.h"

#include "kesta/context/run_context.h"
#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/linalg/matrix_toolkit.h"
#include "kesta/linalg/spline.h"

namespace kesta {

namespace {
// Every wrapper goes through this, so each call checks the owning thread. The first call anywhere
// builds the context over std::cout.
RunContext& program() { return defaultRunContext(); }
}  // namespace

// ---- core ----

FILE newFile(std::string_view name, std::optional<bool> mayCreate) {
  // Omitted optional arguments arrive as std::nullopt and are passed on unchanged, so the registry
  // chooses the default.
  return program().fileUnits().newFile(name, mayCreate);
}
int requestUnit(int base) { return program().fileUnits().requestUnit(base); }
void closeUnit(int unit) { program().fileUnits().closeUnit(unit); }
int get_lines_num(std::string_view fileName) { return program().fileUnits().get_lines_num(fileName); }
void readMatrix(std::string_view fileName, int nRow, int nCol, std::span<double> matrix, std::optional<int> nSkip) {
  // `matrix` is filled in place and must be sized by the caller. An unset nSkip is left to the
  // registry.
  program().fileUnits().readMatrix(fileName, nRow, nCol, matrix, nSkip);
}
void writeMatrix(int nRow, int nCol, std::span<const double> matrix, std::string_view fileName,
                 std::string_view format) {
  program().fileUnits().writeMatrix(nRow, nCol, matrix, fileName, format);
}

// ---- linalg ----

void identityMatrix(Matrix& result, int n) { identityMatrix(program().errorHeap(), result, n); }
void invertPositiveDefinite(const Matrix& source, Matrix& result) {
  // The extra error-heap argument selects the overload that takes a heap, not this wrapper, so
  // there is no recursion. Failures go to the default context's heap, which was built over
  // std::cout.
  invertPositiveDefinite(program().errorHeap(), source, result);
}
double asymmetry(const Matrix& a) { return asymmetry(program().errorHeap(), a); }
double trace(const Matrix& a) { return trace(program().errorHeap(), a); }
void cholesky(Matrix& result, const Matrix& a, std::optional<std::string_view> flag) {
  cholesky(program().errorHeap(), result, a, flag);
}
void choleskyChecked(Matrix& result, const Matrix& a, std::optional<std::string_view> flag,
                     std::optional<bool> normalise) {
  choleskyChecked(program().errorHeap(), result, a, flag, normalise);
}
void matrixTimesVector(std::vector<double>& result, const Matrix& a, std::span<const double> x) {
  matrixTimesVector(program().errorHeap(), result, a, x);
}
double splineInterpolate(std::span<const double> x, std::span<const double> y, double t) {
  // Like the matrix wrappers, this hands the default context's heap to the spline overload.
  return splineInterpolate(program().errorHeap(), x, y, t);
}

// ---- orientation ----

NutationAngles nutation_angles(double tCenturies) { return nutation_angles(program().nutation(), tCenturies); }
// This calls this file's nutation_angles, so the coefficients come from the default context; the
// overload taking angles builds the matrix.
Mat3 nutation_matrix(double tCenturies) { return nutation_matrix(nutation_angles(tCenturies)); }
// This goes through RunContext::inertialToFixed, which combines the context's Earth-orientation
// lookups with its nutation coefficients.
Mat3 inertial_to_fixed_matrix(double mjdUtc) { return program().inertialToFixed(mjdUtc); }
Vec3 inertial_to_fixed_position(double mjdUtc, const Vec3& rInertial) {
  // The lookup state passed here is mutable and keeps the results of its last lookups, so these
  // conversions change the default context.
  return inertial_to_fixed_position(mjdUtc, program().earthOrientation(), program().nutation(), rInertial);
}
Vec3 fixed_to_inertial_position(double mjdUtc, const Vec3& rFixed) {
  return fixed_to_inertial_position(mjdUtc, program().earthOrientation(), program().nutation(), rFixed);
}
RotatedState inertial_to_fixed_state(double mjdUtc, const Vec3& rEarthRadii, const Vec3& vCanonical) {
  return inertial_to_fixed_state(mjdUtc, program().earthOrientation(), program().nutation(), rEarthRadii,
                                 vCanonical);
}
RotatedState fixed_to_inertial_state(double mjdUtc, const Vec3& rEarthRadii, const Vec3& vCanonical) {
  return fixed_to_inertial_state(mjdUtc, program().earthOrientation(), program().nutation(), rEarthRadii,
                                 vCanonical);
}

// ---- jplde ----

void PVDE(double jd, int target, int centre, StateVector6& pv) {
  // The reader belongs to the default context and opens its file on first use; a failure there
  // surfaces from this call.
  program().planetaryEphemeris().PVDE(jd, target, centre, pv);
}
void PVDE2(double jd1, double jd2, int target, int centre, StateVector6& pv) {
  program().planetaryEphemeris().PVDE2(jd1, jd2, target, centre, pv);
}
// This changes a setting of the shared reader, so it affects every later PVDE and PVDE2 call made
// through these wrappers.
void setDEUnits(bool useKm) { program().planetaryEphemeris().setDEUnits(useKm); }

}  // namespace kesta
