// Fuzzes the Fortran-style text I/O: list-directed reads from a text and a
// stream, single-value reads, format parsing, formatted reading and writing.
// The first byte picks the operation, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kesta/core/fortran_io.h"

namespace fio = kesta::fortran;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    switch (mode % 6) {
      case 0: {
        int i = 0;
        double x = 0.0;
        std::string s;
        double arr[5] = {};
        fio::listRead(text, {&i, &x, &s, std::span<double>(arr)});
        break;
      }
      case 1: {
        std::istringstream in{std::string(text)};
        std::int64_t n = 0;
        double values[8] = {};
        std::string word;
        fio::listRead(in, {&word, &n, std::span<double>(values)});
        fio::listRead(in, {&n});
        break;
      }
      case 2: {
        (void)fio::readInt(text);
        break;
      }
      case 3: {
        (void)fio::readReal(text);
        break;
      }
      case 4: {
        // The text is a format; write a few values under it, then read a
        // fixed record back under it.
        const fio::Format format(text);
        const fio::WriteValue values[] = {std::int64_t{-42}, 3.25, std::string_view("ab"), 1e300};
        (void)fio::formatWriteRecords(format, values);
        int i = 0;
        double x = 0.0;
        std::string s;
        fio::formatRead(format, "  12  3.5e2 abc -7 1.0d-3", {&i, &x, &s});
        break;
      }
      default: {
        // A record read under a fixed format, then the single-field writers.
        static const fio::Format kFormat("(I4,1X,I2,F11.6,E12.4,A5,2X,F6.0)");
        int a = 0;
        int b = 0;
        double x = 0.0;
        double y = 0.0;
        std::string s;
        double z = 0.0;
        fio::formatRead(kFormat, text, {&a, &b, &x, &y, &s, &z});
        for (const double v : {x, y, z}) {
          (void)fio::writeF(v, 12, 4);
          (void)fio::writeE(v, 14, 6);
          (void)fio::writeES(v, 14, 6);
          (void)fio::writeF(v, 0, 3);
        }
        (void)fio::writeI(a, 6, 3);
        break;
      }
    }
  } catch (const fio::ReadError&) {
  } catch (const fio::FormatError&) {
  }
  return 0;
}
