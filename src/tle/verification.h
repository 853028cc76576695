#pragma once
// The verification run of the SGP4 model: every element set of a file of
// verification cases is propagated over its own window (line 2, columns
// 70-105) and printed in the layout of the published verification output
// (Vallado et al., AIAA 2006-6753, the file tcppver.out), so the two compare
// line by line.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "kesta/tle/sgp4.h"

namespace kesta::tle {

struct VerificationSummary {
  int objects = 0;        // element sets run
  int failedObjects = 0;  // sets whose run ended on a model error
  int states = 0;         // state lines printed
};

// Reads element-set pairs (lines starting "1 " and "2 "; lines starting "#"
// and any other lines are skipped; CRLF line ends are read) from `in`, and
// prints for each object the line "<satNum> xx", then one line per time
// ("tsince  x y z  vx vy vz", minutes, km, km/s, TEME): first the state at
// epoch, then the window from its start to its stop by its step, the last
// step cut to the stop. A model error ends the block after the line
//   "# *** error: t:= <tsince> *** code = <code>"
// (a block whose initialisation fails has only that line). Lines that cannot
// be parsed are reported as "# *** bad element set ***: <reason>" and skipped.
VerificationSummary runVerification(std::istream& in, std::ostream& out, std::int32_t gravitySelector = 72,
                                    OperationMode mode = OperationMode::Improved);

// One state line of that layout.
std::string verificationLine(double tsinceMin, const Vec3& rKm, const Vec3& vKmS);

}  // namespace kesta::tle
