// Fits the spectral series of the "fitspec" body models to the planetary
// ephemeris file and writes their table as C++ source.
//
//   fitspec <ephemeris file> <output .cpp>          write the table
//   fitspec --check <ephemeris file> <table .cpp>   refit and compare
//
// For each of the 41 segments of 180 days from MJD 55197 and each
// coordinate of the geocentric Moon and Sun (km, axes of the file), the
// coefficients of c0 + c1 dt + sum_j (S_j sin(w_j dt) + C_j cos(w_j dt)),
// dt = MJD - (segment start + 90), are the least-squares fit to the file's
// positions sampled every half day over the segment, both ends included.
// The system is solved by Householder QR on unit-norm columns, so that the
// result does not depend on a library's solver; --check accepts values that
// agree to 1e-8 relative (a different compiler may round differently).
// Exit status 0 on success, 1 on a mismatch or a bad argument.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/bodies/body_ephemeris.h"
#include "kesta/core/constants.h"
#include "kesta/jplde/jpl_ephemeris.h"

namespace {

using kesta::fitspec::CoordinateTerms;

constexpr double kSampleStep = 0.5;  // days
constexpr double kJdMinusMjd = 2400000.5;

// Least squares min |A x - b| for a column-major m x n matrix A (m >= n),
// by Householder reflections on columns scaled to unit norm.
std::vector<double> leastSquares(std::vector<double> A, std::vector<double> b, int m, int n) {
  auto at = [&](int i, int j) -> double& { return A[static_cast<std::size_t>(j) * m + i]; };
  std::vector<double> scale(static_cast<std::size_t>(n), 1.0);
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int i = 0; i < m; ++i) s += at(i, j) * at(i, j);
    s = std::sqrt(s);
    scale[static_cast<std::size_t>(j)] = s;
    for (int i = 0; i < m; ++i) at(i, j) /= s;
  }
  std::vector<double> diag(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    double norm = 0.0;
    for (int i = k; i < m; ++i) norm += at(i, k) * at(i, k);
    norm = std::sqrt(norm);
    const double alpha = at(k, k) > 0.0 ? -norm : norm;
    // v = x - alpha e1, stored in place of the column.
    at(k, k) -= alpha;
    double vv = 0.0;
    for (int i = k; i < m; ++i) vv += at(i, k) * at(i, k);
    diag[static_cast<std::size_t>(k)] = alpha;
    if (vv == 0.0) continue;
    for (int j = k + 1; j < n; ++j) {
      double d = 0.0;
      for (int i = k; i < m; ++i) d += at(i, k) * at(i, j);
      const double f = 2.0 * d / vv;
      for (int i = k; i < m; ++i) at(i, j) -= f * at(i, k);
    }
    double d = 0.0;
    for (int i = k; i < m; ++i) d += at(i, k) * b[static_cast<std::size_t>(i)];
    const double f = 2.0 * d / vv;
    for (int i = k; i < m; ++i) b[static_cast<std::size_t>(i)] -= f * at(i, k);
  }
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int k = n - 1; k >= 0; --k) {
    double s = b[static_cast<std::size_t>(k)];
    for (int j = k + 1; j < n; ++j) s -= at(k, j) * x[static_cast<std::size_t>(j)];
    x[static_cast<std::size_t>(k)] = s / diag[static_cast<std::size_t>(k)];
  }
  for (int j = 0; j < n; ++j) x[static_cast<std::size_t>(j)] /= scale[static_cast<std::size_t>(j)];
  return x;
}

// Basis functions of one coordinate at dt.
void basis(const CoordinateTerms& t, double dt, std::vector<double>& row) {
  row.assign(static_cast<std::size_t>(2 + 2 * t.terms()), 0.0);
  row[0] = 1.0;
  row[1] = dt;
  std::size_t k = 2;
  for (const double f : t.frequencies) {
    const double arg = kesta::kTwoPi * f * dt;
    row[k] = std::sin(arg);
    row[k + 1] = std::cos(arg);
    k += 2;
  }
  row[k] = std::sin(t.lastRate * dt);
  row[k + 1] = std::cos(t.lastRate * dt);
}

struct Fit {
  std::vector<double> referenceMjd;
  // [body][segment][coordinate][coefficient]
  std::vector<double> values;
  double worstKm[2] = {0.0, 0.0};
};

Fit fitAll(const std::string& ephemerisPath) {
  using namespace kesta::fitspec;
  kesta::JplEphemeris de(ephemerisPath, std::cerr);
  de.setDEUnits(true);
  Fit fit;
  fit.values.assign(static_cast<std::size_t>(2 * kSegments * 3 * kMaxCoefficients), 0.0);
  const int samples = static_cast<int>(kSegmentDays / kSampleStep) + 1;
  std::vector<double> row;
  for (int seg = 0; seg < kSegments; ++seg) {
    const double start = kFirstMjd + kSegmentDays * seg;
    const double ref = start + 0.5 * kSegmentDays;
    fit.referenceMjd.push_back(ref);
    for (int body = 0; body < 2; ++body) {
      const int target = body == 0 ? 10 : 11;
      std::vector<std::array<double, 3>> pos(static_cast<std::size_t>(samples));
      for (int s = 0; s < samples; ++s) {
        kesta::StateVector6 pv{};
        de.PVDE(start + kSampleStep * s + kJdMinusMjd, target, 3, pv);
        pos[static_cast<std::size_t>(s)] = {pv[0], pv[1], pv[2]};
      }
      for (int c = 0; c < 3; ++c) {
        const CoordinateTerms& t = terms(body, c);
        const int n = 2 + 2 * t.terms();
        std::vector<double> A(static_cast<std::size_t>(samples * n));
        std::vector<double> b(static_cast<std::size_t>(samples));
        for (int s = 0; s < samples; ++s) {
          basis(t, start + kSampleStep * s - ref, row);
          for (int j = 0; j < n; ++j) A[static_cast<std::size_t>(j * samples + s)] = row[static_cast<std::size_t>(j)];
          b[static_cast<std::size_t>(s)] = pos[static_cast<std::size_t>(s)][static_cast<std::size_t>(c)];
        }
        const std::vector<double> x = leastSquares(A, b, samples, n);
        const std::size_t base = static_cast<std::size_t>(((body * kSegments + seg) * 3 + c) * kMaxCoefficients);
        for (int j = 0; j < n; ++j) fit.values[base + static_cast<std::size_t>(j)] = x[static_cast<std::size_t>(j)];
      }
      // Largest position error of the fit at the samples and half-way.
      for (int s = 0; s < 2 * samples - 1; ++s) {
        const double mjd = start + 0.5 * kSampleStep * s;
        kesta::StateVector6 pv{};
        de.PVDE(mjd + kJdMinusMjd, target, 3, pv);
        double d2 = 0.0;
        for (int c = 0; c < 3; ++c) {
          const std::size_t base = static_cast<std::size_t>(((body * kSegments + seg) * 3 + c) * kMaxCoefficients);
          const double v = evaluate(terms(body, c), std::span<const double>(&fit.values[base], kMaxCoefficients),
                                    mjd - ref);
          d2 += (v - pv[static_cast<std::size_t>(c)]) * (v - pv[static_cast<std::size_t>(c)]);
        }
        fit.worstKm[body] = std::max(fit.worstKm[body], std::sqrt(d2));
      }
    }
  }
  return fit;
}

std::string render(const Fit& fit) {
  using namespace kesta::fitspec;
  std::ostringstream s;
  char buf[64];
  s << "// The fitted spectral series of the Sun and the Moon, written by\n"
       "// tools/fitspec.cpp from the planetary ephemeris file DE440; do not edit.\n"
       "// Refit with: fitspec KESTA/files/JPLEPH_DE440 src/bodies/fitspec_table.cpp\n"
       "// Largest fit error at the samples and between them: Moon "
    << static_cast<long>(std::ceil(fit.worstKm[0])) << " km, Sun " << static_cast<long>(std::ceil(fit.worstKm[1]))
    << " km.\n"
       "// Values: the reference MJD of each segment, then per body (Moon, Sun),\n"
       "// segment and coordinate (x, y, z) the constant [km], the rate [km/day]\n"
       "// and the sine and cosine amplitudes [km] of each term, padded with 0.\n\n"
       "#include \"kesta/bodies/body_ephemeris.h\"\n\n"
       "namespace kesta::fitspec {\n\n"
       "const Table& table() noexcept {\n"
       "  static constexpr Table kTable = {\n";
  s << "      // reference epochs\n     ";
  for (std::size_t k = 0; k < fit.referenceMjd.size(); ++k) {
    std::snprintf(buf, sizeof buf, " %.1f,", fit.referenceMjd[k]);
    s << buf;
    if (k % 8 == 7) s << "\n     ";
  }
  s << "\n";
  const char* bodies[] = {"Moon", "Sun"};
  const char* axes = "xyz";
  for (int body = 0; body < 2; ++body) {
    for (int seg = 0; seg < kSegments; ++seg) {
      for (int c = 0; c < 3; ++c) {
        s << "      // " << bodies[body] << " segment " << seg + 1 << " " << axes[c] << "\n     ";
        const std::size_t base = static_cast<std::size_t>(((body * kSegments + seg) * 3 + c) * kMaxCoefficients);
        for (int j = 0; j < kMaxCoefficients; ++j) {
          std::snprintf(buf, sizeof buf, " %.17g,", fit.values[base + static_cast<std::size_t>(j)]);
          s << buf;
          if (j % 5 == 4 && j + 1 < kMaxCoefficients) s << "\n     ";
        }
        s << "\n";
      }
    }
  }
  s << "  };\n  return kTable;\n}\n\n}  // namespace kesta::fitspec\n";
  return s.str();
}

// The numbers after "kTable = {" in a rendered table.
std::vector<double> numbersOf(const std::string& text) {
  std::vector<double> out;
  const std::size_t start = text.find("kTable = {");
  if (start == std::string::npos) return out;
  std::istringstream in(text.substr(start + 10));
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t comment = line.find("//");
    if (comment != std::string::npos) line.resize(comment);
    std::size_t p = 0;
    while (p < line.size()) {
      const std::size_t comma = line.find(',', p);
      if (comma == std::string::npos) break;
      const std::string token = line.substr(p, comma - p);
      if (token.find_first_not_of(' ') != std::string::npos) out.push_back(std::stod(token));
      p = comma + 1;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 4 && std::string(argv[1]) == "--check";
  if (!check && argc != 3) {
    std::cerr << "usage: fitspec <ephemeris file> <output .cpp>\n"
                 "       fitspec --check <ephemeris file> <table .cpp>\n";
    return 1;
  }
  const std::string ephemeris = check ? argv[2] : argv[1];
  const std::string table = check ? argv[3] : argv[2];
  const std::string text = render(fitAll(ephemeris));
  if (!check) {
    std::ofstream(table) << text;
    return 0;
  }
  std::ifstream in(table);
  std::stringstream committed;
  committed << in.rdbuf();
  const std::vector<double> want = numbersOf(committed.str());
  const std::vector<double> got = numbersOf(text);
  if (want.size() != got.size() || want.empty()) {
    std::cerr << "fitspec: " << table << " holds " << want.size() << " values, the fit gives " << got.size() << "\n";
    return 1;
  }
  int bad = 0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    if (std::fabs(want[k] - got[k]) > 1e-8 * (std::fabs(want[k]) + 1.0)) {
      if (bad++ < 10) std::cerr << "fitspec: value " << k << " is " << want[k] << ", the fit gives " << got[k] << "\n";
    }
  }
  if (bad > 0) {
    std::cerr << "fitspec: " << bad << " values differ\n";
    return 1;
  }
  std::cout << "fitspec: " << table << " reproduced (" << want.size() << " values)\n";
  return 0;
}
