// The data context: its lookups give what the run state's lookups give, bit
// for bit; each table loads on first use, once, and a missing or damaged
// file fails only the use of its own table, every time it is used. The
// command line's context refuses a second thread.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kesta/context/data_context.h"
#include "kesta/context/run_context.h"
#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/core/stop.h"
#include "kesta/jplde/jpl_ephemeris.h"
#include "kesta/orientation/orientation.h"
#include "kesta/time/leap_eop.h"
#include "support/scratch_path.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;

bool shippedData() { return fs::exists(std::string(kDefaultDataDirectory) + data_file::kEarthOrientation); }

bool sameBits(const EopValues& a, const EopValues& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// UTC MJDs across the shipped EOP table: row dates, fractions of a day, the
// first and last rows, around the leap second of 2017-01-01 (the table's
// first day), and dates just outside.
TEST(DataContextLookups, EopAndTaiMinusUtcAreThoseOfSyncEopAndSyncLeap) {
  if (!shippedData()) GTEST_SKIP() << "KESTA/files not present";
  DataContext data;
  std::ostringstream console;
  RunContext context(console);  // lookups of the run state over its own data
  EarthOrientationTables& tables = context.earthOrientation();
  const double first = data.eopTable().rows().front().mjd;
  const double last = data.eopTable().rows().back().mjd;
  for (double mjd : {first, first + 1e-9, first + 0.25, 57754.999999, 58000.0, 58849.5, 59215.375,
                     59274.0 + 1.0 / 3.0, last - 0.5, last}) {
    SCOPED_TRACE(mjd);
    const std::optional<EopValues> values = data.eop(mjd);
    ASSERT_TRUE(values.has_value());
    EXPECT_TRUE(sameBits(*values, tables.syncEOP(mjd)));
    tables.syncLeap(mjd);
    ASSERT_TRUE(data.taiMinusUtc(mjd).has_value());
    EXPECT_EQ(*data.taiMinusUtc(mjd), tables.taiMinusUtc());
  }
  for (double outside : {first - 1e-6, last + 1e-6, 0.0}) {
    EXPECT_FALSE(data.eop(outside).has_value()) << outside;
  }
  // The leap table starts in 1972: TAI - UTC is 37 s from 2017 on, none before 1972.
  EXPECT_EQ(data.taiMinusUtc(59000.0), 37);
  EXPECT_FALSE(data.taiMinusUtc(41000.0).has_value());
  EXPECT_EQ(context.errorHeap().errorCode(), 0);
}

// A table of two rows across a leap second whose UT1 - UTC carries the
// step: UT1 - TAI is interpolated, as syncEOP does.
TEST(DataContextLookups, LeapSecondBetweenRowsAsSyncEop) {
  std::ostringstream messages;
  ErrorHeap heap(messages);
  FileUnitRegistry units(heap, messages);
  EarthOrientationTables tables(heap, units);
  const std::array<std::array<double, 4>, 2> eop{{{57753.0, 0.1, 0.2, -0.4}, {57754.0, 0.1, 0.2, 0.59}}};
  const std::array<std::array<double, 5>, 2> leap{{{0, 2015, 7, 1, 36}, {0, 2017, 1, 1, 37}}};
  tables.setEOPList(2, eop);
  tables.setLeapList(2, leap);
  for (double mjd : {57753.0, 57753.25, 57753.9, 57754.0}) {
    SCOPED_TRACE(mjd);
    const auto values = eopValuesAt(tables.eopTable(), tables.leapTable(), mjd);
    ASSERT_TRUE(values.has_value());
    EXPECT_TRUE(sameBits(*values, tables.syncEOP(mjd)));
  }
  EXPECT_NEAR(eopValuesAt(tables.eopTable(), tables.leapTable(), 57753.5)->ut1MinusUtc, -0.405, 1e-12);
}

class MissingData : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string directory() const { return dir_.string() + "/"; }

  // The path named by the DataFileError of `use`, or "" when none is thrown.
  template <class Use>
  static std::string failingPath(Use use) {
    try {
      use();
    } catch (const DataFileError& error) {
      return error.path();
    }
    return "";
  }

  fs::path dir_ = test_support::scratchPath("kesta_missing_data");
};

TEST_F(MissingData, EachTableFailsOnItsOwnUseEveryTimeAndNothingAtConstruction) {
  const auto data = std::make_shared<const DataContext>(directory());
  std::ostringstream console;
  RunContext context(data, console);  // reads nothing
  struct Case {
    const char* table;
    std::function<void()> use;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"EOP", [&] { data->eop(59000.0); }, directory() + data_file::kEarthOrientation},
      {"leap via run context", [&] { context.earthOrientation().syncLeap(59000.0); },
       directory() + data_file::kEarthOrientation},
      {"nutation", [&] { data->nutation(); }, directory() + data_file::kNutation},
      {"gravity", [&] { context.gravityCoefficients(); }, directory() + data_file::kGravity},
      {"planetary header", [&] { data->planetaryHeader(); }, directory() + data_file::kPlanetaryEphemeris},
      {"planetary reader", [&] { context.planetaryEphemeris().open(); },
       directory() + data_file::kPlanetaryEphemeris},
      {"density profile", [&] { data->densityProfiles().file(data->densityProfileDirectory() + "x.txt"); },
       data->densityProfileDirectory() + "x.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(failingPath(c.use), c.file);
    EXPECT_EQ(failingPath(c.use), c.file) << "the second use fails alike";
  }
  EXPECT_EQ(failingPath([&] { data->loadAll(); }), directory() + data_file::kEarthOrientation);
  EXPECT_EQ(console.str(), "");
}

// A file damaged in the copy fails only its own table; the EOP load's
// message carries the reader's error text and note.
TEST_F(MissingData, ADamagedEopFileFailsTheEopTableOnly) {
  if (!shippedData()) GTEST_SKIP() << "KESTA/files not present";
  for (const char* name : {data_file::kLeapSeconds, data_file::kNutation}) {
    fs::copy_file(std::string(kDefaultDataDirectory) + name, directory() + name);
  }
  std::ofstream(directory() + data_file::kEarthOrientation)
      << " FORMAT(3(I4),I7,2(F11.6),2(F12.7))\n2017   1   1  57754   0.080406   0.263110   0.5912977\n"
         "2017   1   3  57756   0.080325   0.264049   0.5889489\n";
  const DataContext data(directory());
  EXPECT_NO_THROW(data.nutation());
  try {
    data.eop(57754.5);
    ADD_FAILURE() << "no error";
  } catch (const DataFileError& error) {
    EXPECT_EQ(error.path(), directory() + data_file::kEarthOrientation);
    EXPECT_NE(std::string(error.what()).find("line 3: row of MJD 57756 follows the row of MJD 57754"),
              std::string::npos)
        << error.what();
  }
}

// Tables are loaded once and shared: every run context over one data
// context sees the same objects.
TEST(DataContextSharing, RunContextsOverOneDataContextShareItsTables) {
  if (!shippedData()) GTEST_SKIP() << "KESTA/files not present";
  const auto data = std::make_shared<const DataContext>();
  std::ostringstream console;
  RunContext a(data, console);
  RunContext b(data, console);
  EXPECT_EQ(&a.nutation(), &b.nutation());
  EXPECT_EQ(&a.gravityCoefficients(), &data->gravity());
  a.earthOrientation().syncEOP(59000.0);
  b.earthOrientation().syncEOP(59100.0);
  EXPECT_EQ(a.earthOrientation().sharedEopTable(), b.earthOrientation().sharedEopTable());
  EXPECT_NE(a.earthOrientation().ut1MinusUtc(), b.earthOrientation().ut1MinusUtc()) << "lookup state is per context";
  EXPECT_EQ(&a.planetaryEphemeris().header(), &b.planetaryEphemeris().header());
  EXPECT_EQ(&a.planetaryEphemeris().header(), data->planetaryHeader().get());
  EXPECT_NE(&a.planetaryEphemeris(), &b.planetaryEphemeris());
}

TEST(DefaultRunContext, RefusesASecondThread) {
  RunContext& mine = defaultRunContext();  // this thread owns it from now on
  EXPECT_EQ(&defaultRunContext(), &mine);
  std::string message;
  std::thread other([&] {
    try {
      defaultRunContext();
    } catch (const std::logic_error& error) {
      message = error.what();
    }
  });
  other.join();
  EXPECT_NE(message.find("defaultRunContext() used from a thread other than"), std::string::npos) << message;
  EXPECT_EQ(&defaultRunContext(), &mine) << "the owner keeps using it";
}

}  // namespace
}  // namespace kesta
