#pragma once
// Checks of the values a satellite is predicted from, shared by the
// command line of orbit_prediction and the satellites file of a scenario.
// Each returns why the value cannot be used, as a phrase that completes a
// message ("the eccentricity 1.5 is not below 1"), or an empty string when
// it can be used. None of them prints or throws.

#include <array>
#include <string>

#include "kesta/core/elements.h"

namespace kesta {

// Why six classical elements (a in km, e, angles in degrees) are not an
// ellipse that stays above the Earth's surface: a not positive, e negative
// or not below 1, or a perigee radius a(1 - e) not above the Earth's radius
// (6378.1363 km). The integrator would otherwise stop at once with its
// decay message, which describes a decayed orbit, not wrong input.
std::string ellipseProblem(const State6& elementsKmDeg);

// The same for a Cartesian state (km, km/s, J2000), through its classical
// elements: a hyperbolic state has a negative semi-major axis.
std::string cartesianStateProblem(const State6& stateKmKms);

// Why a gravity degree and order cannot be used: outside 0 to
// kGravityMaxDegree (50), the degree of the coefficient file. (The force
// model would limit a larger order to 50 with a message on every call.)
std::string gravityOrderProblem(int order);

// Why a UTC calendar date and time of day is not one: year, month, day,
// hour and minute must be whole numbers, the month 1 to 12, the day 1 to the
// month's length in the Gregorian calendar, the hour 0 to 23, the minute
// 0 to 59 and the second in [0, 61) (a leap second reads 60.x). Otherwise
// the conversion to an MJD would carry month 13 into the next year without
// a word.
std::string calendarDateProblem(double year, double month, double day, double hour, double minute,
                                double second);

// True when a satellite with these force switches reads the planetary
// ephemeris while it is predicted: the Moon and the Sun as third bodies,
// radiation pressure (the Sun's direction and the Earth's shadow) and drag
// (the density's bulge follows the Sun). Every epoch such a prediction
// reaches must then lie inside the file's span.
bool readsPlanetaryEphemeris(const std::array<int, 8>& forceSwitches) noexcept;

}  // namespace kesta
