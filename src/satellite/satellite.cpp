/*
 * Defines two satellite operations: one merges optional settings into the record and sets its
 * initial state, the other writes a fixed-format report. sat_init applies the options first, so an
 * eleType passed in them chooses the conversion it then makes. It also always drops the stored
 * ephemeris. printSatellite only reads fields. Two helpers give text fields their fixed widths and
 * format doubles for the report.
 */
#include "kesta/satellite/satellite.h"

#include <charconv>
#include <cmath>
#include <iostream>

#include "kesta/core/constants.h"
#include "kesta/core/text.h"

namespace kesta {

namespace {

// `text` cut or blank-padded to `width` characters.
std::string fixedWidth(std::string_view text, std::size_t width) {
  // substr cuts longer text and resize pads shorter text with blanks: "ISS" at width 10 becomes
  // "ISS" followed by seven blanks.
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// The general floating format of the report: the shortest decimal text that
// reads back as the same double ("7000", "-3499.9999999999995", "1e-05");
// "NaN", "Infinity" and "-Infinity" for the non-finite values.
std::string generalFloat(double value) {
  // NaN is tested first because a NaN must never reach the sign test below.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return shortestText(value);
}

}  // namespace

void TYPE_SATELLITE::sat_init(const TYPE_T& epoch, const State6& elementsKmDeg,
                              const SatInitOptions& options, std::ostream& out) {
  if (options.satNumber) satNumber = *options.satNumber;
  // The name is trimmed before padding, so trailing blanks in the option cannot push real
  // characters past width 100.
  if (options.name) satName = fixedWidth(trimRight(*options.name), kSatNameWidth);
  if (options.eleType) eleType = *options.eleType;
  // The propagator is not trimmed, only cut or padded to 10: "twoBody" becomes "twoBody   ".
  if (options.propagator) propagator = fixedWidth(*options.propagator, kPropagatorWidth);
  if (options.Cd) Cd = *options.Cd;
  if (options.amrDrag) amrDrag = *options.amrDrag;
  if (options.F107) F107 = *options.F107;
  if (options.Ap) Ap = *options.Ap;
  if (options.reflectivity) reflectivity = *options.reflectivity;
  if (options.amrSRP) amrSRP = *options.amrSRP;
  if (options.order) order = *options.order;
  if (options.forceSwitches) forceSwitches = *options.forceSwitches;

  initialEpoch = epoch;
  // The elements are converted to canonical classical form for every kind, even one the switch
  // below does not accept.
  const State6 classical = elementsToCanonical(elementsKmDeg);
  switch (static_cast<ElementKind>(eleType)) {
    case ElementKind::kClassical:
      initialState = classical;
      break;
    case ElementKind::kCartesian:
      initialState = classicalToCartesian(classical);
      break;
    case ElementKind::kNonsingular:
      initialState = classicalToNonsingular(classical);
      break;
    // Kind 4 and every other value land here; initialState keeps its previous value.
    default:
      // Initialisation goes on with the previous state.
      out << "  >_< warning@sat_init\n unaccepted eleType, eleType = " << eleType << '\n';
      break;
  }
  // Any earlier table is dropped, so getPV fails until an ephemeris is generated, loaded or set
  // again.
  nEph_ = 0;
  ephemeris.reset();
}

void TYPE_SATELLITE::printSatellite(std::ostream& out) const {
  const std::string longRule(62, '-');
  out << ' ' << longRule << '\n';
  out << " satellite number: " << satNumber << '\n';
  out << " name: " << trimRight(satName) << '\n';
  out << " initial epoch: " << initialEpoch.date(out) << '\n';
  // Only kind 3 prints a position and velocity. The state goes through classical elements to
  // Cartesian and is then converted to km and km/s.
  if (eleType == elementKindCode(ElementKind::kNonsingular)) {
    const State6 cartesian =
        cartesianToKmKms(classicalToCartesian(nonsingularToClassical(initialState)));
    out << " initial position(km, J2000): " << generalFloat(cartesian[0]) << ' '
        << generalFloat(cartesian[1]) << ' ' << generalFloat(cartesian[2]) << '\n';
    out << " initial velocity(km/s, J2000): " << generalFloat(cartesian[3]) << ' '
        << generalFloat(cartesian[4]) << ' ' << generalFloat(cartesian[5]) << '\n';
  }
  out << " propagator: " << trimRight(propagator) << '\n';
  out << " ------dynamic model------\n";
  out << " gravity order = " << order << '\n';
  // The tesseral switch prints a line either way, while the switches below print only when on.
  out << (forceSwitches[kSwitchTesseral] == 1 ? " include tesseral harmonics\n"
                                              : " exclude tesseral harmonics\n");
  // Fixed order of the report, whatever the order of the switches.
  struct Line {
    ForceSwitch which;
    const char* text;
  };
  static constexpr Line kLines[] = {
      {kSwitchLunar, "gravity of the moon"},
      {kSwitchSolar, "gravity of the sun"},
      {kSwitchLunarTide, "solid Earth tides induced by the Moon"},
      {kSwitchSolarTide, "solid Earth tides induced by the Sun"},
      {kSwitchDrag, "atmospherical drag"},
      {kSwitchSrp, "solar radiative pressure(SRP)"},
      {kSwitchPostNewton, "post-Newton effect"},
  };
  for (const Line& line : kLines) {
    // A switch counts as on only at exactly 1; 0, 2 or -1 print nothing.
    if (forceSwitches[line.which] == 1) out << ' ' << line.text << '\n';
  }
  out << ' ' << std::string(25, '-') << '\n';
  out << ' ' << longRule << '\n';
}

}  // namespace kesta
