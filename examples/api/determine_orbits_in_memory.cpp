// Runs the orbit determination of examples/od/ (from that folder) with its
// observations handed over as arrays instead of files: here read from the
// files by a plain reader, as they could come from a database or a socket.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <kesta/api/kesta.h>

namespace k = kesta::api;

// Rows "day seconds value..." of a text file; other lines are passed over.
k::AccessObservations rowsOf(int access, int type, const std::string& file) {
  k::AccessObservations obs{access, type, {}, {}};
  std::ifstream in("observations/" + file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    k::Epoch epoch;
    std::vector<double> values(k::observationValueCount(type));
    row >> epoch.mjdDay >> epoch.seconds;
    for (double& v : values) row >> v;
    if (!row) continue;
    obs.epochs.push_back(epoch);
    obs.values.insert(obs.values.end(), values.begin(), values.end());
  }
  return obs;
}

int main(int argc, char** argv) try {
  const k::Data data = k::Data::open(argc > 1 ? argv[1] : "", KESTA_DATA_DIR_DEFAULT);
  const std::vector<k::AccessObservations> obs = {
      rowsOf(1, 12, "leo_beijing_radar.txt"), rowsOf(3, 13, "leo_sanya_range.txt"), rowsOf(4, 14, "meo_gnss.txt"),
      rowsOf(5, 17, "leo_from_geo_range_rate.txt"), rowsOf(8, 11, "leo_from_meo_radec.txt")};
  std::fputs(k::determineOrbits(data, {"files/input/", "files/output/"}, obs).c_str(), stdout);
} catch (const kesta::KestaError& error) {
  std::fprintf(stderr, "determine_orbits_in_memory: %s\n", error.what());
  return 1;
}
