// Fuzzes the reader of one density-profile file and its level lookup.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "kesta/core/stop.h"
#include "kesta/forces/atmosphere.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = kesta::fuzz::scratchPath("density");
  kesta::fuzz::writeFile(path, data, size);
  try {
    const kesta::DensityProfileFile profile(path);
    for (const int level : {0, 3, 4, 10, 152}) (void)profile.recordForLevel(level);
  } catch (const kesta::DataFileError&) {
  }
  return 0;
}
