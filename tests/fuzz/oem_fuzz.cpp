// libFuzzer harness of the CCSDS OEM reader: any text is refused with a
// DataFileError or gives finite states in a time system the writer knows;
// states in time order are written back and read again to the same count,
// time system and values (to the printed precision).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "kesta/core/stop.h"
#include "kesta/formats/oem.h"

namespace {

bool finiteState(const kesta::OemState& s) {
  for (int c = 0; c < 3; ++c) {
    if (!std::isfinite(s.rKm[c]) || !std::isfinite(s.vKmS[c])) return false;
  }
  return std::isfinite(s.epoch.day) && std::isfinite(s.epoch.sec);
}

// |a - b| within half a unit of the last printed place (`unit`) and what
// reading the text back into a double loses.
bool closeAfterPrinting(double a, double b, double unit) { return std::fabs(a - b) <= unit + 1e-15 * std::fabs(a); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  kesta::OemMessage message;
  try {
    message = kesta::readOem(in, "fuzz.oem");
  } catch (const kesta::DataFileError&) {
    return 0;
  }
  for (const kesta::OemState& s : message.states) {
    if (!finiteState(s)) std::abort();
    if (s.epoch.tType != kesta::kTimeUtc && s.epoch.tType != kesta::kTimeTdt && s.epoch.tType != kesta::kTimeGpst) {
      std::abort();
    }
  }
  if (message.states.empty()) return 0;
  std::ostringstream out;
  try {
    kesta::writeOem(out, kesta::OemHeader{}, message.states);
  } catch (const std::invalid_argument&) {
    return 0;  // mixed time systems or states out of time order
  }
  std::istringstream again(out.str());
  const kesta::OemMessage reread = kesta::readOem(again, "written.oem");  // must not throw
  if (reread.states.size() != message.states.size()) std::abort();
  for (std::size_t k = 0; k < reread.states.size(); ++k) {
    const kesta::OemState& a = message.states[k];
    const kesta::OemState& b = reread.states[k];
    if (b.epoch.tType != a.epoch.tType) std::abort();
    const double seconds = (b.epoch.day - a.epoch.day) * 86400.0 + (b.epoch.sec - a.epoch.sec);
    if (std::fabs(seconds) > 1e-6) std::abort();
    for (int c = 0; c < 3; ++c) {
      if (!closeAfterPrinting(a.rKm[c], b.rKm[c], 0.5e-6) || !closeAfterPrinting(a.vKmS[c], b.vKmS[c], 0.5e-9)) {
        std::abort();
      }
    }
  }
  return 0;
}
