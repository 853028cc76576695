#pragma once
// The OEM of a TLE record's J2000 ephemeris, for tle_prediction --oem. The
// message itself (layout, writer, reader) is kesta/formats/oem.h.

#include <string>
#include <vector>

#include "kesta/formats/oem.h"
#include "kesta/tle/tle.h"

namespace kesta::tle {

// The columns of the record's ephemeris that hold states, as OEM states in
// km and km/s with UTC epochs. Throws std::invalid_argument when the
// ephemeris is not in J2000 (ephKind 1).
std::vector<OemState> tleOemStates(const TYPE_TLE& record);

// Writes those states as an OEM file at `path` (object name: the record's
// name line trimmed; object id: its international designator, else its
// catalogue number). DataFileError when the file cannot be written;
// std::invalid_argument, and no file, when the record holds no state.
void saveTleOem(const TYPE_TLE& record, const std::string& path);

}  // namespace kesta::tle
