// Converts one UTC epoch to TAI, TT, TDB, UT1 and GPS time.
#include <cstdio>

#include <kesta/api/kesta.h>

int main(int argc, char** argv) {
  namespace k = kesta::api;
  try {
    const k::Data data = k::Data::open(argc > 1 ? argv[1] : "", KESTA_DATA_DIR_DEFAULT);
    // The scale is named explicitly so every printed offset is measured from UTC.
    const k::Epoch utc = k::Epoch::fromCalendar(2021, 3, 1, 12, 0, 0.0, k::TimeScale::UTC);
    for (const char* name : {"TAI", "TT", "TDB", "UT1", "GPS"}) {
      const k::Epoch e = k::convertTime(data, utc, k::timeScaleNamed(name));
      // The offset is formed from both the day and the seconds difference, so an epoch rolled into
      // the next day still prints correctly: one day ahead with 10 s fewer gives +86390 s.
      std::printf("%-3s MJD %.0f + %.6f s  (%+.6f s from UTC)\n", name, e.mjdDay, e.seconds,
                  (e.mjdDay - utc.mjdDay) * 86400.0 + (e.seconds - utc.seconds));
    }
  } catch (const kesta::KestaError& error) {
    std::fprintf(stderr, "convert_time: %s\n", error.what());
    return 1;
  }
  return 0;
}
