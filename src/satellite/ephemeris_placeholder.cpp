// Temporary definition of loadEphemeris (table slot 4) until the file-unit
// utilities it reads with are available. DELETE THIS FILE then.
#include <stdexcept>

#include "satellite/satellite.h"

namespace kesta {

void TYPE_SATELLITE::loadEphemeris(int, std::string_view) {
  throw std::logic_error("loadEphemeris is not available in this build yet");
}

}  // namespace kesta
