// Attitude series by pointing law, their conversion and re-referencing.

#include "kesta/frames/attitude.h"

#include <cmath>
#include <string>

#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/core/stop.h"
#include "kesta/core/vec3.h"

namespace kesta {

namespace {

// Prints one blank and the message on the caller's stream, then throws ErrorStop. Being noreturn,
// each guard below can be followed by code that assumes the check passed.
[[noreturn]] void errorStop(std::ostream& out, const std::string& message) {
  out << ' ' << message << '\n';
  throw ErrorStop(message);
}

// Row i, column col of an n-row array stored column by column.
double at(std::span<const double> a, std::size_t rows, std::size_t i, std::size_t col) {
  // Column-major layout: element (i, col) sits at col * rows + i. For example, with rows = 4, row
  // 1 of column 2 is a[9].
  return a[col * rows + i];
}

// Integer division drops a trailing partial row: 13 values in 6 columns give 2 rows.
std::size_t rowsOf(std::span<const double> a, std::size_t columns) { return a.size() / columns; }

// Dcm holds nine values row by row, so x, y and z become rows 1, 2 and 3.
Dcm fromRows(const Vec3& x, const Vec3& y, const Vec3& z) {
  return {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]};
}

// Each attitude is built as a DCM and then converted to the series' attiType only when that
// differs.
void storeDcm(TYPE_ROTATOR& r, const Dcm& c, std::int32_t attiType, std::ostream& out) {
  r.rotType = kRotDcm;
  r.rotValues = c;
  if (attiType != kRotDcm) r.setRotType(attiType, out);
}

}  // namespace

Dcm orbitFrameMatrix(const Vec3& r, const Vec3& v, std::ostream& out) {
  const double rn = norm(r);
  // Below 1e-12, r counts as zero.
  if (rn < 1e-12) errorStop(out, "error@calAtti_1, r_norm = 0.");
  const Vec3 h = cross(r, v);
  const double hn = norm(h);
  // The test on h is relative to |r||v|. The 1e-300 floor keeps the bound positive when v is zero,
  // and hn == 0.0 still catches an exactly zero h.
  if (hn < 1e-12 * rn * std::max(norm(v), 1e-300) || hn == 0.0) errorStop(out, "error@calAtti_1, h_norm = 0.");
  const Vec3 rHat = scaled(r, 1.0 / rn);
  const Vec3 hHat = scaled(h, 1.0 / hn);
  const Vec3 row1 = scaled(rHat, -1.0);
  const Vec3 row2 = cross(hHat, rHat);
  // The third row, -h^, equals row1 x row2: (-r^) x (h^ x r^) = -h^ when r^ is perpendicular to
  // h^. This makes the matrix right-handed.
  return fromRows(row1, row2, scaled(hHat, -1.0));
}

void TYPE_ATTITUDE::ini_attitude(std::int32_t newMode, std::int32_t newNEpochs, std::int32_t newAttiType,
                                 std::span<const TYPE_T> newEpochs, std::ostream& out) {
  // Only a warning; the value is still stored below.
  if (newAttiType < kRotQuaternion || newAttiType > kRotNone) {
    out << " >_< warning@ini_attitude\n unknown attiType, attiType = " << newAttiType << '\n';
  }
  mode = newMode;
  nEpochs = newNEpochs;
  attiType = newAttiType;
  epochs.assign(newEpochs.begin(), newEpochs.end());
  // The max with 0 turns a negative count into an empty series instead of a huge unsigned size.
  atti.assign(static_cast<std::size_t>(std::max(newNEpochs, 0)), TYPE_ROTATOR{});
}

void TYPE_ATTITUDE::releaseAttitude() {
  epochs.clear();
  // shrink_to_fit asks for the capacity to be released as well.
  epochs.shrink_to_fit();
  atti.clear();
  atti.shrink_to_fit();
}

void TYPE_ATTITUDE::setAttiType(std::int32_t newType, std::ostream& out) {
  if (newType == attiType) return;
  // Bounded by both nEpochs and atti.size(), so a count larger than the vector is not overrun.
  for (std::int32_t i = 0; i < nEpochs && static_cast<std::size_t>(i) < atti.size(); ++i) {
    atti[static_cast<std::size_t>(i)].setRotType(newType, out);
  }
  attiType = newType;
}

void TYPE_ATTITUDE::openOldFile(FileUnitRegistry& units, std::string_view name) {
  FILE f = units.newFile(name, false);
  // A negative unit means the open failed; the error is left on the registry for the caller.
  if (f.unit >= 0) units.closeUnit(f.unit);
}

void TYPE_ATTITUDE::openReplaceFile(FileUnitRegistry& units, std::string_view name) {
  FILE f = units.newFile(name, true);
  if (f.unit >= 0) {
    units.output(f.unit).flush();  // the first write access empties the file
    units.closeUnit(f.unit);
  }
}

void TYPE_ATTITUDE::calAtti(std::optional<std::int32_t> nEph, std::optional<std::span<const double>> eph,
                            std::optional<std::span<const double>> sunEph, std::ostream& out) {
  // Mode 2 ignores every argument, and its copies keep inertialAtti's own form rather than
  // attiType.
  if (mode == kAttitudeInertial) {
    for (std::int32_t i = 0; i < nEpochs && static_cast<std::size_t>(i) < atti.size(); ++i) {
      atti[static_cast<std::size_t>(i)] = inertialAtti;
    }
    return;
  }
  if (mode != kAttitudeEarthOriented && mode != kAttitudeSunOriented) errorStop(out, "calAtti: invalid mode");
  if (mode == kAttitudeEarthOriented && (!nEph || !eph)) errorStop(out, "calAtti: nEph and eph required for mode 1");
  if (mode == kAttitudeSunOriented && (!nEph || !eph || !sunEph)) {
    errorStop(out, "calAtti: nEph, eph, and sunEph required for mode 3");
  }
  const std::int32_t n = *nEph;
  // A negative n passes this check and fills nothing.
  if (n > nEpochs || static_cast<std::size_t>(std::max(n, 0)) > atti.size()) {
    errorStop(out, "calAtti: nEph = " + std::to_string(n) + " exceeds the number of epochs");
  }
  const std::size_t rows = rowsOf(*eph, 6);
  if (n > 0 && static_cast<std::size_t>(n) > rows) errorStop(out, "calAtti: eph holds fewer rows than nEph");
  const std::size_t sunRows = sunEph ? rowsOf(*sunEph, 3) : 0;
  if (mode == kAttitudeSunOriented && n > 0 && static_cast<std::size_t>(n) > sunRows) {
    errorStop(out, "calAtti: sunEph holds fewer rows than nEph");
  }
  for (std::int32_t k = 0; k < n; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const Vec3 r{at(*eph, rows, i, 0), at(*eph, rows, i, 1), at(*eph, rows, i, 2)};
    if (mode == kAttitudeEarthOriented) {
      const Vec3 v{at(*eph, rows, i, 3), at(*eph, rows, i, 4), at(*eph, rows, i, 5)};
      storeDcm(atti[i], orbitFrameMatrix(r, v, out), attiType, out);
      continue;
    }
    const Vec3 s{at(*sunEph, sunRows, i, 0), at(*sunEph, sunRows, i, 1), at(*sunEph, sunRows, i, 2)};
    const double rn = norm(r);
    // Vector from the satellite to the Sun.
    const Vec3 toSun{s[0] - r[0], s[1] - r[1], s[2] - r[2]};
    const double sn = norm(toSun);
    // The Sun distance is tested relative to |r|, with a floor of 1, so a tiny orbit still uses an
    // absolute 1e-12.
    if (rn < 1e-12 || sn < 1e-12 * std::max(rn, 1.0)) errorStop(out, "error@calAtti_3, r_norm or r_sun_norm = 0.");
    const Vec3 nadir = scaled(r, -1.0 / rn);
    const Vec3 sHat = scaled(toSun, 1.0 / sn);
    const Vec3 y = cross(nadir, sHat);
    const double yn = norm(y);
    // With s^ parallel to the nadir, the cross product vanishes and y has no direction.
    if (yn < 1e-12) errorStop(out, "error@calAtti_3, the Sun lies along the nadir.");
    const Vec3 yHat = scaled(y, 1.0 / yn);
    // Rows are s^, y^ and s^ x y^, so the set is right-handed.
    storeDcm(atti[i], fromRows(sHat, yHat, cross(sHat, yHat)), attiType, out);
  }
}

void TYPE_ATTITUDE::coordinate_transform(std::int32_t toCoor, std::optional<std::span<const double>> eph,
                                         std::ostream& out) {
  if (toCoor < 1 || toCoor > 4) errorStop(out, "coordinate_transform: Invalid toCoor value.");
  // The requested form is remembered so it can be restored once the arithmetic below has run on
  // DCMs.
  const std::int32_t held = attiType;
  // Each rotator from its own form (after mode 2 they carry the inertial
  // attitude's form, whatever attiType says).
  for (std::int32_t i = 0; i < nEpochs && static_cast<std::size_t>(i) < atti.size(); ++i) {
    TYPE_ROTATOR& r = atti[static_cast<std::size_t>(i)];
    if (r.rotType != kRotDcm) r.setRotType(kRotDcm, out);
  }
  // Set before the pair check, so an unsupported conversion stops with every rotator already in
  // DCM form.
  attiType = kRotDcm;
  if (coor != kCoordinatesJ2000 || toCoor != kCoordinatesCocs) {
    errorStop(out, "coordinate_transform: Unsupported coordinate conversion");
  }
  if (!eph) errorStop(out, "coordinate_transform: eph required for J2000->COCS");
  const std::size_t rows = rowsOf(*eph, 6);
  // Every epoch needs its own ephemeris row; for example, 5 epochs need at least 30 values.
  if (nEpochs > 0 && static_cast<std::size_t>(nEpochs) > rows) {
    errorStop(out, "coordinate_transform: eph holds fewer rows than nEpochs");
  }
  for (std::int32_t k = 0; k < nEpochs && static_cast<std::size_t>(k) < atti.size(); ++k) {
    const auto i = static_cast<std::size_t>(k);
    const Vec3 r{at(*eph, rows, i, 0), at(*eph, rows, i, 1), at(*eph, rows, i, 2)};
    const Vec3 v{at(*eph, rows, i, 3), at(*eph, rows, i, 4), at(*eph, rows, i, 5)};
    // M is recomputed from each epoch's state, so the orbit frame follows the ephemeris row by
    // row.
    const Dcm m = orbitFrameMatrix(r, v, out);
    const Dcm c = atti[i].rotValues;
    Dcm product{};
    // (C M^T)(a, b) = sum_k C(a, k) M(b, k)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        product[static_cast<std::size_t>(3 * a + b)] = c[static_cast<std::size_t>(3 * a)] * m[static_cast<std::size_t>(3 * b)] +
                                                       c[static_cast<std::size_t>(3 * a + 1)] * m[static_cast<std::size_t>(3 * b + 1)] +
                                                       c[static_cast<std::size_t>(3 * a + 2)] * m[static_cast<std::size_t>(3 * b + 2)];
    // Because M is row-major, m[3b + k] is M(b, k), and this product is C M^T.
    atti[i].rotValues = product;
  }
  coor = kCoordinatesCocs;
  // Converts back to the form held before the call; held == DCM needs no step.
  if (held != kRotDcm) setAttiType(held, out);
}

}  // namespace kesta
