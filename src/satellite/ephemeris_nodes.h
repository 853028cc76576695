#pragma once
// Choice of the entries a tabulated ephemeris (of a satellite or a station)
// answers an epoch from: the entry itself when the epoch falls on one, else
// the four nodes of a cubic Lagrange interpolation around it. Shared by
// TYPE_SATELLITE::getPV and TYPE_STATION::station_getPV so the two tables
// are read the same way.

#include <cmath>
#include <cstddef>

#include "kesta/time/epoch.h"

namespace kesta {

struct EphemerisNodes {
  enum class Kind {
    exact,          // `index` is the entry whose epoch is the requested one
    interpolate,    // `index` is the first of four consecutive nodes
    outside,        // the epoch is before the first or after the last entry
    tooFew,         // fewer than four entries and the epoch is not one of them
    notIncreasing,  // the first two epochs do not increase: no spacing
  };
  Kind kind;
  std::size_t index = 0;  // 0-based
};

// Nodes for `epoch` in a table of `n` evenly spaced entries whose epochs are
// given by epochAt(k), k = 0 .. n - 1. With l = daysBetween(epoch, first) /
// spacing: an epoch within 1e-12 spacings of entry round(l) (halves away
// from zero) is that entry; otherwise, with m = floor(l), the nodes are
// entries 0-3 for m <= 1, the last four when m + 3 > n, else m - 1 .. m + 2,
// so that the interval holding the epoch has one node before and one after
// it where the table allows. Allocates nothing.
template <class EpochAt>
EphemerisNodes selectEphemerisNodes(const TYPE_T& epoch, std::size_t n, EpochAt&& epochAt) {
  using Kind = EphemerisNodes::Kind;
  if (n == 0 || daysBetween(epoch, epochAt(0)) < 0.0 || daysBetween(epoch, epochAt(n - 1)) > 0.0) {
    return {Kind::outside};
  }
  if (n < 4) {
    // Too few entries for the four-point interpolation: only an entry's own
    // epoch can be answered.
    for (std::size_t k = 0; k < n; ++k) {
      if (daysBetween(epoch, epochAt(k)) == 0.0) return {Kind::exact, k};
    }
    return {Kind::tooFew};
  }
  const double spacing = daysBetween(epochAt(1), epochAt(0));
  const double l = daysBetween(epoch, epochAt(0)) / spacing;
  if (!(spacing > 0.0) || !std::isfinite(l)) return {Kind::notIncreasing};
  const double nearest = std::round(l);  // halves away from zero
  if (std::fabs(l - nearest) <= 1e-12 && nearest < static_cast<double>(n)) {
    return {Kind::exact, static_cast<std::size_t>(nearest)};
  }
  // An unevenly spaced table may put m past the end; it then takes the last four.
  const double m = std::floor(l);
  if (m <= 1.0) return {Kind::interpolate, 0};
  if (m + 3.0 > static_cast<double>(n)) return {Kind::interpolate, n - 4};
  return {Kind::interpolate, static_cast<std::size_t>(m) - 1};
}

}  // namespace kesta
