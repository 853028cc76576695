// Predicts a sun-synchronous orbit for two hours with the full force model
// and prints its position and velocity every 20 minutes.
//
// Build against the installed package (see CMakeLists.txt) and run it from
// anywhere: it reads the data directory given as its first argument, or the
// one installed with the package.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <kesta/context/run_context.h>
#include <kesta/satellite/satellite.h>
#include <kesta/time/epoch.h>

int main(int argc, char** argv) {
  using namespace kesta;
  try {
    // The run context owns what the prediction loads: tables from the data
    // directory, the planetary-ephemeris reader, the error heap, the console.
    const std::string dataDirectory = argc > 1 ? argv[1] : KESTA_DATA_DIR_DEFAULT;
    RunContext context(std::cout, dataDirectory);

    // Start epoch 2021-03-01 00:00:00 UTC and an output grid every 20 min.
    TYPE_T start;
    start.create("date", "2021 3 1 0 0 0", context.console());
    std::vector<TYPE_T> grid;
    for (int k = 0; k <= 6; ++k) grid.push_back(addSpan(start, 0.0, 1200.0 * k));

    // a [km], e, i, RAAN, argument of perigee, mean anomaly [deg].
    const State6 elements = {6878.137, 0.001, 97.4, 120.0, 90.0, 0.0};
    TYPE_SATELLITE satellite;
    SatInitOptions options;
    options.satNumber = 1;
    options.name = "EXAMPLE-SSO";
    options.eleType = 3;              // the integrator works in non-singular elements
    options.propagator = "numerical";
    options.Cd = 2.2;
    options.amrDrag = 0.01;           // m^2/kg
    options.F107 = 150.0;
    options.Ap = 15.0;
    options.reflectivity = 0.3;
    options.amrSRP = 0.01;            // m^2/kg
    options.order = 20;               // gravity field to degree and order 20
    options.forceSwitches = std::array<int, 8>{1, 1, 1, 1, 1, 1, 1, 1};
    satellite.sat_init(start, elements, options, context.console());
    satellite.generateEphemeris(grid, context);

    std::printf("%-23s %14s %14s %14s %12s %12s %12s\n", "epoch (UTC)", "x [km]", "y [km]",
                "z [km]", "vx [km/s]", "vy [km/s]", "vz [km/s]");
    for (const TYPE_T& epoch : grid) {
      // Cartesian state in canonical units: Earth radii and 7.905366 km/s.
      const State6 pv = satellite.getPVCartesian(epoch, context.console());
      std::printf("%s %14.6f %14.6f %14.6f %12.7f %12.7f %12.7f\n", epoch.date(context.console()).substr(0, 23).c_str(),
                  pv[0] * 6378.1363, pv[1] * 6378.1363, pv[2] * 6378.1363,
                  pv[3] * 7.905366149846076, pv[4] * 7.905366149846076, pv[5] * 7.905366149846076);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "predict_orbit: %s\n", error.what());
    return 1;
  }
  return 0;
}
