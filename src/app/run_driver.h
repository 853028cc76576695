#pragma once
#include <ostream>

namespace kesta {

// Runs one orbit prediction from the process command line (argv[1..20]).
// Console lines go to `out`. Returns the exit status; rejected input ends
// with a ProgramStop carrying status 0.
int runOrbitPrediction(int argc, char** argv, std::ostream& out);

}  // namespace kesta
