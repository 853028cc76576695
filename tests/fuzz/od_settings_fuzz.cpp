// libFuzzer harness for the orbit-determination settings: any byte sequence
// as a settings file must load (at most 100 items, names and values cut to
// their widths), answer every typed lookup without crashing, and then go
// through the set-up that uses the settings (initializeFromFileOD) against
// a scenario of three satellites, two stations and four accesses, which
// either builds consistent groups, x and P or refuses with DataFileError or
// ProgramStop. Observation files the settings name are not read (a fuzzed
// name could be any file on the machine); observation_file_fuzz covers
// their reading.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "kesta/core/stop.h"
#include "kesta/od/od_scenario.h"
#include "kesta/od/settings_input.h"

namespace {

// The scenario the settings refer to: satellites 1-3 (the second without
// drag), stations 1-2; accesses 1 (RA/Dec of 1 from station 1), 2 (range
// and range rate of 2 from 1), 3 (GNSS positions of 3), 4 (azimuth and
// elevation of 1 from station 2, which has no partials).
void buildScenario(kesta::TYPE_SATELLITESCENARIO& scenario, int eleType) {
  scenario.eleType = eleType;
  scenario.epochs.epochs.emplace_back(1, 59731.0, 0.0, 0.0);
  scenario.satelliteScenario_addSatellite(3);
  scenario.satelliteScenario_addStation(2);
  scenario.satelliteScenario_addAccess(4);
  for (int s = 0; s < 3; ++s) {
    kesta::TYPE_SATELLITE& sat = scenario.satellites[static_cast<std::size_t>(s)];
    sat.eleType = eleType;
    sat.initialEpoch = scenario.epochs.epochs.front();
    sat.initialState = {1.1 + s, 0.01, 0.9, 0.001, 0.002, 0.5};
    sat.forceSwitches[kesta::kSwitchDrag] = s == 1 ? 0 : 1;
  }
  const int table[4][5] = {{11, 102, 101, 1, 1}, {17, 102, 102, 2, 1}, {15, 102, 0, 3, 0}, {16, 102, 101, 1, 2}};
  for (int a = 0; a < 4; ++a) {
    kesta::TYPE_ACCESS& access = scenario.accesses[static_cast<std::size_t>(a)];
    access.accessNumber = a + 1;
    access.obsType = table[a][0];
    access.fromType = table[a][1];
    access.toType = table[a][2];
    access.fromIndex = table[a][3];
    access.toIndex = table[a][4];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (kesta::fuzz::silenceConsole(), true);
  (void)quiet;
  static const std::string path = kesta::fuzz::scratchPath("od_settings");
  kesta::fuzz::writeFile(path, data, size);
  std::ostringstream out;
  kesta::TYPE_INPUT input(out);
  input.loadInput(path);
  if (input.items().size() > static_cast<std::size_t>(kesta::TYPE_INPUT::kMaxItems)) __builtin_trap();
  for (const auto& item : input.items()) {
    if (item.name.size() > kesta::TYPE_INPUT::kNameWidth) __builtin_trap();
    if (item.value.size() > kesta::TYPE_INPUT::kValueWidth) __builtin_trap();
    (void)input.getInteger(item.name);
    (void)input.getIntegers(item.name, 100);
    (void)input.getReals(item.name, 6);
    (void)input.getString(item.name);
  }
  (void)input.getIntegers("sat_NO", input.getInteger("sat_num"));
  (void)input.repeatedNames();

  // The set-up, in both element kinds it accepts and one it refuses.
  static kesta::RunContext context(kesta::fuzz::nullStream());
  const int eleType = size > 0 ? 1 + data[0] % 3 : 3;
  kesta::TYPE_SATELLITESCENARIO scenario(context);
  buildScenario(scenario, eleType);
  kesta::TYPE_ODSCENARIO ods(scenario, kesta::fuzz::nullStream());
  try {
    ods.initializeFromFileOD(path);
  } catch (const kesta::DataFileError&) {
    return 0;
  } catch (const kesta::ProgramStop&) {
    return 0;
  }
  // What the set-up accepted is consistent.
  if (ods.nSat < 1 || ods.nSat > kesta::kOdCapacity || ods.nAccess < 1) __builtin_trap();
  if (ods.x.size() != static_cast<std::size_t>(ods.nPar) || ods.P.rows() != ods.nPar) __builtin_trap();
  if (eleType == 2 || ods.method != "batch" || ods.keySRP != 0) __builtin_trap();
  for (int a : ods.accessNo) {
    if (a < 1 || a > 3 || ods.obsFiles[a].empty()) __builtin_trap();
  }
  for (int k = 0; k < ods.nPar; ++k) {
    if (!(ods.P(k, k) >= 0.0)) __builtin_trap();
  }
  return 0;
}
