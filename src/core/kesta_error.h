#pragma once
// The one exception type of library errors. An error raised on an error
// heap (a numbered code of the catalogue, the calling chain of routine
// subnames and the catalogue text) becomes a KestaError where the library
// hands it to a caller (throwIfPending); the file errors DataFileError and
// OutputFileError (kesta/core/stop.h) are KestaErrors with their catalogue
// codes. The stops (ProgramStop, ErrorStop) are not errors and stay apart.
//
// The programs end a run that throws one with the status of its code (see
// kesta/core/exit_status.h).

#include <stdexcept>
#include <string>
#include <string_view>

namespace kesta {

class ErrorHeap;

class KestaError : public std::runtime_error {
 public:
  // what(): "<text> (error <code>, calling chain <routine>)", or without the
  // chain when `routine` is empty.
  KestaError(int code, std::string routine, std::string text);

  // The catalogue code (kesta/core/error_heap.h).
  int code() const noexcept { return code_; }
  // The calling chain of routine subnames as the error heap renders it
  // ("a>b>c."); empty when the error was not raised on a heap.
  const std::string& routine() const noexcept { return routine_; }
  // The catalogue text with the heap's note, or the problem described.
  const std::string& text() const noexcept { return text_; }

 protected:
  // For derived types that word what() themselves.
  KestaError(int code, std::string routine, std::string text, const std::string& what);

 private:
  int code_;
  std::string routine_;
  std::string text_;
};

// When `heap` holds a pending error, takes it off the heap (the error is
// cleared and the routines that failed without checking out are popped down
// to `depth`, the depth before the failed call) and throws it as a
// KestaError. `during`, when given, says what was being done and starts the
// text: "<during>: <catalogue text>". Does nothing when no error is pending.
void throwIfPending(ErrorHeap& heap, std::string_view during = {}, int depth = 0);

}  // namespace kesta
