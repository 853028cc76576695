// The error heap: calling chain, pending error, catalogue, report texts.

#include "kesta/core/error_heap.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace kesta {
namespace {

class ErrorHeapTest : public ::testing::Test {
 protected:
  std::ostringstream out;
  ErrorHeap heap{out};

  // Output since the last call.
  std::string take() {
    std::string text = out.str();
    out.str("");
    return text;
  }
};

TEST_F(ErrorHeapTest, CallingChainRendering) {
  EXPECT_EQ(heap.callingChain(), "EMPTY!");
  heap.checkIn("seop");
  EXPECT_EQ(heap.callingChain(), "seop.");
  heap.checkIn("opfi");
  heap.checkIn("rqfu");
  EXPECT_EQ(heap.callingChain(), "seop>opfi>rqfu.");

  ErrorHeap other(out);
  other.checkIn(" ab ");    // leading blank of the whole chain dropped, inner blanks kept
  other.checkIn("mxv");     // short subnames are blank-padded to 4
  other.checkIn("abcdef");  // and long ones cut to 4
  EXPECT_EQ(other.callingChain(), "ab >mxv >abcd.");
  EXPECT_EQ(other.checkOut("abcdXX"), 2);  // compared over the first 4 characters
  EXPECT_EQ(other.checkOut("mxv "), 1);
  EXPECT_EQ(take(), "");
}

TEST_F(ErrorHeapTest, ReportOfAnErrorRaisedTwoRoutinesDown) {
  heap.checkIn("seop");
  heap.checkIn("opfi");
  heap.checkIn("rqfu");
  heap.raiseError(errc::kFileUnitsFull, "rqfu");
  EXPECT_EQ(take(), "");  // raising prints nothing
  EXPECT_TRUE(heap.pending());
  heap.reportErrors();
  EXPECT_EQ(take(),
            " Current calling chain: seop>opfi>rqfu.\n"
            " Errors detected:\n"
            " - Error code: 4018\n"
            " - Error message: Cannot request new FileUnit since maximum files are opened.\n");

  // The next check-in reports, then pushes as usual.
  heap.checkIn("clfi");
  EXPECT_EQ(take(),
            " Current calling chain: seop>opfi>rqfu.\n"
            " Errors detected:\n"
            " - Error code: 4018\n"
            " - Error message: Cannot request new FileUnit since maximum files are opened.\n"
            "  >> Emergent abort due to an unexpected error upon check-in! \n");
  EXPECT_EQ(heap.depth(), 4);
  EXPECT_EQ(heap.callingChain(), "seop>opfi>rqfu>clfi.");
}

TEST_F(ErrorHeapTest, LocationLinesAppearOnlyWhenGiven) {
  struct Case {
    std::optional<int> line;
    std::optional<std::string_view> file;
    const char* tail;  // what follows the message line
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, ""},
      {0, "", ""},
      {std::nullopt, "eop.f90", " Approximate error location:\n - File: eop.f90\n"},
      {42, std::nullopt, " Approximate error location:\n - Line: 42\n"},
      {7, "a b.f90   ", " Approximate error location:\n - File: a b.f90\n - Line: 7\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream text;
    ErrorHeap h(text);
    h.raiseError(1, "test", c.line, c.file);
    h.reportErrors();
    EXPECT_EQ(text.str(),
              std::string(" Current calling chain: EMPTY!\n Errors detected:\n - Error code: 1\n"
                          " - Error message: No error actually occurred. It is a test error.\n") +
                  c.tail);
  }
  // A later raise without location keeps the earlier location (never cleared).
  heap.raiseError(20, "x", 12, "first.f90");
  heap.raiseError(4005, "opfi");
  heap.reportErrors();
  EXPECT_NE(take().find(" - File: first.f90\n - Line: 12\n"), std::string::npos);
  // Texts are cut at 200 characters.
  heap.raiseError(4005, "opfi", std::nullopt, std::string(250, 'f'));
  EXPECT_EQ(heap.errorFile(), std::string(200, 'f'));
}

TEST_F(ErrorHeapTest, NoteIsAppendedToEveryLaterMessage) {
  heap.addErrorNote("gravityModel   ");
  heap.raiseError(errc::kKeywordNotFound, "gkey");
  heap.reportErrors();
  EXPECT_NE(
      take().find(" - Error message: Cannot find the requested keyword in input. gravityModel\n"),
      std::string::npos);
  heap.raiseError(errc::kCannotReadFile, "rdfl");
  heap.reportErrors();
  EXPECT_NE(
      take().find(" - Error message: Cannot read file due to unspecific cause. gravityModel\n"),
      std::string::npos);
  heap.addErrorNote(std::string(300, 'n'));
  EXPECT_EQ(heap.errorNote(), " " + std::string(199, 'n'));
}

TEST_F(ErrorHeapTest, HeapOverflowAtTheHundredAndFirstCheckIn) {
  std::string chain;
  for (int k = 0; k < ErrorHeap::kMaxDepth; ++k) {
    char name[5];
    std::snprintf(name, sizeof name, "s%03d", k);
    heap.checkIn(name);
    chain += std::string(name) + (k + 1 < ErrorHeap::kMaxDepth ? ">" : ".");
  }
  EXPECT_EQ(take(), "");
  EXPECT_FALSE(heap.pending());
  heap.checkIn("over");
  const std::string report = " Current calling chain: " + chain +
                             "\n Errors detected:\n - Error code: 3\n"
                             " - Error message: Error-heap overflows.\n";
  EXPECT_EQ(take(), report + "  >> Abort due to an error !\n");
  EXPECT_EQ(heap.depth(), 100);
  EXPECT_EQ(heap.errorCode(), 3);
  // Pending and full: the report for the pending error, then the overflow one.
  heap.checkIn("more");
  EXPECT_EQ(take(), report + "  >> Emergent abort due to an unexpected error upon check-in! \n" +
                        report + "  >> Abort due to an error !\n");
  EXPECT_EQ(heap.depth(), 100);
}

TEST_F(ErrorHeapTest, MismatchedCheckOutSetsCodeFiveAndKeepsTheHeap) {
  heap.checkIn("outr");
  heap.checkIn("abce");
  heap.checkOut("abcd");
  EXPECT_EQ(take(),
            " Current calling chain: outr>abce.\n"
            " Errors detected:\n"
            " - Error code: 5\n"
            " - Error message: Subname to be popped does not match error-heap top.\n"
            "  >> Abort due to an error !\n");
  EXPECT_EQ(heap.errorCode(), 5);
  EXPECT_EQ(heap.depth(), 2);
  EXPECT_EQ(heap.checkOut("ABCE"), 2);  // case-sensitive
  take();
  EXPECT_EQ(heap.checkOut("abce"), 1);  // the right subname still pops, silently
  EXPECT_EQ(take(), "");
  EXPECT_EQ(heap.callingChain(), "outr.");
}

TEST_F(ErrorHeapTest, CheckOutOfAnEmptyHeapPrintsTheSummary) {
  EXPECT_EQ(heap.checkOut("none"), 0);
  EXPECT_EQ(take(),
            " No errors detected.\n"
            "  >> Emergent abort due to an unexpected error upon check-out !\n");
  EXPECT_EQ(heap.errorCode(), 0);

  EXPECT_EQ(heap.recordErrorHit(999999), 999999);
  heap.recordErrorHit(5);
  heap.recordErrorHit(5);
  EXPECT_EQ(heap.recordErrorHit(0), 0);  // out of range: ignored
  EXPECT_EQ(heap.recordErrorHit(1000000), 1000000);
  heap.recordErrorHit(-3);
  heap.checkOut("none");
  EXPECT_EQ(take(),
            " Errors recorded:\n"
            " - #5 is hit 2 times.\n"
            " - #999999 is hit 1 times.\n"
            "  >> Emergent abort due to an unexpected error upon check-out !\n");
  EXPECT_EQ(heap.errorCode(), 0);
}

TEST_F(ErrorHeapTest, CodesOfZeroOrBelowAreNotPending) {
  for (int code : {0, -4}) {
    heap.raiseError(code, "zero");
    EXPECT_FALSE(heap.pending());
    EXPECT_EQ(heap.errorText(), "Unknown error.");
    heap.checkIn("next");
    heap.reportErrors();
    EXPECT_EQ(take(), " No errors detected.\n");
  }
}

TEST_F(ErrorHeapTest, UserErrors) {
  EXPECT_EQ(heap.errorMessage(90001), "Unknown error.");
  EXPECT_EQ(heap.errorMessage(11001), "Unknown error.");  // a gap in the catalogue
  heap.addUserError(90001, "First text.   ");
  heap.addUserError(90001, "Second text.");
  EXPECT_EQ(heap.errorMessage(90001), "First text.");
  heap.addUserError(90000, "low");
  heap.addUserError(99999, std::string(230, 'u'));
  EXPECT_EQ(heap.errorMessage(90000), "low");
  EXPECT_EQ(heap.errorMessage(99999), std::string(200, 'u'));
  EXPECT_EQ(take(), "");
  heap.addUserError(89999, "x");
  heap.addUserError(100000, "x");
  EXPECT_EQ(
      take(),
      " User error #89999 is not added. User-defined errors should be numbered between 90000 and 99999.\n"
      " User error #100000 is not added. User-defined errors should be numbered between 90000 and 99999.\n");
  heap.raiseError(90001, "user");
  EXPECT_EQ(heap.errorText(), "First text.");

  // 4 stored so far; fill up to 999.
  for (int k = 4; k < ErrorHeap::kMaxUserErrors - 1; ++k) heap.addUserError(90002 + k, "filler");
  heap.addUserError(95000, "the 999th");
  EXPECT_EQ(take(), "");
  EXPECT_EQ(heap.errorMessage(95000), "the 999th");
  heap.addUserError(95001, "one too many");
  heap.addUserError(12, "full is checked first");
  EXPECT_EQ(
      take(),
      " User error #95001 is not added. User-defined errors are full. Increase the hard-coded limit and try again.\n"
      " User error #12 is not added. User-defined errors are full. Increase the hard-coded limit and try again.\n");
  EXPECT_EQ(heap.errorMessage(95001), "Unknown error.");
}

TEST_F(ErrorHeapTest, WarningLineDropsSurroundingBlanks) {
  heap.printWarning("Size of the EOP table exceeds maximum. No more data will be accepted.",
                    "adeo");
  heap.printWarning("   two  words   ", " ab ");
  EXPECT_EQ(take(),
            "WARNING[adeo]: Size of the EOP table exceeds maximum. No more data will be accepted.\n"
            "WARNING[ab]: two  words\n");
  EXPECT_FALSE(heap.pending());
  EXPECT_EQ(heap.depth(), 0);
}

TEST(ErrorCatalogue, CodesFollowTheBlockLayout) {
  // Blocks of consecutive codes, as the areas of the library are numbered.
  const std::pair<int, int> blocks[] = {
      {1, 20},        {1001, 1016},   {2001, 2006},   {3001, 3024},   {4001, 4026},
      {5001, 5022},   {6001, 6012},   {7001, 7007},   {8001, 8001},   {9001, 9007},
      {10001, 10002}, {11002, 11004}, {51001, 51008}, {61001, 61023}, {62001, 62003}};
  std::set<int> expected;
  for (const auto& [first, last] : blocks)
    for (int code = first; code <= last; ++code) expected.insert(code);
  std::set<int> codes;
  int previous = 0;
  for (const auto& entry : errorCatalogue()) {
    EXPECT_GT(entry.code, previous) << "order";
    previous = entry.code;
    codes.insert(entry.code);
    EXPECT_FALSE(entry.text.empty());
    EXPECT_LE(entry.text.size(), 89u) << entry.code;
    if (entry.code != 4019) {
      EXPECT_EQ(entry.text.back(), '.') << entry.code;
    }
  }
  EXPECT_EQ(errorCatalogue().size(), 180u);
  EXPECT_EQ(codes, expected);
}

TEST(ErrorCatalogue, TextsAreTheSystemsOwnIncludingSpelling) {
  std::ostringstream out;
  const ErrorHeap heap(out);
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {16, "Subroutine/function arguments are invliad or in conflict."},
      {3008, "Unknwon body ID is specified for frame conversion."},
      {3005, "Given UTC is beyond the range in the EOP table."},
      {4019, "Failed to request a unit with given base"},  // no full stop
      {4020, "The unit to be closed has no match in the opened files."},
      {5008, "Celestrail ephemeris model haven't been asigned for non-central gravity body."},
      {6012, "Optional input variables must appear in pears."},
      {62003, "The sp3 file is not of a supported version."},
  };
  for (const auto& c : cases) EXPECT_EQ(heap.errorMessage(c.code), c.text) << c.code;
}


}  // namespace
}  // namespace kesta
