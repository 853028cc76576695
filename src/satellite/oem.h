#pragma once
// A satellite's stored ephemeris as CCSDS OEM states and files. The message
// itself (layout, writer, reader) is kesta/formats/oem.h, included here.

#include <string>
#include <vector>

#include "kesta/formats/oem.h"
#include "kesta/satellite/satellite.h"

namespace kesta {

// The states of a satellite's stored ephemeris in km and km/s, whatever its
// element kind (1 to 4). Throws std::invalid_argument when the satellite holds
// no ephemeris or an unknown kind.
std::vector<OemState> ephemerisStatesKm(const TYPE_SATELLITE& satellite);

// Writes the satellite's ephemeris as an OEM file at `path` (object name from
// the satellite's name, or "SATELLITE <number>"; object id from its number).
// Throws DataFileError naming the path when the file cannot be written.
void saveEphemerisOem(const TYPE_SATELLITE& satellite, const std::string& path);

}  // namespace kesta
