#pragma once
// The OEM of a TLE record's J2000 ephemeris, for tle_prediction --oem.

#include <string>
#include <vector>

#include "kesta/satellite/oem.h"
#include "kesta/tle/tle.h"

namespace kesta {

// The columns of the record's ephemeris that hold states, as OEM states in
// km and km/s with UTC epochs. Throws std::invalid_argument when the
// ephemeris is not in J2000 (ephKind 1).
std::vector<OemState> tleOemStates(const tle::TYPE_TLE& record);

// Writes those states as an OEM file at `path` (object name: the record's
// name line trimmed; object id: its international designator, else its
// catalogue number). DataFileError when the file cannot be written.
void saveTleOem(const tle::TYPE_TLE& record, const std::string& path);

}  // namespace kesta
