#pragma once
// The run context: everything one run loads and keeps, in one object.
//
// A context owns the leap-second and Earth-orientation tables, the nutation
// coefficients, the gravity coefficients, the planetary-ephemeris file with
// its record buffer, the density-profile files read so far, the error heap,
// the file-unit registry, the console stream and the data directory. What
// belongs to one satellite (force switches and parameters, its density
// profile, its shadow model, its Sun and Moon position cache, the element
// kind of its last integration call) lives in that satellite's ForceModel
// (propagation/force_model.h), never here.
//
// Loaded tables are immutable and held by std::shared_ptr<const T>: a
// context made from another (the sharing constructor) uses the same tables
// without reading any file, while its mutable parts (ephemeris record
// buffer, error heap, file units, lookup results) are its own.
//
// Threads: a context is used by one thread at a time. To predict on several
// threads, load one context, then make one sharing context per thread (on
// the thread that owns the first one) and give each thread its own:
//
//   kesta::RunContext loaded;                  // data in "KESTA/files/", console std::cout
//   loaded.loadTables();                       // throws DataFileError naming a bad file
//   kesta::RunContext perThread(loaded, std::cout);   // shares the tables, reads nothing
//
// Predicting one satellite with its own force model (satellite/ephemeris_generation.h):
//
//   kesta::TYPE_SATELLITE satellite;
//   satellite.sat_init(epoch, elementsKmDeg, {.eleType = 3, .order = 50, ...});
//   kesta::generateNumerical(satellite, epochGrid, context);   // a fresh ForceModel
//
// or at the integrator level (propagation/force_model.h, integrator.h):
//
//   kesta::ForceModel model(context, parameters);
//   kesta::integrateOrbit(model, 3, x, t0MjdUtc, deltaDays, xOut);
//
// The command line uses defaultRunContext(): its parts are the program's
// default instances (errorHeap(), fileUnits(), earthOrientationTables(),
// defaultNutationCoefficients(), defaultGravityField(), defaultJplEphemeris()),
// so the Part-named free functions that use those instances and the
// context see one and the same state.

#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "kesta/core/vec3.h"

namespace kesta {

class ErrorHeap;
class FileUnitRegistry;
class EarthOrientationTables;
class NutationCoefficients;
class GravityField;
class JplEphemeris;
class DensityProfileCache;

// Default data directory, relative to the working directory.
inline constexpr const char* kDefaultDataDirectory = "KESTA/files/";

// Names of the data files inside the data directory.
namespace data_file {
inline constexpr const char* kLeapSeconds = "leap.txt";
inline constexpr const char* kEarthOrientation = "EOP20170101_20230426.txt";
inline constexpr const char* kNutation = "Nutation.dat";
inline constexpr const char* kGravity = "GGM03C.txt";
inline constexpr const char* kPlanetaryEphemeris = "JPLEPH_DE440";
inline constexpr const char* kDensityProfiles = "nrlmsise00_vorn/";
}  // namespace data_file

class RunContext {
 public:
  // A context of its own: console lines go to `console`, data files are read
  // from `dataDirectory` (ending in '/'), each on first use. No file is read
  // by the constructor.
  explicit RunContext(std::ostream& console = std::cout,
                      std::string dataDirectory = kDefaultDataDirectory);

  // A context that shares the tables of `tablesFrom` (loading them there
  // first, see loadTables) and has its own mutable state and console.
  // `tablesFrom` must not be in use on another thread meanwhile.
  RunContext(RunContext& tablesFrom, std::ostream& console);

  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  std::ostream& console() const noexcept { return *console_; }
  const std::string& dataDirectory() const noexcept { return dataDirectory_; }
  // dataDirectory() followed by `name`.
  std::string dataFile(std::string_view name) const;

  ErrorHeap& errorHeap() noexcept { return *heap_; }
  FileUnitRegistry& fileUnits() noexcept { return *units_; }
  // Leap-second and EOP tables with the results of the last lookups.
  EarthOrientationTables& earthOrientation() noexcept { return *orientation_; }
  // Nutation coefficients, read on first use (throws DataFileError).
  const NutationCoefficients& nutation();
  // The gravity field; its coefficients load on the first evaluation.
  GravityField& gravityField();
  // The planetary-ephemeris reader (file opened on first use).
  JplEphemeris& planetaryEphemeris() noexcept { return *ephemeris_; }
  // Density-profile files read so far, by path.
  DensityProfileCache& densityProfiles() noexcept { return *profiles_; }
  // Directory of the density-profile files (with its trailing '/').
  std::string densityProfileDirectory() const { return dataFile(data_file::kDensityProfiles); }

  // M such that r_fixed = M * r_inertial at a UTC MJD, from this context's
  // Earth-orientation tables and nutation coefficients.
  Mat3 inertialToFixed(double mjdUtc);

  // Reads every table now: leap seconds and EOP, nutation, gravity, the
  // planetary-ephemeris header. Throws DataFileError naming the first file
  // that is missing or malformed.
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
      found = parts_.emplace(std::type_index(typeid(Part)), std::make_unique<PartOf<Part>>(*this))
                  .first;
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

  struct Adopt {};
  RunContext(Adopt, std::ostream& console);
  friend RunContext& defaultRunContext();

  struct Owned;
  std::unique_ptr<Owned> owned_;
  std::ostream* console_;
  std::string dataDirectory_;
  ErrorHeap* heap_ = nullptr;
  FileUnitRegistry* units_ = nullptr;
  EarthOrientationTables* orientation_ = nullptr;
  GravityField* gravity_ = nullptr;
  JplEphemeris* ephemeris_ = nullptr;
  DensityProfileCache* profiles_ = nullptr;
  std::shared_ptr<const NutationCoefficients> nutation_;
  // Last member: the parts of higher layers go first when the context ends.
  std::map<std::type_index, std::unique_ptr<PartBase>> parts_;
};

// The program's context: console std::cout, data in "KESTA/files/", parts
// the program's default instances. Made on first call.
RunContext& defaultRunContext();

}  // namespace kesta
