// tle_prediction: predicts a two-line element file with SGP4 (see the usage
// text of kesta/tle/tle_program.h). FRAME 1 reads its data from "KESTA/files/"
// under the working directory, else $KESTA_DATA_DIR, else the installed data
// (see program_runner.h).
#include <iostream>
#include <string>
#include <vector>

#include "kesta/app/program_options.h"
#include "kesta/app/program_runner.h"
#include "kesta/context/run_context.h"
#include "kesta/tle/tle_program.h"

int main(int argc, char** argv) {
  const auto printHelp = [](std::ostream& out) { out << kesta::tle::kTlePredictionUsage; };
  if (const auto status = kesta::handleHelpAndVersion("tle_prediction", printHelp, argc, argv, std::cout)) {
    return *status;
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The program reports its own refused arguments; the runner ends whatever
  // escapes it (file errors, faults) the way the other programs do.
  return kesta::runProgramWithData([&](kesta::RunContext& context) {
    return kesta::tle::tlePredictionProgram(args, std::cout, std::cerr, context.sharedData());
  });
}
