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
using ReadTarget = std::variant<int*, std::int64_t*, double*, std::string*,
                                std::span<int>, std::span<double>>;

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

// Convenience: reads exactly one value of the kind from a text; throws
// ReadError when the text holds no readable value of that kind.
int readInt(std::string_view text);
double readReal(std::string_view text);

// ---- formatted reading and writing ---------------------------------------

// A parsed format text. Construction throws FormatError for a text it
// cannot understand.
class Format {
 public:
  explicit Format(std::string_view text);
  const std::string& text() const noexcept { return text_; }

  enum class Kind { I, F, E, ES, A, X };
  struct Edit {
    Kind kind;
    int width;     // w (for X: the number of positions)
    int decimals;  // d (0 where not used)
  };
  // The format expanded into its edit descriptors, groups and repeat counts
  // unrolled.
  const std::vector<Edit>& edits() const noexcept { return edits_; }

 private:
  std::string text_;
  std::vector<Edit> edits_;
};

// A value written under a format.
using WriteValue = std::variant<std::int64_t, int, double, std::string_view>;

// Writes the values under the format into one record (no newline). Throws
// FormatError when a value's kind does not suit its edit descriptor or when
// there are more values than data edit descriptors.
std::string formatWrite(const Format& format, std::initializer_list<WriteValue> values);

// Reads the targets from one record under the format. A record shorter than
// the format reads as if padded with blanks. Throws ReadError naming the
// field on text that is not a value of its kind.
void formatRead(const Format& format, std::string_view record,
                std::initializer_list<ReadTarget> targets);

// Single fields, as the corresponding edit descriptor writes them.
std::string writeI(std::int64_t value, int width);
std::string writeF(double value, int width, int decimals);
std::string writeE(double value, int width, int decimals);
std::string writeES(double value, int width, int decimals);
std::string writeA(std::string_view text, int width);

// Appends a field to an existing buffer without allocating when the buffer
// has capacity (for writers of long files).
void appendF(std::string& buffer, double value, int width, int decimals);

}  // namespace kesta::fortran
