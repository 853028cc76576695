// Fw.d fields against printf's "%.*f" (the exact binary value rounded to
// nearest, ties to even) over every decimal count from 0 to 18: random bit
// patterns (every exponent, subnormals included), values over forty decades,
// exact binary ties and values that round up to the next power of ten.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "kesta/core/fortran_io.h"

namespace kesta::fortran {
namespace {

// printf's digits right-justified in `width` (wide enough for every value
// used here), with the point of an F field even for 0 decimals.
std::string printfField(double v, int width, int decimals) {
  char buffer[1500];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  std::string text = buffer;
  if (decimals == 0) text += '.';
  return std::string(static_cast<std::size_t>(width) - std::min<std::size_t>(text.size(), width), ' ') + text;
}

void expectField(double v, int decimals) {
  constexpr int kWidth = 400;
  std::string field;
  appendF(field, v, kWidth, decimals);
  ASSERT_EQ(field, printfField(v, kWidth, decimals)) << std::hexfloat << v << " decimals " << decimals;
}

TEST(FortranFixedField, AsPrintfForEveryDecimalCount) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> decade(-20.0, 20.0), unit(0.0, 1.0);
  for (int i = 0; i < 15000; ++i) {
    // A random finite bit pattern, then a value of moderate size.
    std::uint64_t bits = rng() & ~(std::uint64_t{1} << 63);
    if ((bits >> 52) == 0x7ff) bits &= ~(std::uint64_t{1} << 62);
    double pattern;
    std::memcpy(&pattern, &bits, sizeof pattern);
    const double moderate = std::pow(10.0, decade(rng)) * (1.0 + unit(rng));
    for (int decimals = 0; decimals <= 18; ++decimals) {
      expectField(pattern, decimals);
      expectField(-moderate, decimals);
      expectField(moderate, decimals);
    }
  }
  // Exact ties: k + 1/2^(n) written with n - 1 decimals rounds to even.
  for (int n = 1; n <= 19; ++n) {
    for (const double k : {0.0, 1.0, 2.0, 12345.0, 4503599627370495.0}) {
      expectField(k + std::ldexp(1.0, -n), n - 1);
      expectField(k + 3.0 * std::ldexp(1.0, -n), n - 1);
    }
  }
  // Rounding carried into a new digit, zeros, the largest and smallest values.
  for (const double v : {0.999999999999, 9.9999999999999982, 99999.999995, 0.0, -0.0, 5.0e-324, 1.7976931348623157e308,
                         18446744073.709551615, 18446744073.709553, 1.8446744073709552e19}) {
    for (int decimals = 0; decimals <= 18; ++decimals) expectField(v, decimals);
  }
}

}  // namespace
}  // namespace kesta::fortran
