#pragma once
// Captures what is written to std::cout for the lifetime of the object, for
// tests of routines that print their own console lines.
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

}  // namespace kesta::test_support
