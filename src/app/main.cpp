// orbit_prediction: command-line entry of the orbit-prediction program.
#include <iostream>

#include "kesta/app/run_driver.h"
#include "kesta/core/stop.h"

int main(int argc, char** argv) {
  try {
    return kesta::runOrbitPrediction(argc, argv, std::cout);
  } catch (const kesta::ProgramStop& stop) {
    std::cout.flush();
    return stop.exitStatus();
  } catch (const kesta::DataFileError& error) {
    std::cout.flush();
    std::cerr << error.what() << '\n';
    return kesta::kDataFileErrorExitStatus;
  } catch (const kesta::OutputFileError& error) {
    std::cout.flush();
    std::cerr << error.what() << '\n';
    return kesta::kDataFileErrorExitStatus;
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "Error: " << error.what() << '\n';
    return 3;
  }
}
