// Fuzzes the nutation-series reader; a series that loads is evaluated.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "kesta/core/stop.h"
#include "kesta/orientation/orientation.h"

// The scratch path is built once per process, and the same file is rewritten with each input
// before the reader opens it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = kesta::fuzz::scratchPath("nutation");
  kesta::fuzz::writeFile(path, data, size);
  try {
    // A series the reader refuses throws DataFileError, which is caught below; only a series that
    // loads is evaluated at 0.2.
    const kesta::NutationCoefficients coefficients(path);
    (void)kesta::nutation_angles(coefficients, 0.2);
  } catch (const kesta::DataFileError&) {
  }
  return 0;
}
