#pragma once
// The two element lines of a two-line element set: fixed columns, implied
// decimal points, signed exponents, alpha-5 catalogue numbers and the
// modulo-10 checksum.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kesta::tle {

// A line that cannot be read: the message names the line, the field and the
// offending text.
class TleFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The fields of both lines as written, in the units of the text.
struct TleFields {
  std::int32_t lineNumber1 = 0, lineNumber2 = 0;
  std::int32_t satNum = 0;   // catalogue number of line 1
  std::int32_t satNum2 = 0;  // catalogue number of line 2
  char classification = ' ';
  std::string designator;    // columns 9-18 as written, 10 characters
  std::int32_t epochYear = 0;  // two digits
  double epochDay = 0.0;       // day of year with fraction (1.0 = Jan 1 0h)
  double ndotRevDay2 = 0.0;    // first derivative of mean motion / 2, rev/day^2
  double nddotRevDay3 = 0.0;   // second derivative / 6, rev/day^3
  double bstar = 0.0;          // 1/Earth radii
  std::int32_t elsetType = 0;
  std::int32_t elNum = 0;
  double inclDeg = 0.0, raanDeg = 0.0, ecc = 0.0, argpDeg = 0.0, meanAnomalyDeg = 0.0;
  double meanMotionRevDay = 0.0;
  std::int32_t revNum = 0;
};

// Parses both lines (trailing blanks and a carriage return are ignored;
// missing trailing columns read as blanks). Blank fields read as 0; a real
// field holding its own decimal point overrides the implied decimals. Throws
// TleFormatError for a field that is not a number.
TleFields parseTleLines(std::string_view line1, std::string_view line2);

// The column-69 checksum of a line: the sum of its digits in columns 1-68,
// with 1 for each minus sign, modulo 10.
int tleChecksum(std::string_view line) noexcept;
// True when column 69 holds the checksum of the line.
bool tleChecksumValid(std::string_view line) noexcept;

// Catalogue number of a 5-column field, digits or alpha-5 (a letter A-Z
// without I and O standing for 10-33 ten-thousands: "A0000" = 100000).
// Throws TleFormatError for anything else.
std::int32_t decodeCatalogueNumber(std::string_view field);
// The 5-column text of a catalogue number: zero-padded digits below 100000,
// alpha-5 up to 339999. Throws std::out_of_range beyond.
std::string encodeCatalogueNumber(std::int32_t satNum);

// The line without a trailing carriage return and trailing blanks.
std::string_view stripLineEnd(std::string_view line) noexcept;

}  // namespace kesta::tle
