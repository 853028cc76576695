#pragma once
// Batch least-squares orbit determination: predict the estimated satellites
// from their current initial elements, compute every listed access's
// measurements at its observation epochs, form observed-minus-computed
// residuals, screen them, accumulate the weighted normal equations from the
// measurement partials (cal_B_Y), solve for a correction of x, apply it and
// repeat, at most 15 times.
//
// The residual bookkeeping (TYPE_RESIDUAL with one TYPE_ACC per access)
// pairs each observed entry with the value computed at its own epoch, so the
// order of the entries in the files does not matter.
//
// Console lines go to the orbit-determination scenario's stream.

#include <ostream>
#include <string>
#include <vector>

#include "kesta/linalg/matrix.h"
#include "kesta/od/measurement_partials.h"
#include "kesta/od/od_scenario.h"
#include "kesta/time/epoch.h"

namespace kesta {

// Default of TYPE_ODSCENARIO::maxIterations.
inline constexpr int kBatchMaxIterations = 15;
// Iterations stop when the total RMS over all accepted data changes by at
// most this fraction between two iterations, or when the linearised fit
// predicts that the correction just computed lowers it by less than this
// fraction (the corrections no longer improve the fit), or when it is below
// kBatchRmsFloor (canonical units: a fit exact to rounding). An absolute
// test on the RMS would stop far from the solution for data of millimetre
// precision (1e-5 Earth radii is 64 m) and never for noisy angles.
inline constexpr double kBatchRmsRelativeChange = 0.01;
inline constexpr double kBatchRmsFloor = 1e-11;

// The residuals of one access.
struct TYPE_ACC {
  int accessNumber = 0;
  int fromType = 0;
  int fromIndex = 0;
  int toType = 0;
  int toIndex = 0;
  int obsType = 0;
  int K = 0;                      // components per epoch
  std::vector<TYPE_T> epochs;     // observed epochs that have a computed partner
  std::vector<int> observedIndex; // 0-based entry of each in the observed access
  std::vector<double> res;        // K per epoch, epoch after epoch
  int nAccepted = 0;
  std::vector<int> accepted;      // 1-based indices into epochs, increasing

  double residual(int epochIndex0, int component) const {
    return res[static_cast<std::size_t>(epochIndex0 * K + component)];
  }

  // Fills the record from an observed access and a computed one: every
  // observed entry is paired with the computed entry of the same epoch
  // (within 1 ms); observed entries without a partner are counted and left
  // out, with one warning line for the access. Residuals are
  // observationResidual of the pair.
  void set(const TYPE_ACCESS& observed, const TYPE_ACCESS& computed, std::ostream& out);
};

// The residuals of all listed accesses.
struct TYPE_RESIDUAL {
  int nAcc = 0;
  std::vector<TYPE_ACC> acc;
  double threshold = 100.0;  // an epoch is accepted when its residual norm is below this
  double RMS = 100.0;

  // Accepts the epochs of record k (1-based) whose residual norm is below
  // threshold; returns the norm of the last epoch examined (0 without
  // epochs).
  double screen(int k);
  // n records in their initial state.
  void create(int n);
  void clear();
  // sqrt(sum of the squared norms of all accepted epochs / their number),
  // stored in RMS; a quiet NaN without records or without accepted epochs.
  double computeRMS();
  // Number of accepted epochs over all records.
  int acceptedCount() const noexcept;
};

// Outcome of a batch run.
struct BatchResult {
  int iterations = 0;
  bool converged = false;
  double finalRms = 0.0;     // RMS of the final orbit (after the last correction)
  double sigma0 = 0.0;       // a-posteriori standard deviation of unit weight
  int observations = 0;      // measurement components used in the last solution
  Matrix covariance;         // P scaled by sigma0^2
};

// The computed counterpart of an observed access: the same identification
// and type, one entry for each observed epoch at which the observed
// satellite (and a satellite or station observer) has a state, with the
// values of computeObservation. The satellites involved must have been
// predicted.
TYPE_ACCESS computeAccess(TYPE_SATELLITESCENARIO& ss, const TYPE_ACCESS& observed);

// B (K x nPar) for entry `observedIndex` (0-based) of the access: the chain
// H (calDYDR) x C (cartesianPartials at the satellite's elements at the
// epoch) x Phi (elementTransition from the reference epoch), for the groups
// of the observed satellite and of an observing satellite (with the
// negative of H); other columns are zero. Row r of B refers to component r.
Matrix cal_B_Y(TYPE_ODSCENARIO& ods, const TYPE_ACCESS& access, int observedIndex);
// The same into B, reusing its storage.
void cal_B_Y(TYPE_ODSCENARIO& ods, const TYPE_ACCESS& access, int observedIndex, Matrix& B);

// The batch estimator; see the top of this header. First makes sure that
// ods.resultFile can be written (OutputFileError otherwise). Prints the
// iteration lines (one RMS line per access, naming it, in canonical and
// physical units), then the estimated orbits, force parameters and final
// RMS, and writes the same to ods.resultFile, every write checked
// (OutputFileError naming the file, without the "saved" line). Angles of
// the report other than the inclination are given in [0, 360) degrees.
// When nSat <= 0 or no access is listed, prints its message on ods.errors
// and throws ProgramStop with status 2. When the fit fails -- no
// observation accepted, non-numbers in the normal matrix, a singular
// normal matrix (parameters the data do not determine), a correction that
// gives a <= 0 or e >= 1, or no convergence in ods.maxIterations
// iterations (the report is printed, marked "not converged") -- prints its
// message on ods.errors, writes no result file and throws ProgramStop
// with status 1.
BatchResult orbit_determination_batch(TYPE_ODSCENARIO& ods);

// The drag column scale Cd rho_ref R of a satellite for elementTransition:
// rho_ref is the density its force model uses at the reference radius of
// the exponential atmosphere, so that the column is the derivative with
// respect to amrDrag in m^2/kg. Reads the satellite's density profile.
// Elements of the kind (1 or 3) at the reference epoch; the profile files
// come from the context. 0 above the atmosphere's ceiling or below the
// surface.
double dragColumnScale(RunContext& context, const TYPE_SATELLITE& satellite, int kind,
                       const State6& elements);

}  // namespace kesta
