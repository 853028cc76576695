// libFuzzer harness of the TLE readers: the catalogue reader (blocks of an
// optional name and two element lines, with its counts of blocks read and
// skipped), the element-line parser with the SGP4 initialisation and one
// propagation of each set read, and the write-back.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "kesta/tle/sgp4.h"
#include "kesta/tle/sgp4_driver.h"
#include "kesta/tle/tle.h"
#include "kesta/tle/tle_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::ostringstream sink;
  kesta::tle::TleOptions options(sink);
  options.verbose = true;
  kesta::tle::TleReadCounts counts;
  const auto records = kesta::tle::readTleStream(in, options, counts);
  // Every block met is either a record or a skipped block.
  if (counts.blocks != counts.skipped + static_cast<std::int32_t>(records.size())) __builtin_trap();
  for (const auto& record : records) {
    (void)kesta::tle::TLE_orbitClass(record);
    kesta::tle::TYPE_TLE copy = record;
    try {
      kesta::tle::TLE_writeLines(copy);
    } catch (const std::out_of_range&) {
      // a catalogue number without a 5-column form
    }
    kesta::tle::Sgp4 model;
    try {
      if (model.init(kesta::tle::sgp4ElementsFromFields(kesta::tle::parseTleLines(record.line1, record.line2)), 72) ==
          kesta::tle::Sgp4Error::None) {
        kesta::Vec3 r, v;
        model.propagate(1440.0, r, v);
      }
    } catch (const kesta::tle::TleFormatError&) {
    }
  }
  // Pairs of element lines on their own, as the verification reader takes them.
  std::istringstream pairs(text);
  std::string l1, l2;
  while (std::getline(pairs, l1) && std::getline(pairs, l2)) {
    try {
      (void)kesta::tle::parseTleLines(l1, l2);
    } catch (const kesta::tle::TleFormatError&) {
    }
  }
  return 0;
}
