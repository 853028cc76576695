// Azimuth, elevation, range and range rate of a low satellite seen from a
// station at 40 N 116 E over six hours (every minute, above 10 degrees).
#include <cstdint>
#include <cstdio>
#include <vector>

#include <kesta/api/kesta.h>

int main(int argc, char** argv) {
  namespace k = kesta::api;
  try {
    const k::Data data = k::Data::open(argc > 1 ? argv[1] : "", KESTA_DATA_DIR_DEFAULT);
    k::Satellite sat;
    sat.epoch = k::Epoch::fromCalendar(2021, 3, 1, 0, 0, 0.0);
    sat.elements = {6878.137, 0.001, 97.4, 120.0, 90.0, 0.0};
    const k::Station station{116.0, 40.0, 50.0};  // deg, deg, m
    const k::EpochGrid grid{sat.epoch, 60.0, 361};
    const int type = 12;
    const std::size_t n = k::observationValueCount(type);
    std::vector<double> values(grid.count * n);
    std::vector<std::uint8_t> visible(grid.count);
    k::observeFromStation(data, sat, station, type, grid, 10.0, values, visible);
    for (std::size_t j = 0; j < grid.count; ++j) {
      if (!visible[j]) continue;
      const double* v = &values[j * n];
      std::printf("%6.0f min  az %8.3f  el %7.3f deg  range %11.3f m  rate %9.3f m/s\n", j * grid.stepSeconds / 60.0,
                  v[0], v[1], v[2], v[3]);
    }
  } catch (const kesta::KestaError& error) {
    std::fprintf(stderr, "observe_from_station: %s\n", error.what());
    return 1;
  }
  return 0;
}
