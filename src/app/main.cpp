// orbit_prediction: command-line entry of the orbit-prediction program.
#include <iostream>

#include "kesta/app/program_options.h"
#include "kesta/app/program_runner.h"
#include "kesta/app/run_driver.h"

int main(int argc, char** argv) {
  // --help prints the usage text alone; every other argument list goes to
  // the run driver, which keeps its own messages for refused input.
  if (const auto status = kesta::handleHelpAndVersion("orbit_prediction", kesta::printUsage, argc, argv, std::cout)) {
    return *status;
  }
  // Data from "KESTA/files/" under the working directory, else
  // $KESTA_DATA_DIR, else the installed data (see program_runner.h).
  return kesta::runProgramWithData(
      [&](kesta::RunContext& context) { return kesta::runOrbitPrediction(argc, argv, std::cout, context); });
}
