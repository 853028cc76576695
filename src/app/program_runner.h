#pragma once
// The shared body of the four programs' main(): chooses the data directory,
// runs the program and turns the exception that ends a run into the exit
// status of the process, from the one table of kesta/core/exit_status.h.
//
//   ProgramStop (and ErrorStop)      the status it carries; nothing more is
//                                    printed (the routine printed its lines)
//   DataFileError                    what() on `err`, then the note naming the
//                                    data directory when one is given; status 2
//   OutputFileError                  what() on `err`; status 2
//   any other KestaError             "Error: " and what() on `err`; status 2
//                                    for a code of the data or input, 3
//                                    otherwise (exitStatusForErrorCode)
//   any other std::exception         "Error: " and what() on `err`; status 3
//
// `out` (the console) is flushed before anything is written to `err`, so the
// console lines of the run come first.

#include <functional>
#include <iostream>
#include <ostream>
#include <string>

#include "kesta/app/data_directory.h"
#include "kesta/core/exit_status.h"

namespace kesta {

class RunContext;

// Exit status of main() after an exception other than the stops and the
// catalogued errors (an internal fault or a refused argument of a library
// call).
inline constexpr int kUnexpectedErrorExitStatus = exit_status::kInternalFault;

struct ProgramStreams {
  std::ostream* out = &std::cout;  // console of the run
  std::ostream* err = &std::cerr;  // where the file errors and faults are reported
};

// Runs `body` and returns its exit status, or the status of the exception
// that ended it (table above). `dataFileNote`, when not empty, is printed as
// a line after a DataFileError (the programs say there which data directory
// they used).
int runProgram(const std::function<int()>& body, const ProgramStreams& streams = {},
               const std::string& dataFileNote = {});

// The data set-up that the four programs share: the data directory chosen
// as chooseDataDirectory() does ("KESTA/files/" under the working directory,
// else $KESTA_DATA_DIR, else the installed data), and the run context that
// reads from it: defaultRunContext() for the working directory's
// "KESTA/files/", otherwise a context of its own over the chosen directory
// with std::cout as console. Runs `body` with that context through
// runProgram; a missing or malformed data file outside the working
// directory's "KESTA/files/" is followed by the line of
// describeDataDirectory() saying which directory was used.
int runProgramWithData(const std::function<int(RunContext& context)>& body, const ProgramStreams& streams = {});
// The same with the choice given (tests).
int runProgramWithData(const DataDirectoryChoice& data, const std::function<int(RunContext& context)>& body,
                       const ProgramStreams& streams = {});

}  // namespace kesta
