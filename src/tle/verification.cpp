#include "kesta/tle/verification.h"

#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <string>

#include "kesta/tle/sgp4_driver.h"

namespace kesta::tle {

// The longest line is 1 + 4 × 17 + 3 × 13 = 108 characters, within the 160-byte buffer.
std::string verificationLine(double tsinceMin, const Vec3& r, const Vec3& v) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, " %16.8f %16.8f %16.8f %16.8f %12.9f %12.9f %12.9f", tsinceMin, r[0], r[1],
                r[2], v[0], v[1], v[2]);
  return buffer;
}

VerificationSummary runVerification(std::istream& in, std::ostream& out, std::int32_t gravitySelector,
                                    OperationMode mode) {
  (void)gravityConstants(gravitySelector);
  VerificationSummary summary;
  std::string line, line1;
  Sgp4Driver driver;
  std::int32_t index = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A second "1 " line before any "2 " replaces the held one.
    if (line.rfind("1 ", 0) == 0) {
      line1 = line;
      continue;
    }
    if (line.rfind("2 ", 0) != 0 || line1.empty()) continue;
    const std::string line2 = line;
    const std::string first = line1;
    line1.clear();

    Sgp4Window window;
    Sgp4Error error;
    TleFields fields;
    try {
      fields = parseTleLines(first, line2);
      out << fields.satNum << " xx\n";
      // A set whose parse throws is not counted in objects.
      ++summary.objects;
      error = driver.initFromTLE(++index, RunMode::Verification, gravitySelector, first, line2, window, mode);
    } catch (const std::exception& e) {
      out << "# *** bad element set ***: " << e.what() << '\n';
      continue;
    }
    Vec3 r{}, v{};
    auto fail = [&](double t, Sgp4Error code) {
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, "# *** error: t:= %f *** code = %3d", t, static_cast<int>(code));
      out << buffer << '\n';
      ++summary.failedObjects;
    };
    if (error != Sgp4Error::None) {
      fail(0.0, error);
      continue;
    }
    error = driver.current().propagate(0.0, r, v);
    out << verificationLine(0.0, r, v) << '\n';
    ++summary.states;

    // The epoch line is already printed, so the loop starts one step early unless the window
    // starts at 0; with a start of -1440 and a step of 360, it begins at -1800 and first prints
    // -1440.
    double tsince = window.startMin;
    if (std::fabs(tsince) > 1.0e-8) tsince -= window.stepMin;
    // Steps run towards the stop; a step pointing away from it ends the window.
    const double direction = window.stepMin > 0.0 ? 1.0 : -1.0;
    while ((window.stopMin - tsince) * direction > 0.0) {
      tsince += window.stepMin;
      // The last step is cut to the stop: with a stop of 1000 and a step of 360, the times are
      // 360, 720, 1000.
      if ((tsince - window.stopMin) * direction > 0.0) tsince = window.stopMin;
      error = driver.current().propagate(tsince, r, v);
      if (error != Sgp4Error::None) {
        fail(tsince, error);
        break;
      }
      out << verificationLine(tsince, r, v) << '\n';
      ++summary.states;
    }
  }
  return summary;
}

}  // namespace kesta::tle
