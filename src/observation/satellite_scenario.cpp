// The satellite scenario: its four input files, orbit prediction over the
// common epochs, and the observation-simulation run.
#include "kesta/observation/satellite_scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <set>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "kesta/core/constants.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/progress.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"
#include "kesta/observation/observation_types.h"
#include "kesta/propagation/integrator.h"
#include "kesta/satellite/ephemeris_generation.h"
#include "kesta/satellite/oem.h"
#include "kesta/satellite/satellite_checks.h"

namespace kesta {

namespace {

// One list-directed read of an input file (starting on a new line); an
// unreadable item or the end of the file is a DataFileError naming the file
// and what was being read.
void readItems(std::istream& in, const std::string& path, const char* what,
               std::initializer_list<fortran::ReadTarget> targets) {
  try {
    fortran::listRead(in, targets);
  } catch (const fortran::EndOfInput&) {
    throw DataFileError(path, std::string("ended before ") + what);
  } catch (const fortran::ReadError& error) {
    throw DataFileError(path, std::string("cannot read ") + what + ": " + error.what());
  }
}

// `text` without trailing blanks, cut or blank-padded to `width`.
std::string fixedWidth(std::string_view text, std::size_t width) {
  // For example "ab  " at width 5 becomes "ab" and then "ab   "; a longer text is cut at the
  // width.
  std::string out(trimRight(text).substr(0, width));
  out.resize(width, ' ');
  return out;
}

// The epoch (day, seconds) with the fraction of the day moved into the
// seconds and the seconds rolled into [0, 86400).
void normaliseDaySeconds(double& day, double& sec) {
  // For example day 60000.25 and sec 0 give day 60000 and sec 21600. For day 60000.75 and sec
  // 43200, sec first becomes 108000 on day 60000, and the roll calls then carry the whole day.
  const double whole = std::floor(day);
  sec += (day - whole) * 86400.0;
  day = whole;
  rollSecondsUp(day, sec);
  rollSecondsDown(day, sec);
}

// NaN and the infinities are spelled out; a finite value is written in its shortest form. This
// keeps messages about bad input readable.
std::string freeReal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return shortestText(value);
}

// Ends the run over refused input or a failed write: the console lines so
// far are flushed, `lines` (the message, each line with its leading blank
// and its line end) go to the error stream, and the stop carries status 2.
[[noreturn]] void refuse(const TYPE_SATELLITESCENARIO& scenario, const std::string& lines, std::string reason) {
  // The console is flushed before anything is written to the error stream, so when both reach the
  // same terminal the error follows the lines printed before it.
  scenario.out->flush();
  *scenario.errors << lines;
  scenario.errors->flush();
  // The run ends through the ProgramStop exception, not by exiting here, and its caller maps it to
  // status 2.
  throw ProgramStop{exit_status::kBadDataOrInput, std::move(reason)};
}

[[noreturn]] void stopWith(const TYPE_SATELLITESCENARIO& scenario, const std::string& first,
                           const std::string& second) {
  // For example first "Error @createScenario: x" and second "file: p" give two leading-blank
  // lines, and the reason "createScenario: x (file: p)".
  std::string lines = ' ' + first + '\n';
  if (!second.empty()) lines += ' ' + second + '\n';
  // The reason is the first line without its "Error @" lead, then the second.
  constexpr std::string_view kLead = "Error @";
  std::string reason = first.starts_with(kLead) ? first.substr(kLead.size()) : first;
  if (!second.empty()) reason += " (" + second + ")";
  refuse(scenario, lines, std::move(reason));
}

template <class T>
void growBy(const TYPE_SATELLITESCENARIO& scenario, std::vector<T>& items, int& count, int n, const char* routine) {
  // A negative count, or one above kMaxScenarioGrowth, read from an input file ends the run before
  // any element is added.
  if (n > kMaxScenarioGrowth || n < 0) {
    refuse(scenario,
           " Error @ subroutine satelliteScenario_addSatellite\n Invalid input, n = " + std::to_string(n) + '\n',
           std::string(routine) + ": invalid count " + std::to_string(n) + " (0 to " +
               std::to_string(kMaxScenarioGrowth) + ")");
  }
  if (n == 0) return;
  // The count is set from the vector's new size, so nSat, nStation and nAccess keep matching their
  // arrays after each growth; new elements go at the end, and existing positions stay where they
  // were.
  items.resize(items.size() + static_cast<std::size_t>(n));
  count = static_cast<int>(items.size());
}

// `directory` followed by `name`, with a '/' between them where the
// directory has none.
std::string inDirectory(const std::string& directory, std::string_view name) {
  // An empty directory gives the bare name; "out" and "x" give "out/x", while "out/" and "x" give
  // "out/x" with no second slash.
  std::string path = directory;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// The first file name under `directory` for `stem` that is not in `used`:
// stem.txt, stem_2.txt, stem_3.txt, ...
std::string uniqueFileName(const std::string& directory, const std::string& stem,
                           std::set<std::string>& used) {
  // The directory is put in front exactly as given, with no separator added. With "d/a.txt" and
  // "d/a_2.txt" already in `used`, stem "a" gives "d/a_3.txt". The name is recorded in `used`, so
  // a later call never returns it again.
  std::string name = directory + stem + ".txt";
  for (int k = 2; used.count(name) != 0; ++k) {
    name = directory + stem + "_" + std::to_string(k) + ".txt";
  }
  used.insert(name);
  return name;
}

// Creates an output folder (and its parents) or throws OutputFileError
// naming it: a regular file in its place, or no permission.
void createOutputFolder(const std::string& directory) {
  // The error_code overloads report failure instead of throwing. The is_directory test also
  // refuses a path that exists but is not a folder.
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec || !std::filesystem::is_directory(directory, ec)) {
    throw OutputFileError(directory, "the folder cannot be created");
  }
}

// A Julian date as "YYYY-MM-DD hh:mm" (the minute cut, not rounded), or
// "JD <value>" outside the calendar's range.
std::string calendarText(double jd) {
  // A non-zero status from JD2date means the date is outside the calendar's range, and the raw
  // Julian date is shown instead.
  const CalendarDate c = JD2date(jd, 0.0);
  if (c.status != 0) return "JD " + shortestText(jd);
  // For example a fraction of 0.5 gives 720 minutes, shown as 12:00. The clamp keeps a fraction
  // close to 1 from giving minute 1440 and a "24:00" time.
  const int minutes = std::clamp(static_cast<int>(std::floor(c.fraction * 1440.0)), 0, 1439);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, minutes / 60, minutes % 60);
  return text;
}

// "types 14, 15": the codes of the observation types with a property.
template <class Predicate>
std::string typeCodesWhere(Predicate has) {
  // With the table as it stands, the predicate ownState gives "types 14, 15". A predicate that no
  // type meets gives an empty string.
  std::string codes;
  for (const ObservationTypeDescriptor& d : observationTypes()) {
    if (!has(d)) continue;
    codes += codes.empty() ? "types " : ", ";
    codes += std::to_string(d.type);
  }
  return codes;
}

// The access table's word for an end; kObjectNone is shown as "unknown" too.
const char* tableTypeWord(int type) noexcept {
  if (type == kObjectSatellite) return "satellite";
  if (type == kObjectStation) return "station";
  return "unknown";
}

}  // namespace

// ---- folders ----

std::string RunFolders::inputFile(std::string_view name) const { return inDirectory(inputDirectory, name); }

std::string RunFolders::outputFile(std::string_view name) const { return inDirectory(outputDirectory, name); }

// ---- helpers ----

TYPE_SATELLITE& TYPE_SATELLITESCENARIO::satellite(int position) {
  // Positions are 1-based, as in the input files; position p is element p - 1, and anything
  // outside 1 to size throws std::out_of_range.
  if (position < 1 || static_cast<std::size_t>(position) > satellites.size()) {
    throw std::out_of_range("satellite position " + std::to_string(position) + " outside 1 to " +
                            std::to_string(satellites.size()));
  }
  return satellites[static_cast<std::size_t>(position - 1)];
}

TYPE_STATION& TYPE_SATELLITESCENARIO::station(int position) {
  if (position < 1 || static_cast<std::size_t>(position) > stations.size()) {
    throw std::out_of_range("station position " + std::to_string(position) + " outside 1 to " +
                            std::to_string(stations.size()));
  }
  return stations[static_cast<std::size_t>(position - 1)];
}

// Names are given without their blank padding. Type 0 gives "none", and any other type, or a
// position outside its array, gives an empty string. The access names built in addAccessesFromFile
// use this, as in "access_SAT1_none".
std::string TYPE_SATELLITESCENARIO::objectName(int type, int position) const {
  const auto inside = [position](std::size_t size) {
    return position >= 1 && static_cast<std::size_t>(position) <= size;
  };
  if (type == kObjectSatellite && inside(satellites.size())) {
    return std::string(trimRight(satellites[static_cast<std::size_t>(position - 1)].satName));
  }
  if (type == kObjectStation && inside(stations.size())) {
    return std::string(trimRight(stations[static_cast<std::size_t>(position - 1)].stationName));
  }
  if (type == kObjectNone) return "none";
  return "";
}

// ---- the scenario file ----

void TYPE_SATELLITESCENARIO::createScenario(std::string_view fileName) {
  std::ostream& console = *out;
  const std::string path(trimRight(fileName));
  std::ifstream in(path);
  // A missing scenario file ends reading with a DataFileError; a missing satellites or accesses
  // file only prints a warning.
  if (!in) throw DataFileError(path, "does not exist or cannot be read");
  double day = 0.0, sec = 0.0, step = 0.0;
  int n = 0, kind = 0;
  readItems(in, path, "the start epoch (MJD day and seconds) on line 1", {&day, &sec});
  readItems(in, path, "the step in seconds on line 2", {&step});
  readItems(in, path, "the number of steps on line 3", {&n});
  readItems(in, path, "the element kind on line 4", {&kind});
  std::string unused;
  // The fifth line is read only to use it up.
  std::getline(in, unused);  // line 5: a text of up to 200 characters, not used
  in.close();

  // Written as !(step > 0.0) so that a NaN step is refused as well as zero and negative steps.
  if (!(step > 0.0) || !std::isfinite(step)) {
    stopWith(*this, "Error @createScenario: the step between epochs must be a positive number "
                      "of seconds, step = " + freeReal(step), "file: " + path);
  }
  // n counts steps, so the scenario gets n + 1 epochs; n = 0 gives the start epoch alone.
  if (n < 0 || n >= kMaxScenarioEpochs) {
    stopWith(*this, "Error @createScenario: the number of steps must lie in 0 to " +
                          std::to_string(kMaxScenarioEpochs - 1) + ", n = " + std::to_string(n),
             "file: " + path);
  }
  // Tested after n has been bounded, so the product is of bounded size; for example a 60 s step
  // with 10 steps spans 600 s.
  if (static_cast<double>(n) * step > kMaxScenarioSpanSeconds) {
    stopWith(*this, "Error @createScenario: the epochs would span more than 1000 years",
             "file: " + path);
  }
  // The element kind fixes the form of every satellite's initial state: 1 turns it into classical
  // elements and 3 keeps non-singular elements (see addSatFromFile).
  if (kind != 1 && kind != 3) {
    stopWith(*this, "Error @createScenario: the element kind must be 1 or 3, eleType = " +
                          std::to_string(kind), "file: " + path);
  }
  // The start is normalised before use, so its day is whole and its seconds lie in one day; its
  // MJD is day + sec * kDaysPerSecond.
  normaliseDaySeconds(day, sec);
  TYPE_T start(kTimeUtc, day, sec, sec * kDaysPerSecond + day);
  // n steps give n + 1 epochs, the start included, which is why n + 1 is passed.
  epochs.createSeries(start, step, n + 1);
  eleType = kind;

  console << '\n';
  console << " o_o created a satellite scenario\n";
  console << " start time(utc): " << start.date(console) << '\n';
  console << " interval: " << freeReal(step) << '\n';
  console << " epoch number: " << n << '\n';
  console << '\n';
}

// ---- array growth ----

void TYPE_SATELLITESCENARIO::satelliteScenario_addSatellite(int n) {
  // Each of the three adders grows its array and count through growBy, which has one limit for all
  // three.
  growBy(*this, satellites, nSat, n, "satelliteScenario_addSatellite");
}
void TYPE_SATELLITESCENARIO::satelliteScenario_addStation(int n) {
  growBy(*this, stations, nStation, n, "satelliteScenario_addStation");
}
void TYPE_SATELLITESCENARIO::satelliteScenario_addAccess(int n) {
  growBy(*this, accesses, nAccess, n, "satelliteScenario_addAccess");
}

// ---- the satellites file ----

void TYPE_SATELLITESCENARIO::addSatFromFile(std::string_view fileName) {
  std::ostream& console = *out;
  const std::string path(trimRight(fileName));
  std::ifstream in(path);
  // Without a satellites file no satellite is added and reading goes on; any access that names a
  // satellite is later refused by its position check.
  if (!in) {
    console << " WARNING: file does not exist.\n file name: " << path << '\n';
    return;
  }
  console << " o_o Read satellites' information\n";
  int count = 0;
  readItems(in, path, "the number of satellites", {&count});
  const std::size_t firstNew = satellites.size();
  // The new satellites are appended after those already held. The loop below fills only the range
  // [firstNew, size), so earlier satellites keep their positions.
  satelliteScenario_addSatellite(count);

  for (std::size_t i = firstNew; i < satellites.size(); ++i) {
    TYPE_SATELLITE& sat = satellites[i];
    const std::string which = "satellite " + std::to_string(i - firstNew + 1) + " of the file";
    int number = 0;
    std::string name;
    readItems(in, path, ("the number of " + which).c_str(), {&number});
    readItems(in, path, ("the name of " + which).c_str(), {&name});
    name = printableName(name);  // no control character reaches a file, a message or the console
    // A value this satellite cannot be predicted from: its message names the
    // satellite, and nothing is integrated.
    const auto refuseSatellite = [&](const std::string& problem) {
      const std::string named = which + " ('" + std::string(trimRight(name)) + "') in " + path;
      refuse(*this, " Error: " + named + ": " + problem + '\n', "addSatFromFile: " + named + ": " + problem);
    };

    std::string timeKeyword;
    readItems(in, path, ("the time keyword of " + which).c_str(), {&timeKeyword});
    // The epoch starts from the new satellite's default, so the daysec branch, which sets day, sec
    // and mjd only, keeps its other fields.
    TYPE_T epoch = sat.initialEpoch;
    const std::string_view timeWord = trimRight(timeKeyword);
    const std::string epochWhat = "the epoch of " + which;
    // Six values: year, month, day, hour, minute and second. The time of day is passed in seconds;
    // for example 12 30 15 gives 45015.
    if (timeWord == "YMD") {
      double v[6] = {};
      readItems(in, path, epochWhat.c_str(), {std::span<double>(v, 6)});
      if (const std::string problem = calendarDateProblem(v[0], v[1], v[2], v[3], v[4], v[5]); !problem.empty()) {
        refuseSatellite(problem);
      }
      epoch = date2T(v[0], v[1], v[2], v[3] * 3600.0 + v[4] * 60.0 + v[5], console);
    } else if (timeWord == "daysec") {
      double day = 0.0, sec = 0.0;
      readItems(in, path, epochWhat.c_str(), {&day, &sec});
      if (!std::isfinite(day) || !std::isfinite(sec)) refuseSatellite("the epoch is not a finite day and second");
      normaliseDaySeconds(day, sec);
      epoch.day = day;
      epoch.sec = sec;
      epoch.mjd = sec * kDaysPerSecond + day;
    } else if (timeWord == "JD" || timeWord == "MJD") {
      double value = 0.0;
      readItems(in, path, epochWhat.c_str(), {&value});
      if (!std::isfinite(value)) refuseSatellite("the epoch " + freeReal(value) + " is not a finite number");
      epoch.createMJD(timeWord == "JD" ? value - 2400000.5 : value);
    } else {
      // Any other keyword ends the run; nothing after it in the file is read.
      refuse(*this,
             " Error: unknown time keyword in " + path + "\n time keyword: " + std::string(timeWord) +
                 " (expected YMD, daysec, JD or MJD)\n",
             "addSatFromFile: unknown time keyword \"" + std::string(timeWord) + "\" of " + which + " in " + path);
    }

    std::string elementKeyword;
    double values[6] = {};
    readItems(in, path, ("the element keyword of " + which).c_str(), {&elementKeyword});
    const std::string_view elementWord = trimRight(elementKeyword);
    // Only these four spellings are accepted, so the first letter alone can tell the two kinds
    // apart below.
    if (elementWord != "Kepler" && elementWord != "kepler" && elementWord != "Cartesian" &&
        elementWord != "cartesian") {
      refuse(*this, " Error: wrong data in 'sat_infor.txt'\n t0_type: " + std::string(elementWord) + '\n',
             "addSatFromFile: unknown element keyword \"" + std::string(elementWord) + "\" of " + which + " in " +
                 path);
    }
    readItems(in, path, ("the elements of " + which).c_str(), {std::span<double>(values, 6)});
    const State6 given{values[0], values[1], values[2], values[3], values[4], values[5]};
    // 'K' or 'k' means Keplerian elements; otherwise the keyword is one of the Cartesian
    // spellings.
    const bool kepler = elementWord.front() == 'K' || elementWord.front() == 'k';
    // Every element must be finite before the geometric checks and the conversions below see it.
    for (const double value : given) {
      if (!std::isfinite(value)) refuseSatellite("the element " + freeReal(value) + " is not a finite number");
    }
    // The checks of orbit_prediction's command line.
    if (const std::string problem = kepler ? ellipseProblem(given) : cartesianStateProblem(given);
        !problem.empty()) {
      refuseSatellite(std::string(kepler ? "the Keplerian elements are" : "the Cartesian state is") +
                      " not an ellipse above the Earth's surface, " + problem);
    }
    // Non-singular elements of the orbit. A Cartesian state goes there
    // directly with the conversion that keeps a node (of 0) for equatorial
    // states, instead of through classical elements, which have no node or
    // perigee to give for them.
    const State6 nonsingular = kepler ? classicalToNonsingular(elementsToCanonical(given))
                                   : cartesianToNonsingularKeepingNode(cartesianToCanonical(given), 0.0);

    // The six force parameters come in this order, and are stored in the same order below.
    double parameters[6] = {};  // reflectivity, amrSRP, Cd, amrDrag, Ap, F107
    readItems(in, path, ("the force parameters of " + which).c_str(),
              {std::span<double>(parameters, 6)});
    int order = 0;
    std::array<int, 8> switches{};
    readItems(in, path, ("the gravity order and force switches of " + which).c_str(),
              {&order, std::span<int>(switches)});
    // The gravity order is checked here, before any field of the satellite is set.
    if (const std::string problem = gravityOrderProblem(order); !problem.empty()) refuseSatellite(problem);

    // Fields are set only after every item of the satellite has been read and checked, so a
    // refusal never leaves a half-filled satellite to be used.
    sat.satNumber = number;
    sat.satName = fixedWidth(name, kSatNameWidth);
    sat.initialEpoch = epoch;
    // The scenario's element kind, not the keyword in this file, decides the stored form: 1 stores
    // classical elements from the non-singular ones, 3 stores the non-singular elements.
    if (eleType == 1 || eleType == 3) {
      sat.eleType = eleType;
      sat.initialState = eleType == 1 ? nonsingularToClassical(nonsingular) : nonsingular;
    } else {
      // Reached only through an eleType set by a caller (the scenario file
      // allows 1 and 3): the state is left unset and reading goes on.
      console << " unfinished part! @addSatFromFile\n ss%eleType = " << eleType << '\n';
    }
    sat.reflectivity = parameters[0];
    sat.amrSRP = parameters[1];
    sat.Cd = parameters[2];
    sat.amrDrag = parameters[3];
    sat.Ap = parameters[4];
    sat.F107 = parameters[5];
    sat.order = order;
    sat.forceSwitches = switches;
    // Any earlier ephemeris is dropped, so that predictOrbits always builds it again from the
    // state just read.
    sat.ephemeris.reset();
    sat.nEph_ = 0;

    console << '\n' << " o_o added a satellite.\n";
    sat.printSatellite(console);
  }
}

// ---- the stations file ----

void TYPE_SATELLITESCENARIO::addStationsFromFile(std::string_view fileName) {
  std::ostream& console = *out;
  const std::string path(trimRight(fileName));
  std::ifstream in(path);
  // Unlike the satellites and accesses files, a missing stations file ends the run with status 2.
  if (!in) {
    refuse(*this, " Error: File " + path + " does not exist.\n",
           "addStationsFromFile: file " + path + " does not exist");
  }
  int count = 0;
  readItems(in, path, "the number of stations", {&count});
  // With a count of zero, nothing grows and nothing more is read.
  if (count == 0) return;
  const std::size_t firstNew = stations.size();
  satelliteScenario_addStation(count);
  for (std::size_t i = firstNew; i < stations.size(); ++i) {
    TYPE_STATION& st = stations[i];
    const std::string which = "station " + std::to_string(i - firstNew + 1) + " of the file";
    int number = 0;
    std::string name;
    double coordinates[3] = {};
    readItems(in, path, ("the number of " + which).c_str(), {&number});
    readItems(in, path, ("the name of " + which).c_str(), {&name});
    name = printableName(name);  // no control character reaches a file, a message or the console
    readItems(in, path, ("the longitude, latitude and altitude of " + which).c_str(),
              {std::span<double>(coordinates, 3)});
    // Only the latitude is range-checked here; the longitude and altitude are stored as read.
    if (std::fabs(coordinates[1]) > 90.0) {
      refuse(*this,
             " Error: the latitude of " + which + " in " + path + " lies beyond +-90 degrees\n latitude = " +
                 freeReal(coordinates[1]) + '\n',
             "addStationsFromFile: the latitude " + freeReal(coordinates[1]) + " of " + which + " in " + path +
                 " lies beyond +-90 degrees");
    }
    st.stationNumber = number;
    st.stationName = fixedWidth(name, kStationNameWidth);
    st.longitude = coordinates[0];
    st.latitude = coordinates[1];
    st.altitude = coordinates[2];
    // The station's ephemeris is built over the scenario's epochs as soon as it is read, so the
    // scenario file has to be read before the stations file.
    st.geodeticToFixed();
    st.generateEph(epochs, *context);
    console << '\n' << " added a station.\n";
    st.printStation(console);
  }
}

// ---- the accesses file ----

void TYPE_SATELLITESCENARIO::addAccessesFromFile(std::string_view fileName) {
  std::ostream& console = *out;
  const std::string path(trimRight(fileName));
  std::ifstream in(path);
  if (!in) {
    console << " Warning: no access file.\n filename: " << path << '\n';
    return;
  }
  int count = 0;
  readItems(in, path, "the number of accesses", {&count});
  // A count of zero prints a warning and leaves the accesses as they were.
  if (count == 0) {
    console << " Warning: no access in file.\n";
    return;
  }
  const std::size_t firstNew = accesses.size();
  satelliteScenario_addAccess(count);
  for (std::size_t i = firstNew; i < accesses.size(); ++i) {
    const std::string which = "access " + std::to_string(i - firstNew + 1) + " of the file";
    // Six integers per access: number, observation type, from type, to type, from position and to
    // position.
    int v[6] = {};  // number, type, from type, to type, from position, to position
    readItems(in, path, which.c_str(), {std::span<int>(v, 6)});
    const auto reject = [&](const std::string& problem) {
      std::string lines = " Error: " + problem + " in " + which + " of " + path + "\n access:";
      for (const int value : v) lines += ' ' + std::to_string(value);
      refuse(*this, lines + '\n', "addAccessesFromFile: " + problem + " in " + which + " of " + path);
    };
    // valuesPerEpoch gives 0 for a code that is no type, so an unknown type is refused before
    // observationType could throw.
    if (valuesPerEpoch(v[1]) == 0) reject("invalid observation type (11 to 17)");
    // Each end: a satellite or station position inside its array, or none.
    for (int end = 0; end < 2; ++end) {
      // End 0 is (v[2], v[4]), the observed object, and end 1 is (v[3], v[5]), the observer. The
      // positions are checked against nSat and nStation, so the satellites and stations files have
      // to be read first.
      const int type = v[2 + end];
      const int position = v[4 + end];
      const char* side = end == 0 ? "from" : "to";
      if (type == kObjectSatellite) {
        if (position < 1 || position > nSat) {
          reject(std::string("the ") + side + " satellite position is outside 1 to " +
                 std::to_string(nSat));
        }
      } else if (type == kObjectStation) {
        if (position < 1 || position > nStation) {
          reject(std::string("the ") + side + " station position is outside 1 to " +
                 std::to_string(nStation));
        }
      } else if (type != kObjectNone) {
        reject(std::string("invalid ") + side + " object type (102, 101 or 0)");
      }
    }
    // The ends must be able to make the type: what is observed is a
    // satellite; a satellite observes only the types the table allows
    // between satellites (not itself); no observer only for the types made
    // of the satellite's own state.
    const ObservationTypeDescriptor& type = observationType(v[1]);
    // Only after the checks above may observationType be called without throwing, and the ends be
    // matched against the type.
    const std::string typeName = "observation type " + std::to_string(v[1]);
    if (v[2] != kObjectSatellite) {
      reject("the observed (from) object is not a satellite, and only satellites are observed");
    }
    // For example type 13 with no observer is refused, and the message says "only types 14, 15
    // have none".
    if (v[3] == kObjectNone && !type.ownState) {
      reject(typeName + " needs an observer (to object); only " +
             typeCodesWhere([](const ObservationTypeDescriptor& d) { return d.ownState; }) + " have none");
    }
    // Type 16 is the one whose descriptor has betweenSatellites false, so a satellite observer for
    // it is refused here.
    if (v[3] == kObjectSatellite && !type.betweenSatellites) {
      reject(typeName + " cannot be observed by a satellite; only " +
             typeCodesWhere([](const ObservationTypeDescriptor& d) { return d.betweenSatellites; }) + " can");
    }
    // With both ends satellites, equal positions mean the line of sight has zero length.
    if (v[3] == kObjectSatellite && v[4] == v[5]) reject("the satellite observes itself");
    TYPE_ACCESS& access = accesses[i];
    access.accessNumber = v[0];
    access.obsType = v[1];
    access.fromType = v[2];
    access.toType = v[3];
    access.fromIndex = v[4];
    access.toIndex = v[5];
    // The name is "access_", then the observed and observing names, joined by '_' and blank-padded
    // or cut to 100 characters.
    access.accessName = fixedWidth(
        "access_" + objectName(v[2], v[4]) + "_" + objectName(v[3], v[5]), kAccessNameWidth);
    // The type was checked above, so getNpe finds it and sets Npe without a warning.
    access.getNpe(console);
    console << '\n' << " added an access.\n";
    access.printAccess(console);
  }
}

// ---- prediction and observation ----

void TYPE_SATELLITESCENARIO::predictOrbits(std::span<const int> positions, bool save) {
  std::ostream& console = *out;
  for (int position : positions) {
    // Every position is checked in this first pass, so a bad position or epoch ends the run before
    // any satellite is integrated.
    if (position < 1 || position > nSat) {
      refuse(*this,
             " Error @predictOrbits: satellite position " + std::to_string(position) + " is outside 1 to " +
                 std::to_string(nSat) + '\n',
             "predictOrbits: satellite position " + std::to_string(position) + " is outside 1 to " +
                 std::to_string(nSat));
    }
    // The integration from the satellite's epoch to the common epochs is
    // bounded as the common epochs are: at most 1000 years.
    const TYPE_SATELLITE& sat = satellites[static_cast<std::size_t>(position - 1)];
    if (!epochs.epochs.empty()) {
      // The days from the satellite's epoch to the first and to the last scenario epoch; the
      // larger one bounds the integration.
      const double firstDays = std::fabs(sat.initialEpoch.mjd - epochs.epochs.front().mjd);
      const double lastDays = std::fabs(sat.initialEpoch.mjd - epochs.epochs.back().mjd);
      // Written with ! and <= so that a NaN epoch is refused as well as a distant one.
      if (!(std::max(firstDays, lastDays) * 86400.0 <= kMaxScenarioSpanSeconds)) {
        const std::string name(trimRight(sat.satName));
        refuse(*this,
               " Error @predictOrbits: the epoch of satellite '" + name + "', MJD " +
                   freeReal(sat.initialEpoch.mjd) + " (UTC), lies more than 1000 years from the scenario's epochs\n",
               "predictOrbits: the epoch of satellite '" + name +
                   "' lies more than 1000 years from the scenario's epochs");
      }
    }
  }
  // The planetary ephemeris span is checked for all positions, still before any integration.
  checkPlanetarySpan(positions);
  // Progress on standard error, only when it is a terminal.
  ProgressReporter progress("satellites", static_cast<long>(positions.size()));
  long done = 0;
  for (int position : positions) {
    TYPE_SATELLITE& sat = satellite(position);
    // The name is cut or blank-padded to kSatNameWidth, so the console lines line up.
    std::string name = sat.satName.substr(0, kSatNameWidth);
    name.resize(kSatNameWidth, ' ');
    console << " orbit prediction for : " << name << '\n';
    console.flush();
    // A satellite whose propagator is "numerical" is integrated by generateNumerical; any other
    // value uses the satellite's own generateEphemeris.
    if (trimRight(sat.propagator) == "numerical") {
      generateNumerical(sat, epochs.epochs, *context);
    } else {
      sat.generateEphemeris(epochs.epochs, *context);
    }
    if (save) {
      // The ephemeris folder is made, if needed, each time a satellite is saved.
      const std::string directory = folders.outputFile(kScenarioEphemerisFolder);
      createOutputFolder(directory);
      const std::string file = directory + "sat_cartesian_" + safeFileNamePart(trimRight(sat.satName)) + ".txt";
      // The ephemeris is kept: the observations are computed from it.
      sat.saveEphemeris(2, file, false, console);
      console << " satellite ephemeris is saved into file : " << file << '\n';
    }
    progress.update(++done);
  }
}

void TYPE_SATELLITESCENARIO::checkPlanetarySpan(std::span<const int> positions) const {
  // With no epochs there is nothing to check. The span is read lazily below, at most once, and
  // only if some satellite needs it.
  if (epochs.epochs.empty()) return;
  std::optional<PlanetarySpan> span;
  for (const int position : positions) {
    // at() throws for a position outside the array instead of reading past its end.
    const TYPE_SATELLITE& sat = satellites.at(static_cast<std::size_t>(position - 1));
    // Only numerically integrated satellites whose force switches read the planetary ephemeris are
    // checked.
    if (trimRight(sat.propagator) != "numerical" || !readsPlanetaryEphemeris(sat.forceSwitches)) continue;
    if (!span) span = context->data().planetarySpan();
    const std::pair<const char*, const TYPE_T*> reached[] = {{"epoch", &sat.initialEpoch},
                                                             {"scenario's first epoch", &epochs.epochs.front()},
                                                             {"scenario's last epoch", &epochs.epochs.back()}};
    for (const auto& [what, epoch] : reached) {
      // The file's dates are TDB, taken here as TT = UTC + 69.184 s.
      const double jdTdb = UTC2TT_MJD(epoch->mjd) + 2400000.5;
      // All three epochs, the satellite's own and the scenario's first and last, must lie inside
      // the span; the first one outside ends the run.
      if (jdTdb >= span->startJdTdb && jdTdb <= span->endJdTdb) continue;
      const std::string name(trimRight(sat.satName));
      const std::string file = context->data().planetaryEphemerisFile();
      const std::string spanText = calendarText(span->startJdTdb) + " to " + calendarText(span->endJdTdb) +
                                   " TDB (JED " + shortestText(span->startJdTdb) + " to " +
                                   shortestText(span->endJdTdb) + ")";
      refuse(*this,
             " Error @predictOrbits: the " + std::string(what) + " of satellite '" + name + "', " +
                 calendarText(UTC2TT_MJD(epoch->mjd) + 2400000.5) +
                 " TDB, lies outside the span of the planetary ephemeris\n span: " + spanText + ", file " + file +
                 " (read for the Moon, the Sun, radiation pressure and drag)\n",
             "predictOrbits: the " + std::string(what) + " of satellite '" + name +
                 "' lies outside the span of the planetary ephemeris, " + spanText);
    }
  }
}

void TYPE_SATELLITESCENARIO::generateStationEphemerides() {
  // Rebuilds every station's ephemeris over the current epochs, for when the epochs change after
  // the stations were read.
  for (TYPE_STATION& st : stations) st.generateEph(epochs, *context);
}

void TYPE_SATELLITESCENARIO::simulateObservations() {
  simulateSelectedObservations(std::vector<bool>(accesses.size(), true));
}

void TYPE_SATELLITESCENARIO::simulateSelectedObservations(const std::vector<bool>& selected) {
  std::ostream& console = *out;
  console << " simulate observation.\n";
  // A selection shorter than the access array leaves the remaining accesses unselected.
  const auto chosen = [&](std::size_t k) { return k < selected.size() && selected[k]; };
  long total = 0;
  // Only the selected accesses are counted, so that the progress total matches the loop's work.
  for (std::size_t k = 0; k < accesses.size(); ++k) total += chosen(k) ? 1 : 0;
  ProgressReporter progress("accesses", total);
  long done = 0;
  for (std::size_t k = 0; k < accesses.size(); ++k) {
    if (!chosen(k)) continue;
    TYPE_ACCESS& access = accesses[k];
    console << " access: " << trimRight(access.accessName) << '\n';
    // noMask is false here, so stations apply their elevation mask.
    simulateAccess(access, *this, false);
    progress.update(++done);
  }
}

void TYPE_SATELLITESCENARIO::saveObservations() {
  saveSelectedObservations(std::vector<bool>(accesses.size(), true));
}

void TYPE_SATELLITESCENARIO::saveSelectedObservations(const std::vector<bool>& selected) {
  std::ostream& console = *out;
  // The observation folder is made, if needed, before any file name is chosen.
  const std::string directory = folders.outputFile(kObservationFolder);
  createOutputFolder(directory);
  std::set<std::string> used;
  for (std::size_t k = 0; k < accesses.size(); ++k) {
    const TYPE_ACCESS& access = accesses[k];
    // Every access takes its name, so that the names of the selected ones
    // are those of the whole run.
    const std::string file =
        uniqueFileName(directory, safeFileNamePart(trimRight(access.accessName)), used);
    if (k >= selected.size() || !selected[k]) continue;
    // A file that cannot be written ends the run with status 2, after the files saved before it.
    if (!access.saveData(file, console)) {
      refuse(*this, " Error: observation data could not be written into " + file + '\n',
             "saveObservations: observation data could not be written into " + file);
    }
    console << " observation data is saved into " << file << '\n';
  }
}

void TYPE_SATELLITESCENARIO::printAccessTable(bool all) const {
  std::ostream& console = *out;
  console << '\n';
  if (accesses.empty()) {
    console << " There are none access.\n";
    return;
  }
  // The count is printed from nAccess, which growBy keeps equal to the array's size.
  console << "There are " << fortran::writeI(nAccess, 3) << " accesses:\n";
  std::string line = "  " + fortran::writeA("NO", 2);
  for (const char* title : {"from name", "to name", "from type", "to type", "bias/m"}) {
    line += "  " + fortran::writeA(title, 20);
  }
  console << line << '\n';
  line = "  " + std::string(2, '-');
  for (int k = 0; k < 5; ++k) line += "  " + std::string(20, '-');
  console << line << '\n';
  // At most 20 rows unless `all` is set; a trailing " ..." shows that rows were left out.
  const std::size_t shown = all ? accesses.size() : std::min<std::size_t>(accesses.size(), 20);
  const auto nameColumn = [this](int type, int position) {
    // Type 0 and positions outside their array both show "unKnown", so a row never reads outside
    // the arrays.
    if (type != kObjectSatellite && type != kObjectStation) return std::string("unKnown");
    const bool inside = position >= 1 && static_cast<std::size_t>(position) <=
                                              (type == kObjectSatellite ? satellites.size()
                                                                        : stations.size());
    if (!inside) return std::string("unKnown");
    const std::string& padded = type == kObjectSatellite
                                    ? satellites[static_cast<std::size_t>(position - 1)].satName
                                    : stations[static_cast<std::size_t>(position - 1)].stationName;
    return fixedWidth(padded, 20);
  };
  for (std::size_t k = 0; k < shown; ++k) {
    const TYPE_ACCESS& a = accesses[k];
    line = fortran::writeI(a.accessNumber, 4);
    line += "  " + fortran::writeA(nameColumn(a.fromType, a.fromIndex), 20);
    line += "  " + fortran::writeA(nameColumn(a.toType, a.toIndex), 20);
    line += "  " + fortran::writeA(tableTypeWord(a.fromType), 20);
    line += "  " + fortran::writeA(tableTypeWord(a.toType), 20);
    // Each of the ten biases is stored in Earth radii and printed in metres.
    for (double b : a.bias) {
      line += "  ";
      fortran::appendF(line, b * kEllipsoidRadiusM, 20, 3);
    }
    console << line << '\n';
  }
  if (shown < accesses.size()) console << " ...\n";
  console << '\n';
}

// The epochs are left as they are; only the objects and their counts are emptied.
void TYPE_SATELLITESCENARIO::clearScenario() {
  satellites.clear();
  stations.clear();
  accesses.clear();
  nSat = nStation = nAccess = 0;
}

// ---- the run ----

namespace {

// Passes everything written to a stream on to its own buffer and counts the
// lines that hold "warn" in any case: the warnings of the run, whichever
// routine printed them (they say "WARNING", "Warning" or "warning @...").
class WarningLineCounter : public std::streambuf {
 public:
  // The stream's own buffer is swapped for this counter, and the destructor puts it back, so the
  // counter must be destroyed while the stream still exists. Copying is deleted because two copies
  // would both restore the same buffer.
  WarningLineCounter(std::ostream& stream) : stream_(stream), target_(stream.rdbuf()) { stream_.rdbuf(this); }
  ~WarningLineCounter() override { stream_.rdbuf(target_); }
  WarningLineCounter(const WarningLineCounter&) = delete;
  WarningLineCounter& operator=(const WarningLineCounter&) = delete;

  long count() const { return count_; }

 protected:
  // Single characters pass through one by one; an end-of-file value is only acknowledged and never
  // forwarded.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    see(traits_type::to_char_type(c));
    return target_->sputc(traits_type::to_char_type(c));
  }
  // Every character of a block is checked, then the whole block is forwarded in one call.
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    for (std::streamsize k = 0; k < n; ++k) see(text[k]);
    return target_->sputn(text, n);
  }
  int sync() override { return target_->pubsync(); }

 private:
  // matched_ holds how many letters of "warn" have been matched, case-folded. A 'w' that breaks a
  // partial match restarts it at 1, so "wwarn" still matches. counted_ makes a line count once, so
  // "warning: warn" counts 1; a line end resets both.
  void see(char c) {
    static constexpr char kWord[] = "warn";
    if (c == '\n') {
      matched_ = 0;
      counted_ = false;
      return;
    }
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    matched_ = lower == kWord[matched_] ? matched_ + 1 : (lower == 'w' ? 1 : 0);
    if (matched_ == 4) {
      matched_ = 0;
      if (!counted_) ++count_;
      counted_ = true;
    }
  }

  std::ostream& stream_;
  std::streambuf* target_;
  std::size_t matched_ = 0;
  bool counted_ = false;
  long count_ = 0;
};

}  // namespace

// The order is needed: the stations need the scenario's epochs, and the accesses check positions
// against the satellites and stations already read.
void readScenarioFiles(TYPE_SATELLITESCENARIO& scenario, const RunFolders& folders) {
  scenario.createScenario(folders.inputFile(kScenarioFileName));
  scenario.addSatFromFile(folders.inputFile(kSatellitesFileName));
  scenario.addStationsFromFile(folders.inputFile(kStationsFileName));
  scenario.addAccessesFromFile(folders.inputFile(kAccessesFileName));
}

// The shorter overloads fill in default folders and then use the console as the error stream.
void runObservationSimulation(RunContext& context) { runObservationSimulation(context, RunFolders{}, false); }

void runObservationSimulation(RunContext& context, bool writeOem) {
  runObservationSimulation(context, RunFolders{}, writeOem);
}

void runObservationSimulation(RunContext& context, const RunFolders& folders, bool writeOem) {
  runObservationSimulation(context, folders, writeOem, context.console());
}

namespace {

// The run, whole (no shard) or one shard of it.
void runScenario(RunContext& context, const RunFolders& folders, bool writeOem, std::ostream& errors,
                 const std::optional<Shard>& shard) {
  // The counter is put on the console for the whole run, so the warnings of every routine called
  // below are counted; it is removed when the run returns.
  const WarningLineCounter warnings(context.console());
  context.console() << " simulating observational data...\n";
  TYPE_SATELLITESCENARIO scenario(context, folders);
  scenario.errors = &errors;
  readScenarioFiles(scenario, folders);
  // The output folders before anything is integrated: one that cannot be
  // made ends the run now, not after the predictions.
  createOutputFolder(folders.outputFile(kObservationFolder));
  if (writeOem) createOutputFolder(folders.outputFile(kScenarioOemFolder));
  // What the run holds: every satellite and access, or those of the shard
  // (the satellites it holds and the accesses observing them).
  const std::size_t satelliteCount = scenario.satellites.size();
  // Without a shard, every satellite belongs to the run.
  std::vector<bool> ownSatellite(satelliteCount, true);
  if (shard) {
    for (std::size_t k = 0; k < satelliteCount; ++k) ownSatellite[k] = shard->holds(k);
  }
  // A satellite end belongs to the run when its position is valid and its satellite is owned;
  // station ends and type 0 never do.
  const auto owns = [&](int type, int position) {
    return type == kObjectSatellite && position >= 1 && static_cast<std::size_t>(position) <= satelliteCount &&
           ownSatellite[static_cast<std::size_t>(position - 1)];
  };
  std::vector<bool> ownAccess(scenario.accesses.size());
  // Satellites to predict: the run's own and, in a shard, the observer
  // satellites of its accesses (predicted alone, a satellite gives the same
  // ephemeris whichever shard predicts it).
  std::vector<bool> predicted = ownSatellite;
  for (std::size_t k = 0; k < scenario.accesses.size(); ++k) {
    const TYPE_ACCESS& access = scenario.accesses[k];
    // An access belongs to the shard that holds its observed satellite.
    ownAccess[k] = owns(access.fromType, access.fromIndex);
    if (ownAccess[k] && access.toType == kObjectSatellite) {
      // Positions were checked when the accesses file was read, so toIndex - 1 lies inside the
      // array.
      predicted.at(static_cast<std::size_t>(access.toIndex - 1)) = true;
    }
  }
  std::vector<int> positions;
  for (std::size_t k = 0; k < satelliteCount; ++k) {
    if (predicted[k]) positions.push_back(static_cast<int>(k) + 1);
  }
  scenario.predictOrbits(positions);
  long filesWritten = 0;
  if (writeOem) {
    const std::string directory = folders.outputFile(kScenarioOemFolder);
    std::set<std::string> used;
    for (std::size_t k = 0; k < satelliteCount; ++k) {
      const TYPE_SATELLITE& sat = scenario.satellites[k];
      // Every satellite takes its name, as in the whole run; a shard writes its own.
      const std::string file = uniqueFileName(directory, safeFileNamePart(trimRight(sat.satName)), used);
      if (!ownSatellite[k]) continue;
      // The ".txt" that uniqueFileName always adds is swapped for ".oem"; for example "d/SAT1.txt"
      // becomes "d/SAT1.oem".
      const std::string oemFile = file.substr(0, file.size() - 4) + ".oem";  // ".txt" -> ".oem"
      try {
        saveEphemerisOem(sat, oemFile);
        ++filesWritten;
        context.console() << " OEM ephemeris is saved into file : " << oemFile << '\n';
      } catch (const std::invalid_argument& e) {  // no ephemeris to write
        context.console() << " WARNING: no OEM for " << trimRight(sat.satName) << ": " << e.what() << '\n';
      }
    }
  }
  if (shard) {
    scenario.simulateSelectedObservations(ownAccess);
    scenario.saveSelectedObservations(ownAccess);
    const auto count = [](const std::vector<bool>& flags) { return std::count(flags.begin(), flags.end(), true); };
    // For example 5 satellites predicted, 3 of them owned, gives 2 observers of other shards.
    const auto observers = count(predicted) - count(ownSatellite);
    context.console() << " ^_^ shard " << shard->label() << ": " << count(ownSatellite) << " of " << satelliteCount
                      << " satellites, " << count(ownAccess) << " of " << ownAccess.size() << " accesses";
    if (observers > 0) {
      context.console() << "; " << observers << " observer satellite" << (observers == 1 ? "" : "s")
                        << " of other shards predicted too";
    }
    context.console() << ".\n";
  } else {
    scenario.simulateObservations();
    scenario.saveObservations();  // one file per access, or the run ends
    // saveObservations either writes one file per access or ends the run, so a normal return adds
    // the access count.
    filesWritten += static_cast<long>(scenario.accesses.size());
    const auto plural = [](long n, const char* one, const char* many) {
      return std::to_string(n) + ' ' + (n == 1 ? one : many);
    };
    context.console() << " ^_^ " << plural(scenario.nSat, "satellite", "satellites") << " predicted, "
                      << plural(static_cast<long>(scenario.accesses.size()), "access", "accesses") << ", "
                      << plural(filesWritten, "file", "files") << " written under " << folders.outputDirectory
                      << ", " << plural(warnings.count(), "warning", "warnings") << ".\n";
  }
  // The arrays are emptied before the scenario goes out of scope.
  scenario.clearScenario();
}

}  // namespace

void runObservationSimulation(RunContext& context, const RunFolders& folders, bool writeOem, std::ostream& errors) {
  // The whole run: every satellite and access, with no shard.
  runScenario(context, folders, writeOem, errors, std::nullopt);
}

void runObservationSimulation(RunContext& context, const RunFolders& folders, bool writeOem, std::ostream& errors,
                              const Shard& shard) {
  runScenario(context, folders, writeOem, errors, shard);
}

}  // namespace kesta
