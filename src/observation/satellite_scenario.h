#pragma once
// The satellite scenario: a common series of epochs, satellites, ground
// stations and accesses, filled from four text files of an input folder
// (default "files/input/"), propagated over the common epochs and observed.
//
// Input files are read in free format (numbers and words separated by
// blanks, commas or line ends; a word holding blanks is quoted) and every
// read starts on a new line:
//   scenario  start MJD day and seconds / step s / n (n + 1 epochs) /
//             element kind 1 or 3 / one text line (not used)
//   satellites  count, then per satellite: number / name / time keyword
//             ("YMD", "daysec", "JD", "MJD") / epoch values / element
//             keyword ("Kepler"/"kepler" km, deg; "Cartesian"/"cartesian"
//             km, km/s) / six values / reflectivity amrSRP Cd amrDrag Ap
//             F107 / order and the eight force switches
//   stations  count, then per station: number / name / longitude latitude
//             (degrees) altitude (m)
//   accesses  count, then per access: number, observation type (11-17),
//             from type, to type, from position, to position
//             (types: 102 satellite, 101 station, 0 none)
// Hostile content (an unknown keyword, an index outside the arrays, a
// latitude beyond 90 degrees, a step that is not positive, a satellite that
// cannot be predicted from, an access whose ends cannot make its type)
// prints a message on the scenario's error stream and throws ProgramStop
// with status 2 (exit_status::kBadDataOrInput); so does an output file that
// cannot be written. A number that cannot be read, or a missing scenario
// file, throws DataFileError naming the file; an output folder that cannot
// be made throws OutputFileError naming it. No input file is ever created.
//
// Every file the scenario writes stays under its output folder (default
// "files/output/"): names read from the input files pass through
// safeFileNamePart.
//
// Positions of satellites, stations and accesses are 1-based, as in the
// files. A scenario is used by one thread; scenarios with their own run
// contexts and folders may run on several threads at once.

#include <iostream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kesta/context/run_context.h"
#include "kesta/core/shard.h"
#include "kesta/observation/access.h"
#include "kesta/observation/station.h"
#include "kesta/satellite/satellite.h"
#include "kesta/time/epoch.h"

namespace kesta {

// The folders of a scenario or orbit-determination run: the input files
// are read from inputDirectory, every output file is written under
// outputDirectory. Relative names are relative to the working directory;
// a name without a trailing '/' gets one. The defaults are the command
// line's folders.
struct RunFolders {
  std::string inputDirectory = "files/input/";
  std::string outputDirectory = "files/output/";

  // inputDirectory or outputDirectory followed by `name`.
  std::string inputFile(std::string_view name) const;
  std::string outputFile(std::string_view name) const;
};

// Input files of the observation-simulation run, in the input folder.
inline constexpr const char* kScenarioFileName = "object_satelliteScenario.txt";
inline constexpr const char* kSatellitesFileName = "object_satellites.txt";
inline constexpr const char* kStationsFileName = "object_stations.txt";
inline constexpr const char* kAccessesFileName = "object_accesses.txt";
// Output folders, in the output folder.
inline constexpr const char* kObservationFolder = "obsData/";
inline constexpr const char* kScenarioEphemerisFolder = "eph/";
inline constexpr const char* kScenarioOemFolder = "oem/";

// Largest growth of one of the scenario's arrays in one call.
inline constexpr int kMaxScenarioGrowth = 100000;
// Longest time the scenario's epochs may cover (1000 Julian years, in
// seconds, as the command line allows) and most epochs it may hold.
inline constexpr double kMaxScenarioSpanSeconds = 1000.0 * 365.25 * 86400.0;
inline constexpr int kMaxScenarioEpochs = 10000000;

class TYPE_SATELLITESCENARIO {
 public:
  TYPE_TIMESERIES epochs;  // the common epochs
  int eleType = 3;         // element kind given to every satellite (1 or 3)
  int nSat = 0;            // == satellites.size()
  std::vector<TYPE_SATELLITE> satellites;
  int nStation = 0;  // == stations.size()
  std::vector<TYPE_STATION> stations;
  int nAccess = 0;  // == accesses.size()
  std::vector<TYPE_ACCESS> accesses;

  // The run context the scenario predicts and observes in: its console
  // receives the lines of the scenario and of its satellites, stations and
  // accesses; its tables give the Earth's orientation and the forces. Each
  // satellite is predicted with a force model of its own, so the result of
  // one does not depend on the others.
  RunContext* context = &defaultRunContext();
  std::ostream* out = &context->console();
  // Where the messages of refused input and failed writes go (the console
  // lines so far are flushed first): the console unless the caller gives
  // another stream; scenario_prediction gives standard error.
  std::ostream* errors = out;
  // Where the scenario writes its files (the output folder; the input files
  // are named by the caller of the reading operations).
  RunFolders folders;

  TYPE_SATELLITESCENARIO() = default;
  explicit TYPE_SATELLITESCENARIO(RunContext& runContext)
      : context(&runContext), out(&runContext.console()) {}
  TYPE_SATELLITESCENARIO(RunContext& runContext, RunFolders runFolders)
      : context(&runContext), out(&runContext.console()), folders(std::move(runFolders)) {}
  TYPE_SATELLITESCENARIO(const TYPE_SATELLITESCENARIO&) = default;
  TYPE_SATELLITESCENARIO& operator=(const TYPE_SATELLITESCENARIO&) = default;
  virtual ~TYPE_SATELLITESCENARIO() = default;

  // ---- operations, in table order ----

  // 1. Fills epochs and eleType from the scenario file and prints the
  // scenario report. A fractional start day is normalised (day = floor, the
  // fraction moved into the seconds). A step that is not a positive finite
  // number, n < 0, more than kMaxScenarioEpochs epochs, a span beyond
  // kMaxScenarioSpanSeconds or an element kind other than 1 or 3 prints a
  // message and stops.
  virtual void createScenario(std::string_view fileName);

  // 2. Generates the ephemerides of the listed satellites (1-based
  // positions) over epochs: the numerical propagator in the scenario's
  // context with a force model of the satellite's own, any other propagator
  // through the satellite's generateEphemeris. With `save`, each is also written as
  // "<output folder>eph/sat_cartesian_<name>.txt" (position/velocity
  // layout) and kept for the observations. A position outside 1..nSat, a
  // satellite epoch more than 1000 years (kMaxScenarioSpanSeconds) from the
  // first or last common epoch, or an epoch outside the planetary file's
  // span (checkPlanetarySpan) prints a message and stops, before any
  // satellite is integrated.
  virtual void predictOrbits(std::span<const int> positions, bool save = false);

  // Before anything is integrated: for each listed numerical satellite
  // whose forces read the planetary ephemeris (readsPlanetaryEphemeris),
  // its own epoch and the scenario's first and last epochs must lie inside
  // the file's span (TDB taken as UTC + 69.184 s). Otherwise prints the
  // epoch, the satellite and the span on the error stream and stops with
  // status 2. Earth orientation and leap seconds set no limit here: outside
  // their tables the model takes zero polar motion and UT1 = UTC, and TT =
  // UTC + 69.184 s. Throws DataFileError when the planetary file's header
  // cannot be read.
  void checkPlanetarySpan(std::span<const int> positions) const;

  // 3. The state table of every station over epochs, in the context.
  virtual void generateStationEphemerides();

  // 4. The console table of the accesses (at most 20 rows unless `all`).
  virtual void printAccessTable(bool all = false) const;

  // 5. Releases the satellites, stations and accesses.
  virtual void clearScenario();

  // 6-8. Enlarge an array by n default elements, keeping the existing ones.
  // n < 0 or n > 100000 prints "Error @ subroutine
  // satelliteScenario_addSatellite" and "Invalid input, n = <n>" and stops.
  virtual void satelliteScenario_addSatellite(int n);
  virtual void satelliteScenario_addStation(int n);
  virtual void satelliteScenario_addAccess(int n);

  // 9. Appends the satellites of a file. A missing file prints "WARNING:
  // file does not exist." and "file name: <name>" and adds nothing. Each
  // satellite is checked as orbit_prediction checks its arguments
  // (kesta/satellite/satellite_checks.h): a YMD epoch that is no calendar
  // date, an epoch or element that is not finite, elements or a Cartesian
  // state that are no ellipse above the Earth's surface, a gravity order
  // outside 0 to 50; each stops with a message naming the satellite.
  virtual void addSatFromFile(std::string_view fileName);
  // 10. Appends the stations of a file and generates their state tables. A
  // missing file prints "Error: File <name> does not exist." and stops.
  virtual void addStationsFromFile(std::string_view fileName);
  // 11. Appends the accesses of a file; the positions and object types are
  // checked against the satellites and stations already present, and the
  // ends against what the observation type needs (observation_types.h):
  // the observed (from) end is a satellite, a satellite observer only for
  // a type made between satellites and never the satellite itself, no
  // observer only for a type of the satellite's own state. A refused access
  // stops with a message naming it. A missing file prints "Warning: no
  // access file." and "filename: <name>".
  virtual void addAccessesFromFile(std::string_view fileName);

  // 12. Computes every access (simulateAccess with the elevation mask).
  virtual void simulateObservations();
  // 13. Writes one observation file per access under "<output
  // folder>obsData/" ("<access name>.txt"; a name already written in this call gets "_2",
  // "_3", ... before ".txt") and prints "observation data is saved into
  // <file>" after each successful write (flushed and closed without a
  // fault). A file that cannot be written prints "Error: observation data
  // could not be written into <file>" on the error stream and stops with
  // status 2; a folder that cannot be made throws OutputFileError.
  virtual void saveObservations();
  // 12 and 13 for some of the accesses (a shard of the run): access k + 1
  // (1-based position) is computed and written when selected[k] is true;
  // the others are left as they are. Each file written has the name the
  // whole run gives it (the "_2", ... of repeated names count every access).
  void simulateSelectedObservations(const std::vector<bool>& selected);
  void saveSelectedObservations(const std::vector<bool>& selected);

  // ---- helpers ----

  // The object at a 1-based position; std::out_of_range outside the array
  // (an access built by a caller with a wrong position).
  TYPE_SATELLITE& satellite(int position);
  TYPE_STATION& station(int position);
  // The name of an object for access names: its name without trailing
  // blanks, "none" for type 0, "" for an unknown type.
  std::string objectName(int type, int position) const;
};

// Fills the scenario from the four input files of the input folder
// (createScenario, addSatFromFile, addStationsFromFile, addAccessesFromFile).
void readScenarioFiles(TYPE_SATELLITESCENARIO& scenario, const RunFolders& folders);

// The observation-simulation run: reads the four input files of the input
// folder, predicts every satellite, simulates and saves the observations
// under "<output folder>obsData/", and clears the scenario, in `context`
// (console lines go to its console). With `writeOem` every satellite's
// ephemeris is also written as a CCSDS OEM (EME2000, UTC, km and km/s) to
// "<output folder>oem/<satellite name>.oem" (a repeated name gets "_2", ...).
// Runs with their own contexts, consoles and folders may go on at once on
// several threads (the run wraps its console's buffer while it runs, to
// count the lines that warn). The output folders are made before anything
// is integrated. Refused input and failed writes print their message on
// `errors` (the context's console in the form without it) and stop with
// status 2. A run that ends normally closes with the line " ^_^ N
// satellites predicted, N accesses, N files written under <output
// folder>, N warnings.".
void runObservationSimulation(RunContext& context, const RunFolders& folders, bool writeOem = false);
void runObservationSimulation(RunContext& context, const RunFolders& folders, bool writeOem, std::ostream& errors);
// One shard of that run (kesta/core/shard.h): shard K of N holds the
// satellites at positions K + 1, K + 1 + N, ... of the satellites file and
// every access whose observed (from) satellite it holds. It predicts its
// satellites and the observer satellites of its accesses, and writes the
// observation files of its accesses and (writeOem) the OEMs of its
// satellites, under the names the whole run gives them, so the N shards
// together write the whole run's files, each once. The console shows the
// whole run's reading of the input, the shard's own lines and a closing line
// " ^_^ shard K/N: ...".
void runObservationSimulation(RunContext& context, const RunFolders& folders, bool writeOem, std::ostream& errors,
                              const Shard& shard);
// The same in the command line's folders (files/input/, files/output/).
void runObservationSimulation(RunContext& context = defaultRunContext());
void runObservationSimulation(RunContext& context, bool writeOem);

}  // namespace kesta
