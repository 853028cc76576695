// Fuzzes the planetary-ephemeris file: the input is the start of the file
// (header record, constants, data records). A header that passes its checks
// is used for the Sun and Moon at dates inside its span, so the record
// checks are fuzzed too.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "kesta/core/stop.h"
#include "kesta/jplde/jpl_ephemeris.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = kesta::fuzz::scratchPath("jpl");
  kesta::fuzz::writeFile(path, data, size);
  try {
    kesta::JplEphemeris ephemeris(path, kesta::fuzz::nullStream());
    const kesta::DEHeader& header = ephemeris.header();
    kesta::StateVector6 pv{};
    for (const double fraction : {0.0, 0.37, 1.0}) {
      const double jd = header.startJd() + fraction * (header.endJd() - header.startJd());
      ephemeris.setDEUnits(fraction > 0.5);
      ephemeris.PVDE(jd, 10, 3, pv);
      ephemeris.PVDE(jd, 11, 3, pv);
    }
  } catch (const kesta::DataFileError&) {
  } catch (const kesta::ProgramStop&) {
  }
  return 0;
}
