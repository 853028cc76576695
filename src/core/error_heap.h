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

// Catalogue codes raised by the infrastructure and the readers of the
// command-line path (the full catalogue is errorCatalogue()).
namespace errc {
inline constexpr int kTestError = 1;
inline constexpr int kUnimplemented = 2;
inline constexpr int kHeapOverflow = 3;
inline constexpr int kHeapEmptyPop = 4;
inline constexpr int kHeapTopMismatch = 5;
inline constexpr int kConfigurationConflict = 6;
inline constexpr int kMissingArguments = 7;
inline constexpr int kFileReadFailed = 8;
inline constexpr int kMemory = 13;
inline constexpr int kUnexpectedEndOfFile = 15;
inline constexpr int kInvalidArguments = 16;
inline constexpr int kFileToOpenMissing = 20;
inline constexpr int kDivisionByZero = 1001;
inline constexpr int kNoConvergence = 1002;
inline constexpr int kInterpolationDimensions = 1007;
inline constexpr int kInterpolationSameX = 1008;
inline constexpr int kUnknownTimeSystem = 3001;
inline constexpr int kEopTableFull = 3002;
inline constexpr int kLeapTableFull = 3003;
inline constexpr int kUtcBeforeLeapTable = 3004;
inline constexpr int kUtcBeyondEopTable = 3005;
inline constexpr int kUnknownEopModel = 3006;
inline constexpr int kLeapTableNotInitialized = 3012;
inline constexpr int kEopLeapNotInitialized = 3016;
inline constexpr int kNoEopRecords = 4001;
inline constexpr int kNoLeapRecords = 4002;
inline constexpr int kCannotOpenFile = 4003;
inline constexpr int kCannotCloseFile = 4004;
inline constexpr int kOpenInexistentFile = 4005;
inline constexpr int kGravityCoefficientsIncomplete = 4006;
inline constexpr int kFileUnitsFull = 4018;
inline constexpr int kNoUnitFromBase = 4019;
inline constexpr int kUnitNotRegistered = 4020;
inline constexpr int kCannotWriteFile = 4022;
inline constexpr int kCannotReadFile = 4023;
inline constexpr int kKeywordNotFound = 4025;
inline constexpr int kGravityDegreeOrderInvalid = 7001;
inline constexpr int kGravityDegreeBelowOrder = 7002;
inline constexpr int kDensityModelNotSet = 7003;
inline constexpr int kNonPositiveAltitude = 7004;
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
