// Predicts a TLE catalogue with SGP4 (WGS-72) for one day from each epoch,
// every 6 hours, in J2000, and prints each object's first state (km).
#include <cstdio>
#include <vector>

#include <kesta/api/kesta.h>

int main(int argc, char** argv) {
  namespace k = kesta::api;
  if (argc < 2) {
    std::fprintf(stderr, "usage: sgp4_catalogue TLE_FILE [DATA_DIRECTORY]\n");
    return 2;
  }
  try {
    const k::Data data = k::Data::open(argc > 2 ? argv[2] : "", KESTA_DATA_DIR_DEFAULT);
    const k::Catalogue catalogue = k::Catalogue::readFile(argv[1]);
    const std::vector<double> days = {0.0, 0.25, 0.5, 0.75, 1.0};  // since each object's epoch
    std::vector<double> states(catalogue.size() * days.size() * 6);
    std::vector<k::Sgp4Status> status(catalogue.size());
    k::sgp4Catalogue(data, catalogue, days, k::Sgp4Times::DaysSinceEpoch, {.frame = "J2000", .gravity = 72, .threads = 2},
                     states, status);
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
      const double* s = &states[i * days.size() * 6];
      std::printf("%05d status %d  %14.5f %14.5f %14.5f\n", catalogue.catalogueNumber(i), static_cast<int>(status[i]),
                  s[0], s[1], s[2]);
    }
  } catch (const kesta::KestaError& error) {
    std::fprintf(stderr, "sgp4_catalogue: %s\n", error.what());
    return 1;
  }
  return 0;
}
