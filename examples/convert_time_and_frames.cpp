// Converts one UTC epoch to TAI, TT and UT1, and one J2000 state to the
// Earth-fixed frame (WGS84) and to TEME (the frame of SGP4 states).
//
// Build against the installed package (see CMakeLists.txt) and run it from
// anywhere: it reads the data directory given as its first argument, or the
// one installed with the package (leap seconds and Earth-orientation rows).
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include <kesta/context/run_context.h>
#include <kesta/core/error_heap.h>
#include <kesta/frames/frame_conversions.h>
#include <kesta/time/epoch.h>
#include <kesta/time/leap_eop.h>
#include <kesta/time/time_scales.h>

int main(int argc, char** argv) {
  using namespace kesta;
  try {
    // The run context owns the error heap and the Earth-orientation lookups
    // over its data context's tables (read from the data directory on first use).
    const std::string dataDirectory = argc > 1 ? argv[1] : KESTA_DATA_DIR_DEFAULT;
    RunContext context(std::cout, dataDirectory);
    EarthOrientationTables& tables = context.earthOrientation();

    // 2021-03-01 12:00:00 UTC, as a fractional MJD in the UTC scale.
    TYPE_T epoch;
    epoch.create("date", "2021 3 1 12 0 0", context.console());
    TimeScales t;
    t.utc = epoch.mjd;
    // Fills UT1, TT and TDB from UTC; false when a table lookup failed (the
    // error is then pending on the context's heap).
    if (!convertTimeScales(tables, "utc", t)) {
      std::fprintf(stderr, "convert_time_and_frames: time scales failed, error %d\n",
                   context.errorHeap().errorCode());
      return 1;
    }
    const double tai = t.tt - kTtMinusTaiDays;  // TT = TAI + 32.184 s
    std::printf("epoch %s\n", epoch.date(context.console()).substr(0, 23).c_str());
    std::printf("  MJD UTC %.9f\n  MJD TAI %.9f  (TAI - UTC = %d s)\n", t.utc, tai, tables.taiMinusUtc());
    std::printf("  MJD TT  %.9f\n  MJD UT1 %.9f  (UT1 - UTC = %.7f s)\n", t.tt, t.ut1, tables.ut1MinusUtc());

    // One state in the mean equator and equinox of J2000.0: km and km/s. The
    // conversions keep the length unit; rates are per second.
    const Vec3 r = {-2517.4, 6043.9, 1974.6};
    const Vec3 v = {-5.2631, -3.4190, 3.8079};
    FrameConversions conversions(context);
    const FrameId j2000 = builtinFrame(FrameCode::J2000);
    const FrameCode targets[] = {FrameCode::WGS84, FrameCode::TEMEofDate};
    std::printf("%-10s %14s %14s %14s %12s %12s %12s\n", "frame", "x [km]", "y [km]", "z [km]",
                "vx [km/s]", "vy [km/s]", "vz [km/s]");
    std::printf("%-10s %14.6f %14.6f %14.6f %12.7f %12.7f %12.7f\n", "J2000", r[0], r[1], r[2], v[0], v[1], v[2]);
    for (const FrameCode code : targets) {
      const FrameId target = builtinFrame(code);
      Vec3 rOut{}, vOut{};
      if (!conversions.convertFramePV(t, j2000, target, r, v, rOut, vOut)) {
        std::fprintf(stderr, "convert_time_and_frames: J2000 -> %s failed, error %d\n", target.name.c_str(),
                     context.errorHeap().errorCode());
        return 1;
      }
      std::printf("%-10s %14.6f %14.6f %14.6f %12.7f %12.7f %12.7f\n", target.name.c_str(), rOut[0], rOut[1],
                  rOut[2], vOut[0], vOut[1], vOut[2]);
    }
  } catch (const std::exception& error) {
    // A missing or malformed data file ends here, naming the file.
    std::fprintf(stderr, "convert_time_and_frames: %s\n", error.what());
    return 1;
  }
  return 0;
}
