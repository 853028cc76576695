#pragma once
// The command-line program tle_prediction: predicts every object of a TLE
// file over a grid of times, or runs the SGP4 verification set.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "kesta/context/data_context.h"
#include "kesta/tle/tle.h"

namespace kesta::tle {

// The usage text, one line per row.
extern const char* const kTlePredictionUsage;

// Runs the program on its arguments (without the program name). Console
// lines go to `out`, messages about bad arguments to `err`. Returns the exit
// status (kesta/core/exit_status.h): 0 after a run, 2 for bad arguments
// (message and usage on `err`) and for no arguments (the usage on `err`).
// A file that cannot be read or written throws DataFileError or
// OutputFileError, and other faults their exceptions, for the program's
// runner to report (kesta/app/program_runner.h).
// The option --oem also writes one OEM per record to
// "files/output/oem/TLE_NNNNN.oem" (FRAME 1 only: TEME is not EME2000).
// `data` holds the leap-second and Earth-orientation tables that FRAME 1
// reads; null: the data directory "KESTA/files/" under the working directory.
int tlePredictionProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                         std::shared_ptr<const DataContext> data = nullptr);

}  // namespace kesta::tle
