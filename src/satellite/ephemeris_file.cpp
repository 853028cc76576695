// The ephemeris file: writing the stored ephemeris in one of three fixed-
// column layouts, and loading a table of Cartesian states in metres.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "kesta/context/defaults.h"
#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/core/file_units.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"
#include "kesta/satellite/satellite.h"

namespace kesta {

namespace {

constexpr const char* kGap = "   ";
constexpr int kClassicalKind = elementKindCode(ElementKind::kClassical);
constexpr int kNonsingularKind = elementKindCode(ElementKind::kNonsingular);

// Loaded files hold metres and metres per second (kEarthRadiiPerMetre,
// kVelocityUnitsPerMS of core/constants.h convert them).

// Layout 1: a (km) F18.3, e F13.10, i, Omega, w, M (degrees) F18.12 each.
void appendKeplerian(std::string& line, const State6& classical) {
  line += kGap;
  fortran::appendF(line, classical[0] * kKmPerEarthRadius, 18, 3);
  line += kGap;
  fortran::appendF(line, classical[1], 13, 10);
  for (int k = 2; k < 6; ++k) {
    line += kGap;
    fortran::appendF(line, classical[k] * kDegreesPerRadian, 18, 12);
  }
}

// Layout 2: position (km) F20.6 each, velocity (km/s) F18.7 each.
void appendPositionVelocity(std::string& line, const State6& cartesian) {
  for (int k = 0; k < 3; ++k) {
    line += kGap;
    fortran::appendF(line, cartesian[k] * kKmPerEarthRadius, 20, 6);
  }
  for (int k = 3; k < 6; ++k) {
    line += kGap;
    fortran::appendF(line, cartesian[k] * kKmSPerVelocityUnit, 18, 7);
  }
}

// Layout 3: a (km) F20.7, then i, Omega (degrees), xi, eta, lambda
// (degrees) F20.10 each.
void appendNonsingular(std::string& line, const State6& elements) {
  line += kGap;
  fortran::appendF(line, elements[0] * kKmPerEarthRadius, 20, 7);
  const double values[5] = {elements[1] * kDegreesPerRadian, elements[2] * kDegreesPerRadian,
                            elements[3], elements[4], elements[5] * kDegreesPerRadian};
  for (double value : values) {
    line += kGap;
    fortran::appendF(line, value, 20, 10);
  }
}

}  // namespace

int ephemerisFileLayout(int eleType, int ephType) noexcept {
  if (eleType != kClassicalKind && eleType != kNonsingularKind) return 0;
  if (ephType == 1 || ephType == 2) return ephType;
  if (ephType == 3 && eleType == kNonsingularKind) return 3;
  return 0;
}

void TYPE_SATELLITE::saveEphemeris(int ephType, std::string_view fileName, bool release,
                                   std::ostream& out) {
  if (nEph_ == 0) {
    out << " WARNIG:: failed to save ephemeris as this%nEph_ = 0.\n";
    return;
  }
  if (!ephemeris) {
    out << " WARNING:: failed to save ephemeris as this%ephemeris has not been allocated.\n";
    return;
  }
  const std::string path(trimRight(fileName));
  // The layout is decided before the file is opened: a combination without
  // one prints its "unfinished" line and leaves an existing file untouched.
  const int layout = ephemerisFileLayout(eleType, ephType);
  if (layout == 0) {
    out << (eleType == kClassicalKind || eleType == kNonsingularKind ? " unfinishedd part!\n" : " unfinished part!\n");
    if (release) {
      ephemeris.reset();
      nEph_ = 0;
    }
    return;
  }
  std::ofstream file(path, std::ios::out | std::ios::trunc);
  if (!file) throw OutputFileError(path, "cannot be opened for writing");

  {
    const auto& entries = *ephemeris;
    const std::size_t n = std::min(entries.size(), static_cast<std::size_t>(std::max(nEph_, 0)));
    // Lines are formatted into one buffer and handed to the stream a
    // megabyte at a time.
    constexpr std::size_t kWriteChunk = std::size_t{1} << 20;
    std::string line;
    line.reserve(std::min(n * 200, kWriteChunk) + 512);
    for (std::size_t k = 0; k < n; ++k) {
      const TYPE_EPHEMERIS& entry = entries[k];
      fortran::appendF(line, entry.epoch.day, 8, 1);
      line += kGap;
      fortran::appendF(line, entry.epoch.sec, 18, 10);
      const State6 classical =
          eleType == kNonsingularKind && layout != 3 ? nonsingularToClassical(entry.state) : entry.state;
      if (layout == 1) {
        appendKeplerian(line, classical);
      } else if (layout == 2) {
        appendPositionVelocity(line, classicalToCartesian(classical));
      } else {
        appendNonsingular(line, entry.state);
      }
      line += '\n';
      if (line.size() >= kWriteChunk) {
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
        line.clear();
      }
    }
    file.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  file.close();
  if (!file) throw OutputFileError(path, "could not be written");

  if (release) {
    ephemeris.reset();
    nEph_ = 0;
  }
}

void TYPE_SATELLITE::loadEphemeris(int /*unused*/, std::string_view fileName) {
  const std::string path(trimRight(fileName));
  // A missing file counts 0 lines (with its warning) and gives an empty
  // ephemeris; it is then not read at all.
  const int n = get_lines_num(path);
  const std::size_t rows = n > 0 ? static_cast<std::size_t>(n) : 0;
  std::vector<std::array<double, 8>> table(rows);
  if (rows > 0) {
    std::vector<double> values(rows * 8);
    readMatrix(path, n, 8, values);
    for (std::size_t k = 0; k < rows; ++k) {
      auto& row = table[k];
      for (std::size_t c = 0; c < 8; ++c) row[c] = values[k * 8 + c];
      for (std::size_t c = 2; c < 5; ++c) row[c] *= kEarthRadiiPerMetre;
      for (std::size_t c = 5; c < 8; ++c) row[c] *= kVelocityUnitsPerMS;
    }
  }
  setEphemeris(2, n, table);
}

}  // namespace kesta
