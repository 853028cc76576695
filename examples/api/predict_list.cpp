// Predicts three satellites on two threads into one (satellites, epochs, 6)
// array and prints each one's last J2000 position (km).
#include <cstdio>
#include <vector>

#include <kesta/api/kesta.h>

int main(int argc, char** argv) {
  namespace k = kesta::api;
  try {
    const k::Data data = k::Data::open(argc > 1 ? argv[1] : "", KESTA_DATA_DIR_DEFAULT);
    const k::Epoch epoch = k::Epoch::fromCalendar(2021, 3, 1, 0, 0, 0.0);
    // Three satellites at 6878.137, 7200 and 26600 km semi-major axis; only the third is eccentric
    // (0.7).
    std::vector<k::Satellite> list(3);
    const double a[3] = {6878.137, 7200.0, 26600.0};
    for (int i = 0; i < 3; ++i) {
      list[i].epoch = epoch;
      // The elements are a in km, then e, then angles in degrees; the fourth angle steps 0, 10 and
      // 20 across the list.
      list[i].elements = {a[i], i == 2 ? 0.7 : 0.001, 60.0, 10.0 * i, 90.0, 0.0};
      list[i].forces = k::ForceModelSettings::full(8);
    }
    // 13 epochs 600 s apart cover 0 to 7200 s, the epoch included.
    const k::EpochGrid grid{epoch, 600.0, 13};
    // The flat buffer holds satellites × epochs × 6 values, here 3 × 13 × 6 = 234.
    std::vector<double> states(list.size() * grid.count * 6);
    std::vector<k::PredictionStatus> status(list.size());
    k::predictNumerical(data, list, grid, 2, states, status);
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The last epoch of satellite i starts at (i × 13 + 12) × 6, so 72, 150 and 228 for the
      // three satellites.
      const double* s = &states[(i * grid.count + grid.count - 1) * 6];
      std::printf("satellite %zu: %14.6f %14.6f %14.6f km (status %d)\n", i + 1, s[0], s[1], s[2],
                  static_cast<int>(status[i]));
    }
  } catch (const kesta::KestaError& error) {
    std::fprintf(stderr, "predict_list: %s\n", error.what());
    return 1;
  }
  return 0;
}
