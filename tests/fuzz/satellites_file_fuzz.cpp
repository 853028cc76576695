// Fuzzes the reader of the satellites file: counts, quoted names, time and
// element keywords, epochs, elements, force parameters and switches.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "kesta/core/stop.h"
#include "kesta/observation/satellite_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (kesta::fuzz::silenceConsole(), true);
  (void)quiet;
  static const std::string path = kesta::fuzz::scratchPath("satellites");
  kesta::fuzz::writeFile(path, data, size);
  // One context for the process: the data tables are read once.
  static kesta::RunContext context(kesta::fuzz::nullStream());
  kesta::TYPE_SATELLITESCENARIO scenario(context);
  scenario.eleType = (size > 0 && (data[0] & 1)) ? 1 : 3;
  try {
    scenario.addSatFromFile(path);
  } catch (const kesta::ProgramStop&) {
  } catch (const kesta::DataFileError&) {
  }
  return 0;
}
