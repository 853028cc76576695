#pragma once
// Initialisation of the SGP4 model from the two element lines, with the run
// windows of the catalogue, verification and manual modes, and the scratch
// record file of the initialised objects. Sgp4Driver holds the "current
// object" (one initialised object at a time, replaced by the next
// initialisation); it is a thin layer over Sgp4, owned by its caller.

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "kesta/core/vec3.h"
#include "kesta/tle/sgp4.h"
#include "kesta/tle/tle_lines.h"

namespace kesta::tle {

// Run modes of the driver.
enum class RunMode : char {
  Catalogue = 'c',     // window -1440 to +1440 minutes, step 10
  Verification = 'v',  // window from line 2, columns 70-81, 82-93, 94-105
  Manual = 'm',        // window asked on the console
};

// How the manual window is asked for.
enum class InputType : char {
  Minutes = 'M',    // start, stop in minutes from epoch
  Epochs = 'E',     // start, stop as y m d h m s
  DayOfYear = 'D',  // start, stop as y and day of year
};

// Run window in minutes from the epoch.
struct Sgp4Window {
  double startMin = 0.0, stopMin = 0.0, stepMin = 0.0;
};

// Julian Date of the element epoch: 0 h of the epoch day and the fraction of
// that day. Two-digit years above 56 are 19yy, others 20yy.
TwoPartJd tleEpochJd(std::int32_t epochYear, double epochDay);

// The model's mean elements of parsed lines: angles in radians, mean motion
// in rad/min, ndot in rad/min^2, nddot in rad/min^3, epoch in days from
// JD 2433281.5 formed as (jdEpoch + jdEpochFrac) - 2433281.5, the rounding of
// the published model.
Sgp4Elements sgp4ElementsFromFields(const TleFields& f);

// The scratch file of initialised objects: direct access, 1100-byte records,
// record i (1-based) for the object of index i. Nothing reads it back.
class Sgp4ScratchFile {
 public:
  static constexpr std::size_t kRecordLength = 1100;
  // Opens (creating or keeping) the file; throws std::runtime_error naming
  // the file when it cannot be opened.
  explicit Sgp4ScratchFile(const std::string& path = "Sgp4Rec.bak");
  // Writes the record of one object.
  void write(std::int32_t index, const TleFields& fields, const Sgp4Window& window, RunMode mode,
             InputType inputType, const Sgp4& model);

 private:
  std::string path_;
  std::fstream file_;
};

class Sgp4Driver {
 public:
  // Parses both lines, fills the window by mode (asking on `console` /
  // `prompts` in manual mode), initialises the current object with the given
  // gravity set and operation mode, and writes the scratch record when a
  // scratch file is attached. Returns the model's error code (printing
  // "# *** SGP4 Model Error ***" and the code on `prompts` when it is not
  // None). A perigee below the surface at epoch is not an error.
  // Throws std::invalid_argument for an unknown gravity selector or run mode,
  // a window whose step is zero (it would never end) and TleFormatError for
  // unreadable lines.
  Sgp4Error initFromTLE(std::int32_t index, RunMode mode, InputType inputType,
                        std::int32_t gravitySelector, std::string_view line1,
                        std::string_view line2, Sgp4Window& window, std::istream& console,
                        std::ostream& prompts, OperationMode opsMode = OperationMode::Improved);
  // As above for the catalogue and verification modes (no console).
  Sgp4Error initFromTLE(std::int32_t index, RunMode mode, std::int32_t gravitySelector,
                        std::string_view line1, std::string_view line2, Sgp4Window& window,
                        OperationMode opsMode = OperationMode::Improved);

  // State of the current object at tsince minutes (TEME, km and km/s).
  // Throws std::logic_error when no object was initialised, and
  // std::invalid_argument when the gravity selector is not the one the
  // object was initialised with.
  Sgp4Error propagateSGP4(std::int32_t gravitySelector, double tsinceMin, Vec3& rKm, Vec3& vKmS);

  void attachScratch(Sgp4ScratchFile* scratch) noexcept { scratch_ = scratch; }
  bool hasCurrent() const noexcept { return current_.has_value(); }
  Sgp4& current();

 private:
  std::optional<Sgp4> current_;
  std::int32_t gravitySelector_ = 0;
  Sgp4ScratchFile* scratch_ = nullptr;
};

}  // namespace kesta::tle
