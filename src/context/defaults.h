#pragma once
// The routines of the layers below the context (core, linalg, orientation,
// jplde) in their forms without a context or error heap: each is a one-line
// wrapper over the same routine on defaultRunContext(), the command line's
// context (context/run_context.h). Like that context they belong to the
// thread that first used it; library code with a context of its own calls
// the forms that take it (or its heap, tables or reader).

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kesta/core/vec3.h"
#include "kesta/jplde/jpl_ephemeris.h"
#include "kesta/linalg/matrix.h"
#include "kesta/orientation/orientation.h"

namespace kesta {

class FILE;

// ---- core: the file units of the default context ----
FILE newFile(std::string_view name, std::optional<bool> mayCreate = std::nullopt);
int requestUnit(int base);
void closeUnit(int unit);
int get_lines_num(std::string_view fileName);
void readMatrix(std::string_view fileName, int nRow, int nCol, std::span<double> matrix,
                std::optional<int> nSkip = std::nullopt);
void writeMatrix(int nRow, int nCol, std::span<const double> matrix, std::string_view fileName,
                 std::string_view format);

// ---- linalg: reporting to the default context's error heap ----
void identityMatrix(Matrix& result, int n);
void invertPositiveDefinite(const Matrix& source, Matrix& result);
double asymmetry(const Matrix& a);
double trace(const Matrix& a);
void cholesky(Matrix& result, const Matrix& a, std::optional<std::string_view> flag = std::nullopt);
void choleskyChecked(Matrix& result, const Matrix& a, std::optional<std::string_view> flag = std::nullopt,
                     std::optional<bool> normalise = std::nullopt);
void matrixTimesVector(std::vector<double>& result, const Matrix& a, std::span<const double> x);
double splineInterpolate(std::span<const double> x, std::span<const double> y, double t);

// ---- orientation: the default context's Earth-orientation lookups and nutation ----
NutationAngles nutation_angles(double tCenturies);
Mat3 nutation_matrix(double tCenturies);
Mat3 inertial_to_fixed_matrix(double mjdUtc);
Vec3 inertial_to_fixed_position(double mjdUtc, const Vec3& rInertial);
Vec3 fixed_to_inertial_position(double mjdUtc, const Vec3& rFixed);
RotatedState inertial_to_fixed_state(double mjdUtc, const Vec3& rEarthRadii, const Vec3& vCanonical);
RotatedState fixed_to_inertial_state(double mjdUtc, const Vec3& rEarthRadii, const Vec3& vCanonical);

// ---- jplde: the default context's planetary-ephemeris reader ----
void PVDE(double jd, int target, int centre, StateVector6& pv);
void PVDE2(double jd1, double jd2, int target, int centre, StateVector6& pv);
void setDEUnits(bool useKm);

}  // namespace kesta
