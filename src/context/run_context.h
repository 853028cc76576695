#pragma once
// The run context: what one thread mutates while it predicts, over a data
// context that holds the loaded tables (context/data_context.h).
//
// A run context owns its error heap, its file-unit registry, its console
// stream, its reader of the planetary-ephemeris file (the record buffer; the
// header is the data context's), its Earth-orientation lookup state (the
// tables are the data context's) and the cached pointers to the data
// context's tables. It never reads a data file itself; the data context
// does, once. What belongs to one satellite (force switches and parameters,
// its density profile, its shadow model, its Sun and Moon position cache,
// the element kind of its last integration call) lives in that satellite's
// ForceModel (propagation/force_model.h), never here.
//
// Threads: a run context is used by one thread. To predict on several
// threads, share one data context and make a run context inside each
// worker:
//
//   auto data = std::make_shared<const kesta::DataContext>("KESTA/files/");
//   // in each worker thread:
//   kesta::RunContext mine(data, console);
//   kesta::generateNumerical(satellite, epochGrid, mine);   // satellite/ephemeris_generation.h
//
// The command line uses defaultRunContext(), the one process-wide context;
// the routines without a context argument (context/defaults.h and the
// *_defaults.cpp file of each layer) are one-line wrappers over it.

#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <typeinfo>

#include "kesta/context/data_context.h"
#include "kesta/core/vec3.h"

namespace kesta {

class ErrorHeap;
class FileUnitRegistry;
class EarthOrientationTables;
class NutationCoefficients;
class JplEphemeris;

class RunContext {
 public:
  // A context over shared data; console lines go to `console`. Reads nothing.
  RunContext(std::shared_ptr<const DataContext> data, std::ostream& console);

  // A context with data of its own from `dataDirectory` (ending in '/'),
  // whose load warnings also go to `console`. Reads nothing until first use.
  explicit RunContext(std::ostream& console, std::string dataDirectory = kDefaultDataDirectory);

  // A context over the data of `tablesFrom` (loading its tables there first,
  // see loadTables, and taking the Earth-orientation tables for its own
  // lookups) with its own mutable state and console.
  RunContext(RunContext& tablesFrom, std::ostream& console);

  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  const DataContext& data() const noexcept { return *data_; }
  const std::shared_ptr<const DataContext>& sharedData() const noexcept { return data_; }

  std::ostream& console() const noexcept { return *console_; }
  const std::string& dataDirectory() const noexcept { return data_->dataDirectory(); }
  // dataDirectory() followed by `name`.
  std::string dataFile(std::string_view name) const { return data_->dataFile(name); }

  ErrorHeap& errorHeap() noexcept { return *heap_; }
  FileUnitRegistry& fileUnits() noexcept { return *units_; }
  // Leap-second and EOP lookups with the results of the last ones; the
  // tables are the data context's, taken on the first lookup.
  EarthOrientationTables& earthOrientation() noexcept { return *orientation_; }
  // Nutation coefficients (the data context's; throws DataFileError).
  const NutationCoefficients& nutation();
  // Gravity coefficients (the data context's; throws DataFileError).
  const GravityCoefficients& gravityCoefficients();
  // This context's reader of the planetary-ephemeris file (the file opened
  // on first use, over the data context's header).
  JplEphemeris& planetaryEphemeris() noexcept { return *ephemeris_; }
  // Density-profile files (the data context's).
  const DensityProfileCache& densityProfiles() const noexcept { return data_->densityProfiles(); }
  // Directory of the density-profile files (with its trailing '/').
  std::string densityProfileDirectory() const { return data_->densityProfileDirectory(); }

  // M such that r_fixed = M * r_inertial at a UTC MJD, from this context's
  // Earth-orientation lookups and nutation coefficients.
  Mat3 inertialToFixed(double mjdUtc);

  // Loads every table of the data context now (leap seconds and EOP,
  // nutation, gravity, the planetary file's header) and opens the planetary
  // file. Throws DataFileError naming the first file missing or malformed.
  void loadTables();

  // ---- Parts of higher layers --------------------------------------------
  // An object of a layer above this one that lives as long as the context,
  // one per type: made on the first request as Part(*this), kept by type,
  // destroyed with the context (before the context's own parts). The force
  // model of the program's context is one (propagation/default_force_model.h).
  // Like the rest of the context, used by one thread at a time.
  template <class Part>
  Part& part() {
    auto found = parts_.find(std::type_index(typeid(Part)));
    if (found == parts_.end()) {
      found = parts_.emplace(std::type_index(typeid(Part)), std::make_unique<PartOf<Part>>(*this)).first;
    }
    return static_cast<PartOf<Part>&>(*found->second).value;
  }

 private:
  struct PartBase {
    virtual ~PartBase() = default;
  };
  template <class Part>
  struct PartOf final : PartBase {
    explicit PartOf(RunContext& context) : value(context) {}
    Part value;
  };

  std::shared_ptr<const DataContext> data_;
  std::ostream* console_;
  std::unique_ptr<ErrorHeap> heap_;
  std::unique_ptr<FileUnitRegistry> units_;
  std::unique_ptr<EarthOrientationTables> orientation_;
  std::unique_ptr<JplEphemeris> ephemeris_;
  const NutationCoefficients* nutation_ = nullptr;  // the data context's, once asked for
  const GravityCoefficients* gravity_ = nullptr;    // the data context's, once asked for
  // Last member: the parts of higher layers go first when the context ends.
  std::map<std::type_index, std::unique_ptr<PartBase>> parts_;
};

// The command line's context: console std::cout, data in "KESTA/files/",
// made on the first call. It belongs to the thread that first calls this;
// a call from any other thread throws std::logic_error (use a RunContext of
// your own there).
RunContext& defaultRunContext();

}  // namespace kesta
