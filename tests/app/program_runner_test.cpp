// The shared runner of the programs' main(): the exit status and the
// messages of each way a run can end.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "kesta/app/program_runner.h"
#include "kesta/core/error_heap.h"
#include "kesta/core/kesta_error.h"
#include "kesta/core/stop.h"
#include "kesta/context/run_context.h"

namespace kesta {
namespace {

// Each case ends the run's body in one way: it returns a status or throws. runProgram's third
// argument is the note, and the case gives the exit status and the full standard error text that
// should result.
TEST(ProgramRunner, EachEndOfARunGivesItsStatusAndMessage) {
  struct Case {
    const char* name;
    std::function<int()> body;
    std::string note;
    int status;
    const char* err;
  };
  // The note follows only a DataFileError; the output file and library-error cases pass a note and
  // expect none. Library errors split by code: kUtcBeforeLeapTable (3004) is bad input and gives
  // 2, while kUnreachableLogic (12) gives 3, the same as a standard exception printed with its
  // what().
  const Case cases[] = {
      {"normal end", [] { return 0; }, "", 0, ""},
      {"status of the body", [] { return 4; }, "", 4, ""},
      {"plain stop", []() -> int { throw ProgramStop{0, "parseDateTime: bad"}; }, "", 0, ""},
      {"stop with a status", []() -> int { throw ProgramStop{5}; }, "", 5, ""},
      {"error stop", []() -> int { throw ErrorStop("attitude: bad"); }, "", kErrorStopExitStatus, ""},
      {"data file", []() -> int { throw DataFileError("d/leap.txt", "missing"); }, "", 2,
       "Error: data file \"d/leap.txt\": missing\n"},
      {"data file with the directory note", []() -> int { throw DataFileError("d/leap.txt", "missing"); },
       " Data directory: d/ (KESTA_DATA_DIR)", 2,
       "Error: data file \"d/leap.txt\": missing\n Data directory: d/ (KESTA_DATA_DIR)\n"},
      {"output file (no note)", []() -> int { throw OutputFileError("eph.txt", "cannot be opened"); },
       " Data directory: d/", 2, "Error: output file \"eph.txt\": cannot be opened\n"},
      {"library error of the input",
       []() -> int { throw KestaError(errc::kUtcBeforeLeapTable, "sylp.", "Given UTC is earlier"); }, "", 2,
       "Error: Given UTC is earlier (error 3004, calling chain sylp.)\n"},
      {"library error of our own", []() -> int { throw KestaError(errc::kUnreachableLogic, "frco.", "unreachable"); },
       " Data directory: d/", 3, "Error: unreachable (error 12, calling chain frco.)\n"},
      {"other exception", []() -> int { throw std::invalid_argument("bad value"); }, "", 3,
       "Error: bad value\n"},
      {"out of memory", []() -> int { throw std::bad_alloc(); }, "", 3, "Error: std::bad_alloc\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets fresh streams, so text from an earlier case cannot satisfy a later one's
    // checks.
    std::ostringstream out, err;
    // Console lines written before the end stay on the console.
    const int status = runProgram(
        [&] {
          // This line is written before the body returns or throws, so each case checks that the
          // runner leaves console output already written in place.
          out << " line of the run\n";
          return c.body();
        },
        {&out, &err}, c.note);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out.str(), " line of the run\n");
    EXPECT_EQ(err.str(), c.err);
  }
}

// The shared data set-up: the working directory's data run in the default
// context; another directory in a context of its own over it, whose data
// file errors are followed by the note naming the directory.
TEST(ProgramRunner, RunsInTheContextOfTheChosenDataDirectory) {
  std::ostringstream out, err;
  // A directory taken from the environment should give the body a RunContext of its own rather
  // than the default one.
  const DataDirectoryChoice fromEnvironment{"/data/kesta/", DataDirectorySource::kEnvironment};
  std::string seen;
  EXPECT_EQ(runProgramWithData(
                fromEnvironment,
                [&](RunContext& context) {
                  seen = context.dataDirectory();
                  EXPECT_NE(&context, &defaultRunContext());
                  EXPECT_EQ(&context.console(), &out);
                  // dataFile joins the directory and the name: "/data/kesta/" and "leap.txt" give
                  // the path the message must quote.
                  throw DataFileError(context.dataFile("leap.txt"), "missing");
                  // This line is never reached, but it gives the lambda the int return type the
                  // runner expects.
                  return 0;
                },
                {&out, &err}),
            2);
  EXPECT_EQ(seen, "/data/kesta/");
  // The note is exactly describeDataDirectory's text for the same choice, on a line of its own.
  EXPECT_EQ(err.str(), "Error: data file \"/data/kesta/leap.txt\": missing\n" +
                           describeDataDirectory(fromEnvironment) + "\n");

  // err is cleared so the second run's text is checked alone.
  err.str("");
  const DataDirectoryChoice working{"KESTA/files/", DataDirectorySource::kWorkingDirectory};
  EXPECT_EQ(runProgramWithData(
                working,
                [&](RunContext& context) {
                  EXPECT_EQ(&context, &defaultRunContext());
                  throw DataFileError("KESTA/files/leap.txt", "missing");
                  return 0;
                },
                {&out, &err}),
            2);
  EXPECT_EQ(err.str(), "Error: data file \"KESTA/files/leap.txt\": missing\n");
}

}  // namespace
}  // namespace kesta
