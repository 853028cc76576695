// Ground stations: geodetic conversions and the inertial state table.
#include "kesta/observation/station.h"

#include <cmath>
#include <stdexcept>

#include "kesta/core/constants.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"
#include "kesta/orientation/orientation.h"
#include "kesta/satellite/ephemeris_nodes.h"

namespace kesta {

namespace {

// Half the span of the central difference of a station's velocity: 1 s.
constexpr double kStationVelocityStepDays = 0.000011574074074074073;

// Convergence limit of the inverse geodetic iteration, metres.
constexpr double kGeodeticTolerance = 1.416230754891501e-9;

// The free-form text of a double in a console report: the shortest decimal
// text that reads back as the same value.
std::string freeReal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return shortestText(value);
}

[[noreturn]] void stopStationGetPV(std::ostream& out, const std::string& secondLine) {
  out << " error @function station_getPV.\n " << secondLine << '\n';
  throw ProgramStop{0, "station_getPV: " + secondLine};
}

}  // namespace

GeodeticCoordinates geodeticFromCartesian(double x, double y, double z, std::ostream& out) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
    throw std::invalid_argument("geodeticFromCartesian: a coordinate is not finite");
  }
  if (x == 0.0 && y == 0.0 && z == 0.0) {
    out << " Invalid input in Geodetic constructor\n";
    return {0.0, 0.0, -kEllipsoidRadiusM};
  }
  // Iteration on d, the distance from the point's equatorial projection to
  // where the ellipsoid normal through the point crosses the polar axis,
  // written as an offset of z (Montenbruck and Gill, Satellite Orbits (2000),
  // section 5.5.1).
  const double xy2 = x * x + y * y;
  double d = kEllipsoidE2 * z;
  double c = 0.0;
  double b = 0.0;
  double n = 0.0;
  for (int pass = 0; pass < kGeodeticMaxPasses; ++pass) {
    c = z + d;
    b = std::sqrt(c * c + xy2);
    const double sinPhi = c / b;
    n = kEllipsoidRadiusM / std::sqrt(1.0 - kEllipsoidE2 * sinPhi * sinPhi);
    const double next = sinPhi * kEllipsoidE2 * n;
    if (std::fabs(d - next) < kGeodeticTolerance) break;
    d = next;
  }
  return {std::atan2(y, x), std::atan2(c, std::sqrt(xy2)), b - n};
}

Vec3 fixedFromGeodetic(double longitudeRad, double latitudeRad, double heightM) noexcept {
  return ellipsoidToFixed(longitudeRad, latitudeRad, heightM * kEarthRadiiPerMetre);
}

void TYPE_STATION::geodeticToFixed() {
  if (!std::isfinite(longitude) || !std::isfinite(latitude) || !std::isfinite(altitude)) {
    throw std::invalid_argument("geodeticToFixed: a station coordinate is not finite");
  }
  if (std::fabs(latitude) > 90.0) {
    throw std::invalid_argument("geodeticToFixed: latitude " + shortestText(latitude) +
                                " is beyond +-90 degrees");
  }
  fixedPosition =
      fixedFromGeodetic(longitude * kRadiansPerDegree, latitude * kRadiansPerDegree, altitude);
}

void TYPE_STATION::fixedToGeodetic(std::ostream& out) {
  const GeodeticCoordinates g =
      geodeticFromCartesian(fixedPosition[0] * kEllipsoidRadiusM,
                            fixedPosition[1] * kEllipsoidRadiusM,
                            fixedPosition[2] * kEllipsoidRadiusM, out);
  longitude = g.longitudeRad * kDegreesPerRadian;
  latitude = g.latitudeRad * kDegreesPerRadian;
  altitude = g.heightM;
}

void TYPE_STATION::generateEph(const TYPE_TIMESERIES& series, std::ostream& out) {
  if (fixedPosition[0] == 0.0 && fixedPosition[1] == 0.0 && fixedPosition[2] == 0.0) {
    out << " Error @subroutine generateEph\n station's position is unknown.\n";
    return;
  }
  generateEph(series, defaultRunContext());
}

void TYPE_STATION::generateEph(const TYPE_TIMESERIES& series, RunContext& context) {
  if (fixedPosition[0] == 0.0 && fixedPosition[1] == 0.0 && fixedPosition[2] == 0.0) {
    context.console() << " Error @subroutine generateEph\n station's position is unknown.\n";
    return;
  }
  epochs = series;
  pv.assign(series.epochs.size(), State6{});
  for (std::size_t j = 0; j < pv.size(); ++j) {
    pv[j] = inertialStationState(series.epochs[j].mjd, fixedPosition, context);
  }
}

namespace {

// r_inertial = M^T r_fixed.
Vec3 toInertial(const Mat3& m, const Vec3& r) noexcept {
  return {m[0][0] * r[0] + m[1][0] * r[1] + m[2][0] * r[2],
          m[0][1] * r[0] + m[1][1] * r[1] + m[2][1] * r[2],
          m[0][2] * r[0] + m[1][2] * r[1] + m[2][2] * r[2]};
}

}  // namespace

State6 inertialStationState(double mjdUtc, const Vec3& fixedPosition, RunContext& context) {
  // The velocity is a central difference of the inertial position over
  // +-1 s, divided by the time actually spanned by the two rounded MJDs:
  // near MJD 60000 one ulp is 0.6 microseconds, so a step of a fraction of
  // a second taken at face value would put millimetres per second of noise
  // into the velocity. The truncation error, omega^3 r (1 s)^2 / 6, is
  // below 1e-6 m/s.
  const double before = mjdUtc - kStationVelocityStepDays;
  const double after = mjdUtc + kStationVelocityStepDays;
  const Vec3 r = toInertial(context.inertialToFixed(mjdUtc), fixedPosition);
  const Vec3 r0 = toInertial(context.inertialToFixed(before), fixedPosition);
  const Vec3 r1 = toInertial(context.inertialToFixed(after), fixedPosition);
  const double spanTimeUnits = (after - before) * kTimeUnitsPerDay;
  return {r[0], r[1], r[2], (r1[0] - r0[0]) / spanTimeUnits, (r1[1] - r0[1]) / spanTimeUnits,
          (r1[2] - r0[2]) / spanTimeUnits};
}

State6 TYPE_STATION::station_getPV(const TYPE_T& epoch, std::ostream& out) const {
  if (pv.empty()) {
    stopStationGetPV(out,
                     "ephemeris is not been prepared, please execute orbit prediction first.");
  }
  const auto& table = epochs.epochs;
  const std::size_t n = std::min(table.size(), pv.size());
  const EphemerisNodes nodes =
      selectEphemerisNodes(epoch, n, [&table](std::size_t k) -> const TYPE_T& { return table[k]; });
  switch (nodes.kind) {
    case EphemerisNodes::Kind::exact:
      return pv[nodes.index];
    case EphemerisNodes::Kind::outside:
      stopStationGetPV(out, "ephemeris is not been prepared at t = " + shortestText(epoch.mjd));
    case EphemerisNodes::Kind::tooFew:
      stopStationGetPV(out, "the station table has " + std::to_string(n) +
                                " epochs, interpolation needs at least 4 (t = " +
                                shortestText(epoch.mjd) + ")");
    case EphemerisNodes::Kind::notIncreasing:
      stopStationGetPV(out, "the station epochs do not increase, cannot interpolate at t = " +
                                shortestText(epoch.mjd));
    case EphemerisNodes::Kind::interpolate:
      break;
  }
  const std::size_t first = nodes.index;
  double abscissae[4];
  for (std::size_t k = 0; k < 4; ++k) abscissae[k] = table[first + k].mjd;
  State6 result{};
  for (std::size_t c = 0; c < 6; ++c) {
    double ordinates[4];
    for (std::size_t k = 0; k < 4; ++k) ordinates[k] = pv[first + k][c];
    result[c] = lagrangeInterpolate(abscissae, ordinates, epoch.mjd);
  }
  return result;
}

void TYPE_STATION::printStation(std::ostream& out) const {
  const std::string rule(62, '-');
  out << ' ' << rule << '\n';
  out << " Station Number: " << stationNumber << '\n';
  out << " Station Name: " << trimRight(stationName) << '\n';
  out << " Longitude (deg): " << freeReal(longitude) << '\n';
  out << " Latitude (deg): " << freeReal(latitude) << '\n';
  out << " Altitude (m): " << freeReal(altitude) << '\n';
  out << " Position in Earth-Fixed Frame (m): " << freeReal(fixedPosition[0] * kEllipsoidRadiusM)
      << ' ' << freeReal(fixedPosition[1] * kEllipsoidRadiusM) << ' '
      << freeReal(fixedPosition[2] * kEllipsoidRadiusM) << '\n';
  out << ' ' << rule << '\n';
}

}  // namespace kesta
