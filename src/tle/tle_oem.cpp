/*
 * Turns a record's J2000 ephemeris into OEM states and writes them. tleOemStates converts each
 * filled column from Earth radii and velocity units to km and km/s with a UTC epoch taken from
 * column 0. saveTleOem builds the header from the record's name and designator, then hands the
 * states to saveOem.
 */
#include "kesta/tle/tle_oem.h"

#include <cmath>
#include <stdexcept>

#include "kesta/core/constants.h"

namespace kesta::tle {

namespace {

// Strips only blanks; a field made entirely of blanks becomes empty, which sends saveTleOem to its
// catalogue-number fallbacks.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<OemState> tleOemStates(const TYPE_TLE& record) {
  if (record.ephKind != 1) throw std::invalid_argument("an OEM needs a J2000 ephemeris (ephKind 1)");
  std::vector<OemState> states;
  // A record with no ephemeris yields no states rather than an error.
  if (!record.eph) return states;
  states.reserve(record.eph->size());
  for (const TleEphColumn& column : *record.eph) {
    if (std::isnan(column[1])) continue;  // a column the prediction could not fill
    OemState state;
    state.epoch.tType = kTimeUtc;
    state.epoch.createMJD(column[0]);
    for (int k = 0; k < 3; ++k) {
      state.rKm[k] = column[1 + k] * kKmPerEarthRadius;
      state.vKmS[k] = column[4 + k] * kKmSPerVelocityUnit;
    }
    states.push_back(state);
  }
  return states;
}

void saveTleOem(const TYPE_TLE& record, const std::string& path) {
  OemHeader header;
  header.objectName = trimmed(record.name);
  if (header.objectName.empty()) header.objectName = "SATELLITE " + std::to_string(record.satNum);
  header.objectId = trimmed(record.designator);
  if (header.objectId.empty()) header.objectId = std::to_string(record.satNum);
  saveOem(path, header, tleOemStates(record));
}

}  // namespace kesta::tle
