// orbit_determination: determines the orbits of the satellite scenario of
// the working directory (files/input/) from the observation files named in
// files/input/setting_orbitDetermination.txt, and writes the estimated
// orbits to files/output/. Data from "KESTA/files/" under the working
// directory, else $KESTA_DATA_DIR, else the installed data (see
// program_runner.h). It takes no arguments besides --help and --version.
// Refused input and an unwritable result end with status 2, a fit that fails
// (diverges, is singular, does not converge) with status 1; their messages go
// to standard error.
#include <iostream>

#include "kesta/app/program_options.h"
#include "kesta/app/program_runner.h"
#include "kesta/core/exit_status.h"
#include "kesta/od/od_scenario.h"

namespace {

const kesta::ProgramInterface kInterface{
    "orbit_determination",
    " Usage: orbit_determination [--help | --version]\n",
    "   Estimates the initial orbits (and, when the settings ask, the drag\n"
    "   area-to-mass ratios) of satellites of the scenario in files/input/ of the\n"
    "   working directory by batch least squares, from the observation files named\n"
    "   in files/input/setting_orbitDetermination.txt. Writes the result to\n"
    "   files/output/orbitDetermination_result.txt.\n"
    "   Data: KESTA/files/ under the working directory, else $KESTA_DATA_DIR, else\n"
    "   the installed data.\n",
    {}};

}  // namespace

int main(int argc, char** argv) {
  if (const auto parsed = kesta::parseProgramOptions(kInterface, argc, argv, std::cout, std::cerr);
      parsed.exitStatus) {
    return *parsed.exitStatus;
  }
  return kesta::runProgramWithData([](kesta::RunContext& context) {
    kesta::runOrbitDetermination(context, kesta::RunFolders{}, std::cerr);
    return kesta::exit_status::kSuccess;
  });
}
