// Ephemeris generation (numerical and two-body), the ephemeris set from a
// table, and interpolation of the stored ephemeris.
#include "kesta/satellite/ephemeris_generation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "kesta/context/data_context.h"
#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"
#include "kesta/propagation/integrator.h"
#include "kesta/satellite/ephemeris_nodes.h"

namespace kesta {

namespace {

// A freshly allocated entry: epoch (1, 0, 0, 0) and a zero state.
std::vector<TYPE_EPHEMERIS> presetEntries(std::size_t n) {
  return std::vector<TYPE_EPHEMERIS>(n, TYPE_EPHEMERIS{TYPE_T{kTimeUtc, 0.0, 0.0, 0.0}, State6{}});
}

// The state of kind `kind` as non-singular elements; false for a kind other
// than 1 to 4.
bool toNonsingular(int kind, const State6& state, State6& elements) {
  switch (static_cast<ElementKind>(kind)) {
    case ElementKind::kClassical:
      elements = classicalToNonsingular(state);
      return true;
    case ElementKind::kCartesian:
      elements = cartesianToNonsingular(state);
      // An equatorial state has no node: the general conversion then loses
      // the direction of the perigee, so keep a node of 0 instead.
      if (!(std::fabs(std::sin(elements[1])) >= kNearEquatorialSinInclination)) {
        elements = cartesianToNonsingularKeepingNode(state, 0.0);
      }
      return true;
    case ElementKind::kNonsingular:
      elements = state;
      return true;
    case ElementKind::kKind4:
      elements = kind4ToNonsingular(state);
      return true;
    default:
      return false;
  }
}

// Non-singular elements as a state of kind `kind` (kind 3 and unknown kinds:
// unchanged).
State6 fromNonsingular(int kind, const State6& elements) {
  switch (static_cast<ElementKind>(kind)) {
    case ElementKind::kClassical:
      return nonsingularToClassical(elements);
    case ElementKind::kCartesian:
      return nonsingularToCartesian(elements);
    case ElementKind::kKind4:
      return nonsingularToKind4(elements);
    default:
      return elements;
  }
}

bool allFinite(const State6& y) {
  return std::all_of(y.begin(), y.end(), [](double v) { return std::isfinite(v); });
}

[[noreturn]] void stopGetPV(std::ostream& out, const std::string& secondLine) {
  out << " error @function getPV.\n " << secondLine << '\n';
  throw ProgramStop{0, "getPV: " + secondLine};
}

}  // namespace

void TYPE_SATELLITE::generateEphemeris(std::span<const TYPE_T> epochGrid) {
  generateEphemeris(epochGrid, defaultRunContext());
}

void TYPE_SATELLITE::generateEphemeris(std::span<const TYPE_T> epochGrid, RunContext& context) {
  const std::string_view name = trimRight(propagator);
  if (name == "numerical") {
    generateNumerical(*this, epochGrid, context);
  } else if (name == "two-body") {
    generateTwoBody(*this, epochGrid);
  } else if (name == "SGP4") {
    context.console() << " unfinished part! @generateEphemerisSGP4\n";
  }
  // Any other name: nothing happens.
}

ForceParameters forceParametersOf(const TYPE_SATELLITE& satellite) {
  return {satellite.forceSwitches, satellite.order,  satellite.Cd,           satellite.amrDrag,
          satellite.F107,          satellite.Ap,     satellite.reflectivity, satellite.amrSRP};
}

void generateNumerical(TYPE_SATELLITE& satellite, std::span<const TYPE_T> epochGrid) {
  generateNumerical(satellite, epochGrid, defaultRunContext());
}

void generateNumerical(TYPE_SATELLITE& satellite, std::span<const TYPE_T> epochGrid,
                       RunContext& context) {
  std::ostream& console = context.console();
  State6 x{};
  if (!toNonsingular(satellite.eleType, satellite.initialState, x)) {
    console << " Error: unfinished part! @subroutine generateEphemeris.\n";
    throw ProgramStop{0, "generateEphemeris: element kind " + std::to_string(satellite.eleType) +
                             " cannot be integrated"};
  }
  const std::size_t n = epochGrid.size();
  satellite.nEph_ = static_cast<int>(n);
  satellite.ephemeris = presetEntries(n);
  auto& entries = *satellite.ephemeris;

  ForceModel model(context, forceParametersOf(satellite));
  // UTC epochs are not a uniform scale: a leap second between two of them
  // is one SI second that their day/second difference does not count. The
  // integration runs on the UTC of the initial epoch continued in elapsed SI
  // seconds (UTC plus the leap seconds since the initial epoch), and each
  // grid epoch is reached at its own instant; the entries keep their UTC
  // epochs. Without a leap second in the span nothing is added, so such a
  // prediction is computed exactly as on UTC.
  const bool utcEpochs = satellite.initialEpoch.tType == kTimeUtc;
  const DataContext& data = context.data();
  const auto taiMinusUtcAt = [&](const TYPE_T& epoch) -> double {
    if (!utcEpochs || epoch.tType != kTimeUtc) return 0.0;
    const std::optional<std::int32_t> step = data.taiMinusUtc(epoch.sec * kDaysPerSecond + epoch.day);
    if (step) return static_cast<double>(*step);
    // Before the table (1972): the first row's value, so that no step is
    // counted at its date.
    const auto& rows = data.leapSeconds().rows();
    return rows.empty() ? 0.0 : static_cast<double>(rows.front().taiMinusUtc);
  };
  const double initialStep = taiMinusUtcAt(satellite.initialEpoch);
  double previousStep = initialStep;
  const TYPE_T* previous = &satellite.initialEpoch;
  for (std::size_t i = 0; i < n; ++i) {
    double t0 = previous->sec * kDaysPerSecond + previous->day;
    double delta = daysBetween(epochGrid[i], *previous);
    const double step = taiMinusUtcAt(epochGrid[i]);
    if (previousStep != initialStep) t0 += (previousStep - initialStep) * kDaysPerSecond;
    if (step != previousStep) delta += (step - previousStep) * kDaysPerSecond;
    previousStep = step;
    State6 next{};
    const IntegrationOutcome outcome = integrateOrbit(model, 3, x, t0, delta, next);
    // A decayed or broken orbit ends the prediction; the entries computed
    // so far are kept for the file.
    const bool finite = outcome != IntegrationOutcome::nonFiniteState && allFinite(next);
    const bool tooLow =
        finite && (outcome == IntegrationOutcome::belowMinimumAltitude ||
                   next[0] * kKmPerEarthRadius * (1.0 - std::hypot(next[3], next[4])) -
                           kKmPerEarthRadius <=
                       kMinimumAltitudeKm);
    if (!finite || tooLow) {
      console << " stop prediction at MJD " << shortestText(epochGrid[i].mjd)
                << (finite ? ": the perigee altitude has fallen to 100 km or below."
                           : ": the orbit state is no longer a finite number.")
                << '\n'
                << " the ephemeris keeps the " << i << " entries computed before, of " << n
                << " requested.\n";
      entries.resize(i);
      satellite.nEph_ = static_cast<int>(i);
      return;
    }
    entries[i].epoch = epochGrid[i];
    entries[i].state = fromNonsingular(satellite.eleType, next);
    previous = &epochGrid[i];
    x = next;
  }
}

void generateTwoBody(TYPE_SATELLITE& satellite, std::span<const TYPE_T> epochGrid) {
  const std::size_t n = epochGrid.size();
  satellite.nEph_ = static_cast<int>(n);
  satellite.ephemeris = presetEntries(n);
  auto& entries = *satellite.ephemeris;
  if (satellite.eleType == elementKindCode(ElementKind::kCartesian)) {
    State6 classical = cartesianToClassical(satellite.initialState);
    const double a = classical[0];
    const double meanAnomaly0 = classical[5];
    for (std::size_t i = 0; i < n; ++i) {
      const double delta = daysBetween(epochGrid[i], satellite.initialEpoch);
      classical[5] =
          std::fmod(meanAnomaly0 + delta * kTimeUnitsPerDay * std::sqrt(a) * (1.0 / (a * a)),
                    kTwoPi);
      entries[i].state = classicalToCartesian(classical);
      entries[i].epoch = epochGrid[i];
    }
    return;
  }
  const State6& s = satellite.initialState;
  for (std::size_t i = 0; i < n; ++i) {
    const double delta = daysBetween(epochGrid[i], satellite.initialEpoch);
    entries[i].state = s;
    entries[i].state[5] =
        std::fmod(s[5] + delta * kTimeUnitsPerDay * std::sqrt(s[0]) * (1.0 / (s[0] * s[0])),
                  kTwoPi);
    entries[i].epoch = epochGrid[i];
  }
}

void TYPE_SATELLITE::setEphemeris(int kind, int n, std::span<const std::array<double, 8>> table) {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (table.size() < count) {
    throw std::invalid_argument("setEphemeris: the table holds fewer than n rows");
  }
  ephemeris = presetEntries(count);
  eleType = kind;
  nEph_ = n;
  for (std::size_t k = 0; k < count; ++k) {
    const auto& row = table[k];
    TYPE_EPHEMERIS& entry = (*ephemeris)[k];
    entry.epoch = TYPE_T{kTimeUtc, row[0], row[1], row[1] * kDaysPerSecond + row[0]};
    entry.state = {row[2], row[3], row[4], row[5], row[6], row[7]};
  }
}

State6 TYPE_SATELLITE::getPV(const TYPE_T& epoch, std::ostream& out) {
  if (!ephemeris) {
    stopGetPV(out, "ephemeris is not been prepared, please execute orbit prediction first.");
  }
  const auto& entries = *ephemeris;
  // Never read past the entries actually held, whatever nEph_ says.
  const std::size_t n = std::min(entries.size(), static_cast<std::size_t>(std::max(nEph_, 0)));
  const EphemerisNodes nodes =
      selectEphemerisNodes(epoch, n, [&entries](std::size_t k) -> const TYPE_T& {
        return entries[k].epoch;
      });
  switch (nodes.kind) {
    case EphemerisNodes::Kind::exact:
      return entries[nodes.index].state;
    case EphemerisNodes::Kind::outside:
      stopGetPV(out, "ephemeris is not been prepared at t = " + shortestText(epoch.mjd));
    case EphemerisNodes::Kind::tooFew:
      stopGetPV(out, "ephemeris has " + std::to_string(n) +
                " entries, interpolation needs at least 4 (t = " + shortestText(epoch.mjd) + ")");
    case EphemerisNodes::Kind::notIncreasing:
      stopGetPV(out, "ephemeris epochs do not increase, cannot interpolate at t = " +
                shortestText(epoch.mjd));
    case EphemerisNodes::Kind::interpolate:
      break;
  }
  const std::size_t first = nodes.index;  // 0-based index of the first node
  double abscissae[4];
  for (int k = 0; k < 4; ++k) abscissae[k] = entries[first + k].epoch.mjd;
  State6 result{};
  for (int c = 0; c < 6; ++c) {
    double ordinates[4];
    for (int k = 0; k < 4; ++k) ordinates[k] = entries[first + k].state[c];
    result[c] = lagrangeInterpolate(abscissae, ordinates, epoch.mjd);
  }
  return result;
}

State6 TYPE_SATELLITE::getPVCartesian(const TYPE_T& epoch, std::ostream& out) {
  const State6 x = getPV(epoch, out);
  switch (static_cast<ElementKind>(eleType)) {
    case ElementKind::kClassical:
      return classicalToCartesian(x);
    case ElementKind::kCartesian:
      return x;
    case ElementKind::kNonsingular:
      return nonsingularToCartesian(x);
    case ElementKind::kKind4:
      return kind4ToCartesian(x);
    default:
      // No Cartesian form for an unknown kind: zeros.
      return State6{};
  }
}

}  // namespace kesta
