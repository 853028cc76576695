#pragma once
// SGP4 over several near-Earth objects at once, one object per lane of a
// SIMD register (4 doubles with AVX2, 8 with AVX-512, 2 with SSE and a
// portable fallback), the instruction set chosen at run time for the
// processor. The model is that of Sgp4 (sgp4.h), term for term; the vector
// sine and cosine round differently from the C library's, so the states
// agree with Sgp4::propagate to rounding (well below a micrometre and a
// nanometre per second), not bit for bit.
//
// Deep-space objects (periods of 225 minutes or more), objects whose
// initialisation refused their elements and objects never initialised are
// propagated one at a time by Sgp4 itself: callers see one interface.
//
// Positions are in km and velocities in km/s, TEME of each element set;
// times are minutes since each object's element epoch.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kesta/core/vec3.h"
#include "kesta/tle/sgp4.h"

namespace kesta::tle {

// A fixed set of objects for repeated propagation. The deep-space models it
// keeps carry the resonance integrator's cache, so one batch serves one
// thread at a time; give each thread its own batch.
class Sgp4Batch {
 public:
  Sgp4Batch() = default;
  // Takes the models as they are (initialised or not); object i of the batch
  // is models[i]. Later changes to `models` do not reach the batch.
  explicit Sgp4Batch(std::span<const Sgp4> models);

  std::size_t size() const noexcept { return count_; }
  // Objects propagated in vector lanes (near-Earth, initialised without error).
  std::size_t laneObjects() const noexcept { return laneIndex_.size(); }

  // State of object i at tsinceMin[i] into rKm[i], vKmS[i] and errors[i],
  // with Sgp4::propagate's outputs and codes (zero states on error, except
  // the last state for Decayed). Every span holds size() entries, otherwise
  // std::invalid_argument. Throws std::logic_error, as Sgp4 does, for an
  // object that was never initialised. Allocates nothing.
  void propagate(std::span<const double> tsinceMin, std::span<Vec3> rKm, std::span<Vec3> vKmS,
                 std::span<Sgp4Error> errors);

  // The same with every object at one time since its own epoch.
  void propagate(double tsinceMin, std::span<Vec3> rKm, std::span<Vec3> vKmS, std::span<Sgp4Error> errors);

 private:
  std::size_t count_ = 0;
  std::size_t paddedLanes_ = 0;              // lane objects rounded up to the widest vector
  std::vector<double> coefficients_;         // field-major: field f of lane k at f * paddedLanes_ + k
  std::vector<std::uint32_t> laneIndex_;     // object index of each lane
  std::vector<Sgp4> scalarModels_;           // objects outside the lanes
  std::vector<std::uint32_t> scalarIndex_;   // their object indices
};

// One object over many times: the state at each tsinceMin[k] (minutes from
// its epoch) into rKm[k], vKmS[k] and errors[k], as Sgp4::propagate gives
// them. A near-Earth object runs several times per vector register; other
// objects run time by time through `model` (whose resonance cache then moves).
// Every span holds tsinceMin.size() entries, otherwise std::invalid_argument;
// std::logic_error for a model never initialised. Allocates nothing.
void propagateTimes(Sgp4& model, std::span<const double> tsinceMin, std::span<Vec3> rKm,
                    std::span<Vec3> vKmS, std::span<Sgp4Error> errors);

// Instruction sets of the vector kernels, for tests and benchmarks. The
// targets compiled in that this processor runs, best first, as the numbers
// of the SIMD library (each a single bit).
std::vector<std::int64_t> sgp4BatchTargets();
// Restricts the run-time choice to `target` (one of sgp4BatchTargets()), or
// lifts the restriction with 0. Process-wide: call it with no batch running.
void restrictSgp4BatchTarget(std::int64_t target);
// Name of a target ("AVX2", "AVX3", "SSE4", "EMU128", ...), and of the one the
// kernels run on now.
std::string sgp4BatchTargetName(std::int64_t target);
std::string sgp4BatchActiveTarget();

}  // namespace kesta::tle
