#pragma once
// The command-line program tle_prediction: predicts every object of a TLE
// file over a grid of times, or runs the SGP4 verification set.

#include <iosfwd>
#include <string>
#include <vector>

#include "kesta/tle/tle.h"

namespace kesta::tle {

// The usage text, one line per row.
extern const char* const kTlePredictionUsage;

// Runs the program on its arguments (without the program name). Console
// lines go to `out`, messages about bad arguments and files to `err`.
// Returns the exit status: 0 after a run and after printing the usage
// (no arguments), 2 for bad arguments, 1 for a file that cannot be read
// or written.
// The option --oem also writes one OEM per record to
// "files/output/oem/TLE_NNNNN.oem" (FRAME 1 only: TEME is not EME2000).
int tlePredictionProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kesta::tle
