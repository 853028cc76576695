#pragma once
// Stored constants of the system. They are used exactly as stored, never
// recomputed from one another (for example, seconds become days by
// multiplying with kDaysPerSecond, never by dividing by 86400).

namespace kesta {

// ---- canonical units: Earth radius, velocity unit, time unit; GM = 1 ----
inline constexpr double kKmPerEarthRadius = 6378.1363;                  // length unit in km
inline constexpr double kEarthRadiiPerKm = 0.0001567856114959475;       // multiply km by this
inline constexpr double kKmSPerVelocityUnit = 7.905366149846076;        // velocity unit in km/s
inline constexpr double kVelocityUnitsPerKmS = 0.12649635463367764;     // multiply km/s by this (s/km)
inline constexpr double kSecondsPerTimeUnit = 806.8109913067326;        // time unit in s
inline constexpr double kTimeUnitsPerDay = 107.08827833401756;          // multiply days by this
inline constexpr double kDaysPerTimeUnit = 0.009338090177161256;        // multiply time units by this
inline constexpr double kMS2PerAccelerationUnit = 9.79828762253515;     // acceleration unit in m/s^2
inline constexpr double kAccelerationUnitsPerMS2 = 0.10205864927868549; // multiply m/s^2 by this
inline constexpr double kEarthGmKm3S2 = 398600.4415;                    // GM of the Earth, km^3/s^2
// The same units in metres, as the observation and loaded ephemeris files
// hold them. Stored digits: kMSPerVelocityUnit is not 1000 kKmSPerVelocityUnit
// to the last bit.
inline constexpr double kMetresPerEarthRadius = 6378136.3;              // length unit in m
inline constexpr double kEarthRadiiPerMetre = 1.5678561149594748e-7;    // multiply m by this
inline constexpr double kMSPerVelocityUnit = 7905.366149846075;         // velocity unit in m/s
inline constexpr double kVelocityUnitsPerMS = 0.00012649635463367765;   // multiply m/s by this (s/m)

// ---- angles ----
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;       // pi/180
inline constexpr double kDegreesPerRadian = 57.29577951308232;          // 180/pi

// ---- time ----
inline constexpr double kDaysPerSecond = 0.000011574074074074073;       // multiply by this, never divide by 86400
// Julian centuries since J2000 from an MJD: mjd * kCenturiesPerDay - kJ2000CenturyOffset.
inline constexpr double kCenturiesPerDay = 0.000027378507871321012;
inline constexpr double kJ2000CenturyOffset = 1.411211498973306;

}  // namespace kesta
