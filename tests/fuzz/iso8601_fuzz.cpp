// Fuzz harness of the ISO 8601 date reader: any text is refused or gives a
// finite MJD, and the heap form prints its warning and leaves no check-in.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string_view>

#include "kesta/core/error_heap.h"
#include "kesta/time/time_scales.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<double> mjd = kesta::parseIso8601(text);
  if (mjd && !std::isfinite(*mjd)) std::abort();
  std::ostringstream out;
  kesta::ErrorHeap heap(out);
  const double viaHeap = kesta::iso2MJD(heap, text);
  if (heap.depth() != 0 || heap.pending()) std::abort();
  if (mjd ? viaHeap != *mjd : viaHeap != 0.0) std::abort();
  return 0;
}
