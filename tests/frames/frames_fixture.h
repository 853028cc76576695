#pragma once
// A fresh error heap, file-unit registry, Earth-orientation tables and frame
// conversions for the frame tests. The tables hold explicit rows: fixed pole
// coordinates and UT1 - UTC (the values the ERFA reference script uses), or
// daily rows whose pole coordinates drift while UT1 - UTC stays constant.

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/frames/frame_conversions.h"
#include "kesta/frames/rotation_series.h"
#include "kesta/time/leap_eop.h"

namespace kesta::frames_test {

inline constexpr double kXpArcsec = 0.1234;
inline constexpr double kYpArcsec = 0.3456;
inline constexpr double kDut1Seconds = -0.1782;

struct FramesFixture {
  std::ostringstream out;
  ErrorHeap heap{out};
  FileUnitRegistry units{heap, out};
  EarthOrientationTables tables{heap, units};
  FrameConversions conversions{heap, tables};

  // driftingPole: daily rows whose pole coordinates change from day to day
  // (rates about 2 mas/day) with a constant UT1 - UTC.
  explicit FramesFixture(bool driftingPole = false) {
    std::vector<std::array<double, 4>> eop;
    if (driftingPole) {
      for (int d = 0; d < 6; ++d) {
        eop.push_back({58000.0 + d, 0.1 + 0.002 * d + 0.0003 * d * d, 0.3 - 0.0015 * d, kDut1Seconds});
      }
    } else {
      eop = {{57000.0, kXpArcsec, kYpArcsec, kDut1Seconds}, {61000.0, kXpArcsec, kYpArcsec, kDut1Seconds}};
    }
    const std::vector<std::array<double, 5>> leap{{0, 1972, 1, 1, 10}, {0, 2017, 1, 1, 37}};
    tables.setEOPList(static_cast<std::int32_t>(eop.size()), std::span<const std::array<double, 4>>(eop));
    tables.setLeapList(static_cast<std::int32_t>(leap.size()), std::span<const std::array<double, 5>>(leap));
  }
};

// The four scales of a UTC MJD under the fixture's tables: TT = UTC + 69.184
// s, UT1 = UTC + UT1 - UTC, TDB = TT (the 1.7 ms difference is immaterial to
// these tests).
inline TimeScales timeAt(double mjdUtc) {
  TimeScales t;
  t.utc = mjdUtc;
  t.tt = mjdUtc + 69.184 / 86400.0;
  t.tdb = t.tt;
  t.ut1 = mjdUtc + kDut1Seconds / 86400.0;
  return t;
}

// The same instant shifted by `days` in every scale (exact when the shift is
// a power-of-two fraction of a day).
inline TimeScales shifted(TimeScales t, double days) {
  t.ut1 += days;
  t.utc += days;
  t.tt += days;
  t.tdb += days;
  return t;
}

// Rotation angle (rad) of a * b^T: the size of the difference of two
// rotation matrices.
inline double angleBetween(const Mat3& a, const Mat3& b) {
  const Mat3 d = multiplyMatrices(a, transposeMatrix(b));
  const double x = d[2][1] - d[1][2], y = d[0][2] - d[2][0], z = d[1][0] - d[0][1];
  const double s = 0.5 * std::sqrt(x * x + y * y + z * z);
  const double c = 0.5 * (d[0][0] + d[1][1] + d[2][2] - 1.0);
  return std::atan2(s, c);
}

inline double maxAbsDifference(const Mat3& a, const Mat3& b) {
  double m = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m = std::max(m, std::abs(a[i][j] - b[i][j]));
  return m;
}

// One epoch of a reference table of tests/fixtures/frames: the four scales
// and the named matrices given at it.
struct ReferenceEpoch {
  TimeScales time;
  std::map<std::string, Mat3> matrices;
};

// Reads a table written by the ERFA scripts of tests/fixtures/frames: lines
// "epoch ut1 utc tt tdb" each followed by lines "name m11 m12 ... m33".
inline std::vector<ReferenceEpoch> readMatrixReference(const std::string& fileName) {
  std::ifstream in(std::string(KESTA_TEST_FIXTURES) + "/frames/" + fileName);
  std::vector<ReferenceEpoch> epochs;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    s >> name;
    if (name == "epoch") {
      ReferenceEpoch e;
      s >> e.time.ut1 >> e.time.utc >> e.time.tt >> e.time.tdb;
      epochs.push_back(e);
    } else if (!epochs.empty()) {
      Mat3 m;
      for (auto& row : m)
        for (double& x : row) s >> x;
      epochs.back().matrices[name] = m;
    }
  }
  return epochs;
}

}  // namespace kesta::frames_test
