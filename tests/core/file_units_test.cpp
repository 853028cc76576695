// The file-unit registry and the text-file utilities.

#include "kesta/core/file_units.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(KESTA_TEST_FIXTURES) + "/core/";

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FileUnitsTest : public ::testing::Test {
 protected:
  std::ostringstream out;
  ErrorHeap heap{out};
  FileUnitRegistry units{heap, out};
  fs::path dir;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("kesta_core_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Creates a file with the text and returns its path.
  std::string make(const std::string& name, const std::string& text = "x\n") {
    const fs::path path = dir / name;
    std::ofstream(path) << text;
    return path.string();
  }
  std::string take() {
    std::string text = out.str();
    out.str("");
    return text;
  }
};

TEST_F(FileUnitsTest, UnitsAreTheFirstFreeFromTheirBase) {
  EXPECT_EQ(units.requestUnit(100), 100);  // empty registry
  const FILE a = units.newFile(make("a.txt"));
  const FILE b = units.newFile(make("b.txt") + "   ");  // trailing blanks are not part of the name
  EXPECT_EQ(a.unit, 100);
  EXPECT_EQ(b.unit, 101);
  EXPECT_EQ(b.name, (dir / "b.txt").string());
  units.closeUnit(100);
  const FILE c = units.newFile(make("c.txt"));
  EXPECT_EQ(c.unit, 100);  // freed units are handed out again

  FILE scratch;
  scratch.name = (dir / "scratch.tmp").string();
  scratch.mayCreate = true;
  scratch.temporary = true;
  scratch.open(units);
  EXPECT_EQ(scratch.unit, 300);

  EXPECT_EQ(units.requestUnit(100), 102);
  EXPECT_EQ(units.requestUnit(10000), 10000);  // a large base is the only candidate
  EXPECT_EQ(units.requestUnit(9999), 9999);
  ASSERT_EQ(units.entries().size(), 3u);  // in the order opened
  EXPECT_EQ(units.entries()[0].unit, 101);
  EXPECT_EQ(units.entries()[1].unit, 100);
  EXPECT_EQ(units.entries()[2].unit, 300);
  EXPECT_TRUE(units.entries()[2].temporary);
  EXPECT_FALSE(heap.pending());
  EXPECT_EQ(heap.depth(), 0);  // every operation checked out
  EXPECT_EQ(take(), "");
}

TEST_F(FileUnitsTest, HundredOpenFilesIsTheLimit) {
  for (int k = 0; k < FileUnitRegistry::kMaxOpenFiles; ++k) {
    const FILE f = units.newFile(make(std::to_string(k) + ".txt"));
    ASSERT_EQ(f.unit, 100 + k);
  }
  EXPECT_FALSE(heap.pending());
  const FILE extra = units.newFile(make("extra"));
  EXPECT_EQ(heap.errorCode(), errc::kFileUnitsFull);
  EXPECT_EQ(extra.unit, -1);
  EXPECT_EQ(units.entries().size(), 100u);
  heap.reportErrors();
  EXPECT_EQ(take(),
            " Current calling chain: opfi>rqfu.\n"
            " Errors detected:\n"
            " - Error code: 4018\n"
            " - Error message: Cannot request new FileUnit since maximum files are opened.\n");
}

TEST_F(FileUnitsTest, OpeningAnOpenedFileOnlyWarns) {
  const std::string path = make("eop.txt");
  const FILE first = units.newFile(path);
  ASSERT_EQ(first.unit, 100);
  // The same file under another spelling of its path.
  const FILE again = units.newFile((dir / ".." / dir.filename() / "eop.txt").string());
  EXPECT_EQ(again.unit, -1);
  EXPECT_EQ(units.entries().size(), 1u);
  EXPECT_EQ(take(), "WARNING[opfi]: Opening an opened file is attempted and will be ignored.\n");
  EXPECT_FALSE(heap.pending());
  EXPECT_EQ(heap.depth(), 0);
}

TEST_F(FileUnitsTest, MissingFileIsRefusedUnlessItMayBeCreated) {
  const std::string missing = (dir / "missing.txt").string();
  const FILE created = units.newFile(missing, true);
  EXPECT_EQ(created.unit, 100);
  EXPECT_TRUE(fs::exists(missing));
  units.closeUnit(created.unit);
  EXPECT_TRUE(fs::exists(missing));  // an ordinary file is kept

  const FILE refused = units.newFile((dir / "absent.txt").string());
  EXPECT_EQ(refused.unit, -1);
  EXPECT_EQ(heap.errorCode(), errc::kOpenInexistentFile);
  EXPECT_TRUE(units.entries().empty());
  EXPECT_EQ(heap.callingChain(), "opfi.");  // the failing routine stays on the heap
  EXPECT_EQ(take(), "");
}

TEST_F(FileUnitsTest, RefusedConnectionKeepsTheRegistryEntry) {
  const FILE f = units.newFile((dir / "no_such_dir" / "out.txt").string(), true);
  EXPECT_EQ(heap.errorCode(), errc::kCannotOpenFile);
  EXPECT_EQ(f.unit, 100);
  ASSERT_EQ(units.entries().size(), 1u);
  EXPECT_EQ(units.entries()[0].unit, 100);
  EXPECT_FALSE(units.isConnected(100));
}

TEST_F(FileUnitsTest, ClosingTwiceAndClosingUnknownUnits) {
  const FILE f = units.newFile(make("a.txt"));
  units.closeUnit(f.unit);
  EXPECT_EQ(take(), "");
  units.closeUnit(f.unit);
  units.closeUnit(555);
  EXPECT_EQ(take(),
            "WARNING[clfi]: Closing an unopened file is attempted and will be ignored.\n"
            "WARNING[clfi]: Closing an unopened file is attempted and will be ignored.\n");
  EXPECT_FALSE(heap.pending());

  // A unit connected outside the registry (a reader's own fixed unit).
  ASSERT_TRUE(units.connectFixedUnit(12, make("jpl.bin"), false));
  units.closeUnit(12);
  EXPECT_EQ(heap.errorCode(), errc::kUnitNotRegistered);
  EXPECT_EQ(heap.callingChain(), "clfi.");
  EXPECT_TRUE(units.isConnected(12));
  units.disconnectFixedUnit(12);
  EXPECT_FALSE(units.isConnected(12));
}

TEST_F(FileUnitsTest, TemporaryFileIsDeletedOnClose) {
  FILE scratch;
  scratch.name = (dir / "scratch.tmp").string();
  scratch.mayCreate = true;
  scratch.temporary = true;
  scratch.open(units);
  ASSERT_EQ(scratch.unit, 300);
  units.output(scratch.unit) << "work\n";
  EXPECT_TRUE(fs::exists(scratch.name));
  units.closeUnit(scratch.unit);
  EXPECT_FALSE(fs::exists(scratch.name));
  EXPECT_FALSE(heap.pending());
  EXPECT_TRUE(units.entries().empty());
}

TEST_F(FileUnitsTest, StreamsOfAUnit) {
  const std::string path =
      make("data.txt", "1 2 3\nsecond line that is longer than the new text\n");
  const FILE f = units.newFile(path);
  int a = 0, b = 0, c = 0;
  fortran::listRead(units.input(f.unit), {&a, &b, &c});
  EXPECT_EQ(a + b + c, 6);
  units.output(f.unit) << "new\n";  // writing replaces the whole content
  units.closeUnit(f.unit);
  EXPECT_EQ(slurp(path), "new\n");
  EXPECT_THROW(units.input(f.unit), std::logic_error);
}

TEST_F(FileUnitsTest, LinesThatHoldAValueAreCounted) {
  EXPECT_EQ(units.get_lines_num(kFixtures + "three_value_lines.txt"), 3);
  EXPECT_EQ(units.get_lines_num(make("empty.txt", "")), 0);
  EXPECT_EQ(units.get_lines_num(make("no_newline.txt", "a\n\n  b")), 2);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(units.get_lines_num("nowhere/list.txt  "), 0);
  EXPECT_EQ(take(),
            " Warning @subroutine get_lines_num\n"
            " File \"nowhere/list.txt\" does not exist.\n");
  EXPECT_FALSE(heap.pending());
}

TEST_F(FileUnitsTest, MatrixIsReadRowByRow) {
  // Two header lines (a blank line between them does not count), a row split
  // over two lines, a row with a value too many, a repeat count.
  const auto m = units.readMatrix(kFixtures + "matrix_3x3.txt", 3, 3, 2);
  EXPECT_EQ(m, (std::vector<double>{1.5, 2.5, 3.5, 4.5, 5.5, 6.5, -0.001, 7.0, 7.0}));

  struct Case {
    std::string file;
    int nRow, nCol, nSkip;
    const char* mentions;
  };
  const Case failures[] = {
      {kFixtures + "matrix_3x3.txt", 4, 3, 2, "end of file in row 4 of 4"},
      {kFixtures + "matrix_3x3.txt", 3, 3, 9, "end of file while skipping header line 7 of 9"},
      {kFixtures + "matrix_3x3.txt", 3, 3, 0, "row 1"},  // the header is not a number
      {kFixtures + "matrix_bad_value.txt", 2, 2, 0, "row 2"},
      {(dir / "missing.txt").string(), 1, 1, 0, "does not exist"},
  };
  for (const auto& c : failures) {
    try {
      units.readMatrix(c.file, c.nRow, c.nCol, c.nSkip);
      ADD_FAILURE() << "no error for " << c.mentions;
    } catch (const DataFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
      EXPECT_EQ(e.path(), c.file);
    }
  }
  EXPECT_FALSE(fs::exists(dir / "missing.txt"));  // not created by the attempt
  std::vector<double> wrongSize(5);
  EXPECT_THROW(units.readMatrix(kFixtures + "matrix_3x3.txt", 3, 3, wrongSize, 2),
               std::invalid_argument);
}

TEST_F(FileUnitsTest, MatrixIsWrittenWithTheLineFormat) {
  std::vector<double> m(20);
  for (std::size_t k = 0; k < m.size(); ++k) m[k] = static_cast<double>(k + 1) * 0.5;
  const std::string path = make("matrix.txt", std::string(500, 'z'));  // replaced
  units.writeMatrix(2, 10, m, path, "(7F8.3)");
  EXPECT_EQ(slurp(path),
            "   0.500   1.000   1.500   2.000   2.500   3.000   3.500\n"
            "   4.000   4.500   5.000\n"
            "   5.500   6.000   6.500   7.000   7.500   8.000   8.500\n"
            "   9.000   9.500  10.000\n");
  EXPECT_EQ(units.readMatrix(path, 2, 10), m);  // and reads back

  EXPECT_THROW(
      units.writeMatrix(1, 1, std::vector<double>{1.0}, (dir / "bad.txt").string(), "(7F8)"),
      fortran::FormatError);
  EXPECT_FALSE(fs::exists(dir / "bad.txt"));
  EXPECT_THROW(
      units.writeMatrix(1, 1, std::vector<double>{1.0}, (dir / "no" / "x.txt").string(), "(F8.3)"),
      DataFileError);
}


}  // namespace
}  // namespace kesta
