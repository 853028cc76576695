// The dependencies between the layers of the library are declared once, in
// the kesta_library(<layer> DEPENDS ...) lines of src/CMakeLists.txt, which
// also drive the linker. Each line lists exactly the layers that its layer's
// files include. This test reads every #include "kesta/<layer>/..." of every
// source and header under src/ and holds the two equal: an include of a
// layer its layer does not list fails (also one the linker would reach
// through another layer, or a header-only use it cannot see), and so does a
// listed layer that no include uses (the declaration stays true).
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

// Layer -> the layers its kesta_library line lists, and itself (a layer may
// always include its own headers), from the lines of a CMake text.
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

// A declared edge that no file of its layer uses.
struct UnusedEdge {
  std::string layer;
  std::string dependency;
  bool operator<(const UnusedEdge& o) const {
    return layer != o.layer ? layer < o.layer : dependency < o.dependency;
  }
  bool operator==(const UnusedEdge&) const = default;
};

struct LayerCheck {
  std::vector<Violation> violations;  // includes of a layer the layer does not list
  std::vector<UnusedEdge> unused;     // listed layers that no include uses
};

// Compares the includes of "kesta/<layer>/..." in the files of each
// src/<layer>/ with `declared` (from declaredLayers): an include of another
// layer that is not listed, or from a folder that is not a declared layer,
// is a violation; a listed layer other than itself that no file of the layer
// includes is an unused edge.
LayerCheck checkLayers(const fs::path& sourceRoot, const std::map<std::string, std::set<std::string>>& declared) {
  LayerCheck check;
  std::map<std::string, std::set<std::string>> used;
  const std::regex include(R"(^\s*#\s*include\s*[<"]kesta/([A-Za-z_0-9]+)/([^">]+)[">])");
  for (const auto& entry : fs::recursive_directory_iterator(sourceRoot)) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp") continue;
    const fs::path relative = fs::relative(entry.path(), sourceRoot);
    if (relative.begin() == relative.end()) continue;
    const std::string layer = relative.begin()->string();
    const auto uses = declared.find(layer);
    std::ifstream in(entry.path());
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
      std::smatch match;
      if (!std::regex_search(text, match, include)) continue;
      used[layer].insert(match[1].str());
      if (uses == declared.end() || !uses->second.contains(match[1].str())) {
        check.violations.push_back({relative.string(), number, "kesta/" + match[1].str() + "/" + match[2].str()});
      }
    }
  }
  for (const auto& [layer, dependencies] : declared) {
    for (const std::string& dependency : dependencies) {
      if (dependency == layer) continue;
      const auto found = used.find(layer);
      if (found == used.end() || !found->second.contains(dependency)) check.unused.push_back({layer, dependency});
    }
  }
  return check;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Layering, TheDeclaredEdgesAreExactlyTheIncludedLayers) {
  const auto declared = declaredLayers(slurp(kSourceRoot / "CMakeLists.txt"));
  // The declaration is read, not guessed: the layers from core to app.
  ASSERT_GE(declared.size(), 15u);
  ASSERT_TRUE(declared.contains("core"));
  EXPECT_EQ(declared.at("core"), std::set<std::string>{"core"});
  EXPECT_EQ(declared.at("formats"), (std::set<std::string>{"formats", "time", "core"}));
  EXPECT_TRUE(declared.at("app").contains("core"));
  const LayerCheck check = checkLayers(kSourceRoot, declared);
  for (const Violation& v : check.violations) {
    ADD_FAILURE() << "src/" << v.file << ":" << v.line << " includes " << v.included
                  << ", a layer that its layer does not list in src/CMakeLists.txt";
  }
  for (const UnusedEdge& e : check.unused) {
    ADD_FAILURE() << "src/CMakeLists.txt lets " << e.layer << " use " << e.dependency
                  << ", but no file under src/" << e.layer << "/ includes it";
  }
}

// The checker itself on a small tree: an upward include, an include of an
// undeclared layer, a file in an undeclared folder and an include of a layer
// two steps down that is not listed are reported; a listed and a same-layer
// include are not. A listed layer that nothing includes is an unused edge,
// also for a layer without files.
TEST(Layering, TheCheckerReportsUndeclaredIncludesAndUnusedEdges) {
  const fs::path root = fs::temp_directory_path() / ("kesta_layering_" + std::to_string(::getpid()));
  fs::remove_all(root);
  for (const char* folder : {"low", "mid", "high", "stray"}) fs::create_directories(root / folder);
  std::ofstream(root / "low" / "a.h") << "#pragma once\n#include \"kesta/low/b.h\"\n"
                                      << "#include \"kesta/high/c.h\"\n";
  std::ofstream(root / "mid" / "m.h") << "#pragma once\n#include <kesta/low/a.h>\n";
  std::ofstream(root / "high" / "c.cpp") << "#include <vector>\n#include \"kesta/mid/m.h\"\n"
                                         << "  #  include \"kesta/nowhere/d.h\"\n"
                                         << "#include \"kesta/low/a.h\"\n";
  std::ofstream(root / "stray" / "e.cpp") << "#include \"kesta/low/a.h\"\n";
  const auto declared = declaredLayers(
      "kesta_library(low)\n"
      "kesta_library(mid DEPENDS low)\n"
      "kesta_library(high DEPENDS mid unusedlayer)\n"
      "  kesta_library(empty DEPENDS low)\n");
  const LayerCheck check = checkLayers(root, declared);
  std::set<std::string> found;
  for (const Violation& v : check.violations) found.insert(v.file + ":" + std::to_string(v.line));
  EXPECT_EQ(found, (std::set<std::string>{"low/a.h:3", "high/c.cpp:3", "high/c.cpp:4", "stray/e.cpp:1"}));
  const std::set<UnusedEdge> unused(check.unused.begin(), check.unused.end());
  EXPECT_EQ(unused, (std::set<UnusedEdge>{{"high", "unusedlayer"}, {"empty", "low"}}));
  fs::remove_all(root);
}

}  // namespace
