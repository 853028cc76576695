// The published SGP4 verification set (Vallado et al., AIAA 2006-6753):
// SGP4-VER.TLE run with WGS-72 in the improved mode must reproduce
// tcppver.out to 1 mm and 1 mm/s at every listed time, and end the same
// objects at the same times with the model error the published code reports.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/tle/verification.h"

namespace kesta::tle {
namespace {

struct Block {
  long satNum = 0;
  std::vector<std::array<double, 7>> states;
  std::string errorLine;
};

// Blocks of "<satNum> xx" followed by state lines (extra columns ignored).
std::vector<Block> readBlocks(std::istream& in) {
  std::vector<Block> blocks;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find(" xx") != std::string::npos) {
      blocks.push_back({std::stol(line), {}, {}});
      continue;
    }
    if (line.rfind("# *** error", 0) == 0) {
      blocks.back().errorLine = line;
      continue;
    }
    std::istringstream fields(line);
    std::array<double, 7> s{};
    for (double& x : s) fields >> x;
    if (fields && !blocks.empty()) blocks.back().states.push_back(s);
  }
  return blocks;
}

TEST(Sgp4Verification, PublishedSetWithWgs72Improved) {
  std::ifstream tle(KESTA_TEST_FIXTURES "/tle/SGP4-VER.TLE");
  std::ifstream expectedFile(KESTA_TEST_FIXTURES "/tle/tcppver.out");
  ASSERT_TRUE(tle && expectedFile);
  std::ostringstream out;
  const VerificationSummary summary = runVerification(tle, out, 72);
  std::istringstream ours(out.str());
  const std::vector<Block> got = readBlocks(ours);
  const std::vector<Block> expected = readBlocks(expectedFile);
  EXPECT_EQ(summary.objects, 33);
  ASSERT_EQ(got.size(), expected.size());

  // Objects whose run ends on a model error: satellite, time (min), code.
  // The times and codes are those of the published output and of python-sgp4
  // run on the same file. Object 33334 fails at initialisation; the single
  // line tcppver.out prints for it repeats the previous object's last state
  // (the published driver prints its buffers whatever the error), so no
  // state of it is compared.
  const std::map<long, std::string> errorEndings = {
      {22312, "# *** error: t:= 494.202867 *** code =   1"},
      {28350, "# *** error: t:= 1560.000000 *** code =   1"},
      {28872, "# *** error: t:= 55.000000 *** code =   6"},
      {29141, "# *** error: t:= 440.000000 *** code =   6"},
      {33333, "# *** error: t:= 25.000000 *** code =   4"},
      {33334, "# *** error: t:= 0.000000 *** code =   3"},
  };
  int compared = 0;
  for (std::size_t b = 0; b < got.size(); ++b) {
    SCOPED_TRACE("object " + std::to_string(got[b].satNum));
    ASSERT_EQ(got[b].satNum, expected[b].satNum);
    const auto ending = errorEndings.find(got[b].satNum);
    const bool lastBlock = b + 1 == got.size();  // second 20413: decays at 1844345 min
    if (ending != errorEndings.end()) {
      EXPECT_EQ(got[b].errorLine, ending->second);
    } else if (lastBlock) {
      EXPECT_EQ(got[b].errorLine, "# *** error: t:= 1844345.000000 *** code =   6");
    } else {
      EXPECT_EQ(got[b].errorLine, "");
    }
    if (got[b].satNum == 33334) {
      EXPECT_TRUE(got[b].states.empty());
      continue;
    }
    ASSERT_EQ(got[b].states.size(), expected[b].states.size());
    for (std::size_t i = 0; i < got[b].states.size(); ++i) {
      const auto& g = got[b].states[i];
      const auto& e = expected[b].states[i];
      EXPECT_EQ(g[0], e[0]) << "line " << i;
      for (int k = 1; k <= 6; ++k) EXPECT_NEAR(g[k], e[k], 1.0e-6) << "line " << i << " column " << k;
      ++compared;
    }
  }
  EXPECT_EQ(compared, summary.states);
}

}  // namespace
}  // namespace kesta::tle
