/*
 * Builds a run context in one of three ways and hands out its tables. The plain constructor
 * emplaces its own error heap, file units, orientation tables and ephemeris reader inside Owned
 * and points the raw member pointers at them. The sharing constructor runs the plain one, loads
 * the source's tables, then swaps in parts that reuse the source's orientation tables, nutation
 * pointer, gravity coefficients and ephemeris path. The Adopt constructor points at the program's
 * instances and owns only its profile cache. Nutation and gravity are created lazily on first
 * request, and loadTables forces every load at once.
 */
#include "kesta/forces/run_context.h"

#include <optional>
#include <utility>

#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/forces/atmosphere.h"
#include "kesta/forces/gravity.h"
#include "kesta/jplde/jpl_ephemeris.h"
#include "kesta/orientation/orientation.h"
#include "kesta/time/leap_eop.h"

namespace kesta {

// The parts a context owns (none for the default context, which adopts the
// program's instances, except its profile cache).
struct RunContext::Owned {
  std::optional<ErrorHeap> heap;
  std::optional<FileUnitRegistry> units;
  std::optional<EarthOrientationTables> orientation;
  std::optional<GravityField> gravity;
  std::optional<JplEphemeris> ephemeris;
  DensityProfileCache profiles;
};

RunContext::RunContext(std::ostream& console, std::string dataDirectory)
    : owned_(std::make_unique<Owned>()),
      console_(&console),
      dataDirectory_(std::move(dataDirectory)) {
  // The heap comes first because the file units and the orientation tables are built on *heap_, so
  // this order cannot change.
  heap_ = &owned_->heap.emplace(console);
  units_ = &owned_->units.emplace(*heap_, console);
  orientation_ = &owned_->orientation.emplace(*heap_, *units_, dataFile(data_file::kEarthOrientation),
                                              dataFile(data_file::kLeapSeconds));
  ephemeris_ = &owned_->ephemeris.emplace(dataFile(data_file::kPlanetaryEphemeris), console);
  profiles_ = &owned_->profiles;
}

RunContext::RunContext(RunContext& tablesFrom, std::ostream& console)
    : RunContext(console, tablesFrom.dataDirectory()) {
  // Loading the source first makes its nutation_ non-null and its gravity coefficients present
  // before they are shared below.
  tablesFrom.loadTables();
  orientation_->shareTablesOf(tablesFrom.earthOrientation());
  nutation_ = tablesFrom.nutation_;
  // A gravity field set here leaves gravity_ non-null, so gravityField() never reads the gravity
  // file for this context.
  gravity_ = &owned_->gravity.emplace(tablesFrom.gravityField().sharedCoefficients(), &console);
  // Emplacing again destroys the reader made by the delegated constructor and builds one on the
  // source's ephemeris path.
  ephemeris_ = &owned_->ephemeris.emplace(tablesFrom.planetaryEphemeris().path(), console);
  profiles_->shareFilesOf(tablesFrom.densityProfiles());
}

RunContext::RunContext(Adopt, std::ostream& console)
    : owned_(std::make_unique<Owned>()), console_(&console), dataDirectory_(kDefaultDataDirectory) {
  // Owned's optional members stay empty in this context; nutation() reads the empty heap to tell
  // that this context adopts the program's instances.
  heap_ = &kesta::errorHeap();
  units_ = &kesta::fileUnits();
  orientation_ = &earthOrientationTables();
  gravity_ = &defaultGravityField();
  ephemeris_ = &defaultJplEphemeris();
  profiles_ = &owned_->profiles;
}

RunContext::~RunContext() = default;

std::string RunContext::dataFile(std::string_view name) const {
  std::string path = dataDirectory_;
  path += name;
  return path;
}

const NutationCoefficients& RunContext::nutation() {
  if (!nutation_) {
    // Only a context built by the plain or sharing constructor has its own heap, so that context
    // reads its own nutation file.
    if (owned_->heap) {
      nutation_ = std::make_shared<const NutationCoefficients>(dataFile(data_file::kNutation));
    } else {
      // The program's coefficients live to the end of the process: a
      // shared pointer that owns nothing.
      nutation_ = std::shared_ptr<const NutationCoefficients>(std::shared_ptr<void>(),
                                                              &defaultNutationCoefficients());
    }
  }
  return *nutation_;
}

GravityField& RunContext::gravityField() {
  if (gravity_ == nullptr) {
    // A context of its own reads its gravity file when the field is first
    // asked for, from its data directory (any length of path).
    gravity_ = &owned_->gravity.emplace(
        std::make_shared<const GravityCoefficients>(
            load_gravity_model1(dataFile(data_file::kGravity))),
        console_);
  }
  return *gravity_;
}

Mat3 RunContext::inertialToFixed(double mjdUtc) {
  return inertial_to_fixed_matrix(mjdUtc, *orientation_, nutation());
}

void RunContext::loadTables() {
  orientation_->ensureLoaded();
  nutation();
  // The order is orientation, nutation, gravity, then ephemeris, so the first file that fails
  // stops the rest.
  gravityField().prepare(0);
  ephemeris_->open();
}

RunContext& defaultRunContext() {
  // Created on the first call and destroyed at program exit; every caller gets the same object.
  static RunContext context(RunContext::Adopt{}, std::cout);
  return context;
}

}  // namespace kesta
