#pragma once
// Numerical prediction of a list of satellites on several threads, all over
// one shared data context.
//
// Each worker thread makes its own run context over the data context inside
// the thread and predicts the satellites it takes from a shared counter, one
// at a time, each with a fresh force model (generateEphemeris with the
// satellite's propagator). A satellite's ephemeris is therefore bit for bit
// what a sequential prediction gives, whatever the thread count.
//
//   auto data = std::make_shared<const kesta::DataContext>("KESTA/files/");
//   std::vector<kesta::TYPE_SATELLITE> satellites = ...;   // sat_init'ed
//   kesta::predictSatellites(data, satellites, epochGrid, 2, std::cout);

#include <cstddef>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "kesta/context/data_context.h"
#include "kesta/satellite/satellite.h"
#include "kesta/time/epoch.h"

namespace kesta {

// Fills the ephemeris of every satellite at the epochs of its grid:
// epochGrids[k] for satellite k (epochGrids.size() == satellites.size()).
// `threads` workers (0: the machine's hardware threads; never more than
// there are satellites; 1 runs in the calling thread). The console lines of
// each satellite's prediction are written to `console` after all have ended,
// in the order of the list, so the text does not depend on the thread count.
// When a satellite's prediction throws (a data file missing, a plain stop),
// the others still run; the lines of the satellites up to that one are
// written, then the exception of the first such satellite in list order is
// rethrown. Throws std::invalid_argument when the grid count differs from
// the satellite count (nothing is predicted then).
void predictSatellites(const std::shared_ptr<const DataContext>& data, std::span<TYPE_SATELLITE> satellites,
                       std::span<const std::vector<TYPE_T>> epochGrids, unsigned threads, std::ostream& console);

// The same with one grid for every satellite.
void predictSatellites(const std::shared_ptr<const DataContext>& data, std::span<TYPE_SATELLITE> satellites,
                       std::span<const TYPE_T> epochGrid, unsigned threads, std::ostream& console);

}  // namespace kesta
