// The layers of the library use only the layers below them. The allowed
// dependencies come from the one place that declares them, the
// kesta_library(<layer> DEPENDS ...) lines of src/CMakeLists.txt (which the
// linker also enforces); this test reads every #include "kesta/<layer>/..."
// of every source and header under src/ and fails on one that names a layer
// its own layer may not use - a header-only use the linker cannot see.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(KESTA_REPO_DIR) / "src";

// Layer -> layers it may include (itself included), from the
// kesta_library lines of a CMake text.
std::map<std::string, std::set<std::string>> declaredLayers(const std::string& cmakeText) {
  std::map<std::string, std::set<std::string>> allowed;
  const std::regex call(R"(^\s*kesta_library\(\s*([A-Za-z_0-9]+)([^)]*)\))");
  std::istringstream lines(cmakeText);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (!std::regex_search(line, match, call)) continue;
    std::set<std::string>& uses = allowed[match[1].str()];
    uses.insert(match[1].str());
    std::istringstream words(match[2].str());
    std::string word;
    bool inDepends = false;
    while (words >> word) {
      if (word == "DEPENDS") {
        inDepends = true;
      } else if (inDepends) {
        uses.insert(word);
      }
    }
  }
  return allowed;
}

struct Violation {
  std::string file;
  int line;
  std::string included;
};

// Includes of "kesta/<layer>/..." in the files of src/<layer>/ that name a
// layer outside `allowed`, or one that is not declared at all.
std::vector<Violation> findViolations(const fs::path& sourceRoot,
                                      const std::map<std::string, std::set<std::string>>& allowed) {
  std::vector<Violation> violations;
  const std::regex include(R"(^\s*#\s*include\s*[<"]kesta/([A-Za-z_0-9]+)/([^">]+)[">])");
  for (const auto& entry : fs::recursive_directory_iterator(sourceRoot)) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp") continue;
    const fs::path relative = fs::relative(entry.path(), sourceRoot);
    if (relative.begin() == relative.end()) continue;
    const std::string layer = relative.begin()->string();
    const auto uses = allowed.find(layer);
    std::ifstream in(entry.path());
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
      std::smatch match;
      if (!std::regex_search(text, match, include)) continue;
      if (uses == allowed.end() || !uses->second.contains(match[1].str())) {
        violations.push_back({relative.string(), number, "kesta/" + match[1].str() + "/" + match[2].str()});
      }
    }
  }
  return violations;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Layering, EveryIncludeUnderSrcNamesAnAllowedLayer) {
  const auto allowed = declaredLayers(slurp(kSourceRoot / "CMakeLists.txt"));
  // The declaration is read, not guessed: the stack from core to app.
  ASSERT_GE(allowed.size(), 14u);
  ASSERT_TRUE(allowed.contains("core"));
  EXPECT_EQ(allowed.at("core"), std::set<std::string>{"core"});
  EXPECT_TRUE(allowed.at("app").contains("core"));
  for (const Violation& v : findViolations(kSourceRoot, allowed)) {
    ADD_FAILURE() << "src/" << v.file << ":" << v.line << " includes " << v.included
                  << ", a layer its layer may not use";
  }
}

// The checker itself on a small tree: an upward include, an include of an
// undeclared layer and a file in an undeclared folder are reported; a
// downward and a same-layer include are not.
TEST(Layering, TheCheckerReportsUpwardAndUndeclaredIncludes) {
  const fs::path root = fs::temp_directory_path() / ("kesta_layering_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "low");
  fs::create_directories(root / "high");
  fs::create_directories(root / "stray");
  std::ofstream(root / "low" / "a.h") << "#pragma once\n#include \"kesta/low/b.h\"\n"
                                      << "#include \"kesta/high/c.h\"\n";
  std::ofstream(root / "high" / "c.cpp") << "#include <vector>\n#include \"kesta/low/a.h\"\n"
                                         << "  #  include \"kesta/nowhere/d.h\"\n";
  std::ofstream(root / "stray" / "e.cpp") << "#include \"kesta/low/a.h\"\n";
  const auto allowed = declaredLayers("kesta_library(low)\nkesta_library(high DEPENDS low)\n");
  auto violations = findViolations(root, allowed);
  std::set<std::string> found;
  for (const Violation& v : violations) found.insert(v.file + ":" + std::to_string(v.line));
  EXPECT_EQ(found, (std::set<std::string>{"low/a.h:3", "high/c.cpp:3", "stray/e.cpp:1"}));
  fs::remove_all(root);
}

}  // namespace
