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
// lines go to `out`, messages about bad arguments and files to `err`.
// Returns the exit status: 0 after a run and after printing the usage
// (no arguments), 2 for bad arguments, 1 for a file that cannot be read
// or written.
// With `oemWriter`, the option --oem also writes one OEM per record to
// "files/output/oem/TLE_NNNNN.oem" (FRAME 1 only: TEME is not EME2000);
// without it --oem is refused as a bad argument.
int tlePredictionProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                         const TleOemWriter& oemWriter = {});

}  // namespace kesta::tle
