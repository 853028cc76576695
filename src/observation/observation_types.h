#pragma once
// The observation types: one descriptor per type, in one constant table,
// read by the observation model, the observation file and orbit
// determination alike.
//
// A descriptor says how many values an epoch of the type has and what each
// is (an angle, a distance or a velocity; its column title in the file;
// whether orbit determination fits it; whether its differences wrap as
// angles), the file's title lines, which observers the type allows, and
// the function that forms the values from the geometry of one epoch.
//
// Values are in canonical units: radians, Earth radii (6378136.3 m) and
// velocity units (7905.366149846075 m/s); the observation file holds
// degrees, metres and metres per second.
//
// Adding a type: its code in ObservationType, its descriptor (with its
// value function) in observation_types.cpp, and its measurement model
// (computed value and partial derivatives) in od/measurement_partials.cpp;
// tests check that every type of the table has both.

#include <array>
#include <cstddef>
#include <span>
#include <stdexcept>

#include "kesta/core/elements.h"
#include "kesta/core/vec3.h"

namespace kesta {

// Observation type codes.
enum ObservationType : int {
  kObsRaDec = 11,             // right ascension, declination (J2000)
  kObsAzElRangeRate = 12,     // azimuth, elevation, range, range rate
  kObsRange = 13,             // range
  kObsPositionVelocity = 14,  // x, y, z, vx, vy, vz of the observed satellite (J2000)
  kObsPosition = 15,          // x, y, z of the observed satellite
  kObsAzEl = 16,              // azimuth, elevation
  kObsRangeRangeRate = 17,    // range, range rate
};

// Most values one epoch of any type has.
inline constexpr std::size_t kMaxValuesPerEpoch = 6;

// What one value of an observation is.
enum class ObservedQuantity { angle, distance, velocity };

struct ObservationComponent {
  const char* title;          // column title in the observation file
  ObservedQuantity quantity;
  bool fitted;                // has partial derivatives: orbit determination uses it
  bool wrapsAngle;            // differences are wrapped into (-pi, pi]
};

// Topocentric azimuth (from north through east, [0, 2 pi)) and elevation.
struct AzimuthElevation {
  double azimuthRad;
  double elevationRad;
};

// The geometry of one epoch: the observed satellite's inertial state, the
// line of sight from the observer to it (Earth radii), the range and the
// range rate along it, and the observer's local horizon (null where there
// is none: an observing satellite, or no observer).
struct ObservationGeometry {
  const State6& target;
  Vec3 lineOfSight;
  double range;
  double rangeRate;
  const AzimuthElevation* horizon;
};

// Fills the values of one epoch (the first componentCount entries; the
// others are left as they are). Values without a horizon to give them
// (azimuth and elevation) stay as they are, which is 0 in every caller.
using ObservationValueFunction = void (*)(const ObservationGeometry& geometry,
                                          std::span<double, kMaxValuesPerEpoch> values) noexcept;

struct ObservationTypeDescriptor {
  ObservationType type;
  int componentCount;
  std::array<ObservationComponent, kMaxValuesPerEpoch> components;
  const char* titleLine;        // line 2 of the observation file
  const char* descriptionLine;  // line 3
  bool titlesBeforeEveryLine;   // column titles and dashes repeated before each data line
  bool needsHorizon;            // a value is measured in the station's local frame
  bool betweenSatellites;       // a satellite may observe it
  bool ownState;                // the observed satellite's own state: the observer
                                // does not enter, and none is needed
  ObservationValueFunction values;
};

// Every type, in code order.
std::span<const ObservationTypeDescriptor> observationTypes() noexcept;

// The descriptor of a type code, or null for a code that is no type.
const ObservationTypeDescriptor* findObservationType(int code) noexcept;

// An observation type code that is no type.
class UnknownObservationType : public std::invalid_argument {
 public:
  explicit UnknownObservationType(int code);
  int code() const noexcept { return code_; }

 private:
  int code_;
};

// The descriptor of a type code; throws UnknownObservationType for a code
// that is no type ("observation type 18 is unknown (types are 11 to 17)").
const ObservationTypeDescriptor& observationType(int code);

// A value of the observation file (degrees, metres, metres per second) in
// canonical units, and back.
double fileUnitsToCanonical(ObservedQuantity quantity, double value) noexcept;
double canonicalToFileUnits(ObservedQuantity quantity, double value) noexcept;

}  // namespace kesta
