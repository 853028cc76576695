// Fuzzes the Earth-orientation reader: the input is the EOP file; every
// table it yields is looked up at a few dates.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/time/leap_eop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = kesta::fuzz::scratchPath("eop");
  kesta::fuzz::writeFile(path, data, size);
  std::ostream& out = kesta::fuzz::nullStream();
  kesta::ErrorHeap heap(out);
  kesta::FileUnitRegistry units(heap, out);
  kesta::EarthOrientationTables tables(heap, units);
  tables.readEOPFile(path);
  const kesta::EopTable& table = tables.eopTable();
  if (!table.empty()) {
    const double first = table.rows().front().mjd;
    for (const double offset : {-1.0, 0.0, 0.25, 1.5, 400.0}) (void)table.bracketAt(first + offset);
  }
  return 0;
}
