// Every error code the library raises is a named enumerator of the one
// catalogue (errc::Code in kesta/core/error_heap.h), each number once, and
// no source file defines a code of its own or raises a bare number. The
// test reads the sources under src/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "kesta/core/error_heap.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;

const fs::path kSources = fs::path(KESTA_REPO_DIR) / "src";

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The enumerators of errc::Code as written in the header: name -> number.
std::map<std::string, int> headerEnumerators(std::vector<std::string>& problems) {
  const std::string header = readAll(kSources / "core" / "error_heap.h");
  const std::size_t begin = header.find("enum Code : int {");
  const std::size_t end = header.find("};", begin);
  std::map<std::string, int> names;
  if (begin == std::string::npos || end == std::string::npos) {
    problems.push_back("error_heap.h has no enum Code : int { ... };");
    return names;
  }
  const std::string body = header.substr(begin, end - begin);
  const std::regex entry(R"((k\w+)\s*=\s*(\d+))");
  for (std::sregex_iterator it(body.begin(), body.end(), entry), last; it != last; ++it) {
    if (!names.emplace((*it)[1], std::stoi((*it)[2])).second) problems.push_back("enumerator twice: " + (*it)[1].str());
  }
  return names;
}

// The first argument of each call "raiseError(" in `text`, with its line.
std::vector<std::pair<int, std::string>> raisedCodes(const std::string& text) {
  std::vector<std::pair<int, std::string>> found;
  const std::string call = "raiseError(";
  for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
    std::size_t k = at + call.size();
    int depth = 0;
    std::string argument;
    for (; k < text.size(); ++k) {
      const char c = text[k];
      if ((c == ',' || c == ')') && depth == 0) break;
      if (c == '(') ++depth;
      if (c == ')') --depth;
      argument += c;
    }
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    found.emplace_back(line, argument);
  }
  return found;
}

TEST(ErrorCatalogue, EachCodeOnceWithItsText) {
  std::set<int> seen;
  int previous = 0;
  for (const ErrorCatalogueEntry& entry : errorCatalogue()) {
    EXPECT_GT(entry.code, previous) << "catalogue not in increasing order at " << entry.code;
    EXPECT_TRUE(seen.insert(entry.code).second) << "code twice: " << entry.code;
    EXPECT_FALSE(entry.text.empty()) << entry.code;
    previous = entry.code;
  }
  std::vector<std::string> problems;
  const std::map<std::string, int> names = headerEnumerators(problems);
  EXPECT_GE(names.size(), 60U);
  std::map<int, std::string> byNumber;
  for (const auto& [name, code] : names) {
    EXPECT_TRUE(seen.count(code)) << name << " = " << code << " is not in the catalogue";
    const auto [it, fresh] = byNumber.emplace(code, name);
    EXPECT_TRUE(fresh) << code << " named twice: " << it->second << " and " << name;
  }
  for (const std::string& p : problems) ADD_FAILURE() << p;
  // Spot checks that the enumerators carry the catalogue's numbers and texts.
  ErrorHeap heap(std::cout);
  EXPECT_EQ(heap.errorMessage(errc::kNoFrameConversionChain),
            "Required frame conversion cannot be implemented with given cell conversions.");
  EXPECT_EQ(heap.errorMessage(errc::kJplUnsupportedDe), "Unsupported JPLDE is specified for SetDE2.");
  EXPECT_EQ(heap.errorMessage(errc::kEccentricityFromXiEta),
            "Solving for eccentricity failed, due to invalid xi and eta.");
}

// Every raiseError in src/ names its code as errc::k...; a number or a
// constant of the file's own is refused, and so is a local definition of an
// error code. A routine that passes on a code it was given (a parameter
// named "code") is allowed.
TEST(ErrorCatalogue, SourcesRaiseOnlyCatalogueEnumerators) {
  std::vector<std::string> problems;
  const std::map<std::string, int> names = headerEnumerators(problems);
  const std::regex errcName(R"(errc::(k\w+))");
  const std::regex bareConstant(R"((^|[^:\w])(k[A-Z]\w*))");
  const std::regex localCode(R"(constexpr\s+int\s+(k\w*(Err|Error)\w*)\s*=\s*\d+)");
  int raises = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kSources)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string file = fs::relative(entry.path(), kSources).string();
    const std::string text = readAll(entry.path());
    for (const auto& [line, argument] : raisedCodes(text)) {
      const std::string where = file + ":" + std::to_string(line) + " raiseError(" + argument + ", ...)";
      if (argument.find("int code") != std::string::npos) continue;  // the declaration and definition
      ++raises;
      std::smatch m;
      bool named = false;
      for (std::sregex_iterator it(argument.begin(), argument.end(), errcName), last; it != last; ++it) {
        named = true;
        if (!names.count((*it)[1])) problems.push_back(where + ": " + (*it)[1].str() + " is no enumerator");
      }
      if (std::regex_search(argument, m, bareConstant)) problems.push_back(where + ": local constant " + m[2].str());
      if (!named && argument != "code") problems.push_back(where + ": not an errc:: enumerator (a number?)");
    }
    if (file != "core/error_heap.h") {
      for (std::sregex_iterator it(text.begin(), text.end(), localCode), last; it != last; ++it) {
        problems.push_back(file + ": local error code " + (*it)[1].str());
      }
    }
  }
  EXPECT_GT(raises, 50);
  for (const std::string& p : problems) ADD_FAILURE() << p;
}

// The checker itself: what it accepts and refuses.
TEST(ErrorCatalogue, TheScanFindsEachFormOfCall) {
  const auto calls = raisedCodes("a\nheap.raiseError(errc::kMemory, \"x\");\nheap_->raiseError(x.size() == 1 ? "
                                 "errc::kA : errc::kB, sub);\nraiseError(1005, s);\nraiseError(kLocal);");
  ASSERT_EQ(calls.size(), 4U);
  EXPECT_EQ(calls[0], std::make_pair(2, std::string("errc::kMemory")));
  EXPECT_EQ(calls[1].second, "x.size() == 1 ? errc::kA : errc::kB");
  EXPECT_EQ(calls[2].second, "1005");
  EXPECT_EQ(calls[3].second, "kLocal");
}

}  // namespace
}  // namespace kesta
