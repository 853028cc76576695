#include <stdexcept>

#include "kesta/tle/tle_prediction.h"

namespace kesta::tle {

std::unique_ptr<TemeToJ2000> frameCellTemeToJ2000() {
  throw std::logic_error("TEME -> J2000: the frame-conversion cells are not available yet");
}

}  // namespace kesta::tle
