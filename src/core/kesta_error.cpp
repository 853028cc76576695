/*
 * Turns an error pending on an error heap into a thrown KestaError and words the what() text of
 * one. throwIfPending copies the code, the chain, the text and the note off the heap before
 * clearing it, because clearing discards them.
 */
#include "kesta/core/kesta_error.h"

#include <utility>

#include "kesta/core/error_heap.h"
#include "kesta/core/text.h"

namespace kesta {

namespace {

// For code 12, routine "a>b." and text "No file" this gives "No file (error 12, calling chain
// a>b.)".
std::string describe(int code, const std::string& routine, const std::string& text) {
  std::string what = text + " (error " + std::to_string(code);
  if (!routine.empty()) what += ", calling chain " + routine;
  return what + ")";
}

}  // namespace

KestaError::KestaError(int code, std::string routine, std::string text)
    : std::runtime_error(describe(code, routine, text)),
      code_(code),
      routine_(std::move(routine)),
      text_(std::move(text)) {}

KestaError::KestaError(int code, std::string routine, std::string text, const std::string& what)
    : std::runtime_error(what), code_(code), routine_(std::move(routine)), text_(std::move(text)) {}

void throwIfPending(ErrorHeap& heap, std::string_view during, int depth) {
  if (!heap.pending()) return;
  const int code = heap.errorCode();
  std::string routine = heap.callingChain();
  std::string text(trimRight(heap.errorText()));
  text.append(trimRight(heap.errorNote()));
  if (!during.empty()) text = std::string(during) + ": " + text;
  // Clearing before the throw leaves the heap no longer pending when a caller catches the
  // KestaError.
  heap.clearError(depth);
  throw KestaError(code, std::move(routine), std::move(text));
}

}  // namespace kesta
