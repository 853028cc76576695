#include "kesta/app/tle_oem.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "kesta/core/constants.h"
#include "kesta/core/stop.h"

namespace kesta {

namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<OemState> tleOemStates(const tle::TYPE_TLE& record) {
  if (record.ephKind != 1) throw std::invalid_argument("an OEM needs a J2000 ephemeris (ephKind 1)");
  std::vector<OemState> states;
  if (!record.eph) return states;
  states.reserve(record.eph->size());
  for (const tle::TleEphColumn& column : *record.eph) {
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

void saveTleOem(const tle::TYPE_TLE& record, const std::string& path) {
  OemHeader header;
  header.objectName = trimmed(record.name);
  if (header.objectName.empty()) header.objectName = "SATELLITE " + std::to_string(record.satNum);
  header.objectId = trimmed(record.designator);
  if (header.objectId.empty()) header.objectId = std::to_string(record.satNum);
  const std::vector<OemState> states = tleOemStates(record);
  std::ofstream out(path);
  if (!out) throw DataFileError(path, "cannot be opened for writing");
  writeOem(out, header, states);
  if (!out) throw DataFileError(path, "could not be written");
}

}  // namespace kesta
