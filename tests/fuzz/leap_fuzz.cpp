// Fuzzes the leap-second reader: the input is the leap file; the table it
// yields is looked up at a few dates.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/time/leap_eop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = kesta::fuzz::scratchPath("leap");
  kesta::fuzz::writeFile(path, data, size);
  std::ostream& out = kesta::fuzz::nullStream();
  kesta::ErrorHeap heap(out);
  kesta::FileUnitRegistry units(heap, out);
  kesta::EarthOrientationTables tables(heap, units);
  tables.readLeapFile(path);
  const kesta::LeapSecondTable& table = tables.leapTable();
  for (const double mjd : {0.0, 41317.0, 50000.5, 57754.0, 1e7}) (void)table.rowAt(mjd);
  return 0;
}
