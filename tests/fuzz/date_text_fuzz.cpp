// Fuzzes the date texts of the command line: the fixed-column check and the
// free-format read of parseDateTime and TYPE_T::create, the calendar text
// of the result, and the element text of parseKeplerElements.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "kesta/app/run_driver.h"
#include "kesta/core/stop.h"
#include "kesta/time/epoch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (kesta::fuzz::silenceConsole(), true);
  (void)quiet;
  std::ostream& out = kesta::fuzz::nullStream();
  // Command-line arguments are cut to 255 characters.
  const std::string text(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
  try {
    kesta::TYPE_T epoch;
    kesta::parseDateTime(text, epoch, out);
    (void)epoch.date(out);
  } catch (const kesta::ProgramStop&) {
  }
  try {
    kesta::TYPE_T epoch;
    if (epoch.create("MJD", text, out)) (void)epoch.date(out);
  } catch (const kesta::ProgramStop&) {
  }
  try {
    kesta::State6 elements{};
    kesta::parseKeplerElements(text, elements, out);
  } catch (const kesta::ProgramStop&) {
  }
  return 0;
}
