// Fuzzes the reader of the scenario file (start epoch, step, count, element
// kind) and the epoch series it builds.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "kesta/core/stop.h"
#include "kesta/observation/satellite_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (kesta::fuzz::silenceConsole(), true);
  (void)quiet;
  static const std::string path = kesta::fuzz::scratchPath("scenario");
  kesta::fuzz::writeFile(path, data, size);
  // One context for the process: the data tables are read once.
  static kesta::RunContext context(kesta::fuzz::nullStream());
  kesta::TYPE_SATELLITESCENARIO scenario(context);
  try {
    scenario.createScenario(path);
  } catch (const kesta::ProgramStop&) {
  } catch (const kesta::DataFileError&) {
  }
  return 0;
}
