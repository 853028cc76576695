#pragma once
// The satellite record: identity, initial epoch and state, force-model and
// propagator settings, and the ephemeris generated from them.
//
// All states inside a satellite are in canonical units (Earth radius
// 6378.1363 km, velocity unit 7.905366149846076 km/s, GM = 1) and radians,
// in the element kind `eleType` (see core/elements.h).
//
// A record is a plain value owned by its creator; not thread-safe.

#include <array>
#include <iostream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kesta/core/elements.h"
#include "kesta/forces/force_parameters.h"
#include "kesta/time/epoch.h"

namespace kesta {

class RunContext;

inline constexpr std::size_t kSatNameWidth = 100;
inline constexpr std::size_t kPropagatorWidth = 10;

// TYPE_SATELLITE::forceSwitches is indexed by ForceSwitch
// (forces/force_parameters.h); a switch is on only when it is 1.

// One ephemeris entry: an epoch and a state in the satellite's eleType.
struct TYPE_EPHEMERIS {
  TYPE_T epoch;
  State6 state{};
};

// Optional arguments of sat_init: an absent one leaves its field as it was.
// Fill with designated initializers: {.satNumber = 1, .eleType = 3}.
struct SatInitOptions {
  std::optional<int> satNumber{};
  std::optional<std::string_view> name{};
  std::optional<int> eleType{};
  std::optional<std::string_view> propagator{};
  std::optional<double> Cd{};
  std::optional<double> amrDrag{};
  std::optional<double> F107{};
  std::optional<double> Ap{};
  std::optional<double> reflectivity{};
  std::optional<double> amrSRP{};
  std::optional<int> order{};
  std::optional<std::array<int, 8>> forceSwitches{};
};

// The satellite record. Operations are virtual, in this table order:
// 1 sat_init, 2 generateEphemeris, 3 saveEphemeris, 4 loadEphemeris,
// 5 setEphemeris, 6 getPV, 7 getPVCartesian, 8 printSatellite. Calls on a
// satellite go through them, so a derived type that overrides one (for
// example getPV) changes every caller, getPVCartesian included.
//
// Slots 2 to 7 are defined with the ephemeris generation and the ephemeris
// file (ephemeris_generation.cpp, ephemeris_file.cpp).
class TYPE_SATELLITE {
 public:
  int satNumber = 0;
  std::string satName = std::string(kSatNameWidth, ' ');  // blank-padded, 100 characters
  TYPE_T initialEpoch;
  State6 initialState{};
  double Cd = 2.2;
  double amrDrag = 0.02;  // area-to-mass ratio for drag, command-line units
  double F107 = 130.0;
  double Ap = 15.0;
  double reflectivity = 0.0;
  double amrSRP = 0.02;  // area-to-mass ratio for radiation pressure, command-line units
  int order = 2;
  // K_tesseral, K_lunar, K_lunarTide, K_solor, K_solarTide, K_SRP, K_drag, K_PN.
  std::array<int, 8> forceSwitches{};
  int eleType = 3;
  // The owned ephemeris; absent until generated, loaded or set. Entry i
  // (1-based) is (*ephemeris)[i - 1].
  std::optional<std::vector<TYPE_EPHEMERIS>> ephemeris;
  int nEph_ = 0;
  std::string propagator = "numerical ";  // blank-padded, 10 characters

  TYPE_SATELLITE() = default;
  TYPE_SATELLITE(const TYPE_SATELLITE&) = default;
  TYPE_SATELLITE& operator=(const TYPE_SATELLITE&) = default;
  virtual ~TYPE_SATELLITE() = default;

  // Slot 1. Stores the present options, copies the epoch, converts the
  // elements (a in km, e, i, RAAN, argp, M in degrees) to canonical units and
  // then to the kind eleType (1 stored as they are, 2 Cartesian, 3
  // non-singular). Any other kind prints " >_< warning@sat_init" and
  // "unaccepted eleType, eleType = <kind>" on `out` and keeps initialState.
  // Always releases the ephemeris (nEph_ = 0). No element value is checked.
  virtual void sat_init(const TYPE_T& epoch, const State6& elementsKmDeg,
                        const SatInitOptions& options, std::ostream& out);

  // Slot 2. Fills the ephemeris at every epoch of the grid with the
  // propagator named by `propagator`.
  virtual void generateEphemeris(std::span<const TYPE_T> epochGrid);
  // The same with the data, tables and console of `context` instead of the
  // program's default context (for library callers and the programs' chosen
  // data directory). Not a table slot.
  void generateEphemeris(std::span<const TYPE_T> epochGrid, RunContext& context);

  // Slot 3. Writes the ephemeris file in layout ephType (1 Keplerian, 2
  // position/velocity, 3 non-singular) and releases the ephemeris unless
  // `release` is false. A combination of eleType and ephType without a
  // layout (ephemerisFileLayout 0) prints its "unfinished" line and leaves
  // the file as it was; an empty ephemeris prints a warning and writes
  // nothing. Those lines go to `out`. Throws OutputFileError naming the file
  // when it cannot be written.
  virtual void saveEphemeris(int ephType, std::string_view fileName, bool release,
                             std::ostream& out);

  // Slot 4. Replaces the ephemeris by the Cartesian states of a text file
  // (eleType becomes 2). The first argument is not used.
  virtual void loadEphemeris(int unused, std::string_view fileName);

  // Slot 5. Fills eleType and the ephemeris from n rows of 8 numbers:
  // day, sec, then the six state components.
  virtual void setEphemeris(int kind, int n, std::span<const std::array<double, 8>> table);

  // Slot 6. State at an epoch in eleType, canonical units, by Lagrange
  // interpolation of the stored ephemeris. Without an ephemeris covering the
  // epoch it prints " error @function getPV." and a second line on `out` and
  // throws ProgramStop(0).
  virtual State6 getPV(const TYPE_T& epoch, std::ostream& out);

  // Slot 7. Cartesian state at an epoch, canonical units (calls getPV with
  // `out`).
  virtual State6 getPVCartesian(const TYPE_T& epoch, std::ostream& out);

  // Slot 8. Writes the report of the satellite and its dynamic model.
  virtual void printSatellite(std::ostream& out) const;
};

// The layout saveEphemeris writes for a satellite of element kind eleType
// asked for ephType: 1 Keplerian, 2 position/velocity (both from kinds 1
// and 3), 3 non-singular (from kind 3 only); 0 when there is none.
int ephemerisFileLayout(int eleType, int ephType) noexcept;

}  // namespace kesta
