// Predicts one sun-synchronous satellite for two hours with every force and
// prints its J2000 state (km, km/s) every 20 minutes.
#include <cstdio>
#include <exception>

#include <kesta/api/kesta.h>

int main(int argc, char** argv) {
  namespace k = kesta::api;
  try {
    const k::Data data = k::Data::open(argc > 1 ? argv[1] : "", KESTA_DATA_DIR_DEFAULT);
    k::Satellite sat;
    sat.epoch = k::Epoch::fromCalendar(2021, 3, 1, 0, 0, 0.0);  // UTC
    sat.elements = {6878.137, 0.001, 97.4, 120.0, 90.0, 0.0};  // km, degrees
    sat.forces = k::ForceModelSettings::full(20);
    sat.forces.dragAreaToMassM2Kg = 0.01;
    const k::EpochGrid grid{sat.epoch, 1200.0, 7};  // every 20 min
    k::PredictionStatus status{};
    const std::vector<double> states = k::predictNumerical(data, sat, grid, &status);
    for (std::size_t i = 0; i < grid.count; ++i) {
      const double* s = &states[6 * i];
      std::printf("%6.0f s %14.6f %14.6f %14.6f %12.7f %12.7f %12.7f\n", i * grid.stepSeconds, s[0], s[1], s[2],
                  s[3], s[4], s[5]);
    }
    return status == k::PredictionStatus::Complete ? 0 : 1;
  } catch (const kesta::KestaError& error) {
    std::fprintf(stderr, "predict_numerical: %s (code %d)\n", error.what(), error.code());
    return 1;
  }
}
