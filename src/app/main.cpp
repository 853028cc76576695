// orbit_prediction: command-line entry of the orbit-prediction program.
#include <iostream>
#include <memory>

#include "kesta/app/data_directory.h"
#include "kesta/app/run_driver.h"
#include "kesta/core/stop.h"
#include "kesta/forces/run_context.h"

int main(int argc, char** argv) {
  // "KESTA/files/" under the working directory, else $KESTA_DATA_DIR, else
  // the installed data (see data_directory.h).
  const kesta::DataDirectoryChoice data = kesta::chooseDataDirectory();
  const bool defaultData = data.source == kesta::DataDirectorySource::kWorkingDirectory;
  try {
    if (defaultData) return kesta::runOrbitPrediction(argc, argv, std::cout);
    kesta::RunContext context(std::cout, data.path);
    return kesta::runOrbitPrediction(argc, argv, std::cout, context);
  } catch (const kesta::ProgramStop& stop) {
    std::cout.flush();
    return stop.exitStatus();
  } catch (const kesta::DataFileError& error) {
    std::cout.flush();
    std::cerr << error.what() << '\n';
    if (!defaultData) std::cerr << kesta::describeDataDirectory(data) << '\n';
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
