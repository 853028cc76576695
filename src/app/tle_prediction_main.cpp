// tle_prediction: predicts a two-line element file with SGP4 (see the usage
// text of kesta/tle/tle_program.h); --oem writes OEM files through the app
// layer's writer.
#include <iostream>
#include <string>
#include <vector>

#include "kesta/app/tle_oem.h"
#include "kesta/tle/tle_program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kesta::tle::tlePredictionProgram(args, std::cout, std::cerr, kesta::saveTleOem);
}
