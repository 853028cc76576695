#pragma once
// The orbit-determination scenario: which satellites of a satellite
// scenario are estimated, from the observations of which accesses, with
// which method; the estimated parameter vector x in variable groups (one per
// satellite: its six initial elements, then optionally its drag
// area-to-mass ratio), the a-priori covariance, and the exchange of x with
// the satellites.
//
// Settings file (keyword file, see settings_input.h), keys:
//   sat_num, sat_NO          satellites to estimate (positions in the scenario)
//   station_num, station_NO  stations (kept for reference)
//   access_num, access_NO    accesses whose observations are used (positions)
//   keyDrag                  1: estimate each satellite's amrDrag (m^2/kg)
//   keySRP                   1: estimate amrSRP -- refused, no partials exist
//   method                   "batch" (estimated); "squential", "KF" not
//                            implemented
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
//
// Parameters are canonical: lengths in Earth radii, angles in radians, the
// ratios in m^2/kg. Counts are capped at 100 (satellites, stations,
// accesses, files per access); positions are checked against the satellite
// scenario.
//
// Console lines go to the stream given at construction. One object per run,
// used by one thread.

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

  // Where the estimator writes its result (relative to the working
  // directory).
  std::string resultFile = RunFolders{}.outputFile(kOdResultFileName);

  // The satellite scenario the settings refer to (not owned).
  TYPE_SATELLITESCENARIO* ss = nullptr;
  // The console of the run (not owned; set by the constructor).
  std::ostream* out = nullptr;

  // Settings lines, warnings and the estimator's messages go to `console`.
  TYPE_ODSCENARIO(TYPE_SATELLITESCENARIO& scenario, std::ostream& console)
      : ss(&scenario), out(&console), settings(console) {}
  TYPE_ODSCENARIO(const TYPE_ODSCENARIO&) = default;
  TYPE_ODSCENARIO& operator=(const TYPE_ODSCENARIO&) = default;
  virtual ~TYPE_ODSCENARIO() = default;

  // Reads the settings (with their echo), checks them against the satellite
  // scenario, builds the groups, x (SS2ODs) and the a-priori P. Prints a
  // message and throws ProgramStop(0) for: a count below 0 or above 100; a
  // satellite position outside the scenario; no satellite to estimate;
  // keySRP; a scenario element kind other than 1 or 3. Warns and drops a
  // duplicate satellite, an access position outside the scenario, an
  // access whose observed satellite and observer are both not estimated,
  // and an access above 99 (which also ends the reading of file lists, as
  // the settings layout allows 99). A satellite without drag in its force
  // model gets no drag parameter (with a warning) even with keyDrag.
  virtual void initializeFromFileOD(std::string_view fileName);

  // Copies the satellites' initial elements and ratios into x; a satellite
  // whose initial epoch differs from `epoch` is moved to it (with the three
  // warning lines), its elements unchanged.
  virtual void SS2ODs();

  // Writes x back into the satellites' initial elements and ratios.
  virtual void ODS2SS();

  // Runs the estimator of `method`: "batch" the batch least squares; the
  // others print what is missing and estimate nothing.
  virtual void orbitDetermination();

  // Reads the observation files of the listed accesses into the satellite
  // scenario: header lines (title, description, column titles, dashes,
  // also repeated ones) are skipped, and the values are converted to
  // canonical units (degrees to radians, metres to Earth radii of
  // 6378136.3 m, metres per second to velocity units of 7905.366149846075
  // m/s). The first file replaces what the access held.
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

// The orbit-determination run: the satellite scenario from the input
// folder's four scenario files, the settings file of the input folder, the
// observation files the settings name (as written there: a relative name is
// relative to the working directory), the estimation with its result in
// the output folder, and the release of the scenario, in `context` (console
// lines go to its console). Runs with their own contexts and folders may go
// on at once on several threads.
void runOrbitDetermination(RunContext& context, const RunFolders& folders);
// The same in the command line's folders (files/input/, files/output/).
void runOrbitDetermination(RunContext& context = defaultRunContext());

}  // namespace kesta
