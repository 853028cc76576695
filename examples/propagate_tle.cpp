// Propagates a two-line element set with SGP4 and prints the TEME position
// and velocity every 30 minutes over one day (WGS-72 constants, the set the
// elements were fitted with).
#include <cstdio>
#include <exception>

#include <kesta/tle/sgp4_driver.h>

int main() {
  using namespace kesta;
  using namespace kesta::tle;
  // A test set of the published SGP4 verification set (catalogue 00005).
  const char* line1 = "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753";
  const char* line2 = "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667";
  try {
    Sgp4Driver driver;
    Sgp4Window window;  // filled by the catalogue mode; we choose our own times below
    const std::int32_t gravitySet = 72;
    const Sgp4Error init = driver.initFromTLE(1, RunMode::Catalogue, gravitySet, line1, line2, window);
    if (init != Sgp4Error::None) {
      std::fprintf(stderr, "propagate_tle: initialisation failed, code %d\n", static_cast<int>(init));
      return 1;
    }
    std::printf("%10s %14s %14s %14s %12s %12s %12s\n", "t [min]", "x [km]", "y [km]", "z [km]",
                "vx [km/s]", "vy [km/s]", "vz [km/s]");
    for (double tsinceMin = 0.0; tsinceMin <= 1440.0; tsinceMin += 30.0) {
      Vec3 rKm{}, vKmS{};
      const Sgp4Error error = driver.propagateSGP4(gravitySet, tsinceMin, rKm, vKmS);
      if (error != Sgp4Error::None) {
        std::fprintf(stderr, "propagate_tle: SGP4 error %d at %.1f min\n", static_cast<int>(error), tsinceMin);
        return 1;
      }
      std::printf("%10.1f %14.6f %14.6f %14.6f %12.7f %12.7f %12.7f\n", tsinceMin, rKm[0], rKm[1],
                  rKm[2], vKmS[0], vKmS[1], vKmS[2]);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "propagate_tle: %s\n", error.what());
    return 1;
  }
  return 0;
}
