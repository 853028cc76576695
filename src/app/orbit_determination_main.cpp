// orbit_determination: determines the orbits of the satellite scenario of
// the working directory (files/input/ beside KESTA/files/) from the
// observation files named in files/input/setting_orbitDetermination.txt,
// and writes the estimated orbits to files/output/.
#include <iostream>

#include "kesta/core/stop.h"
#include "kesta/od/od_scenario.h"

int main() {
  try {
    kesta::runOrbitDetermination();
    return 0;
  } catch (const kesta::ProgramStop& stop) {
    std::cout.flush();
    return stop.exitStatus();
  } catch (const kesta::DataFileError& error) {
    std::cout.flush();
    std::cerr << error.what() << '\n';
    return kesta::kDataFileErrorExitStatus;
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "Error: " << error.what() << '\n';
    return 3;
  }
}
