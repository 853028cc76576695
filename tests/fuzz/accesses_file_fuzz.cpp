// Fuzzes the reader of the accesses file against a scenario of two
// satellites and one station: positions and object types out of range must
// be refused, never used to index.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "kesta/core/stop.h"
#include "kesta/observation/satellite_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (kesta::fuzz::silenceConsole(), true);
  (void)quiet;
  static const std::string path = kesta::fuzz::scratchPath("accesses");
  kesta::fuzz::writeFile(path, data, size);
  // One context for the process: the data tables are read once.
  static kesta::RunContext context(kesta::fuzz::nullStream());
  kesta::TYPE_SATELLITESCENARIO scenario(context);
  scenario.satelliteScenario_addSatellite(2);
  scenario.satelliteScenario_addStation(1);
  scenario.satellites[0].satName = "one";
  scenario.stations[0].stationName = "ground";
  try {
    scenario.addAccessesFromFile(path);
    scenario.printAccessTable(true);
    for (const kesta::TYPE_ACCESS& access : scenario.accesses) {
      (void)kesta::safeFileNamePart(access.accessName);
    }
  } catch (const kesta::ProgramStop&) {
  } catch (const kesta::DataFileError&) {
  }
  return 0;
}
