#pragma once
// The data context: a data directory and the tables loaded from it, shared
// read-only by every run context (and thread) that predicts with them.
//
// It holds the leap-second and Earth-orientation tables, the nutation
// coefficients, the gravity coefficients, the density-profile files and the
// header of the planetary-ephemeris file. Each table is read once, on its
// first use, and immutable after: a file that only a switched-on force needs
// (a density profile, the gravity file) fails only a run that uses it. A
// failed load is kept and its DataFileError thrown again on every later use
// of that table, so all users of one context see the same data or the same
// fault. The loads are guarded by std::call_once (the density profiles by a
// mutex), so one DataContext may be shared across threads as
// std::shared_ptr<const DataContext> with nothing mutable left to race on.
//
// This file is the only place that names the data files.
//
//   auto data = std::make_shared<const kesta::DataContext>("KESTA/files/");
//   data->loadAll();                         // optional: report a bad file now
//   // in each worker thread:
//   kesta::RunContext mine(data, console);   // kesta/context/run_context.h

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kesta/context/density_profiles.h"
#include "kesta/context/gravity_coefficients.h"
#include "kesta/time/leap_eop.h"

namespace kesta {

class NutationCoefficients;
struct DEHeader;

// First and last Julian date (TDB) of the planetary-ephemeris file.
struct PlanetarySpan {
  double startJdTdb = 0.0;
  double endJdTdb = 0.0;
};

// Default data directory, relative to the working directory.
inline constexpr const char* kDefaultDataDirectory = "KESTA/files/";

// Names of the data files inside the data directory.
namespace data_file {
inline constexpr const char* kLeapSeconds = "leap.txt";
inline constexpr const char* kEarthOrientation = "EOP20170101_20230426.txt";
inline constexpr const char* kNutation = "Nutation.dat";
inline constexpr const char* kGravity = "GGM03C.txt";
inline constexpr const char* kGravityZonal = "GL01.dat";     // model 2, zonal coefficients
inline constexpr const char* kGravityTesseral = "GLM1.dat";  // model 2, tesseral coefficients
inline constexpr const char* kPlanetaryEphemeris = "JPLEPH_DE440";
inline constexpr const char* kDensityProfiles = "nrlmsise00_vorn/";  // a directory
}  // namespace data_file

// kDefaultDataDirectory followed by `name`, e.g. "KESTA/files/leap.txt".
std::string defaultDataFile(std::string_view name);

namespace detail {
// A table loaded by the first get() and kept, or the exception of that load
// kept and thrown again by every get(). Safe to share across threads.
template <class T>
class LoadOnce {
 public:
  template <class Load>
  const std::shared_ptr<const T>& get(const Load& load) const {
    std::call_once(once_, [&] {
      try {
        value_ = load();
      } catch (...) {
        error_ = std::current_exception();
      }
    });
    if (error_) std::rethrow_exception(error_);
    return value_;
  }

 private:
  mutable std::once_flag once_;
  mutable std::shared_ptr<const T> value_;
  mutable std::exception_ptr error_;
};
}  // namespace detail

class DataContext {
 public:
  // The tables of `dataDirectory` (ending in '/'), none read yet. Warnings of
  // the leap-second and EOP readers (a table cut at its maximum size) go to
  // `loadMessages` when given, else nowhere.
  explicit DataContext(std::string dataDirectory = kDefaultDataDirectory, std::ostream* loadMessages = nullptr);
  ~DataContext();
  DataContext(const DataContext&) = delete;
  DataContext& operator=(const DataContext&) = delete;

  const std::string& dataDirectory() const noexcept { return dataDirectory_; }
  // dataDirectory() followed by `name`.
  std::string dataFile(std::string_view name) const;
  // Directory of the density-profile files (with its trailing '/').
  std::string densityProfileDirectory() const { return dataFile(data_file::kDensityProfiles); }
  // Path of the planetary-ephemeris file.
  std::string planetaryEphemerisFile() const { return dataFile(data_file::kPlanetaryEphemeris); }

  // ---- tables (each loaded on first use; throws DataFileError naming the file) ----

  // The leap-second and EOP tables, read together: the EOP file first, then
  // the leap-second file.
  const LoadedEarthOrientation& earthOrientation() const;
  const LeapSecondTable& leapSeconds() const { return *earthOrientation().leap; }
  const EopTable& eopTable() const { return *earthOrientation().eop; }
  const NutationCoefficients& nutation() const { return *sharedNutation(); }
  const std::shared_ptr<const NutationCoefficients>& sharedNutation() const;
  const GravityCoefficients& gravity() const { return *sharedGravity(); }
  const std::shared_ptr<const GravityCoefficients>& sharedGravity() const;
  // The header and constants of the planetary-ephemeris file.
  const std::shared_ptr<const DEHeader>& planetaryHeader() const;
  // The density-profile files read so far (each read on its first request).
  const DensityProfileCache& densityProfiles() const noexcept { return densityProfiles_; }

  // ---- lookups ----

  // Pole coordinates, UT1 - UTC and their daily rates at a UTC MJD, computed
  // as EarthOrientationTables::syncEOP computes them (same interpolation,
  // same handling of a leap second between the rows); none outside the
  // table.
  std::optional<EopValues> eop(double mjdUtc) const;
  // TAI - UTC in s in force at a UTC MJD, as syncLeap finds it; none before
  // the first row of the table.
  std::optional<std::int32_t> taiMinusUtc(double mjdUtc) const;
  // The span of the planetary-ephemeris file: first and last Julian date
  // (TDB) it covers, from its header (loaded by this call; throws
  // DataFileError naming the file).
  PlanetarySpan planetarySpan() const;

  // Loads every table but the density profiles now (leap seconds and EOP,
  // nutation, gravity, the planetary file's header). Throws DataFileError
  // naming the first file that is missing or malformed.
  void loadAll() const;

 private:
  std::string dataDirectory_;
  std::ostream* loadMessages_;
  detail::LoadOnce<LoadedEarthOrientation> earthOrientation_;
  detail::LoadOnce<NutationCoefficients> nutation_;
  detail::LoadOnce<GravityCoefficients> gravity_;
  detail::LoadOnce<DEHeader> planetaryHeader_;
  DensityProfileCache densityProfiles_;
};

}  // namespace kesta
