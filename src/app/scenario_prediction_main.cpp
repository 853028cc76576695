// scenario_prediction: runs the satellite scenario of the working directory
// (files/input/): predicts its satellites, simulates the observations of its
// accesses and writes them under files/output/obsData/. --oem also writes
// each satellite's ephemeris as an OEM under files/output/oem/. Data from
// "KESTA/files/" under the working directory, else $KESTA_DATA_DIR, else the
// installed data (see program_runner.h). Refused input, an output that cannot
// be written and data files that cannot be used end with status 2 and their
// message on standard error.
#include <iostream>
#include <string>

#include "kesta/app/program_runner.h"
#include "kesta/context/run_context.h"
#include "kesta/core/exit_status.h"
#include "kesta/observation/satellite_scenario.h"

int main(int argc, char** argv) {
  bool oem = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--oem") {
      oem = true;
    } else {
      std::cerr << " scenario_prediction: unknown option \"" << argv[i] << "\"\n"
                << " Usage: scenario_prediction [--oem]\n";
      return kesta::exit_status::kBadDataOrInput;
    }
  }
  return kesta::runProgramWithData([&](kesta::RunContext& context) {
    // Refused input and failed writes are reported on standard error.
    kesta::runObservationSimulation(context, kesta::RunFolders{}, oem, std::cerr);
    return kesta::exit_status::kSuccess;
  });
}
