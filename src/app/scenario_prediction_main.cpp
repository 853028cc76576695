// scenario_prediction: runs the satellite scenario of the working directory
// (files/input/): predicts its satellites, simulates the observations of its
// accesses and writes them under files/output/obsData/. --oem also writes
// each satellite's ephemeris as an OEM under files/output/oem/. Data from
// "KESTA/files/" under the working directory, else $KESTA_DATA_DIR, else the
// installed data (see program_runner.h). Refused input, an output that cannot
// be written and data files that cannot be used end with status 2 and their
// message on standard error.
#include <iostream>

#include "kesta/app/program_options.h"
#include "kesta/app/program_runner.h"
#include "kesta/context/run_context.h"
#include "kesta/core/exit_status.h"
#include "kesta/observation/satellite_scenario.h"

namespace {

const kesta::ProgramInterface kInterface{
    "scenario_prediction",
    " Usage: scenario_prediction [--oem]\n",
    "   Predicts the satellites of the scenario in files/input/ of the working\n"
    "   directory (object_satelliteScenario.txt, object_satellites.txt,\n"
    "   object_stations.txt, object_accesses.txt) over its common epochs and\n"
    "   writes the observations of every access to files/output/obsData/.\n"
    "   --oem     also write each satellite's ephemeris to files/output/oem/ as a\n"
    "             CCSDS OEM (EME2000, UTC, km and km/s)\n"
    "   Data: KESTA/files/ under the working directory, else $KESTA_DATA_DIR, else\n"
    "   the installed data.\n",
    {{"--oem"}}};

}  // namespace

int main(int argc, char** argv) {
  const kesta::ParsedOptions options = kesta::parseProgramOptions(kInterface, argc, argv, std::cout, std::cerr);
  if (options.exitStatus) return *options.exitStatus;
  const bool oem = options.has("--oem");
  return kesta::runProgramWithData([&](kesta::RunContext& context) {
    // Refused input and failed writes are reported on standard error.
    kesta::runObservationSimulation(context, kesta::RunFolders{}, oem, std::cerr);
    return kesta::exit_status::kSuccess;
  });
}
