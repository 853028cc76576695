// The catalogue ephemeris files are formatted in place into large buffers.
// Their text must stay byte for byte that of the line-by-line writer it
// replaced (kept below as the reference, with its printf date stamp), and
// each Fw.d field that of printf's "%.*f" where the value fits its width:
// randomized values over twenty decades, exact rounding ties, negative
// zero, values that round to zero, fields too narrow (asterisks).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/core/fortran_io.h"
#include "kesta/tle/sgp4.h"
#include "kesta/tle/tle.h"

namespace kesta::tle {
namespace {

// An Fw.d field from printf: the value rounded by "%.*f" (with its point
// even for d = 0), the 0 before the
// point dropped when only it does not fit, asterisks when the rest does not.
std::string printfField(double v, int width, int decimals) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  std::string text = buffer;
  if (decimals == 0) text += '.';  // Fw.0 still writes the point
  if (static_cast<int>(text.size()) > width) {
    const std::size_t zero = text[0] == '-' ? 1 : 0;
    if (text.compare(zero, 2, "0.") == 0) text.erase(zero, 1);
  }
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// The line as the previous writer formed it.
std::string referenceLine(const TleEphColumn& c) {
  std::string line = "  ";
  fortran::appendF(line, c[0], 18, 10);
  double day = std::floor(c[0]);
  double seconds = std::round((c[0] - day) * 86400.0);
  if (seconds >= 86400.0) {
    day += 1.0;
    seconds -= 86400.0;
  }
  const CalendarTime date = jd2ymdhms(day + 2400000.5, 0.0);
  const int s = static_cast<int>(seconds);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "  %04d-%02d-%02d %02d:%02d:%02d", date.year % 10000, date.month, date.day,
                s / 3600, (s / 60) % 60, s % 60);
  line += stamp;
  for (int k = 1; k <= 3; ++k) line += "  " + printfField(c[k] * kKmPerEarthRadius, 18, 5);
  for (int k = 4; k <= 6; ++k) line += "  " + printfField(c[k] * kKmSPerVelocityUnit, 18, 10);
  return line;
}

// Values over twenty decades, both signs, with the special cases mixed in.
double randomValue(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> decade(-9.0, 13.0), unit(0.0, 1.0);
  const double special[] = {0.0, -0.0, 1.0e-300, -4.0e-6, -5.0e-11, 0.5, 2.5, 1.0e12, 9.99999999999e12, -1.0e13,
                            0.015625, -0.015625, 1.0 / 1024.0, 123456789012.345678, 0.000005};
  if (unit(rng) < 0.1) return special[rng() % std::size(special)];
  const double v = std::pow(10.0, decade(rng)) * (1.0 + unit(rng));
  return unit(rng) < 0.5 ? -v : v;
}

TEST(TleEphemerisFormat, FieldsAsPrintfRoundsThem) {
  struct Case {
    double value;
    int width, decimals;
  };
  // Exact binary ties round to even, as printf does.
  for (const Case& c : {Case{0.015625, 18, 5}, Case{0.046875, 18, 5}, Case{-0.015625, 18, 5},
                        Case{1.0 / 2048.0, 18, 10}, Case{3.0 / 2048.0, 18, 10}, Case{2.5, 18, 0},
                        Case{-0.0, 18, 5}, Case{-1.0e-9, 18, 5}, Case{0.5, 2, 1}, Case{-0.5, 3, 1},
                        Case{-0.5, 2, 1}, Case{1.0e15, 18, 5}, Case{99999999999.99999, 18, 5}}) {
    std::string field;
    fortran::appendF(field, c.value, c.width, c.decimals);
    EXPECT_EQ(field, printfField(c.value, c.width, c.decimals)) << c.value;
  }
  std::mt19937_64 rng(20261214);
  for (int i = 0; i < 200000; ++i) {
    const double v = randomValue(rng);
    for (const int decimals : {5, 10}) {
      std::string field;
      fortran::appendF(field, v, 18, decimals);
      ASSERT_EQ(field, printfField(v, 18, decimals)) << v;
    }
  }
}

TEST(TleEphemerisFormat, LinesAsThePreviousWriter) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mjd(-100000.0, 200000.0), unit(0.0, 1.0);
  for (int i = 0; i < 100000; ++i) {
    TleEphColumn c{};
    // Whole days, last half second of a day, and arbitrary fractions.
    const double day = std::floor(mjd(rng));
    const double kind = unit(rng);
    c[0] = kind < 0.1 ? day : kind < 0.2 ? day + (86399.5 + unit(rng)) / 86400.0 : day + unit(rng);
    for (int k = 1; k <= 6; ++k) c[k] = randomValue(rng) / (k <= 3 ? kKmPerEarthRadius : kKmSPerVelocityUnit);
    ASSERT_EQ(tleEphemerisLine(c), referenceLine(c)) << i;
  }
}

// A file of many days and more than a megabyte (the writer's buffer is
// handed on in pieces of that size), with columns the prediction could not
// fill left out, against the reference lines.
TEST(TleEphemerisFormat, FileAsThePreviousWriter) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kesta_tle_ephemeris_format";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "Eph_00005.txt").string();
  TYPE_TLE record;
  record.eph.emplace();
  std::mt19937_64 rng(11);
  std::string expected;
  for (int i = 0; i < 12000; ++i) {
    TleEphColumn c{};
    c[0] = 58000.0 + i * (7.0 / 1440.0);
    for (int k = 1; k <= 6; ++k) c[k] = randomValue(rng) / (k <= 3 ? kKmPerEarthRadius : kKmSPerVelocityUnit);
    if (i % 97 == 5) c[1] = std::numeric_limits<double>::quiet_NaN();
    record.eph->push_back(c);
    if (!std::isnan(c[1])) expected += referenceLine(c) + '\n';
  }
  ASSERT_GT(expected.size(), std::size_t{1} << 20);
  std::ostringstream console;
  const TleOptions options(console);
  TLE_saveEph(record, path, options);
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, expected);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kesta::tle
