#include "kesta/context/run_context.h"

#include <stdexcept>
#include <utility>

#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/jplde/jpl_ephemeris.h"
#include "kesta/orientation/orientation.h"
#include "kesta/time/leap_eop.h"

namespace kesta {

// units_ is built from *heap_, so heap_ must be declared before units_ in the class;
// initialisation follows declaration order, not this list.
RunContext::RunContext(std::shared_ptr<const DataContext> data, std::ostream& console)
    : data_(std::move(data)),
      console_(&console),
      heap_(std::make_unique<ErrorHeap>(console)),
      units_(std::make_unique<FileUnitRegistry>(*heap_, console)) {
  // The lambdas capture a raw DataContext pointer, not `this`; data_ keeps that object alive for
  // as long as the members holding the lambdas.
  const DataContext* shared = data_.get();
  orientation_ = std::make_unique<EarthOrientationTables>(
      *heap_, *units_, [shared]() -> const LoadedEarthOrientation& { return shared->earthOrientation(); });
  ephemeris_ = std::make_unique<JplEphemeris>(
      data_->planetaryEphemerisFile(), [shared] { return shared->planetaryHeader(); }, console);
}

RunContext::RunContext(std::ostream& console, std::string dataDirectory)
    : RunContext(std::make_shared<const DataContext>(std::move(dataDirectory), &console), console) {}

RunContext::RunContext(RunContext& tablesFrom, std::ostream& console)
    : RunContext(tablesFrom.sharedData(), console) {
  // Loading happens in `tablesFrom`, so the shared data context holds every table before this
  // context's own orientation state takes them.
  tablesFrom.loadTables();
  orientation_->ensureLoaded();  // the tables just loaded, shared: reads nothing
}

RunContext::~RunContext() = default;

const NutationCoefficients& RunContext::nutation() {
  // If data_->nutation() throws, nutation_ stays null, so the next call asks the data context
  // again.
  if (nutation_ == nullptr) nutation_ = &data_->nutation();
  return *nutation_;
}

const GravityCoefficients& RunContext::gravityCoefficients() {
  if (gravity_ == nullptr) gravity_ = &data_->gravity();
  return *gravity_;
}

Mat3 RunContext::inertialToFixed(double mjdUtc) {
  return inertial_to_fixed_matrix(mjdUtc, *orientation_, nutation());
}

void RunContext::loadTables() {
  // Tables load in this order and the first failure stops the rest, so a later table or the
  // ephemeris file may stay unloaded.
  orientation_->ensureLoaded();
  nutation();
  gravityCoefficients();
  ephemeris_->open();
}

RunContext& defaultRunContext() {
  // The owner is the thread of the first call; the context is made there.
  static const std::thread::id owner = std::this_thread::get_id();
  static RunContext context(std::cout);
  if (std::this_thread::get_id() != owner) {
    throw std::logic_error(
        "defaultRunContext() used from a thread other than the one that first used it; the command "
        "line's context belongs to one thread: give each thread a RunContext of its own");
  }
  return context;
}

}  // namespace kesta
