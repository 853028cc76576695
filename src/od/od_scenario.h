#pragma once
// The orbit-determination scenario: which satellites of a satellite
// scenario are estimated, from the observations of which accesses, with
// which method; the estimated parameter vector x in variable groups (one per
// satellite: its six initial elements, then optionally its drag
// area-to-mass ratio), the a-priori covariance, and the exchange of x with
// the satellites.
//
// Settings file (keyword file, see settings_input.h), keys:
//   sat_num, sat_NO          satellites to estimate (positions in the scenario);
//                            required, 1 to 100 of them
//   station_num, station_NO  stations (kept for reference; optional)
//   access_num, access_NO    accesses whose observations are used (positions);
//                            required, 1 to 100 of them
//   keyDrag                  1: estimate each satellite's amrDrag (m^2/kg);
//                            0 (the default) or 1
//   keySRP                   0 (the default); 1 would estimate amrSRP, which
//                            is refused: no partials exist
//   method                   "batch" (required; "squential" and "KF" are
//                            refused as not implemented)
//   errStd_kpl               a-priori sigmas of classical elements (km, -, deg x 4)
//   errStd_nsg1              a-priori sigmas of non-singular elements
//                            (km, deg, deg, -, -, deg)
//   errStd_amrDrag, errStd_amrSRP  a-priori sigmas of the ratios (m^2/kg)
//   obsDataFN_<a>_<j>        observation file j of access a (j = 1, 2, ...;
//                            the list ends at the first missing j)
//   errStd_obs_<a>           standard deviations of access a's measurement
//                            components, in the file's units (degrees,
//                            metres, metres per second); they weight the
//                            measurements by 1/sigma^2. Without the key the
//                            weights are 1 in canonical units.
// Every standard deviation given must be a positive finite number (the
// components of errStd_obs_<a> that are not fitted excepted). The a-priori
// sigmas fill the a-priori P; the batch estimator does not use them as
// weights: its solution depends on the observations alone.
//
// The settings file must be a regular file of at most
// kOdSettingsFileMaxBytes; a key given twice, a line cut by the reader's
// widths, more than 100 items, a missing required key, a value that is not
// the number or the count of numbers asked for, an unknown method and a
// satellite outside the scenario are refused with DataFileError naming the
// settings file. Absent optional keys are listed once, on one line, with
// the value used.
//
// Parameters are canonical: lengths in Earth radii, angles in radians, the
// ratios in m^2/kg. Counts are capped at 100 (satellites, stations,
// accesses, files per access); positions are checked against the satellite
// scenario.
//
// Console lines go to the stream given at construction; the messages of
// refusals that are not about one file, and of a fit that fails, go to
// `errors` (the console unless the caller sets another stream). One object
// per run, used by one thread.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kesta/context/run_context.h"
#include "kesta/linalg/matrix.h"
#include "kesta/observation/satellite_scenario.h"
#include "kesta/od/settings_input.h"
#include "kesta/time/epoch.h"

namespace kesta {

// Files of the orbit-determination run: the settings in the input folder,
// the result in the output folder (RunFolders, satellite_scenario.h).
inline constexpr const char* kOdSettingsFileName = "setting_orbitDetermination.txt";
inline constexpr const char* kOdResultFileName = "orbitDetermination_result.txt";

// Largest settings file and observation file read (bytes), and the longest
// line of an observation file (characters): larger files and longer lines
// are refused, so a device or a damaged file cannot make the reading
// unbounded. A day of GNSS positions and velocities every second is about
// 12 MB; a line of the widest type is under 160 characters.
inline constexpr std::uintmax_t kOdSettingsFileMaxBytes = std::uintmax_t{1} << 20;
inline constexpr std::uintmax_t kObservationFileMaxBytes = std::uintmax_t{256} << 20;
inline constexpr std::size_t kObservationLineMaxChars = 1024;
// Most lines of text before the first row of numbers of an observation file.
inline constexpr int kObservationHeaderMaxLines = 20;

// Most satellites, stations and accesses a settings file may list, and most
// observation files per access.
inline constexpr int kOdCapacity = 100;
// Highest access number whose observation files are read.
inline constexpr int kOdMaxAccessNumber = 99;

// Kinds of a variable group: which parameters follow the six elements.
enum VarGroupType : int {
  kGroupElements = 1,         // six elements
  kGroupDrag = 2,             // elements and amrDrag
  kGroupSrp = 3,              // elements and amrSRP
  kGroupDragAndSrp = 4,       // elements, amrDrag and amrSRP
};

// One satellite's parameters in x.
struct TYPE_VARGROUP {
  int n = 6;              // 6, 7 or 8
  std::vector<int> idx;   // 1-based positions of the group's parameters in x
  int type = kGroupElements;
  int satNo = 0;          // position of the satellite in the satellite scenario
  // Cd rho_ref R of the satellite for the drag column (see
  // element_transition.h), refreshed by the estimator.
  double dragScale = 1.0;

  bool hasDrag() const noexcept { return type == kGroupDrag || type == kGroupDragAndSrp; }
  bool hasSrp() const noexcept { return type == kGroupSrp || type == kGroupDragAndSrp; }
};

// The rows of one observation file as read for orbit determination: the
// epochs (UTC day and seconds) and the values in the file's units, with the
// line number of each row.
struct ObservationRows {
  std::vector<TYPE_T> epochs;
  std::vector<double> values;  // componentCount per epoch
  std::vector<int> lines;
};

// Observations of one access handed over in memory in place of its
// observation files: the access's position in the satellite scenario, the
// observation type the caller means (it must be the access's), and rows as
// a file would give them (UTC epochs, values in the file's units; `lines`
// may be left empty).
struct GivenObservations {
  int access = 0;
  int obsType = 0;
  ObservationRows rows;
};

// The orbit-determination scenario. Operations, in table order:
// initializeFromFileOD, SS2ODs, ODS2SS, orbitDetermination, loadObsData.
class TYPE_ODSCENARIO {
 public:
  int nPar = 0;
  TYPE_T epoch;           // reference epoch: the start of the satellite scenario
  std::vector<double> x;  // nPar parameters
  Matrix P;               // nPar x nPar covariance
  int nGroup = 0;
  std::vector<TYPE_VARGROUP> groups;
  int nSat = 0;
  std::vector<int> satNo;
  int nStation = 0;
  std::vector<int> stationNo;
  int nAccess = 0;
  std::vector<int> accessNo;
  // Observation files of each listed access, by access number.
  std::map<int, std::vector<std::string>> obsFiles;
  std::string method = "batch";
  // Measurement standard deviations (canonical units) by access number.
  std::map<int, std::vector<double>> obsStd;
  int keyDrag = 0;
  int keySRP = 0;

  // Observations given in memory (not owned). When set, before
  // initializeFromFileOD, an access is usable when rows are given for it
  // (its obsDataFN keys are not needed), and loadObsData takes these rows
  // instead of reading files.
  const std::vector<GivenObservations>* givenObservations = nullptr;

  // Where the estimator writes its result (relative to the working
  // directory).
  std::string resultFile = RunFolders{}.outputFile(kOdResultFileName);

  // The satellite scenario the settings refer to (not owned).
  TYPE_SATELLITESCENARIO* ss = nullptr;
  // The console of the run (not owned; set by the constructor).
  std::ostream* out = nullptr;
  // Where refusals and a failed fit are reported (the console lines so far
  // are flushed first): the console unless the caller gives another
  // stream; orbit_determination gives standard error.
  std::ostream* errors = nullptr;
  // Most iterations of the batch estimator (kBatchMaxIterations).
  int maxIterations = 15;

  // Settings lines, warnings and the estimator's messages go to `console`.
  TYPE_ODSCENARIO(TYPE_SATELLITESCENARIO& scenario, std::ostream& console)
      : ss(&scenario), out(&console), errors(&console), settings(console) {}
  TYPE_ODSCENARIO(const TYPE_ODSCENARIO&) = default;
  TYPE_ODSCENARIO& operator=(const TYPE_ODSCENARIO&) = default;
  virtual ~TYPE_ODSCENARIO() = default;

  // Reads the settings (with their echo), checks them against the satellite
  // scenario, builds the groups, x (SS2ODs) and the a-priori P. Throws
  // DataFileError naming the settings file for what the header above
  // refuses: a missing or unusable file, a repeated key, a required key
  // missing, a count below 1 (0 for station_num) or above 100, a list
  // shorter or longer than its count, a value that is not a number,
  // keyDrag other than 0 or 1, keySRP other than 0, a method other than
  // "batch", a standard deviation that is not positive, a satellite
  // position outside the scenario, and no usable access left. Warns and
  // drops a duplicate satellite, an access position outside the scenario,
  // an access whose observed satellite and observer are both not
  // estimated, and an access above 99 (which also ends the reading of file
  // lists, as the settings layout allows 99). A satellite without drag in
  // its force model gets no drag parameter (with a warning) even with
  // keyDrag. A scenario of element kind other than 1 or 3 prints its
  // message on `errors` and throws ProgramStop with status 2.
  virtual void initializeFromFileOD(std::string_view fileName);

  // Copies the satellites' initial elements and ratios into x; a satellite
  // whose initial epoch differs from `epoch` is moved to it (with the three
  // warning lines), its elements unchanged.
  virtual void SS2ODs();

  // Writes x back into the satellites' initial elements and ratios.
  virtual void ODS2SS();

  // Runs the estimator of `method`: "batch" the batch least squares; any
  // other method prints on `errors` that it is not implemented and throws
  // ProgramStop with status 2, estimating nothing.
  virtual void orbitDetermination();

  // Reads the observation files of the listed accesses into the satellite
  // scenario with readOdObservationFile (which refuses what cannot be
  // used), converts the values to canonical units (degrees to radians,
  // metres to Earth radii of 6378136.3 m, metres per second to velocity
  // units of 7905.366149846075 m/s) and replaces what the access held. A
  // row that repeats an earlier row of the access (the same epoch and the
  // same values, in one file or across its files) is used once, with one
  // warning for the access.
  // With givenObservations the rows come from there and no file is read;
  // they are checked as a file's rows are, and a fault throws KestaError
  // (code 16, routine loadObsData): an access given twice or outside the
  // scenario, a type other than the access's, a value count other than
  // the type's per epoch, an epoch or value that is not finite. Rows for an
  // access the settings do not use are passed over with a warning.
  virtual void loadObsData();

  // The group of a satellite position, or nullptr.
  const TYPE_VARGROUP* groupOf(int satellitePosition) const noexcept;

  // The settings as read (kept for the report).
  TYPE_INPUT settings;
};

// Number of lines at the top of an observation file that are not data: the
// non-blank lines before the first line whose first item reads as a
// number. 0 for a missing file.
int observationHeaderLines(std::string_view fileName);

// Converts an access's values from the observation file's units (degrees,
// metres, metres per second) to canonical units.
void observationFileUnitsToCanonical(TYPE_ACCESS& access);

// Reads an observation file of access `accessNumber`, whose type is
// `obsType`, as scenario_prediction writes it. Throws DataFileError naming
// the file and the fault when: it does not exist, is a directory, a device
// or anything but a regular file, is larger than kObservationFileMaxBytes,
// has a line longer than kObservationLineMaxChars or more than
// kObservationHeaderMaxLines lines of text before its first row; its
// header (the non-blank lines before the first line that starts with a
// number) does not hold the title and description lines of an observation
// type, or holds those of another type than obsType (the message names
// both); a row does not hold exactly the day, the seconds and the type's
// values as finite numbers; or it is empty. A file of header lines alone
// (those of the access's type) gives no rows: an access that saw nothing.
// Repeated column
// titles and dash lines between rows (range files) are skipped. A file
// without header lines is read by its rows alone: then only the count of
// values per row tells the types apart. Throws UnknownObservationType for
// an obsType that is no type.
ObservationRows readOdObservationFile(std::string_view fileName, int obsType, int accessNumber);

// The orbit-determination run: the satellite scenario from the input
// folder's four scenario files, the settings file of the input folder, the
// observation files the settings name (as written there: a relative name is
// relative to the working directory), the estimation with its result in
// the output folder, and the release of the scenario, in `context` (console
// lines go to its console). Runs with their own contexts and folders may go
// on at once on several threads.
//
// Refused input (the scenario's files, the settings, the observation files)
// throws DataFileError or prints its message on `errors` and throws
// ProgramStop with status 2; a result file that cannot be written throws
// OutputFileError (status 2) before the fit when it cannot be created, and
// after it when the write fails, without the "saved" line. A fit that fails
// (diverges, is singular, accepts no observation, or does not converge)
// prints its message on `errors`, writes no result file and throws
// ProgramStop with status 1. In the form without `errors` the messages go
// to the context's console.
void runOrbitDetermination(RunContext& context, const RunFolders& folders);
void runOrbitDetermination(RunContext& context, const RunFolders& folders, std::ostream& errors);
// The same with the observations given in memory (see
// TYPE_ODSCENARIO::givenObservations): the settings' observation files are
// not read.
void runOrbitDetermination(RunContext& context, const RunFolders& folders, std::ostream& errors,
                           const std::vector<GivenObservations>& observations);
// The same in the command line's folders (files/input/, files/output/).
void runOrbitDetermination(RunContext& context = defaultRunContext());

}  // namespace kesta
