// Fuzzes the reader of the stations file and the station states it builds
// (run from the repository root: the states need KESTA/files/).
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "kesta/core/stop.h"
#include "kesta/observation/satellite_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (kesta::fuzz::silenceConsole(), true);
  (void)quiet;
  static const std::string path = kesta::fuzz::scratchPath("stations");
  kesta::fuzz::writeFile(path, data, size);
  // One context for the process: the data tables are read once.
  static kesta::RunContext context(kesta::fuzz::nullStream());
  kesta::TYPE_SATELLITESCENARIO scenario(context);
  scenario.epochs.createSeries(kesta::TYPE_T(kesta::kTimeUtc, 59731.0, 0.0, 59731.0), 60.0, 4);
  try {
    scenario.addStationsFromFile(path);
    for (const kesta::TYPE_STATION& station : scenario.stations) {
      if (!station.pv.empty()) (void)station.station_getPV(scenario.epochs.epochs[1], kesta::fuzz::nullStream());
    }
  } catch (const kesta::ProgramStop&) {
  } catch (const kesta::DataFileError&) {
  }
  return 0;
}
