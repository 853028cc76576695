// Converts one J2000 state (km, km/s) to the Earth-fixed frame and to TEME
// at 2021-03-01 12:00 UTC.
#include <cstdio>

#include <kesta/api/kesta.h>

int main(int argc, char** argv) {
  namespace k = kesta::api;
  try {
    // With no command-line argument an empty string is passed together with
    // KESTA_DATA_DIR_DEFAULT; a KestaError from opening ends the program with status 1 below.
    const k::Data data = k::Data::open(argc > 1 ? argv[1] : "", KESTA_DATA_DIR_DEFAULT);
    const k::Epoch epoch = k::Epoch::fromCalendar(2021, 3, 1, 12, 0, 0.0);
    const k::StateKm state{{-2517.4, 6043.9, 1974.6}, {-5.2631, -3.4190, 3.8079}, "J2000"};
    for (const char* frame : {"WGS84", "TEME"}) {
      // Each frame is converted from the original J2000 state, not from the previous result, so
      // the two lines are independent.
      const k::StateKm s = k::convertFrame(data, state, epoch, frame);
      std::printf("%-10s %14.6f %14.6f %14.6f %12.7f %12.7f %12.7f\n", s.frame.c_str(), s.positionKm[0],
                  s.positionKm[1], s.positionKm[2], s.velocityKmS[0], s.velocityKmS[1], s.velocityKmS[2]);
    }
  } catch (const kesta::KestaError& error) {
    std::fprintf(stderr, "convert_frame: %s\n", error.what());
    return 1;
  }
  return 0;
}
