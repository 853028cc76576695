#pragma once
// CCSDS Orbit Ephemeris Message (OEM), KVN form, version 2.0 (CCSDS 502.0-B-2,
// "Orbit Data Messages", 2009): the exchange layout that other flight-dynamics
// tools read. One segment per message: header, metadata block, then one data
// line per epoch "YYYY-MM-DDThh:mm:ss.ffffff x y z vx vy vz" with position in
// km (printed to 1e-6 km) and velocity in km/s (printed to 1e-9 km/s).
//
// The frame is the one the states are in: the mean equator and equinox of
// J2000.0, "EME2000" in the message's vocabulary, centred on the Earth.

#include <array>
#include <iosfwd>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kesta/satellite/satellite.h"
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
// and the current UTC time; object name and id are required by the message
// and default to "UNKNOWN".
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

// The states of a satellite's stored ephemeris in km and km/s, whatever its
// element kind (1 to 4). Throws std::invalid_argument when the satellite holds
// no ephemeris or an unknown kind.
std::vector<OemState> ephemerisStatesKm(const TYPE_SATELLITE& satellite);

// Writes the satellite's ephemeris as an OEM file at `path` (object name from
// the satellite's name, or "SATELLITE <number>"; object id from its number).
// Throws DataFileError naming the path when the file cannot be written.
void saveEphemerisOem(const TYPE_SATELLITE& satellite, const std::string& path);

// A message read back: header and metadata keys as written (values trimmed),
// and the states of every segment in order.
struct OemMessage {
  std::map<std::string, std::string> header;
  std::map<std::string, std::string> metadata;  // of the last segment
  std::vector<OemState> states;
};

// Reads a KVN OEM. COMMENT lines and blank lines are skipped; data lines need
// an epoch and six numbers. Throws DataFileError naming `sourceName` and the
// line on anything else (an unknown time system, a malformed epoch or number).
OemMessage readOem(std::istream& in, const std::string& sourceName);

// The epoch text of an OEM data line: "YYYY-MM-DDThh:mm:ss.ffffff", the
// seconds of the day rounded to the microsecond before they are split (so no
// time reads "60" seconds).
std::string oemEpochText(const TYPE_T& epoch);

}  // namespace kesta
