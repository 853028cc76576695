#include "kesta/od/batch_least_squares.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "kesta/core/constants.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"
#include "kesta/forces/atmosphere.h"
#include "kesta/linalg/linear_estimator.h"
#include "kesta/od/element_transition.h"

namespace kesta {

namespace {

// Two epochs closer than this (s) are the same epoch: the observation files
// give the seconds to 1 ms.
constexpr double kEpochMatchSeconds = 0.0005;

double secondsBetween(const TYPE_T& a, const TYPE_T& b) {
  return (a.day - b.day) * 86400.0 + (a.sec - b.sec);
}

// True when the satellite's ephemeris can give a state at t.
bool ephemerisCovers(const TYPE_SATELLITE& sat, const TYPE_T& t) {
  if (!sat.ephemeris) return false;
  const auto& entries = *sat.ephemeris;
  const std::size_t n = std::min(entries.size(), static_cast<std::size_t>(std::max(sat.nEph_, 0)));
  if (n < 4) return false;
  return daysBetween(t, entries.front().epoch) >= 0.0 && daysBetween(t, entries[n - 1].epoch) <= 0.0;
}

bool stationCovers(const TYPE_STATION& st, const TYPE_T& t) {
  if (st.pv.size() < 4 || st.epochs.epochs.size() != st.pv.size()) return false;
  return daysBetween(t, st.epochs.epochs.front()) >= 0.0 &&
         daysBetween(t, st.epochs.epochs.back()) <= 0.0;
}

// Ends a fit that cannot go on: the console lines so far are flushed, the
// message goes to the error stream and the run stops with status 1 (the
// model stopped it), writing no result file. `reason` names the routine
// and the fault.
[[noreturn]] void stopFit(TYPE_ODSCENARIO& ods, const std::string& message, const std::string& reason) {
  ods.out->flush();
  *ods.errors << " error @orbit_determination_batch\n" << message;
  ods.errors->flush();
  throw ProgramStop{exit_status::kStoppedByModel, "orbit_determination_batch: " + reason};
}

// Ends the run with status 2 for settings that leave nothing to fit.
[[noreturn]] void refuseFit(TYPE_ODSCENARIO& ods, const std::string& message, const std::string& reason) {
  ods.out->flush();
  *ods.errors << " error @orbit_determination_batch\n" << message;
  ods.errors->flush();
  throw ProgramStop{exit_status::kBadDataOrInput, "orbit_determination_batch: " + reason};
}

// Before the fit: the result file's folder is made and the file opened for
// appending (an existing file keeps its contents; one created here is
// removed again), so that a result that cannot be written is known before
// anything is computed.
void checkResultFileWritable(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file(path);
  std::error_code error;
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), error);
    if (error || !fs::is_directory(file.parent_path())) {
      throw OutputFileError(path, "the folder " + file.parent_path().string() + " cannot be created");
    }
  }
  const bool existed = fs::exists(fs::symlink_status(file, error));
  // Opening a pipe for writing would wait for a reader without end.
  const fs::file_type type = fs::status(file, error).type();
  if (type == fs::file_type::fifo || type == fs::file_type::socket) {
    throw OutputFileError(path, "is a pipe or socket, not a file");
  }
  {
    std::ofstream probe(file, std::ios::app);
    if (!probe) throw OutputFileError(path, "cannot be created or written");
  }
  if (!existed) fs::remove(file, error);
}

// Writes the result file: every write, the flush and the close are
// checked. On a failure a regular file left half-written is removed, so no
// result that looks final stays behind, and OutputFileError names the file.
void writeResultFile(const std::string& path, const std::function<void(std::ostream&)>& write) {
  namespace fs = std::filesystem;
  std::ofstream file(path, std::ios::trunc);
  if (!file) throw OutputFileError(path, "cannot be opened for writing");
  write(file);
  file.flush();
  const bool written = static_cast<bool>(file);
  file.close();
  if (!written || file.fail()) {
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(path, error))) fs::remove(path, error);
    throw OutputFileError(path, "could not be written (is the disk full?)");
  }
}

// e of an element set of the kind.
double eccentricityOf(int kind, const double* el) {
  return kind == 1 ? el[1] : std::hypot(el[3], el[4]);
}

}  // namespace

// ---- residual records -----------------------------------------------------

void TYPE_ACC::set(const TYPE_ACCESS& observed, const TYPE_ACCESS& computed, std::ostream& out) {
  accessNumber = observed.accessNumber;
  fromType = observed.fromType;
  fromIndex = observed.fromIndex;
  toType = observed.toType;
  toIndex = observed.toIndex;
  obsType = observed.obsType;
  K = measurementComponents(obsType);
  epochs.clear();
  observedIndex.clear();
  res.clear();
  nAccepted = 0;
  accepted.clear();
  if (K == 0) return;

  // Computed entries in time order, by seconds from the first observed epoch.
  const std::size_t nObs = observed.obsEpochs.size();
  const std::size_t nCom = computed.obsEpochs.size();
  if (nObs == 0) return;
  const TYPE_T& ref = observed.obsEpochs.front();
  std::vector<std::pair<double, std::size_t>> order(nCom);
  for (std::size_t j = 0; j < nCom; ++j) order[j] = {secondsBetween(computed.obsEpochs[j], ref), j};
  std::sort(order.begin(), order.end());

  int unmatched = 0;
  const std::size_t uK = static_cast<std::size_t>(K);
  for (std::size_t j = 0; j < nObs; ++j) {
    const double t = secondsBetween(observed.obsEpochs[j], ref);
    auto it = std::lower_bound(order.begin(), order.end(), std::make_pair(t - kEpochMatchSeconds, std::size_t{0}));
    if (it == order.end() || it->first > t + kEpochMatchSeconds) {
      ++unmatched;
      continue;
    }
    MeasurementValues o{}, c{};
    for (std::size_t k = 0; k < uK; ++k) {
      o[k] = observed.obsData[j * uK + k];
      c[k] = computed.obsData[it->second * uK + k];
    }
    const MeasurementValues r = observationResidual(obsType, o, c);
    epochs.push_back(observed.obsEpochs[j]);
    observedIndex.push_back(static_cast<int>(j));
    res.insert(res.end(), r.begin(), r.begin() + K);
  }
  if (unmatched > 0) {
    out << " warning @TYPE_ACC%set\n";
    out << " access " << accessNumber << ": " << unmatched << " of " << nObs
        << " observed entries have no computed value at their epoch (outside the predicted"
           " orbits); they are not used\n";
  }
}

double TYPE_RESIDUAL::screen(int k) {
  TYPE_ACC& a = acc[static_cast<std::size_t>(k - 1)];
  a.accepted.clear();
  double s = 0.0;
  const int n = static_cast<int>(a.epochs.size());
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int c = 0; c < a.K; ++c) sum += a.residual(i, c) * a.residual(i, c);
    s = std::sqrt(sum);
    if (threshold > s) a.accepted.push_back(i + 1);
  }
  a.nAccepted = static_cast<int>(a.accepted.size());
  return s;
}

void TYPE_RESIDUAL::create(int n) {
  nAcc = std::max(n, 0);
  acc.assign(static_cast<std::size_t>(nAcc), TYPE_ACC{});
}

void TYPE_RESIDUAL::clear() {
  nAcc = 0;
  acc.clear();
}

int TYPE_RESIDUAL::acceptedCount() const noexcept {
  int n = 0;
  for (const TYPE_ACC& a : acc) n += a.nAccepted;
  return n;
}

double TYPE_RESIDUAL::computeRMS() {
  double sum = 0.0;
  int count = 0;
  for (const TYPE_ACC& a : acc) {
    for (int i1 : a.accepted) {
      for (int c = 0; c < a.K; ++c) sum += a.residual(i1 - 1, c) * a.residual(i1 - 1, c);
      ++count;
    }
  }
  RMS = count > 0 ? std::sqrt(sum / count) : std::numeric_limits<double>::quiet_NaN();
  return RMS;
}

// ---- computed observations and partials -------------------------------------

TYPE_ACCESS computeAccess(TYPE_SATELLITESCENARIO& ss, const TYPE_ACCESS& observed) {
  TYPE_ACCESS computed = observed;
  computed.obsEpochs.clear();
  computed.obsData.clear();
  computed.nData = 0;
  const int K = measurementComponents(observed.obsType);
  if (K == 0 || observed.fromType != kObjectSatellite) return computed;
  computed.Npe = K;
  TYPE_SATELLITE& target = ss.satellite(observed.fromIndex);
  for (const TYPE_T& t : observed.obsEpochs) {
    if (!ephemerisCovers(target, t)) continue;
    State6 tracker{};
    if (observed.toType == kObjectStation) {
      const TYPE_STATION& st = ss.station(observed.toIndex);
      if (!stationCovers(st, t)) continue;
      tracker = st.station_getPV(t, *ss.out);
    } else if (observed.toType == kObjectSatellite) {
      TYPE_SATELLITE& other = ss.satellite(observed.toIndex);
      if (!ephemerisCovers(other, t)) continue;
      tracker = other.getPVCartesian(t, *ss.out);
    }
    const MeasurementValues y = computeObservation(observed.obsType, target.getPVCartesian(t, *ss.out), tracker);
    computed.obsEpochs.push_back(t);
    computed.obsData.insert(computed.obsData.end(), y.begin(), y.begin() + K);
  }
  computed.nData = static_cast<int>(computed.obsEpochs.size());
  return computed;
}

namespace {

// Adds to B the columns of one group: sign * H x C x Phi.
void addGroupColumns(TYPE_ODSCENARIO& ods, const TYPE_VARGROUP& g, const TYPE_T& t,
                     const MeasurementRows& H, int K, double sign, Matrix& B) {
  TYPE_SATELLITE& sat = ods.ss->satellite(g.satNo);
  const int kind = ods.ss->eleType;
  State6 x0{};
  for (int k = 0; k < 6; ++k) {
    x0[static_cast<std::size_t>(k)] =
        ods.x[static_cast<std::size_t>(g.idx[static_cast<std::size_t>(k)] - 1)];
  }
  const double dt = daysBetween(t, ods.epoch) * kTimeUnitsPerDay;
  const Matrix8 phi = elementTransition(kind, x0, dt, g.hasDrag(), g.hasSrp(), g.dragScale, *ods.out);
  const Matrix6 C = cartesianPartials(kind, sat.getPV(t, *ods.out));
  // HC = H x C (K x 6), then B(:, idx(l)) = HC x Phi(0..5, l).
  double HC[kMaxMeasurementComponents][6] = {};
  for (int r = 0; r < K; ++r) {
    for (int m = 0; m < 6; ++m) {
      double s = 0.0;
      for (int j = 0; j < 6; ++j) s += H[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)] *
                                       C[static_cast<std::size_t>(j)][static_cast<std::size_t>(m)];
      HC[r][m] = s;
    }
  }
  for (int l = 0; l < g.n; ++l) {
    const int column = g.idx[static_cast<std::size_t>(l)] - 1;
    for (int r = 0; r < K; ++r) {
      double s = 0.0;
      for (int m = 0; m < 6; ++m) {
        s += HC[r][m] * phi[static_cast<std::size_t>(m)][static_cast<std::size_t>(l)];
      }
      B(r, column) += sign * s;
    }
  }
}

}  // namespace

void cal_B_Y(TYPE_ODSCENARIO& ods, const TYPE_ACCESS& access, int observedIndex, Matrix& B) {
  const int K = measurementComponents(access.obsType);
  B.assign(K, ods.nPar, 0.0);
  if (K == 0) return;
  const TYPE_T& t = access.obsEpochs[static_cast<std::size_t>(observedIndex)];
  TYPE_SATELLITESCENARIO& ss = *ods.ss;
  const State6 sT = ss.satellite(access.fromIndex).getPVCartesian(t, *ods.out);
  State6 sS{};
  if (access.toType == kObjectStation) {
    sS = ss.station(access.toIndex).station_getPV(t, *ods.out);
  } else if (access.toType == kObjectSatellite) {
    sS = ss.satellite(access.toIndex).getPVCartesian(t, *ods.out);
  }
  const MeasurementRows H = calDYDR(access.obsType, sT, sS);
  // A type of the target's own state (14, 15) does not depend on the
  // observer's state.
  const bool relative = !observationType(access.obsType).ownState;
  for (const TYPE_VARGROUP& g : ods.groups) {
    if (g.satNo == access.fromIndex) addGroupColumns(ods, g, t, H, K, 1.0, B);
    if (relative && access.toType == kObjectSatellite && g.satNo == access.toIndex) {
      addGroupColumns(ods, g, t, H, K, -1.0, B);
    }
  }
}

Matrix cal_B_Y(TYPE_ODSCENARIO& ods, const TYPE_ACCESS& access, int observedIndex) {
  Matrix B;
  cal_B_Y(ods, access, observedIndex, B);
  return B;
}

double dragColumnScale(RunContext& context, const TYPE_SATELLITE& satellite, int kind,
                       const State6& elements) {
  const double a = elements[0];
  const double inclination = kind == 1 ? elements[2] : elements[1];
  std::ostringstream discard;
  AtmosphereState atmosphere(context.densityProfileDirectory(), discard, &context.densityProfiles());
  const double altitudeKm = (a - 1.0) * kKmPerEarthRadius;
  if (!(altitudeKm > 0.0) || altitudeKm >= kDensityProfileCeilingKm) return 0.0;
  atmosphere.load_density_profile(altitudeKm, satellite.F107, satellite.Ap);
  const DensityProfile& p = atmosphere.profile();
  if (!(p.rho0 > 0.0)) return 0.0;
  // Density (kg/m^3) the force model extrapolates to the orbit's radius,
  // with its growing scale height, carried to the reference radius of the
  // exponential atmosphere of the transition matrix.
  const double h = p.scaleHeight + 0.05 * (a - p.rRef);
  const double rhoAtA = p.rho0 / kDensityFileScale * std::exp((p.rRef - a) / h);
  const double rhoRef = rhoAtA * std::exp((a - kDragReferenceRadius) / kDragScaleHeight);
  // The atmosphere turns with the Earth, which lowers the speed of the
  // satellite through the air: factor F = (1 - r w cos i / v)^2 (King-Hele,
  // Satellite Orbits in an Atmosphere, 1987, sec. 5.2), with v = a^-1/2.
  const double wind = a * kAtmosphereRateCanonical * std::cos(inclination) * std::sqrt(a);
  const double F = (1.0 - wind) * (1.0 - wind);
  return satellite.Cd * rhoRef * 6378136.3 * F;
}

// ---- the estimator ------------------------------------------------------------

namespace {

// Names of the parameters of a group, for messages and the report.
std::string parameterName(int kind, int l) {
  static const char* const kClassical[] = {"a", "e", "i", "RAAN", "argp", "M"};
  static const char* const kNonsingular[] = {"a", "i", "RAAN", "xi", "eta", "lambda"};
  if (l == 6) return "amrDrag";
  if (l == 7) return "amrSRP";
  return kind == 1 ? kClassical[l] : kNonsingular[l];
}

// The first parameter (0-based) that the normal matrix N does not determine
// independently of the others, or -1: N is scaled to a unit diagonal
// (D N D with D = diag(N)^-1/2) and factorised by Cholesky; a zero diagonal
// or a pivot below 1e-12 (condition number beyond 1e12) marks the parameter.
int undeterminedParameter(const Matrix& N) {
  const int n = N.rows();
  std::vector<double> d(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    if (!(N(k, k) > 0.0)) return k;
    d[static_cast<std::size_t>(k)] = 1.0 / std::sqrt(N(k, k));
  }
  Matrix L(n, n, 0.0);
  for (int j = 0; j < n; ++j) {
    const double dj = d[static_cast<std::size_t>(j)];
    double diag = N(j, j) * dj * dj;
    for (int k = 0; k < j; ++k) diag -= L(j, k) * L(j, k);
    if (!(diag > 1e-12)) return j;
    L(j, j) = std::sqrt(diag);
    for (int i = j + 1; i < n; ++i) {
      double s = N(i, j) * d[static_cast<std::size_t>(i)] * dj;
      for (int k = 0; k < j; ++k) s -= L(i, k) * L(j, k);
      L(i, j) = s / L(j, j);
    }
  }
  return -1;
}

// Per-iteration state: the residuals, and the design rows of every used
// component of every accepted epoch, weighted by sqrt(w) (w = 1/sigma^2).
struct Iteration {
  TYPE_RESIDUAL residuals;
  Matrix A;               // components x nPar
  std::vector<double> y;  // weighted residuals
  double weightedSum = 0.0;  // sum of w r^2
  int components = 0;        // number of used components
};

// Weights of the components of a listed access.
std::array<double, kMaxMeasurementComponents> componentWeights(const TYPE_ODSCENARIO& ods, int a,
                                                               int obsType) {
  const auto used = usedComponents(obsType);
  const auto sigma = ods.obsStd.find(a);
  std::array<double, kMaxMeasurementComponents> w{};
  for (std::size_t c = 0; c < w.size(); ++c) {
    if (!used[c]) continue;
    const double s = sigma != ods.obsStd.end() && c < sigma->second.size() ? sigma->second[c] : 1.0;
    w[c] = 1.0 / (s * s);
  }
  return w;
}

// One line per access: the RMS of its accepted epochs in canonical units
// (as the total RMS) and, for each kind of fitted component, in the
// file's physical units: metres, metres per second, arcseconds (the
// right-ascension residual is already multiplied by cos(declination)).
void printAccessRms(std::ostream& o, const TYPE_ACC& record) {
  const ObservationTypeDescriptor* type = findObservationType(record.obsType);
  o << " access " << record.accessNumber << " (type " << record.obsType << ", " << record.nAccepted
    << " epochs): ";
  if (type == nullptr || record.nAccepted == 0) {
    o << "no accepted epoch\n";
    return;
  }
  double sum = 0.0;
  // By quantity: angle (arcseconds), distance (m), velocity (m/s).
  std::array<double, 3> physical{};
  std::array<bool, 3> present{};
  for (int e1 : record.accepted) {
    for (int c = 0; c < record.K; ++c) {
      const double r = record.residual(e1 - 1, c);
      sum += r * r;
      const ObservationComponent& component = type->components[static_cast<std::size_t>(c)];
      if (!component.fitted) continue;
      const auto q = static_cast<std::size_t>(component.quantity);
      double v = canonicalToFileUnits(component.quantity, r);
      if (component.quantity == ObservedQuantity::angle) v *= 3600.0;  // degrees to arcseconds
      physical[q] += v * v;
      present[q] = true;
    }
  }
  const double n = static_cast<double>(record.nAccepted);
  o << "RMS = " << shortestText(std::sqrt(sum / n)) << " canonical;";
  const bool own = type->ownState;
  const char* const names[3] = {"angles", own ? "position" : "range", own ? "velocity" : "range rate"};
  const char* const units[3] = {"arcsec", "m", "m/s"};
  const char* separator = " ";
  for (std::size_t q = 0; q < 3; ++q) {
    if (!present[q]) continue;
    char value[32];
    std::snprintf(value, sizeof value, "%.4g", std::sqrt(physical[q] / n));
    o << separator << names[q] << ' ' << value << ' ' << units[q];
    separator = ", ";
  }
  o << '\n';
}

// Predicts, forms the residuals of every listed access and screens them,
// printing the RMS lines; with `design` also fills the weighted design rows
// through cal_B_Y.
void evaluate(TYPE_ODSCENARIO& ods, const std::vector<int>& predictList, Iteration& it,
              std::vector<int>& previousUnmatched, bool design, bool printRms) {
  TYPE_SATELLITESCENARIO& ss = *ods.ss;
  std::ostream& o = *ods.out;
  ss.predictOrbits(predictList);
  std::ostringstream quiet;
  for (int k = 1; k <= ods.nAccess; ++k) {
    const int a = ods.accessNo[static_cast<std::size_t>(k - 1)];
    const TYPE_ACCESS& observed = ss.accesses[static_cast<std::size_t>(a - 1)];
    const TYPE_ACCESS computed = computeAccess(ss, observed);
    TYPE_ACC& record = it.residuals.acc[static_cast<std::size_t>(k - 1)];
    const int unmatched = static_cast<int>(observed.obsEpochs.size() - computed.obsEpochs.size());
    // The unpaired-entry warning once, unless the count changes.
    record.set(observed, computed,
               unmatched != previousUnmatched[static_cast<std::size_t>(k - 1)] ? o : quiet);
    previousUnmatched[static_cast<std::size_t>(k - 1)] = unmatched;
    it.residuals.screen(k);
    it.residuals.computeRMS();
    if (printRms) printAccessRms(o, record);
  }

  it.weightedSum = 0.0;
  it.components = 0;
  for (int k = 1; k <= ods.nAccess; ++k) {
    const int a = ods.accessNo[static_cast<std::size_t>(k - 1)];
    const TYPE_ACC& record = it.residuals.acc[static_cast<std::size_t>(k - 1)];
    const auto w = componentWeights(ods, a, record.obsType);
    for (int e1 : record.accepted) {
      for (int c = 0; c < record.K; ++c) {
        if (w[static_cast<std::size_t>(c)] == 0.0) continue;
        const double r = record.residual(e1 - 1, c);
        it.weightedSum += w[static_cast<std::size_t>(c)] * r * r;
        ++it.components;
      }
    }
  }
  if (!design) return;

  it.A.assign(it.components, ods.nPar, 0.0);
  it.y.assign(static_cast<std::size_t>(it.components), 0.0);
  Matrix B;
  int row = 0;
  for (int k = 1; k <= ods.nAccess; ++k) {
    const int a = ods.accessNo[static_cast<std::size_t>(k - 1)];
    const TYPE_ACCESS& observed = ss.accesses[static_cast<std::size_t>(a - 1)];
    const TYPE_ACC& record = it.residuals.acc[static_cast<std::size_t>(k - 1)];
    const auto w = componentWeights(ods, a, record.obsType);
    for (int e1 : record.accepted) {
      cal_B_Y(ods, observed, record.observedIndex[static_cast<std::size_t>(e1 - 1)], B);
      for (int c = 0; c < record.K; ++c) {
        if (w[static_cast<std::size_t>(c)] == 0.0) continue;
        const double sw = std::sqrt(w[static_cast<std::size_t>(c)]);
        for (int p = 0; p < ods.nPar; ++p) it.A(row, p) = sw * B(c, p);
        it.y[static_cast<std::size_t>(row)] = sw * record.residual(e1 - 1, c);
        ++row;
      }
    }
  }
}

// The report of the estimated satellites.
void writeReport(std::ostream& o, TYPE_ODSCENARIO& ods, const BatchResult& result) {
  const std::string rule(62, '-');
  const int kind = ods.ss->eleType;
  o << ' ' << std::string(62, '=') << '\n';
  o << " orbit determination result (batch least squares)\n";
  o << " iterations: " << result.iterations << (result.converged ? " (converged)" : " (not converged)")
    << '\n';
  o << " final RMS = " << shortestText(result.finalRms) << " (canonical units, "
    << ods.nAccess << " accesses)\n";
  o << " measurement components used: " << result.observations << '\n';
  o << " a-posteriori standard deviation of unit weight: " << shortestText(result.sigma0) << '\n';
  char buffer[160];
  for (const TYPE_VARGROUP& g : ods.groups) {
    const TYPE_SATELLITE& sat = ods.ss->satellite(g.satNo);
    State6 cart{};
    if (kind == 1) cart = classicalToCartesian(sat.initialState);
    else cart = nonsingularToCartesian(sat.initialState);
    cart = cartesianToKmKms(cart);
    o << ' ' << rule << '\n';
    o << " satellite number: " << sat.satNumber << '\n';
    o << " name: " << trimRight(sat.satName) << '\n';
    o << " initial epoch: " << sat.initialEpoch.date(o) << '\n';
    o << " initial position(km, J2000): " << shortestText(cart[0]) << ' ' << shortestText(cart[1])
      << ' ' << shortestText(cart[2]) << '\n';
    o << " initial velocity(km/s, J2000): " << shortestText(cart[3]) << ' ' << shortestText(cart[4])
      << ' ' << shortestText(cart[5]) << '\n';
    o << " element type " << kind << ": estimate and standard deviation\n";
    for (int l = 0; l < g.n; ++l) {
      const int p = g.idx[static_cast<std::size_t>(l)] - 1;
      double value = ods.x[static_cast<std::size_t>(p)];
      double sigma = std::sqrt(std::max(0.0, result.covariance(p, p)));
      const char* unit = "";
      const bool angle = l < 6 && ((kind == 1 && l >= 2) || (kind == 3 && (l == 1 || l == 2 || l == 5)));
      if (l == 0) {
        value *= kKmPerEarthRadius;
        sigma *= kKmPerEarthRadius;
        unit = "km";
      } else if (angle) {
        value *= kDegreesPerRadian;
        sigma *= kDegreesPerRadian;
        unit = "deg";
        // Node, argument of perigee, anomalies and mean argument of
        // latitude in [0, 360); the inclination stays as it is.
        const bool inclination = (kind == 1 && l == 2) || (kind == 3 && l == 1);
        if (!inclination) {
          value = std::fmod(value, 360.0);
          if (value < 0.0) value += 360.0;
          if (value >= 360.0) value = 0.0;  // -1e-17 + 360 rounds to 360
        }
      } else if (l >= 6) {
        unit = "m^2/kg";
      }
      std::snprintf(buffer, sizeof buffer, "   %-8s %24.15e %14.6e  %s\n", parameterName(kind, l).c_str(),
                    value, sigma, unit);
      o << buffer;
    }
    if (!g.hasDrag()) o << " amrDrag(m^2/kg, not estimated): " << shortestText(sat.amrDrag) << '\n';
    o << " amrSRP(m^2/kg, not estimated): " << shortestText(sat.amrSRP) << '\n';
  }
  o << ' ' << rule << '\n';
}

}  // namespace

BatchResult orbit_determination_batch(TYPE_ODSCENARIO& ods) {
  std::ostream& o = *ods.out;
  if (ods.nSat <= 0) {
    refuseFit(ods, " ODs1%nSat = " + std::to_string(ods.nSat) + '\n',
              "no satellite to estimate (nSat = " + std::to_string(ods.nSat) + ")");
  }
  if (ods.nAccess <= 0) {
    refuseFit(ods, " no access with observations of an estimated satellite is listed: nothing to fit\n",
              "no access with observations of an estimated satellite");
  }
  checkResultFileWritable(ods.resultFile);
  TYPE_SATELLITESCENARIO& ss = *ods.ss;
  const int kind = ss.eleType;

  // Estimated satellites are predicted at every iteration; satellites that
  // only observe or are observed, once.
  std::vector<int> fixedList;
  for (int a : ods.accessNo) {
    const TYPE_ACCESS& acc = ss.accesses[static_cast<std::size_t>(a - 1)];
    for (auto [type, index] : {std::pair{acc.fromType, acc.fromIndex}, std::pair{acc.toType, acc.toIndex}}) {
      if (type != kObjectSatellite) continue;
      if (std::find(ods.satNo.begin(), ods.satNo.end(), index) != ods.satNo.end()) continue;
      if (std::find(fixedList.begin(), fixedList.end(), index) == fixedList.end()) fixedList.push_back(index);
    }
  }
  if (!fixedList.empty()) ss.predictOrbits(fixedList);

  Iteration it;
  it.residuals.create(ods.nAccess);
  std::vector<int> previousUnmatched(static_cast<std::size_t>(ods.nAccess), 0);
  BatchResult result;
  double rmsBefore = it.residuals.RMS;
  std::vector<double> dx;
  TYPE_SLE sle(o);
  sle.create(ods.nPar);
  sle.x = ods.x;
  sle.P = ods.P;

  for (int iteration = 1; iteration <= ods.maxIterations; ++iteration) {
    o << " \n";
    o << " o_o iteration " << (iteration < 10 ? " " : "") << iteration << '\n';
    for (TYPE_VARGROUP& g : ods.groups) {
      if (!g.hasDrag()) continue;
      State6 el{};
      for (int k = 0; k < 6; ++k) {
        el[static_cast<std::size_t>(k)] =
            ods.x[static_cast<std::size_t>(g.idx[static_cast<std::size_t>(k)] - 1)];
      }
      g.dragScale = dragColumnScale(*ss.context, ss.satellite(g.satNo), kind, el);
    }
    evaluate(ods, ods.satNo, it, previousUnmatched, true, true);
    const int accepted = it.residuals.acceptedCount();
    if (accepted == 0) {
      stopFit(ods,
              " no observation is accepted (every residual norm is at or above " +
                  shortestText(it.residuals.threshold) +
                  ", or no observation has a computed value): no orbit is determined\n",
              "no observation is accepted in iteration " + std::to_string(iteration));
    }
    const double rmsAfter = it.residuals.RMS;
    o << " total RMS = " << shortestText(rmsAfter) << " over " << accepted << " accepted epochs\n";

    // Normal equations of the parameters scaled to equal weight (each
    // column of the design divided by its norm), solved by the linear
    // estimator; the correction and covariance scaled back.
    bool finite = it.A.allFinite();
    for (double v : it.y) finite = finite && std::isfinite(v);
    if (!finite) {
      stopFit(ods, " the residuals or partial derivatives hold a non-number: no orbit is determined\n",
              "the residuals or partial derivatives hold a non-number");
    }
    std::vector<double> scale(static_cast<std::size_t>(ods.nPar), 0.0);
    for (int p = 0; p < ods.nPar; ++p) {
      double sum = 0.0;
      for (int r = 0; r < it.A.rows(); ++r) sum += it.A(r, p) * it.A(r, p);
      scale[static_cast<std::size_t>(p)] = sum > 0.0 ? 1.0 / std::sqrt(sum) : 0.0;
      for (int r = 0; r < it.A.rows(); ++r) it.A(r, p) *= scale[static_cast<std::size_t>(p)];
    }
    sle.addData(it.A, it.y);
    const int failed = undeterminedParameter(sle.N);
    if (failed >= 0) {
      int s = 0, l = failed;
      for (const TYPE_VARGROUP& g : ods.groups) {
        if (failed < g.idx.back()) {
          s = g.satNo;
          l = failed - (g.idx.front() - 1);
          break;
        }
      }
      stopFit(ods,
              " the normal matrix is singular: the observations do not determine parameter " +
                  std::to_string(failed + 1) + " (" + parameterName(kind, l) + " of satellite " +
                  std::to_string(s) + ") independently of the others. No orbit is determined.\n",
              "the normal matrix is singular in parameter " + std::to_string(failed + 1) + " (" +
                  parameterName(kind, l) + " of satellite " + std::to_string(s) + ")");
    }
    sle.solve();
    dx.assign(static_cast<std::size_t>(ods.nPar), 0.0);
    double explained = 0.0;  // b'dx of the unscaled problem
    for (int p = 0; p < ods.nPar; ++p) {
      const std::size_t up = static_cast<std::size_t>(p);
      dx[up] = scale[up] * sle.x[up];
      double bp = 0.0;
      for (int r = 0; r < it.A.rows(); ++r) bp += it.A(r, p) * it.y[static_cast<std::size_t>(r)];
      explained += bp * sle.x[up];
    }
    for (int p = 0; p < ods.nPar; ++p) {
      ods.x[static_cast<std::size_t>(p)] += dx[static_cast<std::size_t>(p)];
      for (int q = 0; q < ods.nPar; ++q) {
        ods.P(p, q) = scale[static_cast<std::size_t>(p)] * sle.P(p, q) * scale[static_cast<std::size_t>(q)];
      }
    }
    for (const TYPE_VARGROUP& g : ods.groups) {
      const double* el = &ods.x[static_cast<std::size_t>(g.idx[0] - 1)];
      const double a = el[0];
      const double e = eccentricityOf(kind, el);
      bool elementsFinite = true;
      for (int k = 0; k < g.n; ++k) elementsFinite = elementsFinite && std::isfinite(el[k]);
      if (!(a > 0.0) || !(e < 1.0) || !elementsFinite) {
        stopFit(ods,
                " the correction of iteration " + std::to_string(iteration) + " gives satellite " +
                    std::to_string(g.satNo) + " a = " + shortestText(a * kKmPerEarthRadius) +
                    " km, e = " + shortestText(e) +
                    ": the orbit determination diverges. Start from a closer a-priori orbit.\n",
                "iteration " + std::to_string(iteration) + " diverges (satellite " + std::to_string(g.satNo) +
                    ", a = " + shortestText(a * kKmPerEarthRadius) + " km, e = " + shortestText(e) + ")");
      }
    }
    ods.ODS2SS();
    result.iterations = iteration;
    // Stopping tests on the total RMS: it changed by at most 1 % since the
    // previous iteration, or the linearised fit says this correction lowers
    // it by less than 1 % (sum of squares after the correction:
    // r'Wr - b'dx), so the orbit was already converged and the next
    // iteration would only confirm it.
    const double change = std::fabs(rmsAfter - rmsBefore);
    const bool settled = change <= kBatchRmsRelativeChange * rmsBefore;
    const double keep = (1.0 - kBatchRmsRelativeChange) * (1.0 - kBatchRmsRelativeChange);
    const bool nothingToGain = it.weightedSum - explained >= keep * it.weightedSum;
    rmsBefore = rmsAfter;
    if (rmsAfter < kBatchRmsFloor || settled || nothingToGain) {
      result.converged = true;
      break;
    }
  }

  // The residuals of the final orbit.
  o << " \n o_o residuals of the estimated orbit\n";
  evaluate(ods, ods.satNo, it, previousUnmatched, false, false);
  result.finalRms = it.residuals.computeRMS();
  result.observations = it.components;
  const int redundancy = it.components - ods.nPar;
  result.sigma0 = redundancy > 0 ? std::sqrt(it.weightedSum / redundancy) : 0.0;
  result.covariance = ods.P;
  result.covariance *= result.sigma0 * result.sigma0;

  writeReport(o, ods, result);
  if (!result.converged) {
    stopFit(ods,
            " the orbit determination did not converge in " + std::to_string(result.iterations) +
                " iterations (the total RMS still changed by more than 1 %): the orbit above is not a"
                " result, and no result file is written\n",
            "no convergence in " + std::to_string(result.iterations) + " iterations");
  }
  writeResultFile(ods.resultFile, [&](std::ostream& file) { writeReport(file, ods, result); });
  o << " orbit determination result is saved into " << ods.resultFile << '\n';
  return result;
}

}  // namespace kesta
