/*
 * Reads the orbit-determination settings and observations of a satellite scenario, then runs the
 * batch estimation. initializeFromFileOD validates the settings file and narrows the satellites
 * and accesses to those that can be fitted. It then lays out the parameter vector x in variable
 * groups and fills the diagonal a-priori covariance P. loadObsData reads or takes the observations
 * of each kept access, drops repeated rows and converts them to canonical units.
 * orbitDetermination hands the scenario to the batch solver. runDetermination fixes this order,
 * because loadObsData needs the accessNo and obsFiles that initializeFromFileOD leaves. Unusable
 * input ends in DataFileError, KestaError or a ProgramStop with status 2.
 */
#include "kesta/od/od_scenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>

#include "kesta/core/constants.h"
#include "kesta/core/error_heap.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"
#include "kesta/od/batch_least_squares.h"
#include "kesta/od/measurement_partials.h"

namespace kesta {

namespace {

// The quantity of component k of an observation type.
ObservedQuantity componentQuantity(int obsType, int k) {
  // Callers pass k below the type's component count.
  return observationType(obsType).components[static_cast<std::size_t>(k)].quantity;
}

// Ends the run with status 2 for input that cannot be used, the message on
// the error stream after the console lines so far.
[[noreturn]] void refuseInput(std::ostream& console, std::ostream& errors, const std::string& message) {
  // The console is flushed first so that the error line follows the console lines already written.
  console.flush();
  errors << " Error: " << message << '\n';
  errors.flush();
  throw ProgramStop{exit_status::kBadDataOrInput, message};
}

// Throws DataFileError unless `path` names a regular file of at most
// `maxBytes` bytes: a directory, a device (/dev/zero would read without
// end), a pipe or a socket is refused before anything is read.
void requireRegularFile(const std::string& path, std::uintmax_t maxBytes) {
  namespace fs = std::filesystem;
  std::error_code error;
  // This is the error_code overload. A missing path is tested before the error, so it gets "does
  // not exist" rather than the generic message.
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) throw DataFileError(path, "does not exist");
  if (error) throw DataFileError(path, "cannot be examined (" + error.message() + ")");
  if (fs::is_directory(status)) throw DataFileError(path, "is a directory, not a file");
  if (!fs::is_regular_file(status)) {
    throw DataFileError(path, "is not a regular file (a device, pipe or socket); only regular files are read");
  }
  // The size is asked only once the path is known to be a regular file.
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) throw DataFileError(path, "cannot be examined (" + error.message() + ")");
  // The limit stops reading before any of an oversized file is loaded.
  if (size > maxBytes) {
    throw DataFileError(path, "holds " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                                  " bytes that are read");
  }
}

// Reads the next line (without its end and a carriage return before it)
// into `line`; false at the end of the input. A line longer than
// kObservationLineMaxChars is refused without reading the rest of it.
bool readBoundedLine(std::istream& in, std::string& line, const std::string& path, int lineNumber) {
  // The buffer holds one character more than the limit, plus getline's terminating null. A line
  // too long for it sets failbit rather than being silently cut.
  line.resize(kObservationLineMaxChars + 2);
  in.getline(line.data(), static_cast<std::streamsize>(line.size()));
  if (in.bad()) throw DataFileError(path, "could not be read at line " + std::to_string(lineNumber));
  std::size_t length = static_cast<std::size_t>(in.gcount());
  if (in.fail()) {
    // A failbit with nothing extracted at end of file is the normal end. A failbit otherwise means
    // the buffer filled before the line end.
    if (length == 0 && in.eof()) return false;
    throw DataFileError(path, "line " + std::to_string(lineNumber) + " is longer than " +
                                  std::to_string(kObservationLineMaxChars) + " characters");
  }
  // gcount includes the extracted line end, except for a last line that ends at end of file
  // without one.
  if (!in.eof() && length > 0) --length;  // the line end was counted
  // The check comes before the carriage return is removed, so a carriage return counts toward the
  // limit.
  if (length > kObservationLineMaxChars) {
    throw DataFileError(path, "line " + std::to_string(lineNumber) + " is longer than " +
                                  std::to_string(kObservationLineMaxChars) + " characters");
  }
  line.resize(length);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string_view trimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Once a non-blank exists, find_last_not_of cannot return npos.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "type 12 (azimuth, elevation, range, range rate)".
std::string typeLabel(int obsType) {
  const char* what = "unknown";
  switch (obsType) {
    case kObsRaDec: what = "right ascension, declination"; break;
    case kObsAzElRangeRate: what = "azimuth, elevation, range, range rate"; break;
    case kObsRange: what = "range"; break;
    case kObsPositionVelocity: what = "position and velocity"; break;
    case kObsPosition: what = "position"; break;
    case kObsAzEl: what = "azimuth, elevation"; break;
    case kObsRangeRangeRate: what = "range, range rate"; break;
    default: break;
  }
  return "type " + std::to_string(obsType) + " (" + what + ")";
}

// Checks the header lines of an observation file: they must hold the
// title line and the description line of one observation type, and that
// type must be the access's.
void checkObservationHeader(const std::vector<std::string>& header, const std::string& path, int obsType,
                            int accessNumber) {
  // A file without header lines is accepted without a type check.
  if (header.empty()) return;
  // Consecutive line pairs are tested against every type. The first pair that matches a type
  // decides: its own type returns, any other type is refused. A single header line never matches
  // and falls through to the refusal below.
  for (std::size_t i = 0; i + 1 < header.size(); ++i) {
    for (const ObservationTypeDescriptor& type : observationTypes()) {
      if (header[i] != type.titleLine || header[i + 1] != type.descriptionLine) continue;
      if (type.type == obsType) return;
      throw DataFileError(path, "holds observations of " + typeLabel(type.type) + ", but access " +
                                    std::to_string(accessNumber) + " is of " + typeLabel(obsType) +
                                    ": list the file under an access of its type");
    }
  }
  throw DataFileError(path, "its " + std::to_string(header.size()) +
                                " header line(s) do not name an observation type (the title and description "
                                "lines of an observation file, as scenario_prediction writes them, are expected "
                                "before the rows)");
}

// Settings readers that refuse what the run cannot use (DataFileError
// naming the settings file); an absent optional key is noted in `defaults`.
class StrictSettings {
 public:
  StrictSettings(const TYPE_INPUT& settings, std::string path) : settings_(settings), path_(std::move(path)) {}

  [[noreturn]] void refuse(const std::string& problem) const { throw DataFileError(path_, problem); }

  bool has(const std::string& key) const { return settings_.hasItem(key); }

  // value_ holds the string because splitValueList returns views into it. The views stay valid
  // only until the next call that reads a value.
  std::vector<std::string_view> parts(const std::string& key) const {
    value_ = settings_.getString(key);
    return splitValueList(value_);
  }

  int integer(const std::string& key) const {
    const auto p = parts(key);
    // refuse never returns, so p.front() below is reached only with exactly one item.
    if (p.size() != 1) refuse(key + " = " + value_ + ": one integer is expected");
    return readInteger(key, p.front());
  }

  // The count of a list: `low` to kOdCapacity.
  int count(const std::string& key, int low) const {
    if (!has(key)) refuse("the key " + key + " is missing");
    const int n = integer(key);
    // Example: count("access_num", 1) refuses 0 and any value above kOdCapacity.
    if (n < low || n > kOdCapacity) {
      refuse(key + " = " + std::to_string(n) + " is outside " + std::to_string(low) + " to " +
             std::to_string(kOdCapacity));
    }
    return n;
  }

  // Exactly `n` integers under `key` (none needed for n = 0).
  std::vector<int> integers(const std::string& key, int n, const std::string& countKey) const {
    // For n = 0 the key is not read, even if it is present.
    if (n == 0) return {};
    if (!has(key)) refuse("the key " + key + " is missing (" + countKey + " = " + std::to_string(n) + ")");
    const auto p = parts(key);
    if (p.size() != static_cast<std::size_t>(n)) {
      refuse(key + " holds " + std::to_string(p.size()) + " value(s), but " + countKey + " = " + std::to_string(n));
    }
    std::vector<int> values;
    for (std::string_view text : p) values.push_back(readInteger(key, text));
    return values;
  }

  // Exactly `n` positive finite reals under `key`; entries whose `check`
  // is false may be anything readable (components that are not fitted).
  std::vector<double> deviations(const std::string& key, int n, const std::array<bool, 6>& check) const {
    // Callers test has(key) first.
    const auto p = parts(key);
    if (p.size() != static_cast<std::size_t>(n)) {
      refuse(key + " holds " + std::to_string(p.size()) + " value(s); " + std::to_string(n) +
             " standard deviations are expected");
    }
    std::vector<double> values;
    for (std::size_t k = 0; k < p.size(); ++k) {
      double v = 0.0;
      try {
        v = fortran::readReal(p[k]);
      } catch (const fortran::ReadError&) {
        refuse(key + ": \"" + std::string(p[k]) + "\" is not a number");
      }
      // The negated form also refuses NaN, because NaN > 0 is false.
      if (check[k] && !(v > 0.0 && std::isfinite(v))) {
        refuse(key + ": the standard deviation " + std::string(p[k]) +
               " is not positive; a standard deviation must be above 0");
      }
      values.push_back(v);
    }
    return values;
  }

  std::string text(const std::string& key) const { return settings_.getString(key); }

 private:
  // Both paths leave the function, since refuse is [[noreturn]].
  int readInteger(const std::string& key, std::string_view text) const {
    try {
      return fortran::readInt(text);
    } catch (const fortran::ReadError&) {
      refuse(key + ": \"" + std::string(text) + "\" is not an integer");
    }
  }

  // This is a reference: a StrictSettings must not outlive the TYPE_INPUT it reads.
  const TYPE_INPUT& settings_;
  std::string path_;
  // The member is mutable so the const readers can keep the value their views point into.
  mutable std::string value_;
};

// Used for the a-priori deviations, where every entry must be positive.
constexpr std::array<bool, 6> kAllChecked = {true, true, true, true, true, true};

}  // namespace

// Counts the lines that come before the first line whose first item reads as a real. Lines without
// items are skipped and not counted. Example: title, description, then "58000 0 ..." gives 2. A
// file that cannot be opened gives 0.
int observationHeaderLines(std::string_view fileName) {
  std::ifstream in{std::string(trimRight(fileName))};
  int count = 0;
  std::string line;
  while (std::getline(in, line)) {
    const auto parts = splitValueList(line);
    if (parts.empty()) continue;
    try {
      (void)fortran::readReal(parts.front());
      return count;
    } catch (const fortran::ReadError&) {
      ++count;
    }
  }
  return count;
}

void observationFileUnitsToCanonical(TYPE_ACCESS& access) {
  const int K = measurementComponents(access.obsType);
  // Skips unknown types and accesses whose Npe differs from the type's count. obsData holds K
  // values per epoch, one epoch after another.
  if (K == 0 || access.Npe != K) return;
  const std::size_t n = access.obsEpochs.size();
  for (std::size_t j = 0; j < n; ++j) {
    for (int k = 0; k < K; ++k) {
      double& v = access.obsData[j * static_cast<std::size_t>(K) + static_cast<std::size_t>(k)];
      v = fileUnitsToCanonical(componentQuantity(access.obsType, k), v);
    }
  }
}

// Returns the group of that satellite position, or null when the satellite is not estimated.
const TYPE_VARGROUP* TYPE_ODSCENARIO::groupOf(int satellitePosition) const noexcept {
  for (const TYPE_VARGROUP& g : groups) {
    if (g.satNo == satellitePosition) return &g;
  }
  return nullptr;
}

void TYPE_ODSCENARIO::initializeFromFileOD(std::string_view fileName) {
  std::ostream& o = *out;
  const std::string path(trimRight(fileName));
  requireRegularFile(path, kOdSettingsFileMaxBytes);
  // The settings are rebuilt, so nothing from an earlier load remains.
  settings = TYPE_INPUT(o);
  settings.loadInput(path);
  const StrictSettings read(settings, path);
  if (settings.items().empty()) read.refuse("holds no settings (lines \"name = value\")");
  if (settings.itemsLeftOut()) read.refuse("holds more than 100 settings; the later ones would be left out");
  if (settings.firstCutLine() > 0) {
    read.refuse("line " + std::to_string(settings.firstCutLine()) +
                " is longer than a setting may be (256 characters a line, 50 a name, 200 a value)");
  }
  // The checks stop the run at the first problem found, before any key is read.
  if (const auto repeated = settings.repeatedNames(); !repeated.empty()) {
    read.refuse("the key " + repeated.front() + " is given more than once");
  }

  // Absent optional keys, each with the value used, printed once below.
  std::vector<std::string> defaults;
  // An absent key yields 0 and records "key = 0" for the defaults line.
  auto optionalInteger = [&](const std::string& key) {
    if (read.has(key)) return read.integer(key);
    defaults.push_back(key + " = 0");
    return 0;
  };

  // At least one satellite is required, and sat_NO must then hold exactly that many integers.
  nSat = read.count("sat_num", 1);
  satNo = read.integers("sat_NO", nSat, "sat_num");
  if (read.has("station_num")) {
    // station_num may be 0; station_NO is then not read.
    nStation = read.count("station_num", 0);
  } else {
    nStation = 0;
    defaults.push_back("station_num = 0");
  }
  stationNo = read.integers("station_NO", nStation, "station_num");
  nAccess = read.count("access_num", 1);
  accessNo = read.integers("access_NO", nAccess, "access_num");
  keyDrag = optionalInteger("keyDrag");
  if (keyDrag != 0 && keyDrag != 1) {
    read.refuse("keyDrag = " + std::to_string(keyDrag) + ": 1 estimates the drag area-to-mass ratio, 0 does not");
  }
  keySRP = optionalInteger("keySRP");
  // Only 0 is accepted. An absent key also gives 0.
  if (keySRP != 0) {
    read.refuse("keySRP = " + std::to_string(keySRP) +
                " asks for the radiation-pressure area-to-mass ratio, which cannot be estimated: its partial "
                "derivatives are not provided. Set keySRP = 0");
  }
  if (!read.has("method")) read.refuse("the key method is missing (method = batch is the method implemented)");
  method = std::string(trimRight(read.text("method")));
  // These two names get a message of their own. Any name other than batch is refused by the next
  // test.
  if (method == "squential" || method == "KF") {
    read.refuse("the method " + method + " is not implemented; use method = batch");
  }
  if (method != "batch") {
    read.refuse("the method \"" + method + "\" is unknown; use method = batch (squential and KF are not "
                "implemented)");
  }

  // Satellites: positions in the scenario, each once.
  {
    std::vector<int> kept;
    // A position outside the scenario refuses the run. A repeated position is only warned of and
    // kept once, and nSat is recounted.
    for (int s : satNo) {
      if (s < 1 || s > ss->nSat) {
        read.refuse("sat_NO holds " + std::to_string(s) + ", which is not a satellite of the scenario (1 to " +
                    std::to_string(ss->nSat) + ")");
      }
      if (std::find(kept.begin(), kept.end(), s) != kept.end()) {
        o << " warning @initializeFromFileOD\n";
        o << " satellite " << s << " is listed twice in sat_NO; it is estimated once\n";
        continue;
      }
      kept.push_back(s);
    }
    satNo = kept;
    nSat = static_cast<int>(satNo.size());
  }
  // Stations outside the scenario are warned of but kept in stationNo.
  for (int s : stationNo) {
    if (s < 1 || s > ss->nStation) {
      o << " warning @initializeFromFileOD\n";
      o << " station_NO holds " << s << ", which is not a station of the scenario (1 to "
        << ss->nStation << ")\n";
    }
  }

  // Observation-file lists: obsDataFN_<a>_1, _2, ... up to the first
  // missing number (which ends the list without a word).
  obsFiles.clear();
  obsStd.clear();
  bool listsEnded = false;
  // Once an access number above kOdMaxAccessNumber is met, no file list is read for it or for any
  // access after it in accessNo. Repeated access numbers are read once.
  for (int a : accessNo) {
    if (a > kOdMaxAccessNumber && !listsEnded) {
      o << " warning @initializeFromFileOD\n";
      o << " accIdx cannot exceed 99, accIdx = " << a << '\n';
      listsEnded = true;
    }
    if (listsEnded || obsFiles.count(a) != 0) continue;
    std::vector<std::string> files;
    // The list ends at the first missing number or a value of None or none. The capacity warning
    // appears only when an entry beyond kOdCapacity actually exists.
    for (int j = 1;; ++j) {
      const std::string key = "obsDataFN_" + std::to_string(a) + "_" + std::to_string(j);
      if (!read.has(key)) break;
      const std::string name = read.text(key);
      if (name == "None" || name == "none") break;
      if (j > kOdCapacity) {
        o << " warning @initializeFromFileOD\n";
        o << " access " << a << " lists more than " << kOdCapacity
          << " observation files; the first " << kOdCapacity << " are read\n";
        break;
      }
      files.push_back(name);
    }
    // An empty list is stored too, so each access read here has an entry in obsFiles.
    obsFiles[a] = files;
  }

  // Accesses that can be used: in the scenario, listed once, with files, a
  // type that has partial derivatives, and an estimated satellite at one end.
  {
    std::vector<int> kept;
    for (int a : accessNo) {
      auto drop = [&](const std::string& why) {
        o << " warning @initializeFromFileOD\n";
        o << " access " << a << ' ' << why << "; it is not used\n";
      };
      if (a < 1 || a > ss->nAccess) {
        drop("is not an access of the scenario (1 to " + std::to_string(ss->nAccess) + ")");
        continue;
      }
      if (std::find(kept.begin(), kept.end(), a) != kept.end()) {
        drop("is listed twice");
        continue;
      }
      const TYPE_ACCESS& acc = ss->accesses[static_cast<std::size_t>(a - 1)];
      // With observations given in memory, files are not needed, but the access must be among
      // those given.
      if (givenObservations != nullptr) {
        if (std::none_of(givenObservations->begin(), givenObservations->end(),
                         [a](const GivenObservations& g) { return g.access == a; })) {
          drop("has no observations given");
          continue;
        }
      } else {
        const auto files = obsFiles.find(a);
        if (files == obsFiles.end() || files->second.empty()) {
          drop("has no observation file");
          continue;
        }
      }
      // At least one component of the type must be fitted.
      const auto used = usedComponents(acc.obsType);
      if (std::none_of(used.begin(), used.end(), [](bool u) { return u; })) {
        drop("has observation type " + std::to_string(acc.obsType) +
             ", whose measurements have no partial derivatives here");
        continue;
      }
      // The from end of an access is the target and the to end is the tracker.
      const bool targetEstimated =
          acc.fromType == kObjectSatellite &&
          std::find(satNo.begin(), satNo.end(), acc.fromIndex) != satNo.end();
      const bool trackerEstimated =
          acc.toType == kObjectSatellite &&
          std::find(satNo.begin(), satNo.end(), acc.toIndex) != satNo.end();
      // The target end must be a satellite, and at least one of the two ends must be estimated.
      if (acc.fromType != kObjectSatellite || (!targetEstimated && !trackerEstimated)) {
        drop("observes no estimated satellite");
        continue;
      }
      // The access is kept before its deviations are read, so a bad errStd_obs entry refuses the
      // whole run rather than dropping the access.
      kept.push_back(a);
      // Measurement standard deviations in the file's units.
      const std::string stdKey = "errStd_obs_" + std::to_string(a);
      if (read.has(stdKey)) {
        const int K = measurementComponents(acc.obsType);
        // Only fitted components must be positive. The other entries need only be readable
        // numbers.
        std::array<bool, 6> check{};
        for (int k = 0; k < K; ++k) check[static_cast<std::size_t>(k)] = used[static_cast<std::size_t>(k)];
        std::vector<double> sigma = read.deviations(stdKey, K, check);
        for (int k = 0; k < K; ++k) {
          // Each deviation is converted with the same quantity conversion as the observation
          // values of its component.
          sigma[static_cast<std::size_t>(k)] =
              fileUnitsToCanonical(componentQuantity(acc.obsType, k), sigma[static_cast<std::size_t>(k)]);
        }
        // Without the key, obsStd has no entry for the access.
        obsStd[a] = sigma;
      }
    }
    accessNo = kept;
    nAccess = static_cast<int>(accessNo.size());
  }
  if (nAccess == 0) {
    read.refuse("no listed access can be used (see the warnings above): there is nothing to fit");
  }

  // The a-priori standard deviations given must be positive, used or not.
  const std::vector<double> sigmaKpl =
      read.has("errStd_kpl") ? read.deviations("errStd_kpl", 6, kAllChecked) : std::vector<double>(6, 0.0);
  const std::vector<double> sigmaNsg =
      read.has("errStd_nsg1") ? read.deviations("errStd_nsg1", 6, kAllChecked) : std::vector<double>(6, 0.0);
  const double sigmaDrag =
      read.has("errStd_amrDrag") ? read.deviations("errStd_amrDrag", 1, kAllChecked)[0] : 0.0;
  // Read only so that an unusable value is refused; the value itself is not used.
  if (read.has("errStd_amrSRP")) (void)read.deviations("errStd_amrSRP", 1, kAllChecked);

  // Element kind of the scenario.
  if (ss->eleType != 1 && ss->eleType != 3) {
    // This refusal goes through refuseInput with exit status 2, not DataFileError, since the
    // problem lies in the scenario rather than the settings file.
    refuseInput(o, *errors,
                "the satellite scenario holds element type " + std::to_string(ss->eleType) +
                    (ss->eleType == 2 ? " (Cartesian initial states)" : "") +
                    ", which has no element transition matrix; orbit determination needs element type 1 or 3");
  }
  // Only the key for the scenario's element kind counts as a default when absent.
  const char* const sigmaKey = ss->eleType == 1 ? "errStd_kpl" : "errStd_nsg1";
  if (!read.has(sigmaKey)) defaults.push_back(std::string(sigmaKey) + " = 0");

  // Variable groups.
  const int type = keyDrag == 1 ? kGroupDrag : kGroupElements;
  groups.clear();
  nPar = 0;
  bool anyDrag = false;
  for (int s : satNo) {
    TYPE_VARGROUP g;
    g.satNo = s;
    g.type = type;
    const TYPE_SATELLITE& sat = ss->satellite(s);
    if (g.hasDrag() && sat.forceSwitches[kSwitchDrag] != 1) {
      o << " warning @initializeFromFileOD\n";
      o << " satellite " << s << " has drag switched off; its amrDrag is not estimated\n";
      g.type = kGroupElements;
    }
    anyDrag = anyDrag || g.hasDrag();
    g.n = g.type == kGroupElements ? 6 : 7;
    g.idx.clear();
    // idx holds consecutive 1-based parameter numbers. Example: two satellites with drag give idx
    // 1 to 7 and 8 to 14, and nPar = 14.
    for (int l = 0; l < g.n; ++l) g.idx.push_back(++nPar);
    groups.push_back(g);
  }
  nGroup = static_cast<int>(groups.size());
  if (anyDrag && !read.has("errStd_amrDrag")) defaults.push_back("errStd_amrDrag = 0");
  if (!defaults.empty()) {
    o << " settings not given, defaults used:";
    for (std::size_t k = 0; k < defaults.size(); ++k) o << (k == 0 ? " " : ", ") << defaults[k];
    o << '\n';
  }

  if (ss->epochs.epochs.empty()) {
    refuseInput(o, *errors, "the satellite scenario has no epochs: there is no arc to fit");
  }
  // epoch must be set before SS2ODs, which compares each satellite's initial epoch with it.
  epoch = ss->epochs.epochs.front();
  x.assign(static_cast<std::size_t>(nPar), 0.0);
  P = Matrix(nPar, nPar, 0.0);
  SS2ODs();

  // A-priori standard deviations in canonical units.
  std::vector<double> sigma = ss->eleType == 1 ? sigmaKpl : sigmaNsg;
  sigma[0] *= kEarthRadiiPerKm;
  if (ss->eleType == 1) {
    for (int k = 2; k < 6; ++k) sigma[static_cast<std::size_t>(k)] *= kRadiansPerDegree;
  } else {
    for (int k : {1, 2, 5}) sigma[static_cast<std::size_t>(k)] *= kRadiansPerDegree;
  }
  for (const TYPE_VARGROUP& g : groups) {
    for (int k = 0; k < 6; ++k) {
      const int p = g.idx[static_cast<std::size_t>(k)] - 1;
      // Only the diagonal holds variances, sigma squared; the off-diagonal entries stay 0.
      P(p, p) = sigma[static_cast<std::size_t>(k)] * sigma[static_cast<std::size_t>(k)];
    }
    if (g.hasDrag()) {
      const int p = g.idx[6] - 1;
      // The drag deviation is used without conversion.
      P(p, p) = sigmaDrag * sigmaDrag;
    }
  }
}

void TYPE_ODSCENARIO::SS2ODs() {
  std::ostream& o = *out;
  for (const TYPE_VARGROUP& g : groups) {
    TYPE_SATELLITE& sat = ss->satellite(g.satNo);
    // A mismatch is printed, but the copy goes on.
    if (ss->eleType != sat.eleType) {
      o << " error @SS2ODs\n eleTypes are different!\n ss%eleType = " << ss->eleType
        << "\n sat%eleType = " << sat.eleType << '\n';
    }
    // When the epochs differ by more than 1e-15 days, the satellite's initial epoch is overwritten
    // with the determination epoch.
    if (std::fabs(daysBetween(sat.initialEpoch, epoch)) > 1e-15) {
      o << " warning @SS2ODs\n epochs are different!\n satellite's initial epoch is changed to: "
        << shortestText(epoch.day) << ' ' << shortestText(epoch.sec) << '\n';
      sat.initialEpoch = epoch;
    }
    // idx is 1-based, hence the - 1.
    for (int k = 0; k < 6; ++k) {
      x[static_cast<std::size_t>(g.idx[static_cast<std::size_t>(k)] - 1)] =
          sat.initialState[static_cast<std::size_t>(k)];
    }
    if (g.hasDrag()) x[static_cast<std::size_t>(g.idx[6] - 1)] = sat.amrDrag;
  }
}

// Writes x back into the satellites along the same group layout that SS2ODs read it with.
void TYPE_ODSCENARIO::ODS2SS() {
  std::ostream& o = *out;
  for (const TYPE_VARGROUP& g : groups) {
    TYPE_SATELLITE& sat = ss->satellite(g.satNo);
    if (ss->eleType != sat.eleType) {
      o << " error @ODS2SS\n eleTypes are different!\n ss%eleType = " << ss->eleType
        << "\n sat%eleType = " << sat.eleType << '\n';
    }
    for (int k = 0; k < 6; ++k) {
      sat.initialState[static_cast<std::size_t>(k)] =
          x[static_cast<std::size_t>(g.idx[static_cast<std::size_t>(k)] - 1)];
    }
    if (g.hasDrag()) sat.amrDrag = x[static_cast<std::size_t>(g.idx[6] - 1)];
  }
}

void TYPE_ODSCENARIO::orbitDetermination() {
  // Any method other than batch ends the run with status 2.
  const std::string m(trimRight(method));
  if (m == "batch") {
    orbit_determination_batch(*this);
    return;
  }
  refuseInput(*out, *errors,
              "the method \"" + m + "\" is not implemented: nothing is estimated (use method = batch)");
}

// Lines of text come first as the header. After them, each row holds day, seconds and the type's K
// values, and epochs, values and source line numbers are appended in file order.
ObservationRows readOdObservationFile(std::string_view fileName, int obsType, int accessNumber) {
  const std::string path(trimRight(fileName));
  const ObservationTypeDescriptor& type = observationType(obsType);
  const std::size_t K = static_cast<std::size_t>(type.componentCount);
  requireRegularFile(path, kObservationFileMaxBytes);
  // Binary mode keeps carriage returns, and readBoundedLine removes them.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DataFileError(path, "cannot be opened for reading");

  ObservationRows rows;
  std::vector<std::string> header;
  bool inRows = false;
  std::string line;
  int textLines = 0;
  // lineNumber counts every line, blank ones included, so messages name the file's own lines.
  for (int lineNumber = 1; readBoundedLine(in, line, path, lineNumber); ++lineNumber) {
    const std::string_view text = trimBlanks(line);
    if (text.empty()) continue;
    const auto parts = splitValueList(text);
    if (!inRows) {
      // A line of separators alone (",") holds no item: it is text.
      bool number = !parts.empty();
      try {
        if (number) (void)fortran::readReal(parts.front());
      } catch (const fortran::ReadError&) {
        number = false;
      }
      if (!number) {
        // The limit applies only to text before the first row.
        if (++textLines > kObservationHeaderMaxLines) {
          throw DataFileError(path, "holds more than " + std::to_string(kObservationHeaderMaxLines) +
                                        " lines of text before its first row of numbers");
        }
        header.emplace_back(text);
        continue;
      }
      // The header is checked once, at the first row of numbers.
      checkObservationHeader(header, path, obsType, accessNumber);
      inRows = true;
    }
    // Column titles and dashes repeated between rows (range files).
    if (text.starts_with("day") || text.find_first_not_of("- \t") == std::string_view::npos) continue;
    const std::string where = "line " + std::to_string(lineNumber);
    // Example: type 17 with K = 2 needs four values per row.
    if (parts.size() != K + 2) {
      throw DataFileError(path, where + " holds " + std::to_string(parts.size()) + " values, but a row of " +
                                    typeLabel(obsType) + " holds " + std::to_string(K + 2) +
                                    " (day, seconds and " + std::to_string(K) + " values)");
    }
    // The buffer relies on K never exceeding kMaxValuesPerEpoch.
    double row[kMaxValuesPerEpoch + 2];
    for (std::size_t k = 0; k < K + 2; ++k) {
      try {
        row[k] = fortran::readReal(parts[k]);
      } catch (const fortran::ReadError& error) {
        throw DataFileError(path, where + ": " + error.what());
      }
      if (!std::isfinite(row[k])) throw DataFileError(path, where + ": a value is not a finite number");
    }
    TYPE_T epoch;
    epoch.createMJD(row[0], row[1]);
    rows.epochs.push_back(epoch);
    rows.values.insert(rows.values.end(), row + 2, row + 2 + K);
    // The line numbers let loadObsData name the file line of a repeated row.
    rows.lines.push_back(lineNumber);
  }
  // A text-only file whose header names the access's type returns no rows and is accepted.
  if (!inRows) {
    // No row: an empty file, or text only. Text that is the header of the
    // access's type is an access without observations (a pass that was
    // never visible); anything else is not an observation file.
    if (textLines == 0) throw DataFileError(path, "is empty: it holds no observation rows");
    // textLines is above 0 here, so the header is never empty and is always checked.
    checkObservationHeader(header, path, obsType, accessNumber);
  }
  return rows;
}

namespace {

[[noreturn]] void refuseGiven(const std::string& text) {
  throw KestaError(errc::kInvalidArguments, "loadObsData", text);
}

// Checks observations given in memory as the reading of a file checks its
// rows, against the satellite scenario and the accesses in use; warns of
// those given for an access not in use.
void checkGivenObservations(const std::vector<GivenObservations>& given, const TYPE_SATELLITESCENARIO& ss,
                            const std::vector<int>& used, std::ostream& o) {
  // Entries are checked in order. A repeat is found by comparing with every earlier entry.
  for (std::size_t i = 0; i < given.size(); ++i) {
    const GivenObservations& g = given[i];
    const std::string who = "the observations given for access " + std::to_string(g.access);
    if (g.access < 1 || g.access > ss.nAccess) {
      refuseGiven("observations are given for access " + std::to_string(g.access) +
                  ", which is not an access of the scenario (1 to " + std::to_string(ss.nAccess) + ")");
    }
    for (std::size_t e = 0; e < i; ++e) {
      if (given[e].access == g.access) refuseGiven("access " + std::to_string(g.access) + " is given twice");
    }
    const int type = ss.accesses[static_cast<std::size_t>(g.access - 1)].obsType;
    if (g.obsType != type) {
      refuseGiven(who + " are of type " + std::to_string(g.obsType) + ", but the access is of " + typeLabel(type));
    }
    const std::size_t K = static_cast<std::size_t>(observationType(type).componentCount);
    const std::size_t n = g.rows.epochs.size();
    if (g.rows.values.size() != n * K) {
      refuseGiven(who + " hold " + std::to_string(g.rows.values.size()) + " values for " + std::to_string(n) +
                  " epochs, but an epoch of " + typeLabel(type) + " holds " + std::to_string(K));
    }
    for (std::size_t j = 0; j < n; ++j) {
      const TYPE_T& t = g.rows.epochs[j];
      // All three time fields and every value must be finite.
      bool finite = std::isfinite(t.day) && std::isfinite(t.sec) && std::isfinite(t.mjd);
      for (std::size_t c = 0; c < K; ++c) finite = finite && std::isfinite(g.rows.values[j * K + c]);
      if (!finite) refuseGiven(who + ": row " + std::to_string(j + 1) + " holds a value that is not a finite number");
    }
    // An entry for an access the settings do not use is only warned of.
    if (std::find(used.begin(), used.end(), g.access) == used.end()) {
      o << " warning @loadObsData\n";
      o << " " << who << " are not used: the settings do not use the access\n";
    }
  }
}

}  // namespace

void TYPE_ODSCENARIO::loadObsData() {
  std::ostream& o = *out;
  // Given observations are checked once, before any access's data are replaced.
  if (givenObservations != nullptr) checkGivenObservations(*givenObservations, *ss, accessNo, o);
  for (int a : accessNo) {
    TYPE_ACCESS& access = ss->accesses[static_cast<std::size_t>(a - 1)];
    const std::size_t K = static_cast<std::size_t>(measurementComponents(access.obsType));
    // Every row of every file of the access, in file order.
    struct Origin {
      std::size_t file;
      int line;
    };
    std::vector<TYPE_T> epochs;
    std::vector<double> values;
    std::vector<Origin> origins;
    // operator[] yields an empty list for an access whose files were not read.
    const std::vector<std::string>& files = obsFiles[a];
    const GivenObservations* given = nullptr;
    if (givenObservations != nullptr) {
      for (const GivenObservations& g : *givenObservations) {
        // At most one entry matches, since checkGivenObservations refuses an access given twice.
        if (g.access == a) given = &g;
      }
    }
    if (given != nullptr) {
      if (given->rows.epochs.empty()) {
        o << " warning @loadObsData\n";
        o << " access " << a << ": no observation row is given\n";
      }
      epochs = given->rows.epochs;
      values = given->rows.values;
      // Given rows are named by their 1-based row number, with file index 0.
      for (std::size_t j = 0; j < epochs.size(); ++j) origins.push_back({0, static_cast<int>(j + 1)});
    }
    // Files are read only when no observations are given for the access.
    for (std::size_t f = 0; given == nullptr && f < files.size(); ++f) {
      ObservationRows rows = readOdObservationFile(files[f], access.obsType, a);
      if (rows.epochs.empty()) {
        o << " warning @loadObsData\n";
        o << " access " << a << ": " << trimRight(files[f])
          << " holds the header of its type but no observation row\n";
      }
      epochs.insert(epochs.end(), rows.epochs.begin(), rows.epochs.end());
      values.insert(values.end(), rows.values.begin(), rows.values.end());
      for (int line : rows.lines) origins.push_back({f, line});
    }
    // A row equal to an earlier one (epoch and values) is used once.
    const std::size_t n = epochs.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Row positions are sorted by this key: day, seconds, then the K values, with zeros after
    // them. Rows compare equal only when every double is exactly equal.
    auto key = [&](std::size_t j) {
      std::array<double, kMaxValuesPerEpoch + 2> k{};
      k[0] = epochs[j].day;
      k[1] = epochs[j].sec;
      for (std::size_t c = 0; c < K; ++c) k[c + 2] = values[j * K + c];
      return k;
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return key(l) < key(r); });
    std::vector<bool> repeated(n, false);
    std::size_t repeats = 0, firstRepeat = n, firstOriginal = n;
    // stable_sort keeps equal rows in file order: the first of a run of
    // equal keys is the original.
    for (std::size_t i = 0; i < n;) {
      const auto original = key(order[i]);
      std::size_t j = i + 1;
      for (; j < n && key(order[j]) == original; ++j) {
        repeated[order[j]] = true;
        ++repeats;
        if (order[j] < firstRepeat) {
          firstRepeat = order[j];
          firstOriginal = order[i];
        }
      }
      i = j;
    }
    // One warning per access gives the count and names only the earliest repeat.
    if (repeats > 0) {
      auto at = [&](std::size_t j) {
        if (given != nullptr) return "given row " + std::to_string(origins[j].line);
        return std::string(trimRight(files[origins[j].file])) + " line " + std::to_string(origins[j].line);
      };
      o << " warning @loadObsData\n";
      o << " access " << a << ": " << repeats << " observation row(s) repeat an earlier row and are used once ("
        << at(firstRepeat) << " repeats " << at(firstOriginal) << ")\n";
    }
    access.obsEpochs.clear();
    access.obsData.clear();
    // Kept rows go into the access in their original order, not the sorted one.
    for (std::size_t j = 0; j < n; ++j) {
      if (repeated[j]) continue;
      access.obsEpochs.push_back(epochs[j]);
      access.obsData.insert(access.obsData.end(), values.begin() + static_cast<std::ptrdiff_t>(j * K),
                            values.begin() + static_cast<std::ptrdiff_t>((j + 1) * K));
    }
    access.nData = static_cast<int>(access.obsEpochs.size());
    // Npe must equal K here, or observationFileUnitsToCanonical leaves the values unconverted. The
    // conversion works in place, once per load.
    access.Npe = static_cast<int>(K);
    observationFileUnitsToCanonical(access);
  }
}

// The shorter overloads fill in default folders and use the console as the error stream.
void runOrbitDetermination(RunContext& context) { runOrbitDetermination(context, RunFolders{}); }

void runOrbitDetermination(RunContext& context, const RunFolders& folders) {
  runOrbitDetermination(context, folders, context.console());
}

namespace {

void runDetermination(RunContext& context, const RunFolders& folders, std::ostream& errors,
                      const std::vector<GivenObservations>* observations) {
  // The scenario's files are read before the determination scenario is built on it. clearScenario
  // is reached only when no step throws.
  TYPE_SATELLITESCENARIO scenario(context, folders);
  scenario.errors = &errors;
  readScenarioFiles(scenario, folders);
  TYPE_ODSCENARIO ods(scenario, context.console());
  ods.errors = &errors;
  ods.givenObservations = observations;
  ods.resultFile = folders.outputFile(kOdResultFileName);
  ods.initializeFromFileOD(folders.inputFile(kOdSettingsFileName));
  ods.loadObsData();
  ods.orbitDetermination();
  scenario.clearScenario();
}

}  // namespace

void runOrbitDetermination(RunContext& context, const RunFolders& folders, std::ostream& errors) {
  runDetermination(context, folders, errors, nullptr);
}

void runOrbitDetermination(RunContext& context, const RunFolders& folders, std::ostream& errors,
                           const std::vector<GivenObservations>& observations) {
  runDetermination(context, folders, errors, &observations);
}

}  // namespace kesta
