// A satellite's ephemeris as OEM states: canonical units to km and km/s.
#include "kesta/satellite/oem.h"

#include <algorithm>
#include <stdexcept>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/core/text.h"

namespace kesta {

// Reads at most nEph_ entries, turns each into a Cartesian state according to the satellite's
// eleType, and scales that state to km and km/s. The kind is checked inside the loop, so if the
// vector itself is empty, n is 0 and an empty vector comes back with no check of the kind.
std::vector<OemState> ephemerisStatesKm(const TYPE_SATELLITE& satellite) {
  if (!satellite.ephemeris || satellite.nEph_ <= 0) {
    throw std::invalid_argument("the satellite holds no ephemeris");
  }
  const auto& entries = *satellite.ephemeris;
  // A count above the vector's size cannot read past its end, and entries after nEph_ are left
  // out.
  const std::size_t n = std::min(entries.size(), static_cast<std::size_t>(satellite.nEph_));
  std::vector<OemState> states(n);
  for (std::size_t k = 0; k < n; ++k) {
    const TYPE_EPHEMERIS& entry = entries[k];
    State6 cartesian{};
    switch (static_cast<ElementKind>(satellite.eleType)) {
      case ElementKind::kClassical: cartesian = classicalToCartesian(entry.state); break;
      case ElementKind::kCartesian: cartesian = entry.state; break;
      // Through classical elements, as the position/velocity ephemeris file
      // does, so both give the same digits.
      case ElementKind::kNonsingular: cartesian = classicalToCartesian(nonsingularToClassical(entry.state)); break;
      case ElementKind::kKind4: cartesian = kind4ToCartesian(entry.state); break;
      // An unknown kind throws at the first entry, so the function never returns a partial list.
      default: throw std::invalid_argument("unknown element kind of the ephemeris");
    }
    states[k].epoch = entry.epoch;
    for (int c = 0; c < 3; ++c) {
      // Components 0 to 2 are position in Earth radii and 3 to 5 are velocity in velocity units.
      // Each part gets its own factor.
      states[k].rKm[c] = cartesian[c] * kKmPerEarthRadius;
      states[k].vKmS[c] = cartesian[c + 3] * kKmSPerVelocityUnit;
    }
  }
  return states;
}

void saveEphemerisOem(const TYPE_SATELLITE& satellite, const std::string& path) {
  OemHeader header;
  const std::string name(trimRight(satellite.satName));
  // The default name is all blanks and trims to empty, so it becomes, for example, "SATELLITE
  // 25544".
  header.objectName = name.empty() ? "SATELLITE " + std::to_string(satellite.satNumber) : name;
  header.objectId = std::to_string(satellite.satNumber);
  saveOem(path, header, ephemerisStatesKm(satellite));
}

}  // namespace kesta
