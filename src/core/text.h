#pragma once
// Small text helpers shared by readers, writers and console reports.

#include <charconv>
#include <string>
#include <string_view>

namespace kesta {

// The text without its trailing blanks (only ' ' counts: fixed-width fields
// are blank-padded).
inline std::string_view trimRight(std::string_view text) noexcept {
  const auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// The shortest decimal text that reads back as the same double ("7000",
// "1e-05"); non-finite values give "nan", "inf" and "-inf".
inline std::string shortestText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace kesta
