// Fuzzes the readers of observation data files: the access's own reader
// (every observation type, header lines skipped, replacing and appending,
// written back), and the orbit-determination reader (regular-file and size
// checks, header detection and its check against the access's type, rows
// of exactly the type's values, repeated column titles) followed by the
// conversion to canonical units that loadObsData applies.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "kesta/core/stop.h"
#include "kesta/observation/access.h"
#include "kesta/observation/observation_types.h"
#include "kesta/od/od_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (kesta::fuzz::silenceConsole(), true);
  (void)quiet;
  if (size < 2) return 0;
  static const std::string path = kesta::fuzz::scratchPath("observations");
  static const std::string copy = kesta::fuzz::scratchPath("observations-copy");
  kesta::fuzz::writeFile(path, data + 2, size - 2);
  kesta::TYPE_ACCESS access;
  access.obsType = 10 + data[0] % 9;  // 10 and 18 are invalid types
  const int nSkip = data[1] % 8;
  try {
    access.readData(path, nSkip, false, kesta::fuzz::nullStream());
    access.readData(path, nSkip, false, kesta::fuzz::nullStream());
    (void)access.saveData(copy, kesta::fuzz::nullStream());
    access.data_SI2normal(kesta::fuzz::nullStream());
    access.dataToKmDeg();
  } catch (const kesta::DataFileError&) {
  }

  // The orbit-determination reading, for a valid type.
  const int obsType = 11 + data[0] % 7;
  try {
    const kesta::ObservationRows rows = kesta::readOdObservationFile(path, obsType, 1);
    const std::size_t K = static_cast<std::size_t>(kesta::observationType(obsType).componentCount);
    if (rows.values.size() != K * rows.epochs.size() || rows.lines.size() != rows.epochs.size()) __builtin_trap();
    kesta::TYPE_ACCESS od;
    od.obsType = obsType;
    od.Npe = static_cast<int>(K);
    od.obsEpochs = rows.epochs;
    od.obsData = rows.values;
    od.nData = static_cast<int>(rows.epochs.size());
    kesta::observationFileUnitsToCanonical(od);
    for (double v : od.obsData) {
      if (!std::isfinite(v)) __builtin_trap();
    }
  } catch (const kesta::DataFileError&) {
  }
  return 0;
}
