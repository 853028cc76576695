/*
 * Reads the --shard K/N option, words its refusal, and derives the name of each shard's part of an
 * output file. parseShard tests the text in a fixed order, so `problem` names the first failure.
 * refusedShardMessage then wraps that problem into the programs' message.
 */
#include "kesta/core/shard.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace kesta {

namespace {

// A whole decimal number made of digits only (none for an empty text, a
// sign or a blank); one too large for size_t gives the largest size_t.
std::optional<std::size_t> wholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::size_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for size_t becomes the largest size_t rather than a non-number. That lets
  // the range checks word the refusal, so "99999999999999999999/5" reports "K is not below N".
  if (ec == std::errc::result_out_of_range) return std::numeric_limits<std::size_t>::max();
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string Shard::label() const { return std::to_string(index) + "/" + std::to_string(count); }

std::string Shard::fileTag() const {
  return ".shard-" + std::to_string(index) + "-of-" + std::to_string(count);
}

std::optional<Shard> parseShard(std::string_view text, std::string& problem) {
  const std::size_t slash = text.find('/');
  if (text.empty()) {
    problem = "no shard given";
    return std::nullopt;
  }
  if (slash == std::string_view::npos) {
    problem = "no '/' between K and N";
    return std::nullopt;
  }
  const std::optional<std::size_t> k = wholeNumber(text.substr(0, slash));
  const std::optional<std::size_t> n = wholeNumber(text.substr(slash + 1));
  // A second slash lands in N's text and fails the digits test: "1/2/3" gives "K and N are whole
  // numbers of digits only".
  if (!k || !n) {
    problem = "K and N are whole numbers of digits only";
    return std::nullopt;
  }
  if (*n == 0) {
    problem = "N is 0";
    return std::nullopt;
  }
  if (*n > kMaxShardCount) {
    problem = "N is above " + std::to_string(kMaxShardCount);
    return std::nullopt;
  }
  if (*k >= *n) {
    problem = "K is not below N";
    return std::nullopt;
  }
  problem.clear();
  return Shard{*k, *n};
}

std::string shardFileName(std::string_view fileName, const Shard& shard) {
  const std::size_t slash = fileName.find_last_of('/');
  const std::size_t dot = fileName.find_last_of('.');
  // A dot counts as an extension only when it lies in the last path component and is not its first
  // character. So "a.b/file" and "out/.log" take the tag at their end, for example
  // "out/.log.shard-0-of-2".
  const bool hasExtension = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1);
  const std::size_t at = hasExtension ? dot : fileName.size();
  return std::string(fileName.substr(0, at)) + shard.fileTag() + std::string(fileName.substr(at));
}

std::string refusedShardMessage(std::string_view text, std::string_view problem) {
  std::string message = "--shard takes K/N, whole numbers with 0 <= K < N, ";
  // For empty text the problem is not used.
  if (text.empty()) return message + "and none was given";
  return message + "not \"" + std::string(text) + "\" (" + std::string(problem) + ")";
}

}  // namespace kesta
