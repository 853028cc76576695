#pragma once
// Accesses: one observation link of a satellite scenario (an observed
// satellite, an observer and an observation type), the observation model
// that turns the scenario's satellite ephemerides and station tables into
// simulated measurements, and the observation data file.
//
// Values inside an access are in canonical units: radians, Earth radii
// (6378136.3 m) and canonical velocity units (7905.366149846075 m/s). The
// observation file holds degrees, metres and metres per second.
//
// Observation types, values per epoch and their order (each type is one
// entry of the table in observation_types.h, which everything here reads):
//   11 (2) right ascension, declination of the line of sight (J2000)
//   12 (4) azimuth, elevation, range, range rate
//   13 (1) range
//   14 (6) x, y, z, vx, vy, vz of the observed satellite (J2000)
//   15 (3) x, y, z of the observed satellite
//   16 (2) azimuth, elevation
//   17 (2) range, range rate
// Azimuth is measured from north through east in [0, 2 pi). A code that is
// no type is refused where values would be formed (UnknownObservationType).
//
// Console lines go to the stream the caller passes. An access is a plain value owned by its scenario.

#include <array>
#include <cstddef>
#include <iostream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kesta/core/elements.h"
#include "kesta/core/vec3.h"
#include "kesta/observation/observation_types.h"
#include "kesta/time/epoch.h"

namespace kesta {

class TYPE_SATELLITE;
class TYPE_STATION;
class TYPE_SATELLITESCENARIO;

// Object type codes of an access's two ends.
inline constexpr int kObjectNone = 0;
inline constexpr int kObjectStation = 101;
inline constexpr int kObjectSatellite = 102;

inline constexpr std::size_t kAccessNameWidth = 100;

// Radius below which a satellite-to-satellite line of sight is blocked:
// the Earth radius plus 80 km, in Earth radii.
inline constexpr double kLineOfSightClearance = 1.0125428489196757;

// Values per epoch of an observation type (its descriptor's component
// count); 0 for a code that is no type.
int valuesPerEpoch(int obsType) noexcept;

// The access record. Operations are virtual, in this table order:
// 1 readData, 2 saveData, 3 getNpe, 4 data_SI2normal, 5 dataToKmDeg,
// 6 printAccess.
class TYPE_ACCESS {
 public:
  int accessNumber = 0;
  std::string accessName = std::string(kAccessNameWidth, ' ');  // blank-padded
  int fromType = kObjectNone;  // observed object
  int fromIndex = 0;           // 1-based position in the scenario's array of its type
  int toType = kObjectNone;    // observer
  int toIndex = 0;
  int obsType = 0;
  int nData = 0;  // number of observation epochs
  int Npe = 2;    // values per epoch
  std::vector<TYPE_T> obsEpochs;  // nData epochs
  // Npe values per epoch, epoch by epoch: the values of epoch j (0-based)
  // are obsData[j * Npe] .. obsData[j * Npe + Npe - 1].
  std::vector<double> obsData;
  std::array<double, 10> bias{};  // measurement biases, Earth radii (not applied by the simulation)
  double minElevation = 10.0;     // elevation mask for station observers, degrees

  TYPE_ACCESS() = default;
  TYPE_ACCESS(const TYPE_ACCESS&) = default;
  TYPE_ACCESS& operator=(const TYPE_ACCESS&) = default;
  virtual ~TYPE_ACCESS() = default;

  // Value k (0-based) of epoch j (0-based).
  double value(std::size_t j, std::size_t k) const { return obsData[j * Npe + k]; }

  // Slot 1. Reads an observation file written by saveData: nSkip non-blank
  // lines are passed over, then every non-blank line holds day, seconds and
  // Npe values (after getNpe). Lines of column titles ("day" first) and of
  // hyphens are passed over wherever they stand, so the repeated headers of
  // a type-13 file read back. Values are stored as read (degrees, metres),
  // epochs as createMJD(day, seconds). With `replace` or no epochs yet the
  // access gets exactly these entries, else they are appended. No data line
  // left (a missing file, or nSkip beyond the file) prints "warning
  // @readData" and "empty file:<name>" and changes nothing. Throws
  // DataFileError naming the file and line for a line that does not hold
  // the numbers.
  virtual void readData(std::string_view fileName, int nSkip, bool replace,
                        std::ostream& out);

  // Slot 2. Writes the observation file: "Simulated observation data by
  // MIRO.", the type's title and description lines, the column titles and
  // dashes, and one line per epoch (type 13: titles and dashes before every
  // data line). An invalid type writes the first line only and prints
  // "warning @subroutine saveData." and "invalid obsType, obsType = <type>".
  // Returns false, writing nothing to `out`, when the file cannot be
  // written; true otherwise.
  virtual bool saveData(std::string_view fileName, std::ostream& out) const;

  // Slot 3. Npe from obsType; an invalid type prints "warning @suborutine
  // getNpe." and "invalid obsType, obsType = <type>" and leaves Npe.
  virtual void getNpe(std::ostream& out);

  // Slot 4. obsData from degrees, km and km/s to canonical units. With no
  // data it prints "warning @data_SI2normal" and "nData = 0 !".
  virtual void data_SI2normal(std::ostream& out);

  // Slot 5. obsData from canonical units to degrees, km and km/s.
  virtual void dataToKmDeg();

  // Slot 6. The console report of the access.
  virtual void printAccess(std::ostream& out) const;

  // Appends one line of the observation file for epoch j (0-based) to
  // `line` (no newline). Allocates nothing when `line` has room.
  void appendDataLine(std::string& line, std::size_t j) const;
};

// ---- the observation model ---------------------------------------------

// Topocentric azimuth (from north through east, [0, 2 pi)) and elevation
// [-pi/2, pi/2] of an Earth-fixed offset d from a station at geodetic
// longitude and latitude (radians). Arguments of the inverse functions are
// clamped and a zenith or nadir offset has azimuth 0, so the results are
// always numbers for a non-zero offset.
AzimuthElevation topocentricAzEl(const Vec3& offsetFixed, double longitudeRad,
                                 double latitudeRad) noexcept;

// Right ascension [0, 2 pi) and declination of a direction (0 and +-pi/2 at
// the poles).
struct RightAscensionDeclination {
  double rightAscensionRad;
  double declinationRad;
};
RightAscensionDeclination directionRaDec(const Vec3& direction) noexcept;

// True when the segment between two positions (Earth radii) keeps at least
// kLineOfSightClearance from the Earth's centre.
bool lineOfSightClear(const Vec3& a, const Vec3& b) noexcept;

// Values of one satellite-seen-from-a-station epoch. sat and station are
// inertial canonical states; satFixed the satellite's Earth-fixed position.
// With applyMask the epoch is refused (false) below minElevationRad. Values
// beyond the type's count are zero. Throws UnknownObservationType for a code
// that is no type.
bool stationObservationValues(int obsType, const State6& sat, const State6& station,
                              const Vec3& satFixed, const TYPE_STATION& observer,
                              bool applyMask, double minElevationRad,
                              std::span<double, kMaxValuesPerEpoch> values);

// Values of one satellite-seen-from-a-satellite epoch; false when the line
// of sight is blocked, the two positions coincide or the type has no
// satellite-to-satellite form (16). Throws UnknownObservationType for a
// code that is no type.
bool satelliteObservationValues(int obsType, const State6& sat, const State6& observer,
                                std::span<double, kMaxValuesPerEpoch> values);

// Dispatches on (fromType, toType): (102, 101) calObsData1, (102, 102)
// calObsData2, (102, 0) calObsDataSelf; anything else leaves the access.
// noMask true skips the elevation mask (used by orbit determination).
// Throws std::out_of_range for a position outside the scenario's arrays and
// UnknownObservationType for a type code that is no type (the access is
// left as it was). The three share one computation over the epochs.
void simulateAccess(TYPE_ACCESS& access, TYPE_SATELLITESCENARIO& scenario, bool noMask);

// Satellite `satPosition` seen from station `stationPosition` (1-based) at
// every scenario epoch: each computation replaces the access's data by the
// epochs that yield an observation. Epochs past the end of the satellite's
// ephemeris (a decayed orbit) yield nothing, with one warning per access.
void calObsData1(TYPE_SATELLITESCENARIO& scenario, int satPosition, int stationPosition,
                 TYPE_ACCESS& access, bool noMask);
// Satellite `satPosition` seen from satellite `observerPosition`: epochs
// whose line of sight passes within kLineOfSightClearance of the Earth's
// centre yield nothing. Type 16 prints "warning @calObsData2" and "the
// Ah-type data is invalid in sat-sat access!" and gives no data; types 12
// and 17 give range and range rate (12 with zero azimuth and elevation).
void calObsData2(TYPE_SATELLITESCENARIO& scenario, int satPosition, int observerPosition,
                 TYPE_ACCESS& access);
// The satellite's own state (types 14 and 15) at every epoch. A type that
// needs an observer gives zero values, with the line "error @subroutine
// calObsData1." and "invalid obsType, obsType = <type>" for each epoch.
void calObsDataSelf(TYPE_SATELLITESCENARIO& scenario, int satPosition, TYPE_ACCESS& access);

// Keeps a name read from an input file safe inside a file name: path
// separators ('/', '\\'), blanks and control characters, the characters
// other systems refuse in file names (: * ? " < > |), ".." and leading dots
// (a hidden file) become '_'; an empty name becomes "_".
std::string safeFileNamePart(std::string_view name);

// A name read from an input file with its control characters (tab, line
// feed, escape, DEL, ...) replaced by '_', so that it cannot break a line of
// a file or drive the terminal.
std::string printableName(std::string_view name);

}  // namespace kesta
