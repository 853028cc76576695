#pragma once
// The propagators behind TYPE_SATELLITE::generateEphemeris.

#include <span>

#include "kesta/context/run_context.h"
#include "kesta/propagation/force_model.h"
#include "kesta/satellite/satellite.h"
#include "kesta/time/epoch.h"

namespace kesta {

// Numerical integration of the perturbed motion from the satellite's initial
// epoch through every grid epoch in turn, each interval starting from the
// integrator's own result for the previous epoch. The ephemeris receives one
// entry per grid epoch, in the satellite's eleType.
//
// UTC epochs across a leap second: the integration runs in elapsed SI
// seconds (the initial epoch's UTC continued uniformly: the force model
// reads UTC plus the leap seconds since the initial epoch), so each grid
// epoch is reached at its own instant, and the entries keep their UTC
// epochs. A span without a leap second is integrated on UTC as it is.
//
// The prediction stops early, with a console note, when the orbit's perigee
// altitude reaches 100 km or its state stops being finite: the ephemeris is
// then cut to the entries computed before that epoch. An eleType other than
// 1 to 4 prints "Error: unfinished part! @subroutine generateEphemeris." and
// throws ProgramStop(0).
//
// The three-argument form predicts in `context` with a fresh ForceModel made
// from the satellite's fields (forceParametersOf), so that a satellite's result
// does not depend on what was predicted before it; its console lines go to
// the context's console. The two-argument form uses defaultRunContext().
void generateNumerical(TYPE_SATELLITE& satellite, std::span<const TYPE_T> epochGrid);
void generateNumerical(TYPE_SATELLITE& satellite, std::span<const TYPE_T> epochGrid,
                       RunContext& context);

// The force parameters of a satellite record: its switches, order, Cd,
// area-to-mass ratios, F10.7, Ap and reflectivity. The one conversion of a
// satellite's fields into the force model's bundle.
ForceParameters forceParametersOf(const TYPE_SATELLITE& satellite);

// Kepler motion from the initial epoch directly to every grid epoch: only the
// mean anomaly (kind 2: through classical elements) or the sixth component
// (every other kind) moves, at the mean motion of the first component taken
// as the semi-major axis.
void generateTwoBody(TYPE_SATELLITE& satellite, std::span<const TYPE_T> epochGrid);

}  // namespace kesta
