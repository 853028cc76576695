#pragma once
// Shared helpers of the libFuzzer harnesses: a scratch file per process for
// readers that take a path, and a console that swallows the lines the
// library prints while it rejects an input.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <streambuf>
#include <string>

namespace kesta::fuzz {

// A stream buffer that accepts and drops everything.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// An output stream that drops what it is given.
inline std::ostream& nullStream() {
  static NullBuffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

// Sends std::cout to the null buffer for the rest of the process (the
// library's console lines would flood the fuzzer's own output).
inline void silenceConsole() {
  static NullBuffer buffer;
  std::cout.rdbuf(&buffer);
}

// A path of its own for this process and `tag`, in memory-backed storage
// when there is some.
inline std::string scratchPath(const char* tag) {
  const std::filesystem::path dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  return (dir / ("kesta-fuzz-" + std::string(tag) + "-" + std::to_string(::getpid()))).string();
}

// Writes the fuzz input to `path` byte for byte.
inline void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace kesta::fuzz
