#pragma once
// The shared body of the programs' main(): runs the program and turns the
// exception that ends a run into the exit status of the process.
//
//   ProgramStop (and ErrorStop)      the status it carries; nothing more is
//                                    printed (the routine printed its lines)
//   DataFileError, OutputFileError   what() on `err`, then (for a data file)
//                                    the note naming the data directory when
//                                    one is given; status kDataFileErrorExitStatus
//   any other std::exception         "Error: " and what() on `err`;
//                                    status kUnexpectedErrorExitStatus
//
// `out` (the console) is flushed before anything is written to `err`, so the
// console lines of the run come first.

#include <functional>
#include <iostream>
#include <ostream>
#include <string>

namespace kesta {

// Exit status of main() after an exception other than the stops and the
// file errors (an internal fault or a refused argument of a library call).
inline constexpr int kUnexpectedErrorExitStatus = 3;

struct ProgramStreams {
  std::ostream* out = &std::cout;  // console of the run
  std::ostream* err = &std::cerr;  // where the file errors and faults are reported
};

// Runs `body` and returns its exit status, or the status of the exception
// that ended it (table above). `dataFileNote`, when not empty, is printed as
// a line after a DataFileError (orbit_prediction says there which data
// directory it used).
int runProgram(const std::function<int()>& body, const ProgramStreams& streams = {},
               const std::string& dataFileNote = {});

}  // namespace kesta
