// orbit_determination: determines the orbits of the satellite scenario of
// the working directory (files/input/ beside KESTA/files/) from the
// observation files named in files/input/setting_orbitDetermination.txt,
// and writes the estimated orbits to files/output/.
#include "kesta/app/program_runner.h"
#include "kesta/od/od_scenario.h"

int main() {
  return kesta::runProgram([] {
    kesta::runOrbitDetermination();
    return 0;
  });
}
