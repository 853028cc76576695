#pragma once
// Ground stations: geodetic coordinates on the reference ellipsoid, the
// Earth-fixed position, and a table of the station's inertial position and
// velocity over the epochs of a satellite scenario, interpolated like a
// satellite ephemeris.
//
// Ellipsoid: equatorial radius 6378136.3 m (one canonical length unit),
// squared eccentricity 0.006694398107902882. Positions in the table are in
// Earth radii, velocities in canonical velocity units (7.905366149846076
// km/s), both in the inertial frame (mean equator and equinox of J2000.0).
//
// A station is a plain value owned by its scenario; not thread-safe.

#include <array>
#include <cstddef>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "kesta/core/earth_ellipsoid.h"
#include "kesta/core/elements.h"
#include "kesta/core/vec3.h"
#include "kesta/context/run_context.h"
#include "kesta/time/epoch.h"

namespace kesta {

inline constexpr std::size_t kStationNameWidth = 100;

// The stations use the system's ellipsoid, kesta/core/earth_ellipsoid.h.

// Geodetic coordinates: longitude east positive and geodetic latitude in
// radians, height above the ellipsoid in metres.
struct GeodeticCoordinates {
  double longitudeRad = 0.0;
  double latitudeRad = 0.0;
  double heightM = 0.0;
};

// Passes the inverse geodetic iteration may take; it converges in a handful
// for any point outside a few kilometres of the Earth's centre.
inline constexpr int kGeodeticMaxPasses = 100;

// Geodetic coordinates of an Earth-fixed point (x, y, z in metres), by the
// fixed-point iteration on the offset d of the ellipsoid normal's crossing of
// the polar axis: from d = e^2 z, c = z + d, b = |(x, y, c)|,
// N = a / sqrt(1 - e^2 (c/b)^2), d' = e^2 N c/b, until |d - d'| <
// 1.416230754891501e-9 m or kGeodeticMaxPasses passes; then longitude =
// atan2(y, x), latitude = atan2(c, sqrt(x^2 + y^2)), height = b - N.
// The origin prints "Invalid input in Geodetic constructor" to `out` and
// gives (0, 0, -6378136.3). Throws std::invalid_argument for a coordinate
// that is not finite.
GeodeticCoordinates geodeticFromCartesian(double xM, double yM, double zM,
                                          std::ostream& out);

// Earth-fixed position in Earth radii of geodetic coordinates (radians,
// metres): n = 1/sqrt((1 - e^2) sin^2(phi) + cos^2(phi)),
// x = (n + h) cos(phi) cos(lambda), y = (n + h) cos(phi) sin(lambda),
// z = ((1 - e^2) n + h) sin(phi), h in Earth radii.
Vec3 fixedFromGeodetic(double longitudeRad, double latitudeRad, double heightM) noexcept;

// Inertial position (Earth radii) and velocity (canonical units) at a UTC
// MJD of a point fixed to the Earth at fixedPosition (Earth radii): the
// position r = M^T r_fixed with M = context.inertialToFixed(mjdUtc), the
// velocity (the Earth's rotation carrying the point) by a central
// difference of it over +-1 s.
State6 inertialStationState(double mjdUtc, const Vec3& fixedPosition, RunContext& context);

// The station record. Operations are virtual, in this table order:
// 1 generateEph, 2 geodeticToFixed, 3 fixedToGeodetic, 4 station_getPV,
// 5 printStation.
class TYPE_STATION {
 public:
  int stationNumber = 0;
  std::string stationName = std::string(kStationNameWidth, ' ');  // blank-padded
  double longitude = 0.0;  // geodetic longitude, degrees east
  double latitude = 0.0;   // geodetic latitude, degrees
  double altitude = 0.0;   // height above the ellipsoid, m
  Vec3 fixedPosition{};    // Earth-fixed Cartesian position, Earth radii
  TYPE_TIMESERIES epochs;  // epochs of the state table (a copy)
  // Column j (0-based) of the state table: inertial position (Earth radii)
  // and velocity (canonical units) at epochs.epochs[j]. Empty: no table.
  std::vector<State6> pv;

  TYPE_STATION() = default;
  TYPE_STATION(const TYPE_STATION&) = default;
  TYPE_STATION& operator=(const TYPE_STATION&) = default;
  virtual ~TYPE_STATION() = default;

  // Slot 1. Copies the series and fills the state table with
  // inertialStationState at each epoch, in `context` (the two-argument form:
  // defaultRunContext()). A station whose fixedPosition is exactly zero prints
  // "Error @subroutine generateEph" and "station's position is unknown." to
  // the console (`out`, or the context's) and changes nothing.
  virtual void generateEph(const TYPE_TIMESERIES& series, RunContext& context);
  void generateEph(const TYPE_TIMESERIES& series, std::ostream& out);

  // Slot 2. fixedPosition from longitude, latitude (degrees) and altitude
  // (m). Throws std::invalid_argument for a latitude beyond +-90 degrees or
  // a coordinate that is not finite (the position is then unchanged).
  virtual void geodeticToFixed();

  // Slot 3. longitude, latitude (degrees) and altitude (m) from
  // fixedPosition through geodeticFromCartesian.
  virtual void fixedToGeodetic(std::ostream& out);

  // Slot 4. Inertial state at an epoch, canonical units: the table column
  // at a table epoch, else cubic Lagrange interpolation over four table
  // epochs (selectEphemerisNodes). Without a table, outside the table's
  // epochs or with too few entries it prints "error @function
  // station_getPV." and a second line to `out` and throws ProgramStop(0).
  virtual State6 station_getPV(const TYPE_T& epoch, std::ostream& out) const;

  // Slot 5. The console report.
  virtual void printStation(std::ostream& out) const;
};

}  // namespace kesta
