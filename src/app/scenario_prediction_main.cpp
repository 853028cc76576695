// scenario_prediction: runs the satellite scenario of the working directory
// (files/input/): predicts its satellites, simulates the observations of its
// accesses and writes them under files/output/obsData/. --oem also writes
// each satellite's ephemeris as an OEM under files/output/oem/. --shard K/N
// runs shard K of N of the scenario: the satellites K+1, K+1+N, ... of the
// satellites file and the accesses observing them (see
// runObservationSimulation); the N shards together write the whole run's
// files. Data from
// "KESTA/files/" under the working directory, else $KESTA_DATA_DIR, else the
// installed data (see program_runner.h). Refused input, an output that cannot
// be written and data files that cannot be used end with status 2 and their
// message on standard error.
#include <iostream>
#include <optional>
#include <string>

#include "kesta/app/program_options.h"
#include "kesta/app/program_runner.h"
#include "kesta/context/run_context.h"
#include "kesta/core/exit_status.h"
#include "kesta/core/shard.h"
#include "kesta/observation/satellite_scenario.h"

namespace {

const kesta::ProgramInterface kInterface{
    "scenario_prediction",
    " Usage: scenario_prediction [--oem] [--shard K/N]\n",
    "   Predicts the satellites of the scenario in files/input/ of the working\n"
    "   directory (object_satelliteScenario.txt, object_satellites.txt,\n"
    "   object_stations.txt, object_accesses.txt) over its common epochs and\n"
    "   writes the observations of every access to files/output/obsData/.\n"
    "   --oem     also write each satellite's ephemeris to files/output/oem/ as a\n"
    "             CCSDS OEM (EME2000, UTC, km and km/s)\n"
     "   --shard K/N  run shard K of N (0 <= K < N): the satellites K+1, K+1+N, ...\n"
     "             of the satellites file and the accesses observing them\n"
    "   Data: KESTA/files/ under the working directory, else $KESTA_DATA_DIR, else\n"
    "   the installed data.\n",
    {{"--oem"}, {"--shard", true}}};

}  // namespace

int main(int argc, char** argv) {
  const kesta::ParsedOptions options = kesta::parseProgramOptions(kInterface, argc, argv, std::cout, std::cerr);
  if (options.exitStatus) return *options.exitStatus;
  const bool oem = options.has("--oem");
  std::optional<kesta::Shard> shard;
  if (const auto given = options.given.find("--shard"); given != options.given.end()) {
    std::string problem;
    shard = kesta::parseShard(given->second, problem);
    if (!shard) {
      std::cerr << " scenario_prediction: " << kesta::refusedShardMessage(given->second, problem) << "\n"
                << kInterface.usageLine;
      return kesta::exit_status::kBadDataOrInput;
    }
  }
  return kesta::runProgramWithData([&](kesta::RunContext& context) {
    // Refused input and failed writes are reported on standard error.
    if (shard) {
      kesta::runObservationSimulation(context, kesta::RunFolders{}, oem, std::cerr, *shard);
    } else {
      kesta::runObservationSimulation(context, kesta::RunFolders{}, oem, std::cerr);
    }
    return kesta::exit_status::kSuccess;
  });
}
