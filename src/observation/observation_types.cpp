// The table of observation types: one entry per type with its value
// function beside it.
#include "kesta/observation/observation_types.h"

#include <algorithm>
#include <string>

#include "kesta/core/constants.h"
#include "kesta/observation/access.h"

namespace kesta {

namespace {

using Values = std::span<double, kMaxValuesPerEpoch>;

// Short names for the three quantities, used only by the four column builders below.
constexpr ObservedQuantity kAngle = ObservedQuantity::angle;
constexpr ObservedQuantity kDistance = ObservedQuantity::distance;
constexpr ObservedQuantity kVelocity = ObservedQuantity::velocity;

// Columns: fitted, and wrapped where they are angles.
constexpr ObservationComponent fittedAngle(const char* title) { return {title, kAngle, true, true}; }
// Azimuth and elevation columns wrap as angles but are not marked fitted, so orbit determination
// takes no partial derivatives of them.
constexpr ObservationComponent horizonAngle(const char* title) { return {title, kAngle, false, true}; }
// Distances and velocities are fitted and never wrapped; only angle columns have wrapsAngle set.
constexpr ObservationComponent distance(const char* title) { return {title, kDistance, true, false}; }
constexpr ObservationComponent velocity(const char* title) { return {title, kVelocity, true, false}; }

// The right ascension and declination of the observer-to-satellite line of sight, so the values
// depend on where the observer stands.
void raDecValues(const ObservationGeometry& g, Values v) noexcept {
  const RightAscensionDeclination rd = directionRaDec(g.lineOfSight);
  v[0] = rd.rightAscensionRad;
  v[1] = rd.declinationRad;
}

// Without a horizon (a satellite observer) slots 0 and 1 are not written and keep what the caller
// put there, so a type-12 epoch between satellites carries zero azimuth and elevation beside its
// range and range rate.
void azElRangeRateValues(const ObservationGeometry& g, Values v) noexcept {
  if (g.horizon != nullptr) {
    v[0] = g.horizon->azimuthRad;
    v[1] = g.horizon->elevationRad;
  }
  v[2] = g.range;
  v[3] = g.rangeRate;
}

// Only slot 0 is written; type 13 has one column.
void rangeValues(const ObservationGeometry& g, Values v) noexcept { v[0] = g.range; }

// Copies the observed satellite's whole inertial state, position then velocity, into the six
// slots; the observer does not enter the values.
void positionVelocityValues(const ObservationGeometry& g, Values v) noexcept {
  std::copy(g.target.begin(), g.target.end(), v.begin());
}

// Only the first three entries, the position, are copied.
void positionValues(const ObservationGeometry& g, Values v) noexcept {
  std::copy(g.target.begin(), g.target.begin() + 3, v.begin());
}

// As for type 12, a missing horizon leaves both slots as the caller set them.
void azElValues(const ObservationGeometry& g, Values v) noexcept {
  if (g.horizon != nullptr) {
    v[0] = g.horizon->azimuthRad;
    v[1] = g.horizon->elevationRad;
  }
}

// Range in slot 0 and range rate in slot 1, the two columns of type 17.
void rangeRateValues(const ObservationGeometry& g, Values v) noexcept {
  v[0] = g.range;
  v[1] = g.rangeRate;
}

// Fields: type, count, columns, title line, description line, titles
// before every line, needs a horizon, between satellites, own state, value
// function.
constexpr ObservationTypeDescriptor kTypes[] = {
    {kObsRaDec, 2, {fittedAngle("RA/deg"), fittedAngle("DEC/deg")},
     "Optical telescope observation data in J2000.",
     "Each line of data consists of time(UTC in MJD, day and sec), right ascension, and declination.",
     false, false, true, false, raDecValues},
    {kObsAzElRangeRate, 4,
     {horizonAngle("Azi/deg"), horizonAngle("Ele/deg"), distance("dis/m"), velocity("vel/(m/s)")},
     "Radar observation data.",
     "Each line of data consists of time(UTC in MJD, day and sec), azimuth, elevation, distance, and "
     "distance change rate.",
     false, true, true, false, azElRangeRateValues},
    {kObsRange, 1, {distance("dis/m")},
     "Radar observation data.",
     "Each line of data consists of time(UTC in MJD, day and sec), range.",
     true, false, true, false, rangeValues},
    {kObsPositionVelocity, 6,
     {distance("X/m"), distance("Y/m"), distance("Z/m"), velocity("XDot/(m/s)"), velocity("YDot/(m/s)"),
      velocity("ZDot/(m/s)")},
     "GNSS observation data.", "Position and Velocity.",
     false, false, true, true, positionVelocityValues},
    {kObsPosition, 3, {distance("X/m"), distance("Y/m"), distance("Z/m")},
     "GNSS observation data.", "Position.",
     false, false, true, true, positionValues},
    {kObsAzEl, 2, {horizonAngle("Azi/deg"), horizonAngle("Ele/deg")},
     "Optical telescope observation data in J2000.",
     "Each line of data consists of time(UTC in MJD, day and sec), Azimuth and Elevation.",
     false, true, false, false, azElValues},
    {kObsRangeRangeRate, 2, {distance("dis/m"), velocity("vel/(m/s)")},
     "Range/Range rate observation data.",
     "Each line of data consists of time(UTC in MJD, day and sec), distance, and distance change rate.",
     false, false, true, false, rangeRateValues},
};

// The table is in increasing code order, each type once, every entry with
// a value function and 1 to 6 columns, each with a title.
constexpr bool wellFormed() {
  // Starting at 0 makes the first code positive, and the strict "<=" test refuses both a repeated
  // code and a code out of order.
  int previous = 0;
  for (const ObservationTypeDescriptor& d : kTypes) {
    if (d.type <= previous || d.values == nullptr) return false;
    if (d.componentCount < 1 || d.componentCount > static_cast<int>(kMaxValuesPerEpoch)) return false;
    for (int k = 0; k < d.componentCount; ++k) {
      if (d.components[static_cast<std::size_t>(k)].title == nullptr) return false;
    }
    previous = d.type;
  }
  return true;
}
// Evaluated at compile time, so a table that breaks these rules does not build.
static_assert(wellFormed(), "observation type table out of order or incomplete");

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const ObservationTypeDescriptor> observationTypes() noexcept { return kTypes; }

// A linear search over the table; the pointer returned points into the static table, never to a
// copy.
const ObservationTypeDescriptor* findObservationType(int code) noexcept {
  for (const ObservationTypeDescriptor& d : kTypes) {
    if (d.type == code) return &d;
  }
  return nullptr;
}

// The bounds in the message come from the first and last entries, which are the lowest and highest
// codes because the table is kept in increasing order (11 and 17 here).
UnknownObservationType::UnknownObservationType(int code)
    : std::invalid_argument("observation type " + std::to_string(code) + " is unknown (types are " +
                            std::to_string(kTypes[0].type) + " to " +
                            std::to_string(std::end(kTypes)[-1].type) + ")"),
      code_(code) {}

// The throwing form, for callers where an unknown code has to end the operation.
const ObservationTypeDescriptor& observationType(int code) {
  const ObservationTypeDescriptor* d = findObservationType(code);
  if (d == nullptr) throw UnknownObservationType(code);
  return *d;
}

// For example 1 degree becomes pi/180 radian, and 6378136.3 m becomes 1.0 Earth radius. The return
// after the switch is reached only by a value outside the three enumerators, which is passed
// through unchanged.
double fileUnitsToCanonical(ObservedQuantity quantity, double value) noexcept {
  switch (quantity) {
    case ObservedQuantity::angle: return value * kRadiansPerDegree;
    case ObservedQuantity::distance: return value / kMetresPerEarthRadius;
    case ObservedQuantity::velocity: return value / kMSPerVelocityUnit;
  }
  return value;
}

// The exact inverse of fileUnitsToCanonical: 1 Earth radius gives back 6378136.3 m and pi/180
// radian gives back 1 degree.
double canonicalToFileUnits(ObservedQuantity quantity, double value) noexcept {
  switch (quantity) {
    case ObservedQuantity::angle: return value * kDegreesPerRadian;
    case ObservedQuantity::distance: return value * kMetresPerEarthRadius;
    case ObservedQuantity::velocity: return value * kMSPerVelocityUnit;
  }
  return value;
}

}  // namespace kesta
