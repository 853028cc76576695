// Fuzzes the gravity-coefficient reader (the n m C S line layout).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "kesta/core/stop.h"
#include "kesta/forces/gravity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = kesta::fuzz::scratchPath("gravity");
  kesta::fuzz::writeFile(path, data, size);
  try {
    (void)kesta::load_gravity_model1(path);
  } catch (const kesta::DataFileError&) {
  }
  return 0;
}
