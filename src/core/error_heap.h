#pragma once
// The error heap: a stack of 4-character routine subnames (the calling chain),
// one pending error with its catalogue text, a catalogue of numbered error
// messages extended by user-defined errors, and report/warning printers.
//
// Protocol: a routine calls checkIn(subname) on entry and checkOut(subname)
// on normal completion; on failure it calls raiseError(code, subname) and
// returns at once without checking out; callers test pending() after every
// call that can fail and return at once. The report is printed by the next
// checkIn while an error is pending. The facility never ends the run.
//
// Not thread-safe. Each run context owns one (context/run_context.h);
// tests construct their own with an output stream of their choice.

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

// The codes the library raises, as named enumerators of the catalogue
// (errorCatalogue() holds the text of each; codes without a name are
// catalogued but never raised). Every code raised anywhere is one of these:
// tests/core/error_catalogue_scan_test.cpp checks the sources for it.
namespace errc {
enum Code : int {
  kTestError = 1,
  kUnimplemented = 2,
  kHeapOverflow = 3,
  kHeapEmptyPop = 4,
  kHeapTopMismatch = 5,
  kConfigurationConflict = 6,
  kMissingArguments = 7,
  kFileReadFailed = 8,
  kUnreachableLogic = 12,
  kMemory = 13,
  kUnexpectedEndOfFile = 15,
  kInvalidArguments = 16,
  kFileToOpenMissing = 20,
  kDivisionByZero = 1001,
  kNoConvergence = 1002,
  kMatrixNotPositiveDefinite = 1003,
  kMatrixNotSquare = 1005,
  kZeroVector = 1006,
  kInterpolationDimensions = 1007,
  kInterpolationSameX = 1008,
  kMatrixSingular = 1016,
  kSemiMajorAxisNotPositive = 2001,
  kEccentricityOutOfRange = 2002,
  kInvalidStateType = 2003,
  kUnknownOperation = 2004,
  kUnknownElement = 2005,
  kEccentricityFromXiEta = 2006,
  kUnknownTimeSystem = 3001,
  kEopTableFull = 3002,
  kLeapTableFull = 3003,
  kUtcBeforeLeapTable = 3004,
  kUtcBeyondEopTable = 3005,
  kUnknownEopModel = 3006,
  kInvalidRotationAxis = 3010,
  kRotationSeriesBroken = 3011,
  kLeapTableNotInitialized = 3012,
  kInvalidBodyId = 3014,
  kInvalidBodyEphemerisType = 3015,
  kEopLeapNotInitialized = 3016,
  kTooManyCellConversions = 3017,
  kNoFrameConversionChain = 3019,
  kInvalidLunisolarKind = 3023,
  kUnknownGnssSystem = 3024,
  kNoEopRecords = 4001,
  kNoLeapRecords = 4002,
  kCannotOpenFile = 4003,
  kCannotCloseFile = 4004,
  kOpenInexistentFile = 4005,
  kGravityCoefficientsIncomplete = 4006,
  kJplFileNameTooLong = 4010,
  kJplFileMissing = 4011,
  kJplBadRecordLength = 4012,
  kJplBadKsize = 4013,
  kJplBadFsizer = 4014,
  kJplNoSize = 4015,
  kJplKsizeMissing = 4016,
  kJplNotInitialised = 4017,
  kFileUnitsFull = 4018,
  kNoUnitFromBase = 4019,
  kUnitNotRegistered = 4020,
  kJplUnsupportedDe = 4021,
  kCannotWriteFile = 4022,
  kCannotReadFile = 4023,
  kKeywordNotFound = 4025,
  kGravityDegreeOrderInvalid = 7001,
  kGravityDegreeBelowOrder = 7002,
  kDensityModelNotSet = 7003,
  kNonPositiveAltitude = 7004,
};
}  // namespace errc

// One entry of the error catalogue.
struct ErrorCatalogueEntry {
  int code;
  std::string_view text;
};

// The whole catalogue in increasing code order.
std::span<const ErrorCatalogueEntry> errorCatalogue() noexcept;

class ErrorHeap {
 public:
  static constexpr int kMaxDepth = 100;
  static constexpr int kMaxHitId = 999999;
  static constexpr int kMaxUserErrors = 999;
  static constexpr std::size_t kTextWidth = 200;

  // All report and warning lines are written to `out`.
  explicit ErrorHeap(std::ostream& out);

  void checkIn(std::string_view subname);
  // Returns the new depth (callers ignore it).
  int checkOut(std::string_view subname);
  // Records a pending error; prints nothing. `line` 0 and an empty `file`
  // mean "not given".
  void raiseError(int code, std::string_view subname, std::optional<int> line = std::nullopt,
                  std::optional<std::string_view> file = std::nullopt);
  void addErrorNote(std::string_view text);
  void printWarning(std::string_view text, std::string_view subname);
  int recordErrorHit(int id);
  // Catalogue text of `code` without trailing blanks ("Unknown error." when
  // neither catalogued nor registered).
  std::string errorMessage(int code) const;
  void reportErrors();
  void addUserError(int code, std::string_view text);
  // Takes the pending error off the heap: no error is pending afterwards,
  // its text, note, file and line are cleared, and the routines above
  // `depth` (those that failed without checking out) are popped. Prints
  // nothing. Used where the error is handed on as an exception
  // (throwIfPending, kesta/core/kesta_error.h).
  void clearError(int depth = 0);

  // Pending error code; greater than 0 means an error is pending.
  int errorCode() const noexcept { return errorCode_; }
  bool pending() const noexcept { return errorCode_ > 0; }
  int depth() const noexcept { return depth_; }
  // Calling chain as rendered in the report ("EMPTY!" when the heap is empty).
  std::string callingChain() const;
  const std::string& errorFile() const noexcept { return errorFile_; }
  int errorLine() const noexcept { return errorLine_; }
  const std::string& errorText() const noexcept { return errorText_; }
  const std::string& errorNote() const noexcept { return errorNote_; }

 private:
  std::ostream* out_;
  std::array<std::array<char, 4>, kMaxDepth> slots_{};
  int depth_ = 0;
  int errorCode_ = 0;
  std::string errorText_;
  std::string errorNote_;
  std::string errorFile_;
  int errorLine_ = 0;
  std::vector<int> hitCounts_;  // index = id, sized lazily
  struct UserError {
    int code;
    std::string text;
  };
  std::vector<UserError> userErrors_;
};

}  // namespace kesta
