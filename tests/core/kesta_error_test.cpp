// The one exception type of library errors: a pending heap error handed on
// by throwIfPending, and the file errors, all carry code, routine chain and
// text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kesta/core/error_heap.h"
#include "kesta/core/exit_status.h"
#include "kesta/core/kesta_error.h"
#include "kesta/core/stop.h"

namespace kesta {
namespace {

TEST(KestaError, APendingHeapErrorBecomesOneExceptionAndLeavesTheHeap) {
  std::ostringstream lines;
  ErrorHeap heap(lines);
  throwIfPending(heap, "nothing pending");  // no error: nothing happens

  heap.checkIn("outr");  // the caller's own routine stays on the heap
  heap.checkIn("sylp");
  heap.checkIn("inner");
  heap.addErrorNote("at MJD 40000");
  heap.raiseError(errc::kUtcBeforeLeapTable, "inne");
  try {
    throwIfPending(heap, "TEME -> J2000", 1);
    FAIL() << "no exception";
  } catch (const KestaError& error) {
    EXPECT_EQ(error.code(), 3004);
    EXPECT_EQ(error.routine(), "outr>sylp>inne.");
    EXPECT_EQ(error.text(), "TEME -> J2000: Given UTC is earlier than the first entry of leap second table. at MJD 40000");
    EXPECT_EQ(std::string(error.what()),
              "TEME -> J2000: Given UTC is earlier than the first entry of leap second table. at MJD 40000 "
              "(error 3004, calling chain outr>sylp>inne.)");
  }
  // Taken off: nothing pending, the failed routines popped to the given
  // depth, no note left; the heap printed nothing.
  EXPECT_FALSE(heap.pending());
  EXPECT_EQ(heap.callingChain(), "outr.");
  EXPECT_EQ(heap.errorNote(), "");
  EXPECT_EQ(heap.checkOut("outr"), 0);
  EXPECT_EQ(lines.str(), "");
}

TEST(KestaError, FileErrorsAreKestaErrorsWithCatalogueCodes) {
  struct Case {
    const char* name;
    KestaError error;
    int code;
    const char* what;
    const char* text;
  };
  const Case cases[] = {
      {"data file", DataFileError("d/leap.txt", "missing"), errc::kFileReadFailed,
       "Error: data file \"d/leap.txt\": missing", "missing"},
      {"data file with its reader's code", DataFileError("d/EOP.txt", "no rows", errc::kNoEopRecords),
       errc::kNoEopRecords, "Error: data file \"d/EOP.txt\": no rows", "no rows"},
      {"output file", OutputFileError("eph.txt", "cannot be created"), errc::kCannotWriteFile,
       "Error: output file \"eph.txt\": cannot be created", "cannot be created"},
      {"heap error without a chain", KestaError(errc::kZeroVector, "", "A vector has all three components of naught."),
       1006, "A vector has all three components of naught. (error 1006)",
       "A vector has all three components of naught."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(std::string(c.error.what()), c.what);
    EXPECT_EQ(c.error.text(), c.text);
    EXPECT_EQ(c.error.routine(), "");
  }
}

// The exit status of a catalogued error: 2 for the data and input codes,
// 3 for faults of our own.
TEST(KestaError, ExitStatusOfACode) {
  const std::pair<int, int> cases[] = {
      {errc::kFileReadFailed, 2},   {errc::kNoEopRecords, 2},     {errc::kJplUnsupportedDe, 2},
      {4026, 2},                    {errc::kUtcBeforeLeapTable, 2}, {errc::kSemiMajorAxisNotPositive, 2},
      {errc::kGravityDegreeOrderInvalid, 2},
      {errc::kHeapOverflow, 3},     {errc::kUnreachableLogic, 3}, {errc::kNoFrameConversionChain, 3},
      {errc::kMatrixSingular, 3},   {4027, 3},                     {0, 3},
  };
  for (const auto& [code, status] : cases) {
    EXPECT_EQ(exit_status::exitStatusForErrorCode(code), status) << code;
  }
}

}  // namespace
}  // namespace kesta
