#include "kesta/tle/tle_lines.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kesta::tle {

namespace {

// Columns are 1-based and inclusive, as the element-set layout names them.
struct Column {
  int first, last;
  const char* name;
};

// A line that ends before the field's first column gives an empty view, and substr clamps the
// width, so a short line gives a cut-off field: {9, 18} on a 12-character line gives columns 9-12.
std::string_view field(std::string_view line, Column c) noexcept {
  const auto begin = static_cast<std::size_t>(c.first - 1);
  if (begin >= line.size()) return {};
  const auto width = static_cast<std::size_t>(c.last - c.first + 1);
  return line.substr(begin, width);
}

std::string_view trim(std::string_view s) noexcept {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void fail(int lineNo, const char* name, std::string_view text) {
  throw TleFormatError("element line " + std::to_string(lineNo) + ": field " + name +
                       " is not a number: \"" + std::string(text) + "\"");
}

// A leading plus is removed because from_chars accepts only a minus. Any text after the number,
// such as an embedded blank, fails the field, and the message quotes the untrimmed field.
std::int32_t readInt(std::string_view line, int lineNo, Column c) {
  std::string_view t = trim(field(line, c));
  if (t.empty()) return 0;
  if (t.front() == '+') t.remove_prefix(1);
  std::int32_t v = 0;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) fail(lineNo, c.name, field(line, c));
  return v;
}

// A real field with `implied` implied decimals (applied only when the field
// holds no decimal point). Embedded blanks are not allowed.
double readReal(std::string_view line, int lineNo, Column c, int implied) {
  // The sign is removed by hand so that a second sign is caught and the fixed-format parse sees
  // only digits and a point; values that are not finite are refused.
  std::string_view t = trim(field(line, c));
  if (t.empty()) return 0.0;
  bool negative = false;
  if (t.front() == '+' || t.front() == '-') {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || t.front() == '+' || t.front() == '-') fail(lineNo, c.name, field(line, c));
  double v = 0.0;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v)) fail(lineNo, c.name, field(line, c));
  // For example, "0001234" with 7 implied decimals parses as 1234 and becomes 0.0001234, while
  // "0.001234" keeps its own point and is not scaled.
  if (implied > 0 && t.find('.') == std::string_view::npos) v *= std::pow(10.0, -implied);
  return negative ? -v : v;
}

// Mantissa with an implied leading decimal point and a signed exponent digit,
// "-11606-4" = -0.11606e-4.
double readImpliedExponent(std::string_view line, int lineNo, Column mantissa, Column exponent) {
  // The exponent field goes through readInt, so its sign digit such as "-4" parses directly as a
  // signed integer.
  const double m = readReal(line, lineNo, mantissa, 5);
  const std::int32_t e = readInt(line, lineNo, exponent);
  return m * std::pow(10.0, e);
}

constexpr Column kLineNo{1, 1, "line number"};
constexpr Column kSatNum{3, 7, "catalogue number"};
constexpr Column kClass{8, 8, "classification"};
constexpr Column kDesignator{9, 18, "designator"};
constexpr Column kEpochYear{19, 20, "epoch year"};
constexpr Column kEpochDay{21, 32, "epoch day"};
constexpr Column kNdot{34, 43, "ndot"};
constexpr Column kNddotM{45, 50, "nddot mantissa"};
constexpr Column kNddotE{51, 52, "nddot exponent"};
constexpr Column kBstarM{54, 59, "B* mantissa"};
constexpr Column kBstarE{60, 61, "B* exponent"};
constexpr Column kType{63, 63, "ephemeris type"};
constexpr Column kElNum{65, 68, "element number"};
constexpr Column kIncl{9, 16, "inclination"};
constexpr Column kRaan{18, 25, "node"};
constexpr Column kEcc{27, 33, "eccentricity"};
constexpr Column kArgp{35, 42, "argument of perigee"};
constexpr Column kMeanAnomaly{44, 51, "mean anomaly"};
constexpr Column kMeanMotion{53, 63, "mean motion"};
constexpr Column kRevNum{64, 68, "revolution number"};

}  // namespace

std::string_view stripLineEnd(std::string_view line) noexcept {
  // Only trailing CR, LF and spaces are removed; tabs and leading blanks stay.
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
    line.remove_suffix(1);
  }
  return line;
}

std::int32_t decodeCatalogueNumber(std::string_view text) {
  std::string_view t = trim(text);
  if (t.empty()) return 0;
  std::int32_t lead = 0;
  const char c = t.front();
  if (c >= 'A' && c <= 'Z' && c != 'I' && c != 'O') {
    lead = c - 'A' + 10;
    if (c > 'I') --lead;
    if (c > 'O') --lead;
    t.remove_prefix(1);
    if (t.size() != 4) throw TleFormatError("catalogue number is not alpha-5: \"" + std::string(text) + "\"");
  }
  std::int32_t v = 0;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // Negative values and trailing text are refused, so "-1234" and "12 34" both throw.
  if (ec != std::errc() || p != t.data() + t.size() || v < 0 || t.empty()) {
    throw TleFormatError("catalogue number is not a number: \"" + std::string(text) + "\"");
  }
  return lead * 10000 + v;
}

std::string encodeCatalogueNumber(std::int32_t satNum) {
  if (satNum < 0 || satNum > 339999) {
    throw std::out_of_range("catalogue number " + std::to_string(satNum) + " has no 5-column form");
  }
  std::string digits = std::to_string(satNum % 10000);
  digits.insert(0, 4 - digits.size(), '0');
  const int lead = satNum / 10000;
  if (lead < 10) return static_cast<char>('0' + lead) + digits;
  static constexpr char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
  return kLetters[lead - 10] + digits;
}

int tleChecksum(std::string_view line) noexcept {
  int sum = 0;
  // Only columns 1-68 count, so a line that already ends in its checksum digit sums the same.
  // Letters, blanks, plus signs and points add nothing.
  for (std::size_t i = 0; i < line.size() && i < 68; ++i) {
    const char c = line[i];
    if (c >= '0' && c <= '9') sum += c - '0';
    if (c == '-') sum += 1;
  }
  return sum % 10;
}

bool tleChecksumValid(std::string_view line) noexcept {
  if (line.size() < 69) return false;
  const char c = line[68];
  return c >= '0' && c <= '9' && c - '0' == tleChecksum(line);
}

TleFields parseTleLines(std::string_view line1, std::string_view line2) {
  line1 = stripLineEnd(line1);
  line2 = stripLineEnd(line2);
  TleFields f;
  f.lineNumber1 = readInt(line1, 1, kLineNo);
  // A catalogue-number error is thrown again through fail so that its message names the line.
  try {
    f.satNum = decodeCatalogueNumber(field(line1, kSatNum));
  } catch (const TleFormatError&) {
    fail(1, kSatNum.name, field(line1, kSatNum));
  }
  const std::string_view cls = field(line1, kClass);
  f.classification = cls.empty() ? ' ' : cls.front();
  f.designator = std::string(field(line1, kDesignator));
  f.designator.resize(10, ' ');
  f.epochYear = readInt(line1, 1, kEpochYear);
  f.epochDay = readReal(line1, 1, kEpochDay, 0);
  f.ndotRevDay2 = readReal(line1, 1, kNdot, 0);
  f.nddotRevDay3 = readImpliedExponent(line1, 1, kNddotM, kNddotE);
  f.bstar = readImpliedExponent(line1, 1, kBstarM, kBstarE);
  f.elsetType = readInt(line1, 1, kType);
  f.elNum = readInt(line1, 1, kElNum);

  f.lineNumber2 = readInt(line2, 2, kLineNo);
  try {
    f.satNum2 = decodeCatalogueNumber(field(line2, kSatNum));
  } catch (const TleFormatError&) {
    fail(2, kSatNum.name, field(line2, kSatNum));
  }
  f.inclDeg = readReal(line2, 2, kIncl, 0);
  f.raanDeg = readReal(line2, 2, kRaan, 0);
  f.ecc = readReal(line2, 2, kEcc, 7);
  f.argpDeg = readReal(line2, 2, kArgp, 0);
  f.meanAnomalyDeg = readReal(line2, 2, kMeanAnomaly, 0);
  f.meanMotionRevDay = readReal(line2, 2, kMeanMotion, 0);
  f.revNum = readInt(line2, 2, kRevNum);
  return f;
}

}  // namespace kesta::tle
