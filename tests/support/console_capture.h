#pragma once
// Captures what is written to std::cout for the lifetime of the object, for
// tests of routines that print their own console lines.
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

namespace kesta::test_support {

class ConsoleCapture {
 public:
  ConsoleCapture() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~ConsoleCapture() { std::cout.rdbuf(old_); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

// What `call` writes to the stream it is given, and what reaches std::cout
// meanwhile (for routines whose lines must go to the caller's stream only).
struct StreamOutput {
  std::string chosen;
  std::string standardOutput;
};

inline StreamOutput runOnOwnStream(const std::function<void(std::ostream&)>& call) {
  ConsoleCapture standardOutput;
  std::ostringstream chosen;
  call(chosen);
  return {chosen.str(), standardOutput.text()};
}

}  // namespace kesta::test_support
