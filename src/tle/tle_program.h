#pragma once
// The command-line program tle_prediction: predicts every object of a TLE
// file over a grid of times, or runs the SGP4 verification set.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "kesta/tle/tle.h"

namespace kesta::tle {

// Writes the J2000 ephemeris of one predicted record as an OEM file at a
// path (the OEM writer lives above this layer; the app layer supplies it).
using TleOemWriter = std::function<void(const TYPE_TLE& record, const std::string& path)>;

// The usage text, one line per row.
extern const char* const kTlePredictionUsage;

// Runs the program on its arguments (without the program name). Console
// lines go to `out`, messages about bad arguments to `err`. Returns the exit
// status (kesta/core/exit_status.h): 0 after a run and after printing the
// usage (no arguments), 2 for bad arguments (message and usage on `err`).
// A file that cannot be read or written throws DataFileError or
// OutputFileError, and other faults their exceptions, for the program's
// runner to report (kesta/app/program_runner.h).
// With `oemWriter`, the option --oem also writes one OEM per record to
// "files/output/oem/TLE_NNNNN.oem" (FRAME 1 only: TEME is not EME2000);
// without it --oem is refused as a bad argument.
// `dataDirectory` (ending in '/') holds the leap-second and Earth-orientation
// files that FRAME 1 reads; empty: "KESTA/files/" under the working
// directory.
int tlePredictionProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                         const TleOemWriter& oemWriter = {}, const std::string& dataDirectory = {});

}  // namespace kesta::tle
