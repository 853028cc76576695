// orbit_determination: determines the orbits of the satellite scenario of
// the working directory (files/input/) from the observation files named in
// files/input/setting_orbitDetermination.txt, and writes the estimated
// orbits to files/output/. Data from "KESTA/files/" under the working
// directory, else $KESTA_DATA_DIR, else the installed data (see
// program_runner.h).
#include "kesta/app/program_runner.h"
#include "kesta/core/exit_status.h"
#include "kesta/od/od_scenario.h"

int main() {
  return kesta::runProgramWithData([](kesta::RunContext& context) {
    kesta::runOrbitDetermination(context);
    return kesta::exit_status::kSuccess;
  });
}
