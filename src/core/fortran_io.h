#pragma once
// Fortran-style text input and output, used by every reader and writer of
// the system's text files and by the command-line parser.
//
// 1. List-directed (free-format) reading: values separated by blanks or
//    commas (and tabs), `r*value` repeat counts, a slash ending the read;
//    a read statement takes as many lines as it needs and then skips the
//    rest of the last line used.
// 2. Formatted reading and writing driven by a format text such as
//    "(3(I4),I7,2(F11.6))": edit descriptors Iw, Fw.d, Ew.d, ESw.d, Aw, nX,
//    repeat counts and groups. On reading, blanks in a numeric field are
//    ignored, an all-blank field reads as 0, and an Fw.d field without a
//    decimal point has d implied decimals. On writing, a value that does not
//    fit its field fills it with w asterisks.
//
// Conventions follow the gfortran runtime: rounding of the exact binary
// value to nearest (ties to even); "-" kept on a negative value that rounds
// to zero ("-0.0"); "Infinity"/"Inf"/"NaN" written for non-finite values;
// exponents beyond 99 written without the E ("0.1000+101"); a real may carry
// its exponent with E, D or Q, or with a sign alone ("1.5-3"). Deliberately
// stricter than gfortran on input: a real beyond the double range ("1e400")
// and the texts "Inf"/"NaN" are read errors, not infinities; a numeric field
// holding an exponent but no digits is an error, not 0.
// Also understood in formats: Iw.m, Ew.dEe, quoted texts and "/" (writing).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kesta::fortran {

// A format text that cannot be understood; the message names the format
// and the offending part.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An item that cannot be read as its kind; the message names the item text
// and the kind expected.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// End of input reached before every item of a read was filled.
class EndOfInput : public ReadError {
 public:
  using ReadError::ReadError;
};

// Destination of one read item (or of consecutive items for a span).
using ReadTarget =
    std::variant<int*, std::int64_t*, double*, std::string*, std::span<int>, std::span<double>>;

// ---- list-directed reading ------------------------------------------------

// One list-directed read statement from a stream: fills the targets in
// order, reading further lines as needed, then discards the rest of the last
// line used. A slash ends the read early and leaves the remaining targets
// unchanged. Throws ReadError on an unreadable item, EndOfInput at end of
// input before all targets are filled (targets filled so far keep their
// values).
void listRead(std::istream& in, std::initializer_list<ReadTarget> targets);

// The same from one internal text (a single record): running out of items
// before the targets are filled is an EndOfInput error.
void listRead(std::string_view text, std::initializer_list<ReadTarget> targets);

// Convenience: reads one value of the kind from a text as a list-directed
// read of one item does (the first item; anything after its separator is
// ignored, so "5 6" reads 5 but "5x" fails). Throws ReadError when the text
// holds no readable value of that kind: an empty or blank text, a null
// value (",") or a slash, "2.5" or "2.0" as an integer, "abc" as a real, and
// a real outside the double range ("1e400", which would be infinite).
// Neither kind accepts "Inf" or "NaN".
int readInt(std::string_view text);
double readReal(std::string_view text);

// ---- formatted reading and writing ---------------------------------------

// A parsed format text. Construction throws FormatError for a text it
// cannot understand.
class Format {
 public:
  explicit Format(std::string_view text);
  const std::string& text() const noexcept { return text_; }

  // Literal is a quoted text of the format ('km' or "km"), written as it
  // stands; Slash ends the current record.
  enum class Kind { I, F, E, ES, A, X, Literal, Slash };
  struct Edit {
    Kind kind;
    int width;               // w (for X: the number of positions; for A without a
                             // width: -1, the value's own length)
    int decimals;            // d; for Iw.m the minimum digit count m (1 for a plain
                             // Iw); 0 where not used
    int exponentDigits = 0;  // e of Ew.dEe / ESw.dEe; 0 when not given
    std::string literal{};   // the text of a Literal edit
  };
  // The format expanded into its edit descriptors, groups and repeat counts
  // unrolled.
  const std::vector<Edit>& edits() const noexcept { return edits_; }
  // Index in edits() where writing resumes when the format is used up and
  // values remain: the start of the last top-level group (with its repeat
  // count), or 0 when the format has no group.
  std::size_t reversionIndex() const noexcept { return reversionIndex_; }

 private:
  std::string text_;
  std::vector<Edit> edits_;
  std::size_t reversionIndex_ = 0;
};

// A value written under a format.
using WriteValue = std::variant<std::int64_t, int, double, std::string_view>;

// Writes the values under the format into one record (no newline). Throws
// FormatError when a value's kind does not suit its edit descriptor or when
// there are more values than data edit descriptors.
std::string formatWrite(const Format& format, std::initializer_list<WriteValue> values);

// Writes the values under the format into as many records as they need:
// when the format is used up and values remain, a new record starts and the
// format resumes at reversionIndex(), as Fortran's format reversion does.
// A slash also starts a new record. Returns the records without newlines.
// Throws FormatError as formatWrite does, and when values remain but the
// format has no data edit descriptor.
std::vector<std::string> formatWriteRecords(const Format& format,
                                            std::span<const WriteValue> values);

// Reads the targets from one record under the format. A record shorter than
// the format reads as if padded with blanks. Throws ReadError naming the
// field on text that is not a value of its kind.
void formatRead(const Format& format, std::string_view record,
                std::initializer_list<ReadTarget> targets);

// Single fields, as the corresponding edit descriptor writes them. A width
// of 0 (I0, F0.d) writes the minimal width. writeA with a width of 0 or less
// writes the whole text; a longer text is cut to its leftmost `width`
// characters, a shorter one right-justified. Throw FormatError on a negative
// width or decimal count (and for E with 0 decimals).
std::string writeI(std::int64_t value, int width);
// Iw.m: at least `minDigits` digits, zero-padded (Iw is Iw.1; under Iw.0 a
// zero value is all blanks).
std::string writeI(std::int64_t value, int width, int minDigits);
std::string writeF(double value, int width, int decimals);
std::string writeE(double value, int width, int decimals);
std::string writeES(double value, int width, int decimals);
std::string writeA(std::string_view text, int width);

// Appends a field to an existing buffer without allocating when the buffer
// has capacity (for writers of long files).
void appendF(std::string& buffer, double value, int width, int decimals);
void appendE(std::string& buffer, double value, int width, int decimals, int exponentDigits = 0);
void appendES(std::string& buffer, double value, int width, int decimals, int exponentDigits = 0);
void appendI(std::string& buffer, std::int64_t value, int width, int minDigits = 1);

}  // namespace kesta::fortran
