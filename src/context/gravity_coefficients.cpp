// Readers of the gravity coefficient files.
#include "kesta/context/gravity_coefficients.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"

namespace kesta {

namespace {

// Opens a coefficient file read-only; throws DataFileError when it cannot be opened.
std::ifstream openCoefficientFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw DataFileError(path, "cannot be opened for reading");
  return in;
}

// Describes record `record` (1-based) holding degree n, order m, for messages.
std::string recordText(int record, int n, int m) {
  return "record " + std::to_string(record) + " (degree " + std::to_string(n) + ", order " +
         std::to_string(m) + ")";
}

// One free-format read statement of a coefficient file; turns the reader's
// failures into a DataFileError naming the file and the record.
void readRecord(std::istream& in, const std::string& path, int record, int n, int m,
                std::initializer_list<fortran::ReadTarget> targets) {
  try {
    fortran::listRead(in, targets);
  } catch (const fortran::EndOfInput&) {
    throw DataFileError(path, "ends early: " + recordText(record, n, m) + " is missing");
  } catch (const fortran::ReadError& e) {
    throw DataFileError(path, recordText(record, n, m) + " cannot be read: " + e.what());
  }
}

}  // namespace

// Each coefficient pair is one line "n m Cnm Snm" (further values on the
// line are not read). The line's position decides which (n, m) it fills, so
// its own labels must agree: a stray line (a "/", text, an extra or missing
// pair) would otherwise shift every later coefficient. Blank lines are
// skipped.
GravityCoefficients load_gravity_model1(const std::string& path) {
  GravityCoefficients coeffs;
  std::ifstream in = openCoefficientFile(path);
  int record = 0;
  long lineNumber = 0;
  std::string line;
  for (int n = 2; n <= kGravityMaxDegree; ++n) {
    for (int m = 0; m <= n; ++m) {
      ++record;
      bool found = false;
      while (!found && std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        found = line.find_first_not_of(" \t") != std::string::npos;
      }
      if (!found) throw DataFileError(path, "ends early: " + recordText(record, n, m) + " is missing");
      const std::string where = "line " + std::to_string(lineNumber) + " (" + recordText(record, n, m) + ")";
      // Sentinels show items that a slash left unread.
      int degree = -1;
      int order = -1;
      double cnm = std::numeric_limits<double>::quiet_NaN();
      double snm = std::numeric_limits<double>::quiet_NaN();
      try {
        fortran::listRead(std::string_view(line), {&degree, &order, &cnm, &snm});
      } catch (const fortran::ReadError& e) {
        throw DataFileError(path, where + " is not four numbers n m Cnm Snm: " + e.what());
      }
      if (std::isnan(cnm) || std::isnan(snm)) {
        throw DataFileError(path, where + " is not four numbers n m Cnm Snm");
      }
      if (degree != n || order != m) {
        throw DataFileError(path, where + " is labelled degree " + std::to_string(degree) + ", order " +
                                      std::to_string(order));
      }
      coeffs.set(n, m, cnm, snm);
    }
  }
  return coeffs;
}

GravityCoefficients load_gravity_model2(const std::string& zonalPath,
                                        const std::string& tesseralPath) {
  GravityCoefficients coeffs;
  {
    std::ifstream in = openCoefficientFile(zonalPath);
    for (int n = 1; n <= kGravityMaxDegree; ++n) {
      double cn0 = 0.0;
      readRecord(in, zonalPath, n, n, 0, {&cn0});
      coeffs.set(n, 0, cn0, 0.0);
    }
  }
  {
    std::ifstream in = openCoefficientFile(tesseralPath);
    int record = 0;
    for (int n = 1; n <= kGravityMaxDegree; ++n) {
      for (int m = 1; m <= n; ++m) {
        ++record;
        double cnm = 0.0;
        double snm = 0.0;
        readRecord(in, tesseralPath, record, n, m, {&cnm, &snm});
        coeffs.set(n, m, cnm, snm);
      }
    }
  }
  return coeffs;
}

}  // namespace kesta
