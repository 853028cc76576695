// tle_prediction: predicts a two-line element file with SGP4 (see the usage
// text of kesta/tle/tle_program.h).
#include <iostream>
#include <string>
#include <vector>

#include "kesta/app/program_runner.h"
#include "kesta/tle/tle_program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The program reports its own refused arguments and file errors; the
  // runner ends whatever escapes it the way the other programs do.
  return kesta::runProgram(
      [&] { return kesta::tle::tlePredictionProgram(args, std::cout, std::cerr); });
}
