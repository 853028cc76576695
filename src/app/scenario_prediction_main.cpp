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

#include "kesta/app/program_runner.h"
#include "kesta/context/run_context.h"
#include "kesta/core/exit_status.h"
#include "kesta/core/shard.h"
#include "kesta/observation/satellite_scenario.h"

namespace {

constexpr const char* kUsage = " Usage: scenario_prediction [--oem] [--shard K/N]\n";

int refuse(const std::string& message) {
  std::cerr << " scenario_prediction: " << message << "\n" << kUsage;
  return kesta::exit_status::kBadDataOrInput;
}

}  // namespace

int main(int argc, char** argv) {
  bool oem = false;
  std::optional<kesta::Shard> shard;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--oem") {
      oem = true;
    } else if (arg == "--shard") {
      const std::string text = i + 1 < argc ? argv[++i] : "";
      std::string problem;
      shard = kesta::parseShard(text, problem);
      if (!shard) return refuse(kesta::refusedShardMessage(text, problem));
    } else {
      return refuse("unknown option \"" + arg + "\"");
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
