// The settings checks of the ephemeris reader for library users, reported
// through the error heap.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "kesta/core/error_heap.h"
#include "kesta/jplde/jpl_ephemeris.h"
#include "synthetic_ephemeris.h"

namespace kesta {
namespace {

using testing::ScratchDirectory;
using testing::SyntheticEphemeris;

// Each test gets a new scratch directory holding a freshly written synthetic ephemeris, and `out_`
// collects whatever any heap or ephemeris prints.
class SettingsChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = (dir_.path() / "de.bin").string();
    // The accepted cases pass this real path as the name, so it must fit the 80-character limit
    // that the 81-character case breaks.
    ASSERT_LE(file_.size(), 80u);
    SyntheticEphemeris{}.write(file_);
  }
  ScratchDirectory dir_;
  std::string file_;
  std::ostringstream out_;
};

TEST_F(SettingsChecks, InitDEChecksInOrder) {
  struct Case {
    const char* what;
    std::string name;
    int recl;
    std::optional<int> ksize, fsizer;
    int code;  // 0: accepted
  };
  const std::string longName = std::string(81, 'x');
  const std::string missing = (dir_.path() / "absent.bin").string();
  // Apart from the first row, each failing row passes every earlier check and breaks one later
  // check. The first row breaks both the size check and the name check, and code 4015 shows that
  // the sizes are checked first.
  const Case cases[] = {
      {"neither size given (checked before the name)", longName, 7, std::nullopt, std::nullopt, 4015},
      {"81-character name", longName, 4, 2036, 3, 4010},
      {"missing file", missing, 4, 2036, 3, 4011},
      {"record-length unit 2", file_, 2, 2036, 3, 4012},
      {"KSIZE 1000", file_, 4, 1000, 3, 4013},
      {"FSIZER 0", file_, 4, 2036, 0, 4014},
      {"FSIZER 4", file_, 1, 652, 4, 4014},
      {"FSIZER 3 without KSIZE", file_, 4, std::nullopt, 3, 4016},
      {"KSIZE alone (FSIZER taken as 3)", file_, 4, 1456, std::nullopt, 0},
      {"FSIZER 2 alone", file_, 1, std::nullopt, 2, 0},
      {"trailing blanks beyond 80 characters are not part of the name", file_ + std::string(60, ' '), 4,
       2036, 1, 0},
  };
  for (const auto& c : cases) {
    // A new heap and a new ephemeris for each case, so that an error or an initialised state from
    // one row cannot reach the next.
    ErrorHeap heap(out_);
    JplEphemeris eph(file_, out_);
    // Only `c.name` is checked here; the path given to the constructor plays no part in the
    // expected codes.
    eph.initDE(heap, c.name, c.recl, c.ksize, c.fsizer);
    EXPECT_EQ(heap.errorCode(), c.code) << c.what;
    EXPECT_EQ(eph.initialised(), c.code == 0) << c.what;
    // Checked out on success; left in the chain on failure.
    EXPECT_EQ(heap.depth(), c.code == 0 ? 0 : 1) << c.what;
    EXPECT_FALSE(eph.isOpen()) << c.what;  // the checks never read the file
  }
}

TEST_F(SettingsChecks, SetDE2AcceptsDe405Or430Or406) {
  struct Case {
    int de;
    std::string name;
    int code;
  };
  // Code 4011 comes from the inner name check, which is why that row expects two routines still in
  // the chain.
  const Case cases[] = {
      {405, file_, 0},
      {430, file_, 0},
      {406, file_, 0},
      {440, file_, 4021},
      {405, (dir_.path() / "absent.bin").string(), 4011},
  };
  for (const auto& c : cases) {
    ErrorHeap heap(out_);
    JplEphemeris eph(file_, out_);
    eph.SetDE2(heap, c.name, c.de);
    EXPECT_EQ(heap.errorCode(), c.code) << c.de;
    EXPECT_EQ(eph.initialised(), c.code == 0) << c.de;
    // A failure of the inner check keeps both routines in the chain.
    EXPECT_EQ(heap.depth(), c.code == 0 ? 0 : (c.code == 4011 ? 2 : 1)) << c.de;
  }
}

TEST_F(SettingsChecks, CheckedPVDERequiresASuccessfulInitialisation) {
  ErrorHeap heap(out_);
  JplEphemeris eph(file_, out_);
  StateVector6 pv;
  // The sentinel 4.5 shows that a rejected call writes nothing to `pv`.
  pv.fill(4.5);
  eph.checkedPVDE(heap, 2451545.0, 10, 3, pv);
  EXPECT_EQ(heap.errorCode(), 4017);
  EXPECT_EQ(pv, (StateVector6{4.5, 4.5, 4.5, 4.5, 4.5, 4.5}));
  EXPECT_FALSE(eph.isOpen());

  ErrorHeap fresh(out_);
  eph.SetDE2(fresh, file_, 405);
  ASSERT_FALSE(fresh.pending());
  StateVector6 expected{};
  // The unchecked `PVDE` supplies the reference, so a successful checked call must reproduce it
  // exactly.
  eph.PVDE(2451545.0, 10, 3, expected);
  eph.checkedPVDE(fresh, 2451545.0, 10, 3, pv);
  EXPECT_FALSE(fresh.pending());
  EXPECT_EQ(fresh.depth(), 0);
  EXPECT_EQ(pv, expected);
}

}  // namespace
}  // namespace kesta
