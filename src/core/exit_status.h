#pragma once
// The exit statuses of the four programs (orbit_prediction, tle_prediction,
// scenario_prediction, orbit_determination): one table for all of them. The
// shared runner (kesta/app/program_runner.h) turns the exception that ends a
// run into one of these; the README lists the same table.
//
//   0  success; also orbit_prediction's refused arguments, which print their
//      message and end with 0 as that program always has
//   1  the run was stopped by the model (an error stop, or a stop that
//      carries status 1)
//   2  bad data or input: a missing or malformed data file, an input file
//      that cannot be read or holds what cannot be used, an output file that
//      cannot be written, a refused argument (tle_prediction,
//      scenario_prediction), or a catalogued library error caused by the
//      data or input of the run (see isDataOrInputErrorCode)
//   3  internal fault: any other error, including catalogued errors that
//      mean our own code went wrong (error-heap misuse, unreachable logic)

#include "kesta/core/error_heap.h"

namespace kesta::exit_status {

inline constexpr int kSuccess = 0;
// orbit_prediction's refused arguments (kept at 0 for compatibility).
inline constexpr int kRefusedArgumentOrbitPrediction = 0;
inline constexpr int kStoppedByModel = 1;
inline constexpr int kBadDataOrInput = 2;
inline constexpr int kInternalFault = 3;

// True for the catalogue codes that describe the data or input of a run
// rather than a fault of the library: the file codes (8, 15, 20 and
// 4001-4026), unreadable or out-of-range time inputs (3001-3006, 3012, 3016,
// 3024), elements that are no ellipse (2001, 2002) and invalid gravity or
// density requests (7001-7004). A pending error with such a code gives
// kBadDataOrInput; other codes give kInternalFault.
constexpr bool isDataOrInputErrorCode(int code) noexcept {
  switch (code) {
    case errc::kFileReadFailed:
    case errc::kUnexpectedEndOfFile:
    case errc::kFileToOpenMissing:
    case errc::kSemiMajorAxisNotPositive:
    case errc::kEccentricityOutOfRange:
    case errc::kUnknownTimeSystem:
    case errc::kEopTableFull:
    case errc::kLeapTableFull:
    case errc::kUtcBeforeLeapTable:
    case errc::kUtcBeyondEopTable:
    case errc::kUnknownEopModel:
    case errc::kLeapTableNotInitialized:
    case errc::kEopLeapNotInitialized:
    case errc::kUnknownGnssSystem:
    case errc::kGravityDegreeOrderInvalid:
    case errc::kGravityDegreeBelowOrder:
    case errc::kDensityModelNotSet:
    case errc::kNonPositiveAltitude:
      return true;
    default:
      return code >= errc::kNoEopRecords && code <= 4026;  // the data-file codes 4001-4026
  }
}

// The status a catalogued library error ends a program with.
constexpr int exitStatusForErrorCode(int code) noexcept {
  return isDataOrInputErrorCode(code) ? kBadDataOrInput : kInternalFault;
}

}  // namespace kesta::exit_status
