// The TEME -> J2000 rotation of the catalogue through the frame-conversion
// cells: the cell J2000 -> TEMEofDate (IAU 1976 precession, IAU 1980
// nutation with the IAU 1976 mean obliquity, then the equation of the
// equinoxes back about the z axis) used backwards, at the time scales of the
// UTC epoch (TT from the leap-second table, UT1 from the Earth-orientation
// table).

#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "kesta/context/run_context.h"
#include "kesta/core/error_heap.h"
#include "kesta/core/kesta_error.h"
#include "kesta/frames/frame_conversions.h"
#include "kesta/time/leap_eop.h"
#include "kesta/time/time_scales.h"
#include "kesta/tle/tle_prediction.h"

namespace kesta::tle {

namespace {

// One object per thread: its own run context over the shared data (error
// heap, Earth-orientation lookups of the data context's tables) and cell
// table.
class FrameCellRotation final : public TemeToJ2000 {
 public:
  explicit FrameCellRotation(std::shared_ptr<const DataContext> data)
      : context_(std::move(data), messages_), frames_(context_) {}

  Mat3 rotation(double mjdUtc) override {
    TimeScales time{};
    time.utc = mjdUtc;
    if (!convertTimeScales(context_.earthOrientation(), "utc", time)) fail("time scales", mjdUtc);
    Mat3 m{};
    Vec3 offset{};
    if (!frames_.frameConversion(time, builtinFrame(FrameCode::TEMEofDate), builtinFrame(FrameCode::J2000), m,
                                 offset)) {
      fail("frame conversion TEMEofDate -> J2000", mjdUtc);
    }
    return m;
  }

 private:
  // The pending error of the heap as a KestaError.
  [[noreturn]] void fail(const char* what, double mjdUtc) {
    std::ostringstream text;
    text.precision(12);
    text << "TEME -> J2000 at UTC MJD " << mjdUtc << ", " << what;
    throwIfPending(context_.errorHeap(), text.str());
    throw std::logic_error(text.str() + " failed without an error on the heap");
  }

  std::ostringstream messages_;  // the context's lines; the failure is thrown
  RunContext context_;
  FrameConversions frames_;
};

}  // namespace

std::unique_ptr<TemeToJ2000> frameCellTemeToJ2000(std::shared_ptr<const DataContext> data) {
  return std::make_unique<FrameCellRotation>(std::move(data));
}

}  // namespace kesta::tle
