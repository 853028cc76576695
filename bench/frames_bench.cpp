// Cost of converting a state between frames: one built-in cell with its
// rate matrix (J2000 -> TEMEofDate, the 106-term nutation; ITRF -> GCRF,
// IAU 2000B), and chains of three and four cells. The epoch moves each
// iteration so that nothing is reused; the chain comes from the cache after
// the first call. Earth-orientation rows are given explicitly (no data file).
#include <benchmark/benchmark.h>

#include <array>
#include <span>
#include <sstream>
#include <vector>

#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/frames/frame_conversions.h"
#include "kesta/time/leap_eop.h"

namespace {

using namespace kesta;

struct Setup {
  std::ostringstream out;
  ErrorHeap heap{out};
  FileUnitRegistry units{heap, out};
  EarthOrientationTables tables{heap, units};
  FrameConversions conversions{heap, tables};
  Setup() {
    std::vector<std::array<double, 4>> eop;
    for (int d = 0; d < 40; ++d) eop.push_back({58000.0 + d, 0.1 + 0.001 * d, 0.3 - 0.001 * d, -0.2 - 0.001 * d});
    const std::vector<std::array<double, 5>> leap{{0, 1972, 1, 1, 10}, {0, 2017, 1, 1, 37}};
    tables.setEOPList(static_cast<std::int32_t>(eop.size()), std::span<const std::array<double, 4>>(eop));
    tables.setLeapList(static_cast<std::int32_t>(leap.size()), std::span<const std::array<double, 5>>(leap));
  }
};

TimeScales timeAt(double mjdUtc) {
  return TimeScales{mjdUtc - 0.2 / 86400.0, mjdUtc, mjdUtc + 69.184 / 86400.0, mjdUtc + 69.184 / 86400.0};
}

void convert(benchmark::State& state, FrameCode from, FrameCode to) {
  Setup s;
  const FrameId a = builtinFrame(from), b = builtinFrame(to);
  const Vec3 r{-2500.0, 6200.0, 1800.0}, v{-5.5, -2.9, 4.6};
  Vec3 rOut, vOut;
  double mjd = 58001.0;
  for (auto _ : state) {
    mjd += 1e-4;
    if (mjd > 58030.0) mjd = 58001.0;
    s.conversions.convertFramePV(timeAt(mjd), a, b, r, v, rOut, vOut);
    benchmark::DoNotOptimize(vOut);
  }
}

void BM_OneCell_J2000ToTeme(benchmark::State& state) { convert(state, FrameCode::J2000, FrameCode::TEMEofDate); }
void BM_OneCell_J2000ToWgs84(benchmark::State& state) { convert(state, FrameCode::J2000, FrameCode::WGS84); }
void BM_OneCell_ItrfToGcrf(benchmark::State& state) { convert(state, FrameCode::ITRF, FrameCode::GCRF); }
// TEMEofDate -> WGS84 -> J2000 -> CelestTrueOfDate (cells 6, 1 reversed, 2).
void BM_ThreeCells_TemeToTrueOfDate(benchmark::State& state) {
  convert(state, FrameCode::TEMEofDate, FrameCode::CelestTrueOfDate);
}
// MeanOfDate -> CelestTrueOfDate -> J2000 -> WGS84 -> TEMEofDate (3, 2-, 1, 6-).
void BM_FourCells_MeanOfDateToTeme(benchmark::State& state) {
  convert(state, FrameCode::MeanOfDate, FrameCode::TEMEofDate);
}

BENCHMARK(BM_OneCell_J2000ToTeme);
BENCHMARK(BM_OneCell_J2000ToWgs84);
BENCHMARK(BM_OneCell_ItrfToGcrf);
BENCHMARK(BM_ThreeCells_TemeToTrueOfDate);
BENCHMARK(BM_FourCells_MeanOfDateToTeme);

}  // namespace

BENCHMARK_MAIN();
