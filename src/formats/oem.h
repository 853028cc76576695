#pragma once
// CCSDS Orbit Ephemeris Message (OEM), KVN form, version 2.0 (CCSDS 502.0-B-2,
// "Orbit Data Messages", 2009): the exchange layout that other flight-dynamics
// tools read. One segment per message: header, metadata block, then one data
// line per epoch "YYYY-MM-DDThh:mm:ss.ffffff x y z vx vy vz" with position in
// km (printed to 1e-6 km) and velocity in km/s (printed to 1e-9 km/s).
//
// The frame is the one the states are in: the mean equator and equinox of
// J2000.0, "EME2000" in the message's vocabulary, centred on the Earth.
//
// This layer knows only epochs and states in km and km/s; the adapters that
// make OEM states of a satellite's ephemeris (kesta/satellite/oem.h) and of a
// TLE record's ephemeris (kesta/tle/tle_oem.h) sit in their own layers.

#include <array>
#include <iosfwd>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kesta/time/epoch.h"

namespace kesta {

// One state of an OEM: an epoch (its tType names the time system: 1 UTC,
// 2 TT, 5 GPS) and the Cartesian state in km and km/s.
struct OemState {
  TYPE_T epoch;
  std::array<double, 3> rKm{};
  std::array<double, 3> vKmS{};
};

// The keys a writer fills. Empty originator or creation date take "KESTA"
// and the current UTC time, or the time of the environment variable
// SOURCE_DATE_EPOCH (whole seconds since 1970-01-01 UTC) when it is set, so
// that runs given one value write the same bytes; object name and id are
// required by the message and default to "UNKNOWN".
struct OemHeader {
  std::string originator;
  std::string creationDate;  // "YYYY-MM-DDThh:mm:ss", empty for now
  std::string objectName;
  std::string objectId;
  std::string centerName = "EARTH";
  std::string refFrame = "EME2000";
};

// Writes one OEM with one segment. All states must share one time system
// (tType 1, 2 or 5) and be in time order; otherwise throws
// std::invalid_argument and writes nothing. An empty span is refused too (the
// message needs START_TIME and STOP_TIME).
void writeOem(std::ostream& out, const OemHeader& header, std::span<const OemState> states);

// Writes the same message as a file at `path` (replacing one that is there).
// The states are checked before the file is opened: what writeOem refuses
// throws std::invalid_argument and leaves no file. Throws DataFileError
// naming the path when the file cannot be written.
void saveOem(const std::string& path, const OemHeader& header, std::span<const OemState> states);

// A message read back: header and metadata keys as written (values trimmed),
// and the states of every segment in order.
struct OemMessage {
  std::map<std::string, std::string> header;
  std::map<std::string, std::string> metadata;  // of the last segment
  std::vector<OemState> states;
};

// Reads a KVN OEM. COMMENT lines and blank lines are skipped; data lines need
// an epoch and six numbers (nine with accelerations, which are not kept).
// Epochs are "YYYY-MM-DDThh:mm:ss[.f...]" or "YYYY-DDDThh:mm:ss[.f...]", of a
// date that exists, with seconds below 61. Throws DataFileError naming
// `sourceName` and the line on anything else (an unknown time system, a
// malformed epoch or number).
OemMessage readOem(std::istream& in, const std::string& sourceName);

// The epoch text of an OEM data line: "YYYY-MM-DDThh:mm:ss.ffffff", the
// seconds of the day rounded to the microsecond before they are split (so no
// time reads "60" seconds). Throws std::invalid_argument for an epoch outside
// the years 0000 to 9999.
std::string oemEpochText(const TYPE_T& epoch);

}  // namespace kesta
