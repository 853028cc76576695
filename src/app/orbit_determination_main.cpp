// orbit_determination: determines the orbits of the satellite scenario of
// the working directory (files/input/) from the observation files named in
// files/input/setting_orbitDetermination.txt, and writes the estimated
// orbits to files/output/. Data from "KESTA/files/" under the working
// directory, else $KESTA_DATA_DIR, else the installed data (see
// program_runner.h). Refused input and an unwritable result end with status
// 2, a fit that fails (diverges, is singular, does not converge) with
// status 1; their messages go to standard error.
#include <iostream>

#include "kesta/app/program_runner.h"
#include "kesta/core/exit_status.h"
#include "kesta/od/od_scenario.h"

int main() {
  return kesta::runProgramWithData([](kesta::RunContext& context) {
    kesta::runOrbitDetermination(context, kesta::RunFolders{}, std::cerr);
    return kesta::exit_status::kSuccess;
  });
}
