/*
 * Keeps a bounded stack of 4-character routine subnames, one pending error (code, catalogue text,
 * note, file and line), per-id hit counts of non-fatal errors, and user-registered errors, and
 * prints all of them on the stream given to the constructor. A routine pushes its subname with
 * checkIn and pops it with checkOut, which must name the top of the stack. raiseError records a
 * code; the next checkIn, a failed checkOut or an explicit reportErrors prints it with the calling
 * chain built from the stack. The error stays pending until clearError resets it and unwinds the
 * stack to a chosen depth. Message lookup binary-searches the static catalogue, so its entries
 * must stay in increasing code order, and then falls back to the user errors.
 */
#include "kesta/core/error_heap.h"

#include <algorithm>
#include <iostream>

#include "kesta/core/text.h"

namespace kesta {

namespace {

// The error catalogue: code and message, in increasing code order. Codes
// are grouped by thousands per area of the library; 90000..99999 are left
// for errors registered at run time with addUserError.
constexpr ErrorCatalogueEntry kCatalogue[] = {
    {1, "No error actually occurred. It is a test error."},
    {2, "An unimplemented function has been called."},
    {3, "Error-heap overflows."},
    {4, "Popping empty error-heap is attempted."},
    {5, "Subname to be popped does not match error-heap top."},
    {6, "A conflict in configuration is detected."},
    {7, "Not all compulsory arguments are available."},
    {8, "Fail to read internal/external file."},
    {9, "Requested variable is not found in the given VariableModel."},
    {10, "An unimplemented TypeID(1) is specified."},
    {11, "An unimplemented TypeID(2) is specified."},
    {12, "An unaccessible logic is detected."},
    {13, "Fail to allocate/deallocate memory."},
    {14, "An obsolete function has been called."},
    {15, "An unexpected end of file is encountered."},
    {16, "Subroutine/function arguments are invliad or in conflict."},
    {17, "A conflict in setup/configuration is detected."},
    {18, "Program command-line arguments are in conflict."},
    {19, "One or more program command-line arguments are invalid."},
    {20, "File to open does not exist."},
    {1001, "Zero is divided."},
    {1002, "Iteration exceeds maximum before convergence."},
    {1003, "Matrix is not positive definite."},
    {1004, "Square root of a negative number is computed."},
    {1005, "Matrix is not square."},
    {1006, "A vector has all three components of naught."},
    {1007, "The x/y vectors for interpolation do not have consistent dimension."},
    {1008, "The nodes for interpolation have the same x values."},
    {1009, "Array dimensions do not match."},
    {1010, "Negative variance is found."},
    {1011,
     "Fail to solve the large sparse linear equation, due to invalid dimension (0) specified."},
    {1012, "Fail to solve the large sparse linear equation, due to a null row."},
    {1013, "Fail to solve the large sparse linear equation, due to duplicate rows in the matrix."},
    {1014, "Fail to solve the large sparse linear equation, due to a zero-pivot row."},
    {1015, "Fail to solve the large sparse linear equation, due to storage exceeding limit."},
    {1016, "Matrix is singular."},
    {2001, "Semi-major axis is not positive."},
    {2002, "Eccentricity is not between 0 (inclusive) and 1 (exclusive)."},
    {2003, "Specified state type is invalid."},
    {2004, "Unknown operation is specified."},
    {2005, "Unknown element is specified."},
    {2006, "Solving for eccentricity failed, due to invalid xi and eta."},
    {3001, "Unknown time system is specified."},
    {3002, "Size of EOP table exceeds maximum."},
    {3003, "Size of leap second table exceeds maximum."},
    {3004, "Given UTC is earlier than the first entry of leap second table."},
    {3005, "Given UTC is beyond the range in the EOP table."},
    {3006, "Unknown EOP model is specified."},
    {3007, "Fro/To frame is not 'inertial'/'fixed'."},
    {3008, "Unknwon body ID is specified for frame conversion."},
    {3009, "Failed in applying memory address for storing rotation series."},
    {3010, "Invalid axis is specified for a rotation."},
    {3011, "An unexpected end of rotation series is encountered."},
    {3012, "Leaptab is called before being initialized."},
    {3013, "Required degree of nutation series is smaller than that of given IAU1980 series."},
    {3014, "Invalid ID is specified for a celestial body."},
    {3015, "Invalid ephemeris type is specified for current celestial body."},
    {3016, "Cannot sync time since EOP/Leap is not initialized."},
    {3017, "Cell frame conversions exceed limit."},
    {3018, "Failed in applying memory address for storing frame conversion cache."},
    {3019, "Required frame conversion cannot be implemented with given cell conversions."},
    {3020, "Conversion has not be defined for given cell."},
    {3021,
     "Failed in applying memory address for storing added cell conversion to the cell sequence."},
    {3022, "Failed in applying memory address for storing cell conversion subroutine pointers."},
    {3023, "Invalid type is specified when requesting for lunisolar parameters."},
    {3024,
     "Cannot convert week/sec to day/sec without a valid starting epoch for an unknown system."},
    {4001, "No EOP records are read."},
    {4002, "No leap second records are read."},
    {4003, "Cannot open file due to unspecific cause."},
    {4004, "Cannot close file due to unspecific cause."},
    {4005, "Opening an inexistent file is attempted."},
    {4006, "Cannot read all the requied gravity coefficients in gravity model file."},
    {4007, "Number of dependent files exceeds uplimit."},
    {4008, "Cannot read one of lines in dependent_file_directories file."},
    {4009, "The required maxmum order or degree need to read exceeds general setting."},
    {4010, "File name for the JPLDE exceeds 80 characters."},
    {4011, "Specified JPLDE does not exist."},
    {4012, "Specified record length (RECL) for JPLDE is unacceptable."},
    {4013, "Specified KSIZE for JPLDE is unacceptable."},
    {4014, "Specifier FSIZER for JPLDE is unacceptable."},
    {4015, "Neither KSIZE or FSIZER is specified for JPLDE."},
    {4016, "KSIZE is not specified for JPLDE when FSIZER is not 3."},
    {4017, "JPLDE is requested before being properly initialized."},
    {4018, "Cannot request new FileUnit since maximum files are opened."},
    {4019, "Failed to request a unit with given base"},
    {4020, "The unit to be closed has no match in the opened files."},
    {4021, "Unsupported JPLDE is specified for SetDE2."},
    {4022, "Cannot write file due to unspecific cause."},
    {4023, "Cannot read file due to unspecific cause."},
    {4024, "Specified JPL DE version does not match the ephemeris file."},
    {4025, "Cannot find the requested keyword in input."},
    {4026, "Log file is not ready."},
    {5001, "Unknown integrator is specified."},
    {5002, "Initial guess of ACC/ATT interpolation location is not proper."},
    {5003, "Cannot set the active OPModel."},
    {5004, "The propagation model has not been properly initialized."},
    {5005,
     "Variable dimension changes between epochs when multi-step numerical method is employed."},
    {5006, "Non-uniform steps or non-consecutive epochs are found in multi-step numerical method."},
    {5007, "There is no gravity model corresponds to the specified gravity body."},
    {5008, "Celestrail ephemeris model haven't been asigned for non-central gravity body."},
    {5009, "There is no celestrial ephemeris model corresponds to the specified gravity body."},
    {5010, "Integrator has not been set when integrating procedure starts."},
    {5011, "Initial stepsize for integrator must be positive."},
    {5012, "Force model hasn't been set before integration."},
    {5013, "Fail to find an optimal stepsize in a variable-stepsize integrator."},
    {5014, "Truncation error exceeds given limit for fixed stepsize."},
    {5015, "Fail to initialize KVW Variable."},
    {5016, "Fail to initialize OD Variable."},
    {5017, "Input VAR is not specified for KVW."},
    {5018, "Invalid location is specified for ephemeris storage."},
    {5019, "Consecutive ephemeris entries have inconsistent dimensions."},
    {5020, "Unknown type of orbit analytical solution is specified."},
    {5021, "Cannot find supported state variables in KVW Variable."},
    {5022, "State type is not properly configured in the VAR."},
    {6001, "Iteration exceeds limit when solving for TOA/range measurement."},
    {6002, "The number of observations exceeds the limit."},
    {6003, "Unsupported type of observations is found."},
    {6004, "An unrecognizable satellite/station is related to the observations."},
    {6005, "Incompatible measurements are specified at the same time."},
    {6006, "An invalid time flag is specified."},
    {6007, "Available Cartesians of the target/tracker are not consistent in coordinate system."},
    {6008, "Requested measurement and given Cartesian are not compatible."},
    {6009, "An invalid equator type is specified."},
    {6010, "An invalid link type is specified."},
    {6011, "Observations are not ordered chronologically."},
    {6012, "Optional input variables must appear in pears."},
    {7001, "The specified gravity field degree/order is invalid."},
    {7002, "The specified gravity field degree is smaller than its order."},
    {7003, "The density model is not correctly set before use."},
    {7004, "A zero or negative altitude is requested for reference density."},
    {7005, "Invalid degree/order is requested for solid Earth tide."},
    {7006, "Invalid degree/order is requested for ocean tide."},
    {7007, "Invalid tide type is specified when requesting for spharm correction."},
    {8001, "The number of satellites exceeds the limit."},
    {9001, "PODVar elements are inconsistent with allocated PODModel."},
    {9002, "Invalid evalType is specified."},
    {9003, "Observations fed to the sequential estimator have different epochs."},
    {9004, "Unknown estimator is specified for POD."},
    {9005, "No related device is found when collecting variables to propagate."},
    {9006, "Not all observations are associated with proper rejection models."},
    {9007, "Variables of PODVar have inconsistent epochs."},
    {10001, "Cannot explore requied internal storage."},
    {10002, "Cannot release explored internal storage."},
    {11002, "Satellite names in GRACE L1B are inconsistent."},
    {11003, "Unexpected value is found in the GRACE L1B header."},
    {11004, "Unrecognizable record is found in the GRACE L1B file."},
    {51001, "Cannot get matlab engine open."},
    {51002, "Cannot implant created array in matlab engine."},
    {51003, "Cannot get current work directory."},
    {51004, "Error in inporting and runing command into matlab engine."},
    {51005, "Cannot get matlab engine close."},
    {51006, "There is no line data and properties has been added."},
    {51007, "Not all the added lines have been loaded."},
    {51008, "Matlab package cannot run in non-Win32 system."},
    {61001, "Failed to interpret a description."},
    {61002, "Specific wavelength factor exceeds limit."},
    {61003, "OBS type exceeds limit."},
    {61004, "Actual # of OBSERV exceeds specified value."},
    {61005, "# of OBS TYPE is missing in its first entry."},
    {61006, "# of SATELLTES exceeds limit."},
    {61007, "Actual # of SATELLTES exceeds specified value."},
    {61008, "Actual # of OBS TYPE per PRN exceeds # of OBS TYPE."},
    {61009, "The RINEX file does not start with RINEX VERSION / TYPE label."},
    {61010, "Type of file is invalid."},
    {61011, "Type of OBS is invalid."},
    {61012, "Default Wavelength Fact is invalid."},
    {61013, "# of PRN per specific WLFact is invalid."},
    {61014, "Satellite system in specific WLFact is invalid."},
    {61015, "Specified # of PRN per specific WLFact exceeds format limit."},
    {61016, "PRN number in specific WLFact is invalid or exceeds limit."},
    {61017, "Satllite system for OBS file is invalid."},
    {61018, "Explicit time system is missing for mixed satellite system."},
    {61019, "Time system and satellite system do not match."},
    {61020, "The RINEX file is not of a supported version."},
    {61021, "The RINEX file is not of a supported type."},
    {61022, "Failed to interpret an epoch in the data segment."},
    {61023, "SatNum in OBS data exceeds SatNum in Epoch."},
    {62001, "Failed to read in the sp3c Header."},
    {62002, "Failed to intepret the sp3c Header."},
    {62003, "The sp3 file is not of a supported version."},
};

// errorMessage returns this for a code found neither in the catalogue nor among the user errors.
constexpr std::string_view kUnknownError = "Unknown error.";
// Each stack slot holds exactly this many characters: longer subnames are cut and shorter ones are
// padded with blanks.
constexpr std::size_t kSubnameWidth = 4;

// Only spaces are removed, not tabs or other whitespace; trailing spaces are left for trimRight.
std::string_view trimLeft(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// A subname as its 4-character slot holds it: cut to 4, blank-padded.
std::array<char, 4> toSlot(std::string_view subname) {
  // Example: "ab" becomes "ab  " and "cvstate" becomes "cvst"; an empty subname leaves four
  // blanks.
  std::array<char, 4> slot{' ', ' ', ' ', ' '};
  for (std::size_t k = 0; k < kSubnameWidth && k < subname.size(); ++k) slot[k] = subname[k];
  return slot;
}

// A text as a blank-padded field of `width` holds it, without trailing blanks.
std::string fieldText(std::string_view text, std::size_t width) {
  // The text is cut to width before trailing blanks are dropped, so leading blanks and blanks
  // inside the first width characters are kept.
  return std::string(trimRight(text.substr(0, std::min(text.size(), width))));
}

}  // namespace

// Returns a read-only view of the static catalogue, in the same increasing code order that
// errorMessage relies on.
std::span<const ErrorCatalogueEntry> errorCatalogue() noexcept { return kCatalogue; }

// The heap keeps only the stream's address and writes every report and warning there, so the
// stream must outlive the heap.
ErrorHeap::ErrorHeap(std::ostream& out) : out_(&out) {
  // Every slot starts as four blanks, the same fill that checkOut and clearError restore.
  for (auto& slot : slots_) slot = {' ', ' ', ' ', ' '};
}

// Pushes the subname. While an error is pending the report is printed first
// (the push is still done); on a full heap error 3 is set, reported, and the
// subname is not pushed.
void ErrorHeap::checkIn(std::string_view subname) {
  // errorCode_ is not cleared here, so each further check-in prints the report again while the
  // error is pending, until clearError, or a raise with a code of 0 or below, resets it.
  if (errorCode_ > 0) {
    reportErrors();
    *out_ << "  >> Emergent abort due to an unexpected error upon check-in! \n";
  }
  // depth_ never exceeds kMaxDepth. A push on a full stack is dropped, so the calling chain no
  // longer shows that routine, and its later checkOut will compare against a different top.
  if (depth_ < kMaxDepth) {
    slots_[static_cast<std::size_t>(depth_)] = toSlot(subname);
    ++depth_;
    return;
  }
  // The overflow code replaces any error that was pending before.
  errorCode_ = errc::kHeapOverflow;
  errorText_ = errorMessage(errc::kHeapOverflow);
  reportErrors();
  *out_ << "  >> Abort due to an error !\n";
}

// Pops the subname when it matches the top of the heap (all 4 characters,
// case-sensitive). An empty heap is reported without setting a code; a
// mismatch sets error 5 and leaves the heap as it is.
int ErrorHeap::checkOut(std::string_view subname) {
  // Nothing is popped here. The report prints either the pending error or the hit counts, and the
  // unchanged depth, 0 or below, is returned.
  if (depth_ <= 0) {
    reportErrors();
    *out_ << "  >> Emergent abort due to an unexpected error upon check-out !\n";
    return depth_;
  }
  auto& top = slots_[static_cast<std::size_t>(depth_ - 1)];
  // The comparison uses the 4-character slots, so "cvstate" checks out a "cvst" entry and padding
  // blanks never cause a mismatch.
  if (top != toSlot(subname)) {
    errorCode_ = errc::kHeapTopMismatch;
    errorText_ = errorMessage(errc::kHeapTopMismatch);
    reportErrors();
    *out_ << "  >> Abort due to an error !\n";
    return depth_;
  }
  // The freed slot is blanked again, so slots above depth_ keep their initial fill.
  top = {' ', ' ', ' ', ' '};
  --depth_;
  return depth_;
}

// Records the code with its catalogue text; the subname is accepted for the
// callers' sake and not used. A code of 0 or below is stored but not pending.
void ErrorHeap::raiseError(int code, std::string_view /*subname*/, std::optional<int> line,
                           std::optional<std::string_view> file) {
  // A new raise overwrites the previous code and text. Line and file change only when given, so a
  // location from an earlier raise stays until clearError.
  errorCode_ = code;
  errorText_ = errorMessage(code);
  if (line) errorLine_ = *line;
  // The file name is cut to kTextWidth characters and stored without trailing blanks.
  if (file) errorFile_ = fieldText(*file, kTextWidth);
}

// The note is one blank and the text without trailing blanks, 200 characters
// in all; it is appended to the message of every later report.
void ErrorHeap::addErrorNote(std::string_view text) {
  // Leading blanks of the text are kept after the added blank; only trailing ones are dropped
  // before the cut to kTextWidth.
  std::string note = " ";
  note.append(trimRight(text));
  errorNote_ = fieldText(note, kTextWidth);
}

// One line "WARNING[subname]: text", both parts without surrounding blanks.
void ErrorHeap::printWarning(std::string_view text, std::string_view subname) {
  // The subname is first cut to 4 characters, as on the stack, so "cvstate" prints as
  // WARNING[cvst] and "ab" as WARNING[ab].
  const auto slot = toSlot(subname);
  const std::string_view name = trimRight(trimLeft(std::string_view(slot.data(), slot.size())));
  *out_ << "WARNING[" << name << "]: " << trimRight(trimLeft(text)) << '\n';
}

// Counts one occurrence of the numbered non-fatal error `id` (1..999999;
// other ids are ignored). Returns the id.
int ErrorHeap::recordErrorHit(int id) {
  if (id >= 1 && id <= kMaxHitId) {
    const auto index = static_cast<std::size_t>(id);
    // The count vector grows on demand to id + 1 entries, and index 0 stays unused. The first hit
    // of id 5 on an empty vector makes six zeros and then counts index 5.
    if (hitCounts_.size() <= index) hitCounts_.resize(index + 1, 0);
    ++hitCounts_[index];
  }
  return id;
}

// Catalogue text of the code; for an uncatalogued code the text of its first
// registered user error, else "Unknown error.".
std::string ErrorHeap::errorMessage(int code) const {
  // lower_bound needs the catalogue sorted by code. It finds the first entry whose code is not
  // below the one asked for, and that entry matches only when the codes are equal.
  const auto it = std::lower_bound(std::begin(kCatalogue), std::end(kCatalogue), code,
                                   [](const ErrorCatalogueEntry& e, int c) { return e.code < c; });
  if (it != std::end(kCatalogue) && it->code == code) return std::string(it->text);
  // User errors are searched in registration order, so a code registered twice shows the text of
  // its first registration.
  for (const auto& user : userErrors_) {
    if (user.code == code) return user.text;
  }
  return std::string(kUnknownError);
}

// The heap from the outermost routine: "a>b>c." ("EMPTY!" when empty), with
// blanks inside subnames kept and blanks around the whole chain dropped.
std::string ErrorHeap::callingChain() const {
  if (depth_ <= 0) return "EMPTY!";
  std::string chain;
  // Four characters and one separator per slot.
  chain.reserve(static_cast<std::size_t>(depth_) * 5);
  for (int k = 0; k < depth_; ++k) {
    const auto& slot = slots_[static_cast<std::size_t>(k)];
    chain.append(slot.data(), slot.size());
    // Each slot keeps its padding: slots "ab  " and "k2pv" give "ab  >k2pv.", and only the blanks
    // at the two ends of the whole chain are trimmed.
    chain.push_back(k + 1 < depth_ ? '>' : '.');
  }
  return std::string(trimRight(trimLeft(chain)));
}

// Prints the pending error with its calling chain and location, or, with no
// error pending, the counted non-fatal errors.
void ErrorHeap::reportErrors() {
  std::ostream& out = *out_;
  // A pending error is printed on its own; the hit counts appear only when no error is pending.
  if (errorCode_ > 0) {
    out << " Current calling chain: " << callingChain() << '\n';
    out << " Errors detected:\n";
    out << " - Error code: " << errorCode_ << '\n';
    // The note follows the message directly; its own leading blank separates the two.
    out << " - Error message: " << trimRight(errorText_) << trimRight(errorNote_) << '\n';
    const bool hasFile = !trimRight(errorFile_).empty();
    // A line of 0 and an empty file mean no known location, and then the location header is
    // skipped.
    if (hasFile || errorLine_ != 0) out << " Approximate error location:\n";
    if (hasFile) out << " - File: " << trimRight(errorFile_) << '\n';
    if (errorLine_ != 0) out << " - Line: " << errorLine_ << '\n';
    return;
  }
  // Zero counts, including entries created only by resizing, are not hits; with none left, only
  // the no-error line is printed.
  const bool anyHit =
      std::any_of(hitCounts_.begin(), hitCounts_.end(), [](int n) { return n > 0; });
  if (!anyHit) {
    out << " No errors detected.\n";
    return;
  }
  out << " Errors recorded:\n";
  // Ids are printed in increasing order, starting at 1 because index 0 is never counted.
  for (std::size_t id = 1; id < hitCounts_.size(); ++id) {
    if (hitCounts_[id] > 0) out << " - #" << id << " is hit " << hitCounts_[id] << " times.\n";
  }
}

// Registers a user-defined error (codes 90000..99999, at most 999 of them);
// a code already registered is accepted and shadowed by the first entry.
void ErrorHeap::addUserError(int code, std::string_view text) {
  // The capacity test comes first, so once kMaxUserErrors entries exist, even a code in range gets
  // the "full" message.
  if (userErrors_.size() >= static_cast<std::size_t>(kMaxUserErrors)) {
    *out_
        << " User error #" << code
        << " is not added. User-defined errors are full. Increase the hard-coded limit and try again.\n";
    return;
  }
  // Both rejection messages go to the heap's stream and leave the user errors unchanged; the
  // caller gets no result that shows the rejection.
  if (code < 90000 || code > 99999) {
    *out_ << " User error #" << code
          << " is not added. User-defined errors should be numbered between 90000 and 99999.\n";
    return;
  }
  // The text is cut to kTextWidth characters without trailing blanks. A code already present is
  // appended again, not replaced, and errorMessage keeps showing its first text.
  userErrors_.push_back({code, fieldText(text, kTextWidth)});
}

// Clears every part of the pending error, the note included, then pops down to `depth`. A negative
// depth counts as 0, and a depth at or above the current one pops nothing. Example: with three
// subnames, clearError(1) blanks slots 2 and 1 and leaves depth 1.
void ErrorHeap::clearError(int depth) {
  errorCode_ = 0;
  errorText_.clear();
  errorNote_.clear();
  errorFile_.clear();
  errorLine_ = 0;
  if (depth < 0) depth = 0;
  while (depth_ > depth) {
    --depth_;
    slots_[static_cast<std::size_t>(depth_)] = {' ', ' ', ' ', ' '};
  }
}

}  // namespace kesta
