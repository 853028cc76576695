#pragma once
// The small entry point of the library: value types that carry their units
// and frame in their names, force-model settings with named fields, and a
// handful of calls that fill contiguous arrays of states.
//
//   kesta::api::Data data = kesta::api::Data::open();      // data directory
//   kesta::api::Satellite sat{.epoch = kesta::api::Epoch::fromCalendar(2021, 3, 1, 0, 0, 0),
//                             .elements = {6878.137, 0.001, 97.4, 120, 90, 0},
//                             .forces = kesta::api::ForceModelSettings::full(50)};
//   std::vector<double> states =                            // (times, 6) km, km/s, J2000
//       kesta::api::predictNumerical(data, sat, kesta::api::EpochGrid{sat.epoch, 60.0, 1441});
//
// Every state array is row-major float64: six numbers per state, position
// in km then velocity in km/s. Errors are thrown as kesta::KestaError (code,
// routine, text; kesta/core/kesta_error.h); a missing or malformed data file
// is its subclass DataFileError. Nothing here writes to a file or to the
// console unless a stream is handed in.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kesta/core/kesta_error.h"
#include "kesta/core/stop.h"  // DataFileError

namespace kesta {
class DataContext;
}  // namespace kesta

namespace kesta::api {

// ---- Values -------------------------------------------------------------

// Time scales by name: "UTC", "TAI", "TT", "TDB", "UT1", "GPS" (any case).
enum class TimeScale { UTC, TAI, TT, TDB, UT1, GPS };
// The scale of a name; throws KestaError (code 3001) naming the unknown one.
TimeScale timeScaleNamed(std::string_view name);
const char* timeScaleName(TimeScale scale) noexcept;

// An instant as a whole day number of the Modified Julian Date and seconds
// into that day, in a named time scale. Keeping the two apart holds the
// instant to far below a microsecond (one double MJD rounds to ~0.6 us).
struct Epoch {
  double mjdDay = 0.0;    // whole MJD day
  double seconds = 0.0;   // seconds since 0 h of that day, [0, 86400) normally
  TimeScale scale = TimeScale::UTC;

  double mjd() const noexcept;  // the fractional MJD, mjdDay + seconds / 86400
  static Epoch fromMjd(double mjd, TimeScale scale = TimeScale::UTC) noexcept;
  // A Gregorian calendar date and time of day; throws KestaError for a date
  // that is no calendar date (month 13, hour 24, ...).
  static Epoch fromCalendar(int year, int month, int day, int hour, int minute, double second,
                            TimeScale scale = TimeScale::UTC);
};

// Evenly spaced epochs: first, first + step, ... (count epochs), formed as
// the programs form their output grid (seconds added to the first epoch's
// day, so that no MJD is rounded).
struct EpochGrid {
  Epoch first;
  double stepSeconds = 60.0;
  std::size_t count = 1;
};

// A state in km and km/s in a named frame.
struct StateKm {
  std::array<double, 3> positionKm{};
  std::array<double, 3> velocityKmS{};
  std::string frame = "J2000";
};

// Classical (Keplerian) elements about the Earth, mean anomaly.
struct ClassicalElements {
  double semiMajorAxisKm = 0.0;
  double eccentricity = 0.0;
  double inclinationDeg = 0.0;
  double raanDeg = 0.0;               // right ascension of the ascending node
  double argumentOfPerigeeDeg = 0.0;
  double meanAnomalyDeg = 0.0;
};

// The force model of a numerical prediction. Defaults: central body with
// J2 only (degree 2, no tesseral terms), every other term off.
struct ForceModelSettings {
  int gravityDegree = 2;          // degree and order of the field, 0-50
  bool tesseralTerms = false;     // the m > 0 terms of the field
  bool moon = false;              // the Moon as a third body
  bool lunarTide = false;         // solid-Earth tide raised by the Moon
  bool sun = false;               // the Sun as a third body
  bool solarTide = false;         // solid-Earth tide raised by the Sun
  bool radiationPressure = false; // solar radiation pressure (cannonball)
  bool drag = false;              // atmospheric drag (density profiles)
  bool relativity = false;        // post-Newtonian correction
  double dragCoefficient = 2.2;            // Cd
  double dragAreaToMassM2Kg = 0.02;        // m^2/kg
  double f107 = 130.0;                     // solar flux F10.7, solar flux units
  double ap = 15.0;                        // geomagnetic index Ap
  double reflectivity = 0.0;               // radiation-pressure coefficient Cr - 1
  double radiationAreaToMassM2Kg = 0.02;   // m^2/kg

  // Every term on, the field to degree and order `degree`.
  static ForceModelSettings full(int degree = 50);
};

// One satellite of a numerical prediction: its epoch (any scale; UTC is
// used inside), classical elements in the mean equator and equinox of
// J2000.0, and its force model.
struct Satellite {
  Epoch epoch;
  ClassicalElements elements;
  ForceModelSettings forces;
  std::string name;
};

// ---- Data ---------------------------------------------------------------

// A data directory and the tables read from it, each on first use; shared
// by every call and thread that is handed it (cheap to copy).
class Data {
 public:
  // The data directory `directory`, or when it is empty the one the programs
  // use: KESTA/files/ under the working directory, else $KESTA_DATA_DIR,
  // else `installedDirectory` (the data installed with the library). Throws
  // DataFileError when the directory chosen does not exist.
  static Data open(const std::string& directory = {}, const std::string& installedDirectory = {});
  // Where the tables are read from (ends in '/'), and why that directory.
  const std::string& directory() const noexcept { return directory_; }
  const std::string& reason() const noexcept { return reason_; }
  // Reads every table now (leap seconds, Earth orientation, nutation,
  // gravity, the planetary file's header); throws DataFileError naming the
  // first bad file.
  void loadAll() const;
  const std::shared_ptr<const DataContext>& context() const noexcept { return context_; }

 private:
  std::shared_ptr<const DataContext> context_;
  std::string directory_;
  std::string reason_;
};

// ---- Numerical prediction -----------------------------------------------

// How each satellite's prediction ended.
enum class PredictionStatus : std::int32_t {
  Complete = 0,   // every epoch predicted
  Decayed = 1,    // stopped early (perigee below 100 km or a state no longer finite): NaN rows after
};

// Predicts one satellite at the epochs of `grid` and returns the states
// (grid.count rows of six: km, km/s, J2000). The satellite is checked first
// (an ellipse above the Earth's surface, finite values, degree 0-50, epochs
// inside the planetary file for the forces that read it): a refusal is a
// KestaError saying why. `status` receives how the prediction ended.
std::vector<double> predictNumerical(const Data& data, const Satellite& satellite, const EpochGrid& grid,
                                     PredictionStatus* status = nullptr);
// The same at any UTC epochs (in increasing order after the satellite's
// epoch), into `out` (epochs.size() * 6 numbers).
void predictNumerical(const Data& data, const Satellite& satellite, std::span<const Epoch> epochs,
                      std::span<double> out, PredictionStatus* status = nullptr);

// Predicts a list of satellites on `threads` threads (0: one per core) at
// the same epochs into `out`, (satellites, epochs, 6) numbers, and their
// status into `status` (one per satellite). Each satellite's states are bit
// for bit those of predictNumerical, whatever the number of threads. Every
// satellite is checked before any is predicted.
void predictNumerical(const Data& data, std::span<const Satellite> satellites, std::span<const Epoch> epochs,
                      unsigned threads, std::span<double> out, std::span<PredictionStatus> status);
// The same on an epoch grid (grid.count epochs).
void predictNumerical(const Data& data, std::span<const Satellite> satellites, const EpochGrid& grid,
                      unsigned threads, std::span<double> out, std::span<PredictionStatus> status);

// ---- SGP4 catalogue -----------------------------------------------------

// A two-line element catalogue held in memory.
class Catalogue {
 public:
  // Reads a TLE file (name lines optional). A block that is not a complete,
  // well-formed element set is skipped, its warning sent to `warnings` when
  // given. Throws DataFileError for a missing file or one without any set.
  static Catalogue readFile(const std::string& fileName, std::ostream* warnings = nullptr);
  // The same from text held in memory.
  static Catalogue fromText(std::string_view text, std::ostream* warnings = nullptr);

  std::size_t size() const noexcept;
  std::int32_t catalogueNumber(std::size_t index) const;
  std::string name(std::size_t index) const;       // the name line, trailing blanks removed
  Epoch epoch(std::size_t index) const;              // the element set's epoch, UTC
  std::string line1(std::size_t index) const;
  std::string line2(std::size_t index) const;

  struct Records;
  const Records& records() const noexcept { return *records_; }

 private:
  std::shared_ptr<const Records> records_;
};

// How each object of a catalogue prediction ended.
enum class Sgp4Status : std::int32_t {
  Ok = 0,
  InitFailed = 1,         // the element set cannot be initialised: all rows NaN
  PropagationFailed = 2,  // an SGP4 error or an implausible state: NaN from that time on
};

// Where the times of a catalogue prediction count from.
enum class Sgp4Times {
  MjdUtc,               // MJDs in UTC, the same instants for every object
  DaysSinceEpoch,       // days after each object's own epoch (below 10000)
};

struct Sgp4Settings {
  std::string frame = "TEME";   // "TEME" (of SGP4) or "J2000"
  int gravity = 72;             // 72, 721 (WGS-72 with its older mu) or 84
  unsigned threads = 1;         // 0: one per core
};

// SGP4/SDP4 of every object of `catalogue` at every time of `times` into
// `out`, (objects, times, 6) numbers (km, km/s, in settings.frame), and one
// status per object into `status`. J2000 uses the leap-second and
// Earth-orientation tables of `data`. Allocates nothing per time step.
void sgp4Catalogue(const Data& data, const Catalogue& catalogue, std::span<const double> times, Sgp4Times timeKind,
                   const Sgp4Settings& settings, std::span<double> out, std::span<Sgp4Status> status);

// ---- Time and frames ----------------------------------------------------

// Converts epochs from one scale to another (UTC, TAI, TT, TDB, UT1, GPS),
// with the leap-second and Earth-orientation tables of `data` (UT1 - UTC is
// zero outside the table; TDB - TT is a seven-term series, within about
// 10 us of the full one). `in` and `out` may be the same array.
void convertTime(const Data& data, std::span<const Epoch> in, TimeScale to, std::span<Epoch> out);
Epoch convertTime(const Data& data, const Epoch& epoch, TimeScale to);

// Converts states (km, km/s, six numbers each) at the given UTC epochs from
// one frame to another by name: "J2000", "WGS84" (Earth-fixed),
// "TEME" (= "TEMEofDate"), "MeanOfDate", "CelestTrueOfDate",
// "TerreTrueOfDate", "GCRF", "ITRF". One epoch for all states or one per
// state. Throws KestaError (code 16) for an unknown frame name.
void convertFrame(const Data& data, std::span<const double> statesKm, std::span<const Epoch> epochs,
                  std::string_view from, std::string_view to, std::span<double> out);
StateKm convertFrame(const Data& data, const StateKm& state, const Epoch& epoch, std::string_view to);

// The frame names convertFrame knows.
std::vector<std::string> frameNames();

// ---- Observations of a satellite from a station --------------------------

// A ground station: geodetic longitude (east) and latitude in degrees and
// height in metres on the stations' ellipsoid (equatorial radius
// 6378136.3 m, e^2 = 0.006694398107902882).
struct Station {
  double longitudeDeg = 0.0;
  double latitudeDeg = 0.0;
  double heightM = 0.0;
};

// Observation types by code: 11 right ascension and declination (J2000),
// 12 azimuth, elevation, range, range rate, 13 range, 14 position and
// velocity (J2000), 15 position, 16 azimuth and elevation, 17 range and
// range rate. Values in degrees, metres and m/s, as in the observation
// files of a scenario run.
// The number of values one epoch of `type` has; throws KestaError for a
// code that is no type.
std::size_t observationValueCount(int type);

// Predicts `satellite` at the epochs of `grid` and forms the observations
// of type `type` seen from `station` at each: `out` receives grid.count rows
// of observationValueCount(type) values, NaN where the satellite is below
// `minElevationDeg` (give -90 for no mask) or not predicted (decay);
// `visible` one flag per epoch. Returns how many epochs have values.
std::size_t observeFromStation(const Data& data, const Satellite& satellite, const Station& station, int type,
                               const EpochGrid& grid, double minElevationDeg, std::span<double> out,
                               std::span<std::uint8_t> visible);

// ---- Scenarios: observations and orbit determination --------------------

// The folders of a scenario run: the input files (object_satelliteScenario,
// object_satellites, object_stations, object_accesses and, for orbit
// determination, setting_orbitDetermination) and where results go.
struct ScenarioFolders {
  std::string input = "files/input/";
  std::string output = "files/output/";
};

// Predicts every satellite of the scenario and writes the observations of
// every access (station or satellite observing a satellite) into
// <output>obsData/, one file per access, as scenario_prediction does.
// Returns the run's console text. Input the run refuses is a KestaError
// whose text holds the refusal.
std::string simulateObservations(const Data& data, const ScenarioFolders& folders);

// Estimates the initial orbits of the scenario's satellites from the
// observation files its settings name (relative names are relative to the
// working directory) by batch least squares, as orbit_determination does,
// and writes <output>orbitDetermination_result.txt. Returns the console
// text (the settings, one block per iteration with the running RMS after
// each access and the total RMS, then the result).
std::string determineOrbits(const Data& data, const ScenarioFolders& folders);

// The observations of one access handed over in memory: its position in
// the scenario's object_accesses (1-based, as access_NO counts them), its
// observation type (it must be the access's), the epochs (UTC; another
// scale is converted) and epochs.size() rows of observationValueCount(type)
// values in the units of the observation files (degrees, metres, m/s).
struct AccessObservations {
  int access = 0;
  int type = 0;
  std::vector<Epoch> epochs;
  std::vector<double> values;
};

// The same run with the observations given here instead of the files the
// settings name: an access the settings list is used when observations are
// given for it. They are checked as the files are: a type other than the
// access's, a value count other than the type's per epoch, a value or
// epoch that is not finite, an access given twice or outside the scenario
// throw KestaError (code 16) before anything is written; a row equal to an
// earlier one of its access is used once, with a warning on the console.
std::string determineOrbits(const Data& data, const ScenarioFolders& folders,
                            std::span<const AccessObservations> observations);

}  // namespace kesta::api
