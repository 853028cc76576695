// Fuzzes the reader of observation data files (every observation type,
// header lines skipped, replacing and appending) and writes the result back.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "kesta/core/stop.h"
#include "kesta/observation/access.h"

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
  return 0;
}
