// scenario_prediction: runs the satellite scenario of the working directory
// (files/input/ beside KESTA/files/): predicts its satellites, simulates the
// observations of its accesses and writes them under files/output/obsData/.
#include <iostream>

#include "kesta/core/stop.h"
#include "kesta/observation/satellite_scenario.h"

int main() {
  try {
    kesta::runObservationSimulation();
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
