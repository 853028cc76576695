// Runs the orbit determination of examples/od/ from the working directory
// (files/input/ with its settings, observations/) and prints its console
// text: the RMS of each iteration and the estimated orbits.
#include <cstdio>

#include <kesta/api/kesta.h>

int main(int argc, char** argv) {
  namespace k = kesta::api;
  try {
    const k::Data data = k::Data::open(argc > 1 ? argv[1] : "", KESTA_DATA_DIR_DEFAULT);
    const std::string console = k::determineOrbits(data, {"files/input/", "files/output/"});
    std::fputs(console.c_str(), stdout);
  } catch (const kesta::KestaError& error) {
    std::fprintf(stderr, "determine_orbits: %s\n", error.what());
    return 1;
  }
  return 0;
}
