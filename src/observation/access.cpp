// Accesses: the observation model, the observation file and its reader.
#include "kesta/observation/access.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <fstream>
#include <limits>

#include "kesta/core/constants.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"
#include "kesta/observation/satellite_scenario.h"
#include "kesta/observation/station.h"
#include "kesta/satellite/ephemeris_nodes.h"
#include "kesta/satellite/satellite.h"

namespace kesta {

namespace {

// What one value of an observation is.
using Quantity = ObservedQuantity;

// Field width and decimals of a quantity in the file: angles F10.5 in
// degrees, distances F18.3 in metres, velocities F18.6 in m/s.
int fieldWidth(Quantity q) noexcept { return q == Quantity::angle ? 10 : 18; }
int fieldDecimals(Quantity q) noexcept {
  return q == Quantity::angle ? 5 : (q == Quantity::distance ? 3 : 6);
}

// Two spaces go before every column in the title, dash and data lines alike, so the three stay
// aligned in the file.
constexpr const char* kGap = "  ";

// The columns of a type that the file holds.
std::span<const ObservationComponent> columnsOf(const ObservationTypeDescriptor& type) noexcept {
  // The span is cut to componentCount, so components past that count are never titled, written or
  // scaled by any routine here.
  return std::span<const ObservationComponent>(type.components)
      .first(static_cast<std::size_t>(type.componentCount));
}

// Widths match appendDataLine: day 5, seconds 10, then 10 for an angle and 18 otherwise, so each
// title sits over its column.
void appendColumnTitles(std::string& line, const ObservationTypeDescriptor& type) {
  line += kGap;
  line += fortran::writeA("day", 5);
  line += kGap;
  line += fortran::writeA("sec", 10);
  for (const ObservationComponent& column : columnsOf(type)) {
    line += kGap;
    line += fortran::writeA(column.title, fieldWidth(column.quantity));
  }
}

// Dash runs have the same widths as the titles and data fields, for example 2 + 5 + 2 + 10 + 2 +
// 10 characters for a type with one angle column.
void appendDashes(std::string& line, const ObservationTypeDescriptor& type) {
  line += kGap;
  line.append(5, '-');
  line += kGap;
  line.append(10, '-');
  for (const ObservationComponent& column : columnsOf(type)) {
    line += kGap;
    line.append(static_cast<std::size_t>(fieldWidth(column.quantity)), '-');
  }
}

// The day column: the epoch's day rounded to the nearest integer, halves
// away from zero. A day beyond the field is passed on as a value that fills
// it with asterisks.
std::int64_t roundedDay(double day) noexcept {
  // A magnitude of 1e15 or more, or a NaN (the comparison is false), gives the largest int64
  // instead of calling llround. Otherwise 60000.5 becomes 60001 and −0.5 becomes −1.
  if (!(std::fabs(day) < 1e15)) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(std::llround(day));
}

// Keeps ratios that rounding has pushed just past ±1 inside the domain of asin, which would
// otherwise give a NaN.
double clampUnit(double x) noexcept { return std::clamp(x, -1.0, 1.0); }

double norm3(const Vec3& v) noexcept { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec3 positionOf(const State6& s) noexcept { return {s[0], s[1], s[2]}; }

// Range and range rate between two inertial states (observed minus
// observer); a zero range has rate 0.
void rangeAndRate(const State6& sat, const State6& observer, double& range, double& rate) noexcept {
  // The rate is the relative velocity projected on the line of sight. Example: rho (3, 4, 0) and
  // rhoDot (1, 0, 0) give range 5 and rate 3 / 5 = 0.6.
  const Vec3 rho{sat[0] - observer[0], sat[1] - observer[1], sat[2] - observer[2]};
  const Vec3 rhoDot{sat[3] - observer[3], sat[4] - observer[4], sat[5] - observer[5]};
  range = norm3(rho);
  rate = range > 0.0 ? (rhoDot[0] * rho[0] + rhoDot[1] * rho[1] + rhoDot[2] * rho[2]) / range : 0.0;
}

// True when the satellite's ephemeris answers the epoch. A satellite
// without an ephemeris counts as answering, so that getPV reports it.
bool ephemerisCovers(const TYPE_SATELLITE& satellite, const TYPE_T& epoch) {
  if (!satellite.ephemeris) return true;
  const auto& entries = *satellite.ephemeris;
  // Counts the entries held and nEph_ (a negative count as 0) and takes the smaller, so the node
  // search never indexes past the vector.
  const std::size_t n =
      std::min(entries.size(), static_cast<std::size_t>(std::max(satellite.nEph_, 0)));
  const EphemerisNodes nodes = selectEphemerisNodes(
      epoch, n, [&entries](std::size_t k) -> const TYPE_T& { return entries[k].epoch; });
  // Only an exact node or an interpolation interval counts as covered. Every other kind of node
  // selection makes the epoch unanswerable.
  return nodes.kind == EphemerisNodes::Kind::exact ||
         nodes.kind == EphemerisNodes::Kind::interpolate;
}

void warnEphemerisEnd(std::ostream& out, const TYPE_SATELLITE& satellite, const TYPE_ACCESS& access,
                      const TYPE_T& epoch) {
  out << " warning @simulateAccess: the ephemeris of satellite " << trimRight(satellite.satName)
      << " does not reach MJD " << shortestText(epoch.mjd) << "; "
      << trimRight(access.accessName) << " has no observations there.\n";
}

void printInvalidType(std::ostream& out, const char* routine, int obsType) {
  out << " error @subroutine " << routine << ".\n invalid obsType, obsType = " << obsType << '\n';
}

// Starts a computation: drops the previous data.
void resetData(TYPE_ACCESS& access, std::size_t capacity) {
  access.obsEpochs.clear();
  access.obsData.clear();
  access.nData = 0;
  access.obsEpochs.reserve(capacity);
  // Room for capacity epochs of Npe values each in the flat value buffer. A negative Npe reserves
  // nothing.
  access.obsData.reserve(capacity * static_cast<std::size_t>(std::max(access.Npe, 0)));
}

void appendEpoch(TYPE_ACCESS& access, const TYPE_T& epoch,
                 std::span<const double, kMaxValuesPerEpoch> values) {
  // obsData is flat: the values of epoch j start at j × Npe. Npe is clamped to 0..6 here, and
  // nData is kept equal to the number of epochs stored.
  access.obsEpochs.push_back(epoch);
  const std::size_t n = static_cast<std::size_t>(std::clamp(access.Npe, 0, 6));
  access.obsData.insert(access.obsData.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
  access.nData = static_cast<int>(access.obsEpochs.size());
}

// Values per epoch to store for an access: Npe, kept within the value buffer.
bool usableNpe(const TYPE_ACCESS& access) { return access.Npe >= 0 && access.Npe <= 6; }

}  // namespace

// Zero marks an unknown type. getNpe relies on this to leave Npe unchanged.
int valuesPerEpoch(int obsType) noexcept {
  const ObservationTypeDescriptor* type = findObservationType(obsType);
  return type != nullptr ? type->componentCount : 0;
}

// ---- geometry ----

AzimuthElevation topocentricAzEl(const Vec3& d, double longitudeRad, double latitudeRad) noexcept {
  const double sl = std::sin(longitudeRad), cl = std::cos(longitudeRad);
  const double sp = std::sin(latitudeRad), cp = std::cos(latitudeRad);
  // Local north, east and up axes of the station (Vallado, Fundamentals of
  // Astrodynamics and Applications, 4th ed. (2013), section 4.4.3).
  const double north = -sp * cl * d[0] - sp * sl * d[1] + cp * d[2];
  const double east = -sl * d[0] + cl * d[1];
  const double up = cp * cl * d[0] + cp * sl * d[1] + sp * d[2];
  // The range is taken in the same frame as d. A zero or NaN range returns azimuth and elevation 0
  // before any division.
  const double range = norm3(d);
  if (!(range > 0.0)) return {0.0, 0.0};
  const double elevation = std::asin(clampUnit(up / range));
  // The horizontal component decides the azimuth. Straight overhead it is zero, and the azimuth
  // stays 0.
  const double horizontal = std::sqrt(north * north + east * east);
  double azimuth = 0.0;
  if (horizontal > 0.0) {
    azimuth = angleFromCos(east / horizontal, clampUnit(north / horizontal));
    // Folds a full turn back to 0, so the azimuth lies in [0, 2π).
    if (azimuth >= kTwoPi) azimuth = 0.0;
  }
  return {azimuth, elevation};
}

// Declination comes from z / range and right ascension from the x-y projection. On the z axis the
// right ascension stays 0, and a zero vector gives (0, 0).
RightAscensionDeclination directionRaDec(const Vec3& rho) noexcept {
  const double range = norm3(rho);
  if (!(range > 0.0)) return {0.0, 0.0};
  const double declination = std::asin(clampUnit(rho[2] / range));
  const double rhoXY = std::sqrt(rho[0] * rho[0] + rho[1] * rho[1]);
  double rightAscension = 0.0;
  if (rhoXY > 0.0) {
    rightAscension = angleFromCos(rho[1] / rhoXY, clampUnit(rho[0] / rhoXY));
    if (rightAscension >= kTwoPi) rightAscension = 0.0;
  }
  return {rightAscension, declination};
}

// Clear when the segment's closest point to the origin lies at least kLineOfSightClearance away.
// Example: a = (2, −1, 0), b = (2, 1, 0) give d = (0, 2, 0), dd = 4 and s = 2 / 4 = 0.5, so p =
// (2, 0, 0) at distance 2.
bool lineOfSightClear(const Vec3& a, const Vec3& b) noexcept {
  // Closest point of the segment a + s (b - a), 0 <= s <= 1, to the origin.
  const Vec3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  double s = 0.0;
  // Coincident ends (dd = 0) keep s = 0, so the test uses a itself. Clamping keeps the point on
  // the segment rather than on the infinite line.
  if (dd > 0.0) s = std::clamp(-(a[0] * d[0] + a[1] * d[1] + a[2] * d[2]) / dd, 0.0, 1.0);
  const Vec3 p{a[0] + s * d[0], a[1] + s * d[1], a[2] + s * d[2]};
  return norm3(p) >= kLineOfSightClearance;
}

namespace {

using Values = std::span<double, kMaxValuesPerEpoch>;

// Zeroes all slots first, so unused slots stay 0. It returns false only when the mask is on and
// the elevation is below the minimum. Without the mask or a horizon need, azEl stays (0, 0).
bool stationValues(const ObservationTypeDescriptor& type, const State6& sat, const State6& station,
                   const Vec3& satFixed, const TYPE_STATION& observer, bool applyMask,
                   double minElevationRad, Values values) noexcept {
  std::fill(values.begin(), values.end(), 0.0);
  AzimuthElevation azEl{0.0, 0.0};
  if (applyMask || type.needsHorizon) {
    // The elevation uses the Earth-fixed satellite position against the station's fixed position.
    // The range, rate and relative vector below use the inertial states.
    const Vec3 d{satFixed[0] - observer.fixedPosition[0], satFixed[1] - observer.fixedPosition[1],
                 satFixed[2] - observer.fixedPosition[2]};
    azEl = topocentricAzEl(d, observer.longitude * kRadiansPerDegree,
                           observer.latitude * kRadiansPerDegree);
    if (applyMask && azEl.elevationRad < minElevationRad) return false;
  }
  double range = 0.0, rate = 0.0;
  rangeAndRate(sat, station, range, rate);
  // The type fills its slots from the satellite state, the inertial relative position, range, rate
  // and the azimuth-elevation pair.
  type.values({sat, {sat[0] - station[0], sat[1] - station[1], sat[2] - station[2]}, range, rate, &azEl},
              values);
  return true;
}

bool satelliteValues(const ObservationTypeDescriptor& type, const State6& sat, const State6& observer,
                     Values values) noexcept {
  std::fill(values.begin(), values.end(), 0.0);
  // Returns false with zeroed values for a type not meant for satellite-to-satellite access, for a
  // zero range and for a blocked line of sight. No azimuth-elevation pair is passed.
  if (!type.betweenSatellites) return false;
  const Vec3 rS = positionOf(sat);
  const Vec3 rO = positionOf(observer);
  double range = 0.0, rate = 0.0;
  rangeAndRate(sat, observer, range, rate);
  // The same satellite at both ends, or two in one place: no line of sight.
  if (!(range > 0.0)) return false;
  if (!lineOfSightClear(rS, rO)) return false;
  type.values({sat, {rS[0] - rO[0], rS[1] - rO[1], rS[2] - rO[2]}, range, rate, nullptr}, values);
  return true;
}

// The other end of an access: a station, another satellite, or none (the
// satellite's own state).
struct Observer {
  // Both pointers null selects the satellite's own state. When a station is set it takes
  // precedence over the satellite pointer in observeOverEpochs.
  const TYPE_STATION* station = nullptr;
  TYPE_SATELLITE* satellite = nullptr;
};

// The computation of an access over the scenario's epochs, for every kind
// of observer: replaces the access's data by the epochs that yield an
// observation. An epoch past the end of an ephemeris yields nothing, with
// one warning per access.
void observeOverEpochs(TYPE_SATELLITESCENARIO& scenario, const ObservationTypeDescriptor& type,
                       TYPE_SATELLITE& sat, const Observer& observer, TYPE_ACCESS& access,
                       bool applyMask) {
  std::ostream& out = *scenario.out;
  const auto& epochs = scenario.epochs.epochs;
  resetData(access, epochs.size());
  // An Npe outside 0..6 leaves the access with no data after the reset.
  if (!usableNpe(access)) return;
  // The Earth-fixed satellite position is needed only for a station observer that masks or needs a
  // horizon. Otherwise satFixed stays zero and is not read.
  const bool needFixed = observer.station != nullptr && (applyMask || type.needsHorizon);
  const double minElevationRad = access.minElevation * kRadiansPerDegree;
  bool warned = false;
  std::array<double, kMaxValuesPerEpoch> values{};
  for (const TYPE_T& t : epochs) {
    const bool satCovers = ephemerisCovers(sat, t);
    // A satellite observer must answer the epoch too. The warning names whichever end lacks
    // coverage: when sat covers, the observer satellite is the one at fault.
    if (!satCovers || (observer.satellite != nullptr && !ephemerisCovers(*observer.satellite, t))) {
      if (!warned) warnEphemerisEnd(out, satCovers ? *observer.satellite : sat, access, t);
      warned = true;
      continue;
    }
    const State6 s = sat.getPVCartesian(t, out);
    if (observer.station != nullptr) {
      const State6 g = observer.station->station_getPV(t, out);
      Vec3 satFixed{};
      if (needFixed) {
        // Only the position part of the state is rotated into the Earth-fixed frame, by the 3 × 3
        // matrix for the epoch's MJD.
        const Mat3 m = scenario.context->inertialToFixed(t.mjd);
        for (int k = 0; k < 3; ++k) satFixed[k] = m[k][0] * s[0] + m[k][1] * s[1] + m[k][2] * s[2];
      }
      // An epoch masked below the minimum elevation is skipped without a warning and without being
      // stored.
      if (!stationValues(type, s, g, satFixed, *observer.station, applyMask, minElevationRad, values)) {
        continue;
      }
    } else if (observer.satellite != nullptr) {
      const State6 o = observer.satellite->getPVCartesian(t, out);
      if (!satelliteValues(type, s, o, values)) continue;
    } else {
      // For a type that does not use the own state, the error is printed, but the epoch is still
      // appended with all values zero.
      values.fill(0.0);
      if (type.ownState) {
        type.values({s, {0.0, 0.0, 0.0}, 0.0, 0.0, nullptr}, values);
      } else {
        printInvalidType(out, "calObsData1", access.obsType);
      }
    }
    appendEpoch(access, t, values);
  }
}

}  // namespace

bool stationObservationValues(int obsType, const State6& sat, const State6& station,
                              const Vec3& satFixed, const TYPE_STATION& observer, bool applyMask,
                              double minElevationRad, std::span<double, kMaxValuesPerEpoch> values) {
  // Public form of stationValues: the type descriptor is looked up from obsType by
  // observationType.
  return stationValues(observationType(obsType), sat, station, satFixed, observer, applyMask,
                       minElevationRad, values);
}

bool satelliteObservationValues(int obsType, const State6& sat, const State6& observer,
                                std::span<double, kMaxValuesPerEpoch> values) {
  return satelliteValues(observationType(obsType), sat, observer, values);
}

// ---- the computations over the scenario's epochs ----

void simulateAccess(TYPE_ACCESS& access, TYPE_SATELLITESCENARIO& scenario, bool noMask) {
  // Only accesses from a satellite are computed. An unknown toType, or an access from anything
  // else, leaves the existing data as it is.
  if (access.fromType != kObjectSatellite) return;
  if (access.toType == kObjectStation) {
    calObsData1(scenario, access.fromIndex, access.toIndex, access, noMask);
  } else if (access.toType == kObjectSatellite) {
    calObsData2(scenario, access.fromIndex, access.toIndex, access);
  } else if (access.toType == kObjectNone) {
    calObsDataSelf(scenario, access.fromIndex, access);
  }
}

void calObsData1(TYPE_SATELLITESCENARIO& scenario, int satPosition, int stationPosition,
                 TYPE_ACCESS& access, bool noMask) {
  const ObservationTypeDescriptor& type = observationType(access.obsType);
  TYPE_SATELLITE& sat = scenario.satellite(satPosition);
  const TYPE_STATION& station = scenario.station(stationPosition);
  // noMask is inverted here: the elevation mask applies unless noMask is true.
  observeOverEpochs(scenario, type, sat, {&station, nullptr}, access, !noMask);
}

void calObsData2(TYPE_SATELLITESCENARIO& scenario, int satPosition, int observerPosition,
                 TYPE_ACCESS& access) {
  const ObservationTypeDescriptor& type = observationType(access.obsType);
  // The data is cleared before the type check, so an invalid type leaves an empty access rather
  // than the previous result.
  resetData(access, 0);
  if (!type.betweenSatellites) {
    *scenario.out << " warning @calObsData2\n the Ah-type data is invalid in sat-sat access!\n";
    return;
  }
  if (!usableNpe(access)) return;
  TYPE_SATELLITE& sat = scenario.satellite(satPosition);
  TYPE_SATELLITE& observer = scenario.satellite(observerPosition);
  observeOverEpochs(scenario, type, sat, {nullptr, &observer}, access, false);
}

void calObsDataSelf(TYPE_SATELLITESCENARIO& scenario, int satPosition, TYPE_ACCESS& access) {
  const ObservationTypeDescriptor& type = observationType(access.obsType);
  TYPE_SATELLITE& sat = scenario.satellite(satPosition);
  observeOverEpochs(scenario, type, sat, {}, access, false);
}

// ---- the access record ----

void TYPE_ACCESS::getNpe(std::ostream& out) {
  // An unknown obsType prints a warning and keeps the previous Npe.
  const int n = valuesPerEpoch(obsType);
  if (n == 0) {
    out << " warning @suborutine getNpe.\n invalid obsType, obsType = " << obsType << '\n';
    return;
  }
  Npe = n;
}

void TYPE_ACCESS::appendDataLine(std::string& line, std::size_t j) const {
  const ObservationTypeDescriptor* type = findObservationType(obsType);
  assert(type != nullptr);
  const TYPE_T& t = obsEpochs[j];
  line += kGap;
  // The day is written as I5 after rounding, and the seconds as F10.3. Each value is converted
  // from canonical to file units by the quantity of its column.
  fortran::appendI(line, roundedDay(t.day), 5);
  line += kGap;
  fortran::appendF(line, t.sec, 10, 3);
  std::size_t k = 0;
  for (const ObservationComponent& column : columnsOf(*type)) {
    const Quantity q = column.quantity;
    line += kGap;
    fortran::appendF(line, canonicalToFileUnits(q, value(j, k++)), fieldWidth(q), fieldDecimals(q));
  }
}

bool TYPE_ACCESS::saveData(std::string_view fileName, std::ostream& out) const {
  const std::string path(trimRight(fileName));
  // The file is truncated on open. Failing to open is the only early false return.
  std::ofstream file(path, std::ios::out | std::ios::trunc);
  if (!file) return false;
  file << "Simulated observation data by MIRO.\n";
  const ObservationTypeDescriptor* type = findObservationType(obsType);
  if (type == nullptr) {
    out << " warning @subroutine saveData.\n invalid obsType, obsType = " << obsType << '\n';
  } else if (Npe < type->componentCount) {
    // Data held with fewer values than the type writes: only the header.
    out << " warning @subroutine saveData.\n Npe = " << Npe << " is too small for obsType "
        << obsType << '\n';
  } else {
    file << type->titleLine << '\n' << type->descriptionLine << '\n';
    std::string titles;
    appendColumnTitles(titles, *type);
    std::string dashes;
    appendDashes(dashes, *type);
    // Types flagged with titlesBeforeEveryLine repeat the column titles and dashes before each
    // data line. Otherwise they are written once.
    const bool repeatHeader = type->titlesBeforeEveryLine;
    const std::size_t n = std::min(obsEpochs.size(), static_cast<std::size_t>(std::max(nData, 0)));
    if (!repeatHeader) file << titles << '\n' << dashes << '\n';
    std::string line;
    line.reserve(160);
    // Rows stop at the smaller of the epoch count and nData, and also once obsData cannot hold a
    // full row j of Npe values.
    for (std::size_t j = 0; j < n && (j + 1) * static_cast<std::size_t>(Npe) <= obsData.size(); ++j) {
      if (repeatHeader) file << titles << '\n' << dashes << '\n';
      line.clear();
      appendDataLine(line, j);
      line += '\n';
      file << line;
    }
  }
  file.close();
  // Returns the stream state after close, so a failed write or flush shows up as false.
  return static_cast<bool>(file);
}

void TYPE_ACCESS::readData(std::string_view fileName, int nSkip, bool replace, std::ostream& out) {
  const std::string path(trimRight(fileName));
  // Npe is refreshed from obsType first, so the columns read match the type. An unknown type keeps
  // the old Npe.
  getNpe(out);
  const std::size_t npe = static_cast<std::size_t>(std::clamp(Npe, 0, 6));
  std::vector<TYPE_T> epochsRead;
  std::vector<double> valuesRead;
  std::ifstream file(path);
  if (file) {
    std::string line;
    int skipped = 0;
    int lineNumber = 0;
    // A row holds day and seconds, then up to kMaxValuesPerEpoch values. Only npe + 2 of them are
    // read per line.
    double row[kMaxValuesPerEpoch + 2];
    while (std::getline(file, line)) {
      ++lineNumber;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto first = line.find_first_not_of(" \t");
      if (first == std::string::npos) continue;  // blank lines are not counted
      // nSkip counts non-blank lines only, so blank lines before or inside the header do not use
      // up the skip.
      if (skipped < nSkip) {
        ++skipped;
        continue;
      }
      const std::string_view rest = std::string_view(line).substr(first);
      // Repeated column titles and dash lines (type-13 files).
      if (rest.starts_with("day") || rest.find_first_not_of("- \t") == std::string_view::npos) {
        continue;
      }
      try {
        fortran::listRead(rest, {std::span<double>(row, npe + 2)});
      } catch (const fortran::ReadError& error) {
        // A malformed line ends the whole read with a DataFileError naming the path and line
        // number. Nothing read so far is stored.
        throw DataFileError(path, "line " + std::to_string(lineNumber) + ": " + error.what());
      }
      TYPE_T epoch;
      // The first two numbers of a line are taken as day and seconds for createMJD.
      epoch.createMJD(row[0], row[1]);
      epochsRead.push_back(epoch);
      valuesRead.insert(valuesRead.end(), row + 2, row + 2 + npe);
    }
  }
  // A file that cannot be opened is treated like an empty one: a warning, with the data and nData
  // left unchanged.
  if (epochsRead.empty()) {
    out << " warning @readData\n empty file:" << path << '\n';
    return;
  }
  // The read data replaces the old data when replace is set or nothing is held yet. Otherwise it
  // is appended.
  if (replace || obsEpochs.empty()) {
    obsEpochs = std::move(epochsRead);
    obsData = std::move(valuesRead);
  } else {
    // The old buffer is first sized to exactly one row of npe values per held epoch, so the
    // appended rows stay aligned with their epochs.
    obsData.resize(obsEpochs.size() * npe);
    obsEpochs.insert(obsEpochs.end(), epochsRead.begin(), epochsRead.end());
    obsData.insert(obsData.end(), valuesRead.begin(), valuesRead.end());
  }
  nData = static_cast<int>(obsEpochs.size());
}

namespace {

// Canonical-unit factors per quantity for data_SI2normal (forward) and
// dataToKmDeg (inverse).
double toCanonical(Quantity q) noexcept {
  // Factors per degree, per km and per km/s. Anything that is neither angle nor distance gets the
  // velocity factor.
  return q == Quantity::angle ? kRadiansPerDegree
                              : (q == Quantity::distance ? kEarthRadiiPerKm : kVelocityUnitsPerKmS);
}
double toKmDeg(Quantity q) noexcept {
  return q == Quantity::angle ? kDegreesPerRadian
                              : (q == Quantity::distance ? kKmPerEarthRadius
                                                         : kKmSPerVelocityUnit);
}

void scaleData(TYPE_ACCESS& access, double (*factor)(Quantity) noexcept) {
  const ObservationTypeDescriptor* type = findObservationType(access.obsType);
  // Nothing is scaled for an unknown type or an Npe below the type's column count.
  if (type == nullptr || access.Npe < type->componentCount) return;
  const std::size_t npe = static_cast<std::size_t>(access.Npe);
  // Only complete rows, and no more than nData of them, are scaled. Each row scales just its first
  // componentCount values, and any extra slots are untouched.
  const std::size_t n = std::min(access.obsData.size() / npe,
                                 static_cast<std::size_t>(std::max(access.nData, 0)));
  for (std::size_t j = 0; j < n; ++j) {
    std::size_t k = 0;
    for (const ObservationComponent& column : columnsOf(*type)) {
      access.obsData[j * npe + k++] *= factor(column.quantity);
    }
  }
}

}  // namespace

void TYPE_ACCESS::data_SI2normal(std::ostream& out) {
  // Only this direction warns on empty data. dataToKmDeg silently does nothing when there are no
  // rows.
  if (nData == 0) {
    out << " warning @data_SI2normal\n nData = 0 !\n";
    return;
  }
  scaleData(*this, toCanonical);
}

void TYPE_ACCESS::dataToKmDeg() { scaleData(*this, toKmDeg); }

namespace {

const char* shortTypeWord(int type) noexcept {
  switch (type) {
    case kObjectSatellite:
      return "sat";
    case kObjectStation:
      return "station";
    case kObjectNone:
      return "none";
    default:
      // An unrecognised object type prints as an empty word before its index.
      return "";
  }
}

}  // namespace

void TYPE_ACCESS::printAccess(std::ostream& out) const {
  const std::string rule(62, '-');
  out << ' ' << rule << '\n';
  out << " access number: " << accessNumber << '\n';
  // The name is cut or space-padded to exactly kAccessNameWidth characters, so the line has a
  // fixed width.
  std::string name = accessName.substr(0, kAccessNameWidth);
  name.resize(kAccessNameWidth, ' ');
  out << " name: " << name << '\n';
  out << " from " << shortTypeWord(fromType) << fortran::writeI(fromIndex, 3) << " to "
      << shortTypeWord(toType) << fortran::writeI(toIndex, 3) << '\n';
  out << ' ' << rule << '\n';
}

namespace {

bool isControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  // ASCII control characters below 0x20 and DEL count as control characters.
  return u < 0x20 || u == 0x7f;
}

}  // namespace

std::string safeFileNamePart(std::string_view name) {
  // An empty name becomes "_", so the result is never empty.
  if (name.empty()) return "_";
  std::string safe(name);
  for (char& c : safe) {
    if (isControl(c) || c == ' ' || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  }
  // Each ".." pair becomes "__". The search resumes at the overwritten position, so "...." becomes
  // "____".
  for (std::size_t k = safe.find(".."); k != std::string::npos; k = safe.find("..", k)) {
    safe[k] = '_';
    safe[k + 1] = '_';
  }
  // Leading dots become underscores, so ".cfg" becomes "_cfg" and the result never starts with a
  // dot.
  for (std::size_t k = 0; k < safe.size() && safe[k] == '.'; ++k) safe[k] = '_';
  return safe;
}

std::string printableName(std::string_view name) {
  std::string printable(name);
  for (char& c : printable) {
    // Unlike safeFileNamePart, only control characters are replaced here. Spaces, slashes and dots
    // are kept.
    if (isControl(c)) c = '_';
  }
  return printable;
}

}  // namespace kesta
