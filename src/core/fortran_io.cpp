#include "kesta/core/fortran_io.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

namespace kesta::fortran {

namespace {

// Largest decimal count and width accepted in an edit descriptor; keeps every
// field inside the fixed stack buffers below.
constexpr int kMaxDecimals = 1000;
constexpr int kMaxWidth = 100000;
// Longest fixed-point text of a double: 309 integer digits, the point and
// kMaxDecimals decimals, with margin.
constexpr std::size_t kFieldBuffer = 1400;
// Unrolled formats longer than this are refused (a runaway repeat count).
constexpr std::size_t kMaxEdits = 100000;
// Deeper nesting of parenthesised groups is refused: the parser recurses once
// per level and must not exhaust the stack.
constexpr int kMaxGroupDepth = 1000;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string quoted(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 2);
  result.push_back('"');
  result.append(text);
  result.push_back('"');
  return result;
}

void checkWidths(int width, int decimals, const char* descriptor) {
  if (width < 0 || decimals < 0 || width > kMaxWidth || decimals > kMaxDecimals) {
    throw FormatError(std::string("invalid width or decimal count for ") + descriptor +
                      ": w=" + std::to_string(width) + " d=" + std::to_string(decimals));
  }
}

// Appends `body` right-justified in a field of `width` (0: no padding);
// asterisks when it does not fit.
void appendJustified(std::string& out, std::string_view body, int width) {
  if (width == 0) {
    out.append(body);
    return;
  }
  const auto w = static_cast<std::size_t>(width);
  if (body.size() > w) {
    out.append(w, '*');
    return;
  }
  out.append(w - body.size(), ' ');
  out.append(body);
}

// Infinity and NaN as gfortran writes them under F, E and ES: "Infinity" or
// "Inf" (with "-" when negative) as the width allows, "NaN"; asterisks when
// even the short form does not fit.
void appendNonFinite(std::string& out, double value, int width) {
  std::string_view body;
  if (std::isnan(value)) {
    body = "NaN";
  } else if (std::signbit(value)) {
    body = (width == 0 || width >= 9) ? "-Infinity" : "-Inf";
  } else {
    body = (width == 0 || width >= 8) ? "Infinity" : "Inf";
  }
  appendJustified(out, body, width);
}

}  // namespace

// ---- single-field writers ---------------------------------------------------

// Iw.m: the decimal digits of the value, zero-padded to m digits, with "-" for
// a negative value, right-justified; w asterisks when it does not fit. A zero
// value under m = 0 writes blanks only.
void appendI(std::string& out, std::int64_t value, int width, int minDigits) {
  checkWidths(width, minDigits, "I");
  char buf[96];
  std::size_t n = 0;
  const bool negative = value < 0;
  std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(value + 1)) + 1u : static_cast<std::uint64_t>(value);
  char digits[24];
  std::size_t nd = 0;
  if (!(magnitude == 0 && minDigits == 0)) {
    do {
      digits[nd++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
  }
  const std::size_t wanted =
      static_cast<std::size_t>(minDigits) > nd ? static_cast<std::size_t>(minDigits) : nd;
  if (wanted + 1 > sizeof buf) {
    // Only a huge m gets here; such a field never fits a sane width.
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  if (negative) buf[n++] = '-';
  for (std::size_t k = nd; k < wanted; ++k) buf[n++] = '0';
  while (nd > 0) buf[n++] = digits[--nd];
  appendJustified(out, std::string_view(buf, n), width);
}

namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr std::uint64_t kPowersOfTen[19] = {1ULL,
                                            10ULL,
                                            100ULL,
                                            1000ULL,
                                            10000ULL,
                                            100000ULL,
                                            1000000ULL,
                                            10000000ULL,
                                            100000000ULL,
                                            1000000000ULL,
                                            10000000000ULL,
                                            100000000000ULL,
                                            1000000000000ULL,
                                            10000000000000ULL,
                                            100000000000000ULL,
                                            1000000000000000ULL,
                                            10000000000000000ULL,
                                            100000000000000000ULL,
                                            1000000000000000000ULL};

// The digits of a finite a >= 0 rounded to `decimals` decimals ("123.45000"),
// as std::to_chars writes them, for the common case: a = m 2^e with e from
// -120 to -1, at most 18 decimals, and the rounded value times 10^decimals
// below 2^64. Then m 10^decimals is an exact 128-bit integer, shifted right
// by -e with the remainder rounding it to nearest, ties to even (the exact
// binary value rounded, as printf does). Returns the length written into
// out, or 0 when the case is not covered.
std::size_t fixedDigits(double a, int decimals, char* out) noexcept {
  if (decimals < 0 || decimals > 18) return 0;
  std::uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent;
  if (biased == 0) {
    exponent = -1074;
  } else {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  if (exponent >= 0 || exponent < -120) return 0;
  const auto ten = kPowersOfTen[decimals];
  const UInt128 product = static_cast<UInt128>(mantissa) * ten;
  const int shift = -exponent;
  UInt128 rounded = product >> shift;
  const UInt128 remainder = product - (rounded << shift);
  const UInt128 half = static_cast<UInt128>(1) << (shift - 1);
  if (remainder > half || (remainder == half && (rounded & 1) != 0)) ++rounded;
  if (rounded >> 64 != 0) return 0;
  const auto scaled = static_cast<std::uint64_t>(rounded);
  const std::uint64_t whole = scaled / ten, fraction = scaled % ten;
  char* p = std::to_chars(out, out + 24, whole).ptr;
  *p++ = '.';
  if (decimals > 0) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, fraction).ptr;
    const auto n = static_cast<int>(end - digits);
    for (int k = n; k < decimals; ++k) *p++ = '0';
    std::memcpy(p, digits, static_cast<std::size_t>(n));
    p += n;
  }
  // std::to_chars writes no point for 0 decimals; the caller adds it.
  const auto length = static_cast<std::size_t>(p - out);
  return decimals == 0 ? length - 1 : length;
}

}  // namespace

// Fw.d: the value rounded to d decimals (exact binary value, ties to even, as
// gfortran does), right-justified. The 0 before the point is written when
// there is room and dropped when only it does not fit (never when d = 0).
// A negative value keeps its "-" even when it rounds to zero ("-0.0"), as
// gfortran prints it. F0.d writes the minimal width, without that 0.
void appendF(std::string& out, double value, int width, int decimals) {
  checkWidths(width, decimals, "F");
  if (!std::isfinite(value)) {
    appendNonFinite(out, value, width);
    return;
  }
  char buf[kFieldBuffer];
  const bool negative = std::signbit(value);
  std::size_t len = fixedDigits(std::fabs(value), decimals, buf);
  if (len == 0) {
    // std::to_chars rounds the exact binary value as printf does, and faster.
    const auto converted = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value),
                                         std::chars_format::fixed, decimals);
    len = static_cast<std::size_t>(converted.ptr - buf);
  }
  if (decimals == 0) buf[len++] = '.';  // Fw.0 still writes the point
  const bool zeroOptional = decimals > 0 && len >= 2 && buf[0] == '0' && buf[1] == '.';
  std::size_t start = 0;
  const std::size_t full = len + (negative ? 1u : 0u);
  if (width == 0) {
    start = zeroOptional ? 1 : 0;
  } else if (full > static_cast<std::size_t>(width)) {
    if (zeroOptional && full - 1 <= static_cast<std::size_t>(width)) {
      start = 1;
    } else {
      out.append(static_cast<std::size_t>(width), '*');
      return;
    }
  }
  const std::size_t used = full - start;
  if (width > 0) out.append(static_cast<std::size_t>(width) - used, ' ');
  if (negative) out.push_back('-');
  out.append(buf + start, len - start);
}

namespace {

// Exponent part of an E or ES field: "E+dd" for |exp| <= 99, "+ddd" up to
// 999; with an explicit e, "E" and exactly e digits. Returns false when the
// exponent does not fit.
bool exponentText(int exponent, int exponentDigits, char* out, std::size_t& n) {
  const int magnitude = exponent < 0 ? -exponent : exponent;
  const char sign = exponent < 0 ? '-' : '+';
  char digits[16];
  const int nd = std::snprintf(digits, sizeof digits, "%d", magnitude);
  n = 0;
  if (exponentDigits > 0) {
    if (nd > exponentDigits || exponentDigits > 10) return false;
    out[n++] = 'E';
    out[n++] = sign;
    for (int k = nd; k < exponentDigits; ++k) out[n++] = '0';
  } else if (magnitude <= 99) {
    out[n++] = 'E';
    out[n++] = sign;
    if (nd < 2) out[n++] = '0';
  } else if (magnitude <= 999) {
    out[n++] = sign;
  } else {
    return false;
  }
  for (int k = 0; k < nd; ++k) out[n++] = digits[k];
  return true;
}

// Shared body of Ew.d (scientific = false: 0.ddddE+xx) and ESw.d
// (scientific = true: d.ddddE+xx).
void appendExponential(std::string& out, double value, int width, int decimals, int exponentDigits,
                       bool scientific) {
  const char* name = scientific ? "ES" : "E";
  checkWidths(width, decimals, name);
  if (exponentDigits < 0 || exponentDigits > 10) {
    throw FormatError(std::string("invalid exponent digit count for ") + name + ": " +
                      std::to_string(exponentDigits));
  }
  if (!scientific && decimals == 0) {
    throw FormatError("E edit descriptor needs at least one decimal (Ew.d with d > 0)");
  }
  if (width == 0) throw FormatError(std::string(name) + " edit descriptor needs a width above 0");
  if (!std::isfinite(value)) {
    appendNonFinite(out, value, width);
    return;
  }
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  char mant[kFieldBuffer];
  int exponent = 0;
  char body[kFieldBuffer + 32];
  std::size_t nb = 0;
  if (magnitude == 0.0) {
    body[nb++] = '0';
    body[nb++] = '.';
    for (int k = 0; k < decimals; ++k) body[nb++] = '0';
  } else {
    // Scientific form D.DDDe+XX with the requested digits after the point,
    // rounded from the exact binary value.
    const int sig = scientific ? decimals : decimals - 1;
    const auto converted =
        std::to_chars(mant, mant + sizeof mant, magnitude, std::chars_format::scientific, sig);
    const char* e = static_cast<const char*>(
        std::memchr(mant, 'e', static_cast<std::size_t>(converted.ptr - mant)));
    const char* expStart = e + 1;
    if (*expStart == '+') ++expStart;  // from_chars takes no plus sign
    std::from_chars(expStart, converted.ptr, exponent);
    if (scientific) {
      for (const char* p = mant; p < e; ++p) body[nb++] = *p;
      if (sig == 0) body[nb++] = '.';  // ESw.0 still writes the point
    } else {
      body[nb++] = '0';
      body[nb++] = '.';
      for (const char* p = mant; p < e; ++p)
        if (*p != '.') body[nb++] = *p;
      exponent += 1;
    }
  }
  char expText[24];
  std::size_t ne = 0;
  if (!exponentText(exponent, exponentDigits, expText, ne)) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  const std::size_t full = nb + ne + (negative ? 1u : 0u);
  std::size_t start = 0;
  if (full > static_cast<std::size_t>(width)) {
    if (!scientific && full - 1 <= static_cast<std::size_t>(width)) {
      start = 1;  // drop the optional 0 before the point
    } else {
      out.append(static_cast<std::size_t>(width), '*');
      return;
    }
  }
  out.append(static_cast<std::size_t>(width) - (full - start), ' ');
  if (negative) out.push_back('-');
  out.append(body + start, nb - start);
  out.append(expText, ne);
}

}  // namespace

void appendE(std::string& out, double value, int width, int decimals, int exponentDigits) {
  appendExponential(out, value, width, decimals, exponentDigits, false);
}

void appendES(std::string& out, double value, int width, int decimals, int exponentDigits) {
  appendExponential(out, value, width, decimals, exponentDigits, true);
}

std::string writeI(std::int64_t value, int width) { return writeI(value, width, 1); }

std::string writeI(std::int64_t value, int width, int minDigits) {
  std::string s;
  appendI(s, value, width, minDigits);
  return s;
}

std::string writeF(double value, int width, int decimals) {
  std::string s;
  appendF(s, value, width, decimals);
  return s;
}

std::string writeE(double value, int width, int decimals) {
  std::string s;
  appendE(s, value, width, decimals);
  return s;
}

std::string writeES(double value, int width, int decimals) {
  std::string s;
  appendES(s, value, width, decimals);
  return s;
}

std::string writeA(std::string_view text, int width) {
  if (width <= 0) return std::string(text);
  const auto w = static_cast<std::size_t>(width);
  if (text.size() >= w) return std::string(text.substr(0, w));
  return std::string(w - text.size(), ' ') + std::string(text);
}

// ---- number parsing ---------------------------------------------------------

namespace {

// Parses an integer item: optional sign and decimal digits only. Returns
// false for anything else and on overflow of the target range.
template <typename Int>
bool parseInteger(std::string_view text, Int& value) {
  if (text.empty()) return false;
  std::size_t pos = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    pos = 1;
  }
  if (pos == text.size()) return false;
  std::int64_t magnitude = 0;
  for (std::size_t k = pos; k < text.size(); ++k) {
    if (!isDigit(text[k])) return false;
    const int digit = text[k] - '0';
    if (magnitude > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
      // One beyond the positive limit is still the most negative value.
      if (negative && k + 1 == text.size() &&
          magnitude == std::numeric_limits<std::int64_t>::max() / 10 && digit == 8) {
        if constexpr (sizeof(Int) == sizeof(std::int64_t)) {
          value = std::numeric_limits<std::int64_t>::min();
          return true;
        }
      }
      return false;
    }
    magnitude = magnitude * 10 + digit;
  }
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
      signedValue > static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
    return false;
  }
  value = static_cast<Int>(signedValue);
  return true;
}

// Parses a Fortran real: optional sign, digits with an optional point (at
// least one digit), optional exponent written with E, D or Q (either case)
// and an optional sign, or with a sign alone ("1.5-3" = 1.5e-3). When the
// text has no point, `impliedDecimals` digits are taken as decimals (the
// Fw.d input rule; 0 for list-directed items). Returns Invalid for any
// other text (including "Inf" and "NaN") and OutOfRange for a value beyond
// the double range, which would be infinite; underflow gives 0 or a
// subnormal, correctly rounded.
enum class RealParse { Ok, Invalid, OutOfRange };

RealParse parseReal(std::string_view text, int impliedDecimals, double& value) {
  char buf[kFieldBuffer];
  if (text.size() + 32 > sizeof buf) return RealParse::Invalid;
  std::size_t n = 0;
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  std::size_t digits = 0;
  bool point = false;
  while (pos < text.size()) {
    const char c = text[pos];
    if (isDigit(c)) {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    buf[n++] = c;
    ++pos;
  }
  if (digits == 0) return RealParse::Invalid;
  long exponent = 0;
  if (pos < text.size()) {
    const char c = upper(text[pos]);
    if (c == 'E' || c == 'D' || c == 'Q') {
      ++pos;
    } else if (c != '+' && c != '-') {
      return RealParse::Invalid;
    }
    const std::string_view expText = text.substr(pos);
    std::size_t k = 0;
    bool expNegative = false;
    if (k < expText.size() && (expText[k] == '+' || expText[k] == '-')) {
      expNegative = expText[k] == '-';
      ++k;
    }
    if (k == expText.size()) return RealParse::Invalid;
    for (; k < expText.size(); ++k) {
      if (!isDigit(expText[k])) return RealParse::Invalid;
      exponent = exponent * 10 + (expText[k] - '0');
      // Far beyond any double, either way (gfortran refuses these too).
      if (exponent > 99999) return RealParse::OutOfRange;
    }
    if (expNegative) exponent = -exponent;
  }
  if (!point) exponent -= impliedDecimals;
  buf[n++] = 'e';
  const auto written = std::to_chars(buf + n, buf + sizeof buf, exponent);
  double v = 0.0;
  const auto parsed = std::from_chars(buf, written.ptr, v);  // locale-independent
  if (parsed.ec == std::errc::result_out_of_range) {
    // Out of range either way: the value is d * 10^(q + exponent) with q the
    // decimal place of the first non-zero digit d of the mantissa. Below the
    // smallest subnormal it reads as zero; above the largest double it is
    // refused.
    const std::string_view mantissa(buf, n - 1);
    const std::size_t pointAt = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    const long q = first < pointAt ? static_cast<long>(pointAt - first) - 1
                                   : -static_cast<long>(first - pointAt);
    if (q + exponent >= 0) return RealParse::OutOfRange;
    v = 0.0;
  } else if (parsed.ec != std::errc() || parsed.ptr != written.ptr || !std::isfinite(v)) {
    return RealParse::OutOfRange;
  }
  value = negative ? -v : v;
  return RealParse::Ok;
}

}  // namespace

// ---- list-directed reading ---------------------------------------------------

namespace {

// Where a list-directed read takes its records from: a stream (one line per
// record) or one internal text.
class ListScanner {
 public:
  explicit ListScanner(std::istream& in) : in_(&in) {}
  explicit ListScanner(std::string_view text) : single_(text) {}

  enum class ItemKind { Value, Null, End };
  struct Item {
    ItemKind kind;
    bool quotedText;
    std::string_view text;
  };

  // Next item of the read; throws EndOfInput when the records run out.
  Item next(std::size_t itemIndex) {
    if (repeatLeft_ > 0) {
      --repeatLeft_;
      return repeatItem_;
    }
    if (ended_) return {ItemKind::End, false, {}};
    for (;;) {
      while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
      if (pos_ < line_.size()) break;
      if (!fetchLine()) {
        throw EndOfInput("end of input before item " + std::to_string(itemIndex) +
                         " of a list-directed read");
      }
    }
    const char c = line_[pos_];
    if (c == '/') {
      ended_ = true;
      return {ItemKind::End, false, {}};
    }
    if (c == ',') {
      ++pos_;
      return {ItemKind::Null, false, {}};
    }
    // Optional repeat count "r*".
    std::size_t k = pos_;
    while (k < line_.size() && isDigit(line_[k])) ++k;
    long repeat = 1;
    bool hasRepeat = false;
    if (k > pos_ && k < line_.size() && line_[k] == '*') {
      hasRepeat = true;
      repeat = std::strtol(std::string(line_.substr(pos_, k - pos_)).c_str(), nullptr, 10);
      if (repeat < 1 || repeat > 100000000) {
        throw ReadError("invalid repeat count in item " + quoted(line_.substr(pos_, k + 1 - pos_)));
      }
      pos_ = k + 1;
    }
    Item item{ItemKind::Value, false, {}};
    if (hasRepeat) {
      // After "r*": a separator, the end of the record or a slash means r nulls.
      if (pos_ >= line_.size() || isBlank(line_[pos_]) || line_[pos_] == ',' ||
          line_[pos_] == '/') {
        item.kind = ItemKind::Null;
      }
    }
    if (item.kind == ItemKind::Value) {
      const char q = line_[pos_];
      if (q == '\'' || q == '"') {
        token_.clear();
        std::size_t p = pos_ + 1;
        bool closed = false;
        while (p < line_.size()) {
          if (line_[p] == q) {
            if (p + 1 < line_.size() && line_[p + 1] == q) {
              token_.push_back(q);
              p += 2;
              continue;
            }
            closed = true;
            ++p;
            break;
          }
          token_.push_back(line_[p++]);
        }
        if (!closed) {
          throw ReadError("unterminated quoted text in item " + quoted(line_.substr(pos_)));
        }
        pos_ = p;
        item.quotedText = true;
        item.text = token_;
      } else {
        const std::size_t begin = pos_;
        while (pos_ < line_.size() && !isBlank(line_[pos_]) && line_[pos_] != ',' &&
               line_[pos_] != '/') {
          ++pos_;
        }
        token_.assign(line_.substr(begin, pos_ - begin));
        item.text = token_;
      }
    }
    // The separator after an item: blanks and at most one comma.
    while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
    if (pos_ < line_.size() && line_[pos_] == ',') ++pos_;
    if (repeat > 1) {
      repeatLeft_ = repeat - 1;
      repeatItem_ = item;
    }
    return item;
  }

  // Reads one record without looking at it (a read with no items).
  void skipRecord() {
    if (!fetchLine()) throw EndOfInput("end of input in a list-directed read");
  }

 private:
  bool fetchLine() {
    if (in_ != nullptr) {
      if (!std::getline(*in_, storage_)) return false;
      if (!storage_.empty() && storage_.back() == '\r') storage_.pop_back();
      line_ = storage_;
    } else {
      if (singleTaken_) return false;
      singleTaken_ = true;
      line_ = single_;
    }
    pos_ = 0;
    return true;
  }

  std::istream* in_ = nullptr;
  std::string_view single_;
  bool singleTaken_ = false;
  std::string storage_;
  std::string_view line_;
  std::size_t pos_ = 0;
  bool ended_ = false;
  long repeatLeft_ = 0;
  Item repeatItem_{ItemKind::Null, false, {}};
  std::string token_;
};

// Stores one item into a scalar destination; throws ReadError when the item
// is not a value of its kind.
struct ItemStore {
  const ListScanner::Item& item;
  std::size_t index;

  [[noreturn]] void fail(const char* kind) const {
    throw ReadError("cannot read item " + std::to_string(index) + " " + quoted(item.text) + " as " +
                    kind);
  }
  void operator()(int* p) const {
    int v = 0;
    if (item.quotedText || !parseInteger(item.text, v)) fail("an integer");
    *p = v;
  }
  void operator()(std::int64_t* p) const {
    std::int64_t v = 0;
    if (item.quotedText || !parseInteger(item.text, v)) fail("an integer");
    *p = v;
  }
  void operator()(double* p) const {
    double v = 0;
    const RealParse result = item.quotedText ? RealParse::Invalid : parseReal(item.text, 0, v);
    if (result == RealParse::OutOfRange) {
      throw ReadError("cannot read item " + std::to_string(index) + " " + quoted(item.text) +
                      " as a real: outside the range of a double");
    }
    if (result != RealParse::Ok) fail("a real");
    *p = v;
  }
  void operator()(std::string* p) const { p->assign(item.text); }
};

// Runs one list-directed read; returns the number of values stored (nulls
// and targets after a slash are not counted).
std::size_t runListRead(ListScanner& scanner, std::initializer_list<ReadTarget> targets) {
  std::size_t stored = 0;
  std::size_t index = 0;
  if (targets.size() == 0) {
    scanner.skipRecord();
    return 0;
  }
  // Returns false when the read has ended (slash).
  auto one = [&](auto* destination) -> bool {
    ++index;
    const ListScanner::Item item = scanner.next(index);
    if (item.kind == ListScanner::ItemKind::End) return false;
    if (item.kind == ListScanner::ItemKind::Null) return true;
    ItemStore{item, index}(destination);
    ++stored;
    return true;
  };
  for (const ReadTarget& target : targets) {
    bool more = true;
    std::visit(
        [&](auto&& t) {
          using T = std::decay_t<decltype(t)>;
          if constexpr (std::is_pointer_v<T>) {
            more = one(t);
          } else {
            for (auto& element : t) {
              if (!(more = one(&element))) break;
            }
          }
        },
        target);
    if (!more) break;
  }
  return stored;
}

}  // namespace

void listRead(std::istream& in, std::initializer_list<ReadTarget> targets) {
  ListScanner scanner(in);
  runListRead(scanner, targets);
}

void listRead(std::string_view text, std::initializer_list<ReadTarget> targets) {
  ListScanner scanner(text);
  runListRead(scanner, targets);
}

int readInt(std::string_view text) {
  int value = 0;
  ListScanner scanner(text);
  std::size_t stored = 0;
  try {
    stored = runListRead(scanner, {&value});
  } catch (const EndOfInput&) {
    throw ReadError("no integer in " + quoted(text));
  }
  if (stored != 1) throw ReadError("no integer in " + quoted(text));
  return value;
}

double readReal(std::string_view text) {
  double value = 0;
  ListScanner scanner(text);
  std::size_t stored = 0;
  try {
    stored = runListRead(scanner, {&value});
  } catch (const EndOfInput&) {
    throw ReadError("no real in " + quoted(text));
  }
  if (stored != 1) throw ReadError("no real in " + quoted(text));
  return value;
}

// ---- format texts -------------------------------------------------------------

namespace {

class FormatParser {
 public:
  FormatParser(std::string_view text, std::vector<Format::Edit>& edits, std::size_t& reversion)
      : text_(text), edits_(edits), reversion_(reversion) {}

  void parse() {
    skipBlanks();
    if (pos_ < text_.size() && text_[pos_] == '(') {
      ++pos_;
      parseList(true, 0);
      expect(')');
      skipBlanks();
      if (pos_ != text_.size()) fail("unexpected text after the closing parenthesis");
    } else {
      parseList(false, 0);
      if (pos_ != text_.size()) fail("unbalanced parenthesis");
    }
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw FormatError("invalid format " + quoted(text_) + ": " + what + " at position " +
                      std::to_string(pos_ + 1));
  }

  void skipBlanks() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
  }

  void expect(char c) {
    skipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != c) fail(std::string("expected '") + c + "'");
    ++pos_;
  }

  // Reads an unsigned decimal number; -1 when there is none.
  long number() {
    std::size_t begin = pos_;
    long value = 0;
    while (pos_ < text_.size() && isDigit(text_[pos_])) {
      if (value < 100000000) value = value * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    return pos_ == begin ? -1 : value;
  }

  void push(const Format::Edit& edit) {
    if (edits_.size() >= kMaxEdits) fail("format expands to too many edit descriptors");
    edits_.push_back(edit);
  }

  // Parses items up to a ')' (not consumed) or the end of the text.
  void parseList(bool inParens, int depth) {
    for (;;) {
      skipBlanks();
      if (pos_ >= text_.size()) {
        if (inParens) fail("missing ')'");
        return;
      }
      const char c = text_[pos_];
      if (c == ')') {
        if (!inParens) fail("unbalanced ')'");
        return;
      }
      if (c == ',') {
        ++pos_;
        continue;
      }
      parseItem(depth);
    }
  }

  void parseItem(int depth) {
    const std::size_t itemStart = pos_;
    const long repeat = number();
    if (repeat == 0) fail("repeat count 0");
    skipBlanks();
    if (pos_ >= text_.size()) fail("edit descriptor missing after a number");
    const char c = upper(text_[pos_]);
    const std::size_t count = repeat < 0 ? 1 : static_cast<std::size_t>(repeat);
    if (c == '(') {
      if (depth + 1 > kMaxGroupDepth) fail("groups nested too deeply");
      ++pos_;
      const std::size_t groupStart = edits_.size();
      parseList(true, depth + 1);
      ++pos_;  // ')'
      const std::size_t groupEnd = edits_.size();
      for (std::size_t r = 1; r < count; ++r) {
        for (std::size_t k = groupStart; k < groupEnd; ++k) push(edits_[k]);
      }
      if (depth == 0) reversion_ = groupStart;
      return;
    }
    if (c == '\'' || c == '"') {
      if (repeat >= 0) fail("repeat count before a quoted text");
      const char q = text_[pos_++];
      std::string literal;
      for (;;) {
        if (pos_ >= text_.size()) fail("unterminated quoted text");
        if (text_[pos_] == q) {
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == q) {
            literal.push_back(q);
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        literal.push_back(text_[pos_++]);
      }
      push({Format::Kind::Literal, static_cast<int>(literal.size()), 0, 0, literal});
      return;
    }
    if (c == '/') {
      ++pos_;
      for (std::size_t r = 0; r < count; ++r) push({Format::Kind::Slash, 0, 0});
      return;
    }
    if (c == 'X') {
      ++pos_;
      // nX: the number before X is the position count, not a repeat.
      if (repeat > kMaxWidth) fail("too many positions for X");
      push({Format::Kind::X, repeat < 0 ? 1 : static_cast<int>(repeat), 0});
      return;
    }
    ++pos_;
    Format::Kind kind;
    if (c == 'I') {
      kind = Format::Kind::I;
    } else if (c == 'F') {
      kind = Format::Kind::F;
    } else if (c == 'E') {
      kind = Format::Kind::E;
      if (pos_ < text_.size() && upper(text_[pos_]) == 'S') {
        kind = Format::Kind::ES;
        ++pos_;
      } else if (pos_ < text_.size() && !isDigit(text_[pos_])) {
        --pos_;
        fail("unsupported edit descriptor " +
             quoted(text_.substr(itemStart, pos_ + 2 - itemStart)));
      }
    } else if (c == 'A') {
      kind = Format::Kind::A;
    } else {
      fail("unsupported edit descriptor " + quoted(text_.substr(itemStart, pos_ - itemStart)));
    }
    const long width = number();
    Format::Edit edit{kind, 0, 0};
    if (kind == Format::Kind::A) {
      if (width == 0) fail("A edit descriptor with width 0");
      if (width > kMaxWidth) fail("width too large");
      edit.width = width < 0 ? -1 : static_cast<int>(width);
    } else {
      if (width < 0) fail("width missing");
      if (width > kMaxWidth) fail("width too large");
      edit.width = static_cast<int>(width);
      const bool needsDecimals = kind != Format::Kind::I;
      if (kind == Format::Kind::I) edit.decimals = 1;  // Iw is Iw.1
      if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        const long decimals = number();
        if (decimals < 0) fail("decimal count missing after '.'");
        if (decimals > kMaxDecimals) fail("decimal count too large");
        edit.decimals = static_cast<int>(decimals);
      } else if (needsDecimals) {
        fail("decimal count missing (w.d)");
      }
      if ((kind == Format::Kind::E || kind == Format::Kind::ES) && pos_ < text_.size() &&
          upper(text_[pos_]) == 'E') {
        ++pos_;
        const long e = number();
        if (e <= 0 || e > 10) fail("invalid exponent digit count");
        edit.exponentDigits = static_cast<int>(e);
      }
      if (kind == Format::Kind::E && edit.decimals == 0) fail("E edit descriptor needs d > 0");
      if ((kind == Format::Kind::E || kind == Format::Kind::ES) && edit.width == 0) {
        fail("width 0 not allowed for E or ES");
      }
    }
    // The descriptor must end here.
    if (pos_ < text_.size() && !isBlank(text_[pos_]) && text_[pos_] != ',' && text_[pos_] != ')' &&
        text_[pos_] != '/' && text_[pos_] != '\'' && text_[pos_] != '"') {
      fail("unexpected character " + quoted(text_.substr(pos_, 1)));
    }
    for (std::size_t r = 0; r < count; ++r) push(edit);
  }

  std::string_view text_;
  std::vector<Format::Edit>& edits_;
  std::size_t& reversion_;
  std::size_t pos_ = 0;
};

bool isDataEdit(Format::Kind kind) {
  return kind == Format::Kind::I || kind == Format::Kind::F || kind == Format::Kind::E ||
         kind == Format::Kind::ES || kind == Format::Kind::A;
}

std::string describe(const Format::Edit& edit) {
  switch (edit.kind) {
    case Format::Kind::I:
      return "I" + std::to_string(edit.width) +
             (edit.decimals != 1 ? "." + std::to_string(edit.decimals) : "");
    case Format::Kind::F:
      return "F" + std::to_string(edit.width) + "." + std::to_string(edit.decimals);
    case Format::Kind::E:
    case Format::Kind::ES:
      return std::string(edit.kind == Format::Kind::E ? "E" : "ES") + std::to_string(edit.width) +
             "." + std::to_string(edit.decimals) +
             (edit.exponentDigits > 0 ? "E" + std::to_string(edit.exponentDigits) : "");
    case Format::Kind::A:
      return edit.width < 0 ? "A" : "A" + std::to_string(edit.width);
    default:
      return "?";
  }
}

}  // namespace

Format::Format(std::string_view text) : text_(text) {
  FormatParser(text, edits_, reversionIndex_).parse();
}

// ---- formatted writing ----------------------------------------------------------

namespace {

void writeValue(std::string& out, const Format& format, const Format::Edit& edit,
                const WriteValue& value, std::size_t valueIndex) {
  auto mismatch = [&](const char* kind) {
    throw FormatError("format " + quoted(format.text()) + ": value " + std::to_string(valueIndex) +
                      " is " + kind + " and cannot be written under " + describe(edit));
  };
  switch (edit.kind) {
    case Format::Kind::I:
      if (const auto* v = std::get_if<int>(&value))
        appendI(out, *v, edit.width, edit.decimals);
      else if (const auto* w = std::get_if<std::int64_t>(&value))
        appendI(out, *w, edit.width, edit.decimals);
      else
        mismatch(std::holds_alternative<double>(value) ? "a real" : "a text");
      break;
    case Format::Kind::F:
    case Format::Kind::E:
    case Format::Kind::ES: {
      const auto* v = std::get_if<double>(&value);
      if (v == nullptr)
        mismatch(std::holds_alternative<std::string_view>(value) ? "a text" : "an integer");
      if (edit.kind == Format::Kind::F)
        appendF(out, *v, edit.width, edit.decimals);
      else if (edit.kind == Format::Kind::E)
        appendE(out, *v, edit.width, edit.decimals, edit.exponentDigits);
      else
        appendES(out, *v, edit.width, edit.decimals, edit.exponentDigits);
      break;
    }
    case Format::Kind::A: {
      const auto* v = std::get_if<std::string_view>(&value);
      if (v == nullptr) mismatch(std::holds_alternative<double>(value) ? "a real" : "an integer");
      if (edit.width < 0) {
        out.append(*v);
      } else {
        const auto w = static_cast<std::size_t>(edit.width);
        if (v->size() >= w) {
          out.append(v->substr(0, w));
        } else {
          out.append(w - v->size(), ' ');
          out.append(*v);
        }
      }
      break;
    }
    default:
      break;
  }
}

// Writes values into records; with `allowReversion` false, values left over
// at the end of the format are a FormatError.
std::vector<std::string> writeRecords(const Format& format, std::span<const WriteValue> values,
                                      bool allowReversion) {
  const auto& edits = format.edits();
  std::vector<std::string> records(1);
  std::size_t next = 0;     // next value
  std::size_t pending = 0;  // X positions not yet written
  std::size_t e = 0;
  bool anyData = false;
  bool dataAfterReversion = false;  // the part that is used again has a data edit
  for (std::size_t k = 0; k < edits.size(); ++k) {
    if (!isDataEdit(edits[k].kind)) continue;
    anyData = true;
    if (k >= format.reversionIndex()) dataAfterReversion = true;
  }
  for (;;) {
    if (e == edits.size()) {
      if (next == values.size()) break;
      if (!allowReversion) {
        throw FormatError("format " + quoted(format.text()) +
                          " has fewer data edit descriptors than the " +
                          std::to_string(values.size()) + " values to write");
      }
      if (!anyData) {
        throw FormatError("format " + quoted(format.text()) +
                          " has no data edit descriptor for the values");
      }
      if (!dataAfterReversion) {
        // Reverting would write empty records for ever.
        throw FormatError("format " + quoted(format.text()) +
                          " has no data edit descriptor after its reversion point for the " +
                          std::to_string(values.size() - next) + " values left");
      }
      records.emplace_back();
      pending = 0;
      e = format.reversionIndex();
      continue;
    }
    const Format::Edit& edit = edits[e];
    if (isDataEdit(edit.kind)) {
      if (next == values.size()) break;
      records.back().append(pending, ' ');
      pending = 0;
      writeValue(records.back(), format, edit, values[next], next + 1);
      ++next;
    } else if (edit.kind == Format::Kind::X) {
      pending += static_cast<std::size_t>(edit.width);
    } else if (edit.kind == Format::Kind::Literal) {
      records.back().append(pending, ' ');
      pending = 0;
      records.back().append(edit.literal);
    } else if (edit.kind == Format::Kind::Slash) {
      records.emplace_back();
      pending = 0;
    }
    ++e;
  }
  return records;
}

}  // namespace

std::string formatWrite(const Format& format, std::initializer_list<WriteValue> values) {
  const std::vector<std::string> records =
      writeRecords(format, std::span<const WriteValue>(values.begin(), values.size()), false);
  std::string joined = records.front();
  for (std::size_t k = 1; k < records.size(); ++k) {
    joined.push_back('\n');
    joined.append(records[k]);
  }
  return joined;
}

std::vector<std::string> formatWriteRecords(const Format& format,
                                            std::span<const WriteValue> values) {
  return writeRecords(format, values, true);
}

// ---- formatted reading -------------------------------------------------------

namespace {

// Text of a numeric field with its blanks removed (blanks are ignored).
std::string_view squeeze(std::string_view field, char* buf) {
  std::size_t n = 0;
  for (char c : field)
    if (!isBlank(c)) buf[n++] = c;
  return {buf, n};
}

}  // namespace

void formatRead(const Format& format, std::string_view record,
                std::initializer_list<ReadTarget> targets) {
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  const auto& edits = format.edits();
  std::size_t e = 0;
  std::size_t pos = 0;
  std::size_t field = 0;

  // Advances to the next data edit descriptor; nullptr when the format ends.
  auto nextData = [&]() -> const Format::Edit* {
    while (e < edits.size()) {
      const Format::Edit& edit = edits[e++];
      if (isDataEdit(edit.kind)) return &edit;
      if (edit.kind == Format::Kind::X || edit.kind == Format::Kind::Literal) {
        pos += static_cast<std::size_t>(edit.width);
      } else if (edit.kind == Format::Kind::Slash) {
        throw FormatError("format " + quoted(format.text()) +
                          ": a slash cannot be used when reading one record");
      }
    }
    return nullptr;
  };
  auto fieldText = [&](const Format::Edit& edit) -> std::string_view {
    const std::size_t width = edit.width < 0 ? (pos < record.size() ? record.size() - pos : 0)
                                             : static_cast<std::size_t>(edit.width);
    std::string_view text;
    if (pos < record.size()) text = record.substr(pos, width);
    pos += width;
    return text;  // shorter than the width when the record ends: blanks
  };
  auto failField = [&](const Format::Edit& edit, std::string_view text, const char* kind) {
    throw ReadError("format " + quoted(format.text()) + ": field " + std::to_string(field) + " (" +
                    describe(edit) + ") " + quoted(text) + " is not " + kind);
  };
  auto mismatch = [&](const Format::Edit& edit, const char* kind) {
    throw FormatError("format " + quoted(format.text()) + ": field " + std::to_string(field) +
                      " is " + describe(edit) + " but item " + std::to_string(field) + " is " +
                      kind);
  };

  auto readOne = [&](auto* destination) -> bool {
    using T = std::remove_pointer_t<decltype(destination)>;
    const Format::Edit* edit = nextData();
    if (edit == nullptr) {
      throw FormatError("format " + quoted(format.text()) +
                        " has fewer data edit descriptors than the items to read");
    }
    ++field;
    const std::string_view text = fieldText(*edit);
    char buf[kFieldBuffer];
    if constexpr (std::is_same_v<T, std::string>) {
      if (edit->kind != Format::Kind::A) mismatch(*edit, "a text");
      std::string_view t = text;
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      destination->assign(t);
    } else if constexpr (std::is_same_v<T, double>) {
      if (edit->kind != Format::Kind::F && edit->kind != Format::Kind::E &&
          edit->kind != Format::Kind::ES) {
        mismatch(*edit, "a real");
      }
      if (text.size() + 32 > sizeof buf) failField(*edit, text, "a real");
      const std::string_view s = squeeze(text, buf);
      double v = 0.0;
      // An empty field or a lone sign reads as zero.
      const bool zero = s.empty() || s == "+" || s == "-";
      if (!zero) {
        const RealParse result = parseReal(s, edit->decimals, v);
        if (result == RealParse::OutOfRange) {
          failField(*edit, text, "a real inside the range of a double");
        }
        if (result != RealParse::Ok) failField(*edit, text, "a real");
      }
      *destination = v;
    } else {
      if (edit->kind != Format::Kind::I) mismatch(*edit, "an integer");
      if (text.size() + 32 > sizeof buf) failField(*edit, text, "an integer");
      const std::string_view s = squeeze(text, buf);
      T v = 0;
      if (!s.empty() && !parseInteger(s, v)) failField(*edit, text, "an integer");
      *destination = v;
    }
    return true;
  };

  for (const ReadTarget& target : targets) {
    std::visit(
        [&](auto&& t) {
          using T = std::decay_t<decltype(t)>;
          if constexpr (std::is_pointer_v<T>) {
            readOne(t);
          } else {
            for (auto& element : t) readOne(&element);
          }
        },
        target);
  }
}

}  // namespace kesta::fortran
