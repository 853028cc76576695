// orbit_prediction: command-line entry of the orbit-prediction program.
#include <iostream>
#include <string>

#include "kesta/app/data_directory.h"
#include "kesta/app/program_runner.h"
#include "kesta/app/run_driver.h"
#include "kesta/context/run_context.h"

int main(int argc, char** argv) {
  // "KESTA/files/" under the working directory, else $KESTA_DATA_DIR, else
  // the installed data (see data_directory.h).
  const kesta::DataDirectoryChoice data = kesta::chooseDataDirectory();
  const bool defaultData = data.source == kesta::DataDirectorySource::kWorkingDirectory;
  // A missing data file outside the working directory's KESTA/files/ also
  // says which directory was used.
  const std::string note = defaultData ? std::string() : kesta::describeDataDirectory(data);
  return kesta::runProgram(
      [&] {
        if (defaultData) return kesta::runOrbitPrediction(argc, argv, std::cout);
        kesta::RunContext context(std::cout, data.path);
        return kesta::runOrbitPrediction(argc, argv, std::cout, context);
      },
      {}, note);
}
