#include "app/run_driver.h"

#include "core/stop.h"

namespace kesta {

// Placeholder until the command-line driver lands.
int runOrbitPrediction(int /*argc*/, char** /*argv*/, std::ostream& out) {
  out << " orbit_prediction: not built yet\n";
  return 0;
}

}  // namespace kesta
