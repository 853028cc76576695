// Runs a satellite scenario (files/input/ of the working directory, as in
// examples/scenario/) and writes the observations of every access under
// files/output/obsData/; prints the run's console text.
#include <cstdio>

#include <kesta/api/kesta.h>

int main(int argc, char** argv) {
  namespace k = kesta::api;
  try {
    const k::Data data = k::Data::open(argc > 1 ? argv[1] : "", KESTA_DATA_DIR_DEFAULT);
    const std::string console = k::simulateObservations(data, {"files/input/", "files/output/"});
    std::fputs(console.c_str(), stdout);
  } catch (const kesta::KestaError& error) {
    std::fprintf(stderr, "simulate_observations: %s\n", error.what());
    return 1;
  }
  return 0;
}
