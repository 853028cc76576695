/*
 * Input checks that each return a sentence naming the first problem found, or an empty string when
 * the input passes. Callers therefore test the result for emptiness. The checks cover an orbit's
 * elements, a Cartesian state (through the same element rules), a gravity order and a calendar
 * date. A separate predicate reports whether any of four force switches is on.
 */
#include "kesta/satellite/satellite_checks.h"

#include <cmath>

#include "kesta/context/gravity_coefficients.h"
#include "kesta/core/constants.h"
#include "kesta/core/text.h"
#include "kesta/forces/force_parameters.h"

namespace kesta {

namespace {

// A finiteness test is needed because floor(inf) equals inf, which would otherwise pass as whole.
bool whole(double value) noexcept { return std::isfinite(value) && value == std::floor(value); }

// Gregorian rule: 2024 and 2000 are leap years, 1900 and 2023 are not.
bool gregorianLeapYear(long long year) noexcept {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

std::string ellipseProblem(const State6& elementsKmDeg) {
  const double a = elementsKmDeg[0];
  const double e = elementsKmDeg[1];
  // The negated comparison also rejects a NaN axis, not just zero or negative values.
  if (!(a > 0.0)) return "the semi-major axis " + shortestText(a) + " km is not positive";
  if (e < 0.0) return "the eccentricity " + shortestText(e) + " is negative";
  // A NaN eccentricity slips past e < 0.0 and is caught here.
  if (!(e < 1.0)) return "the eccentricity " + shortestText(e) + " is not below 1";
  // With a = 7000 km and e = 0.05 the perigee is 6650 km and passes; with e = 0.1 it is 6300 km
  // and fails.
  const double perigeeKm = a * (1.0 - e);
  if (!(perigeeKm > kKmPerEarthRadius)) {
    return "the perigee radius a(1 - e) = " + shortestText(perigeeKm) +
           " km is not above the Earth's radius of 6378.1363 km";
  }
  return {};
}

std::string cartesianStateProblem(const State6& stateKmKms) {
  return ellipseProblem(classicalToKmDeg(cartesianToClassical(cartesianToCanonical(stateKmKms))));
}

std::string gravityOrderProblem(int order) {
  if (order < 0 || order > kGravityMaxDegree) {
    return "the gravity order " + std::to_string(order) + " is outside 0 to " + std::to_string(kGravityMaxDegree);
  }
  return {};
}

std::string calendarDateProblem(double year, double month, double day, double hour, double minute,
                                double second) {
  // The message is built before any check so every failure echoes all six fields as given.
  const auto fields = "the date " + shortestText(year) + " " + shortestText(month) + " " + shortestText(day) +
                      " " + shortestText(hour) + " " + shortestText(minute) + " " + shortestText(second);
  if (!whole(year) || !whole(month) || !whole(day) || !whole(hour) || !whole(minute)) {
    return fields + " has a year, month, day, hour or minute that is not a whole number";
  }
  // This bound keeps the later cast to long long inside its range.
  if (std::fabs(year) > 1e9) return fields + " has a year beyond 1e9";
  // The month is checked before the table lookup, so m - 1 stays within 0 to 11.
  if (month < 1.0 || month > 12.0) return fields + " has a month outside 1 to 12";
  static constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int m = static_cast<int>(month);
  int length = kDaysInMonth[m - 1];
  // February gets 29 days in 2024 and 28 in 1900.
  if (m == 2 && gregorianLeapYear(static_cast<long long>(year))) length = 29;
  if (day < 1.0 || day > length) {
    return fields + " has a day outside 1 to " + std::to_string(length) + " of its month";
  }
  if (hour < 0.0 || hour > 23.0) return fields + " has an hour outside 0 to 23";
  if (minute < 0.0 || minute > 59.0) return fields + " has a minute outside 0 to 59";
  // Seconds up to just under 61 are accepted to allow a leap second; the negated form also rejects
  // NaN.
  if (!(second >= 0.0 && second < 61.0)) return fields + " has a second outside [0, 61)";
  return {};
}

bool readsPlanetaryEphemeris(const std::array<int, 8>& forceSwitches) noexcept {
  // Returns at the first of the four switches that equals exactly 1.
  for (const ForceSwitch which : {kSwitchLunar, kSwitchSolar, kSwitchSrp, kSwitchDrag}) {
    if (forceSwitches[which] == 1) return true;
  }
  return false;
}

}  // namespace kesta
