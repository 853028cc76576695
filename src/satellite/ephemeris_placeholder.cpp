// Temporary definitions of the ephemeris operations (table slots 2 to 7) so
// that the satellite record links before ephemeris generation and the
// ephemeris file are built. DELETE THIS FILE when ephemeris_generation.cpp
// and ephemeris_file.cpp define these operations (they would collide).
#include <stdexcept>

#include "satellite/satellite.h"

namespace kesta {

namespace {
[[noreturn]] void notBuilt(const char* operation) {
  throw std::logic_error(std::string(operation) + " is not available in this build yet");
}
}  // namespace

void TYPE_SATELLITE::generateEphemeris(std::span<const TYPE_T>) { notBuilt("generateEphemeris"); }
void TYPE_SATELLITE::saveEphemeris(int, std::string_view, bool) { notBuilt("saveEphemeris"); }
void TYPE_SATELLITE::loadEphemeris(int, std::string_view) { notBuilt("loadEphemeris"); }
void TYPE_SATELLITE::setEphemeris(int, int, std::span<const std::array<double, 8>>) {
  notBuilt("setEphemeris");
}
State6 TYPE_SATELLITE::getPV(const TYPE_T&) { notBuilt("getPV"); }
State6 TYPE_SATELLITE::getPVCartesian(const TYPE_T&) { notBuilt("getPVCartesian"); }

}  // namespace kesta
