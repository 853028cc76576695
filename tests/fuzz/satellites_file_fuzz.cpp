// Fuzzes the reader of the satellites file: counts, quoted names, time and
// element keywords, epochs, elements, force parameters and switches, the
// checks of each satellite (calendar date, finite values, ellipse above the
// Earth's surface, gravity order), and the check of the satellites' epochs
// against the planetary file's span that precedes any prediction.
#include <cstddef>
#include <cstdint>
#include <vector>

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
  // Two common epochs, 2022-06-01 0h and 1 min later (UTC).
  scenario.epochs.createSeries(kesta::TYPE_T(kesta::kTimeUtc, 59731.0, 0.0, 59731.0), 60.0, 2);
  try {
    scenario.addSatFromFile(path);
    std::vector<int> all(scenario.satellites.size());
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k) + 1;
    scenario.checkPlanetarySpan(all);
  } catch (const kesta::ProgramStop&) {
  } catch (const kesta::DataFileError&) {
  }
  return 0;
}
