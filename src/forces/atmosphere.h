#pragma once
// Atmospheric density from one tabulated exponential profile and the drag it
// exerts. The profile files (one per geomagnetic index Ap and solar flux
// F10.7 table value) list, for each 10 km of altitude, a label, the density
// and the density scale height in km. One level is chosen on the first drag
// evaluation of a run and kept; every evaluation then extrapolates from it
// with a growing scale height, a flattened reference level and a day-side
// bulge that lags the Sun by 30 degrees.

#include <cstddef>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kesta/context/data_context.h"
#include "kesta/context/density_profiles.h"
#include "kesta/core/vec3.h"

namespace kesta {

// Scale factor applied to the file's density: together with kDragConstant it
// gives -0.5 x 6378136.3 (the Earth radius in metres), so that
// kDragConstant x rho0 x |v|^2 (canonical) x 9.79828762253515 is
// -0.5 rho v^2 in m/s^2 for a density in kg/m^3.
inline constexpr double kDensityFileScale = 0.000043430982058260494;
inline constexpr double kDragConstant = -73428414437.46367;

// Rotation rate of the atmosphere: 2 pi per 86400 s expressed per canonical
// time unit (806.8109913067326 s). Deliberately the solar-day rate, not the
// sidereal one.
inline constexpr double kAtmosphereRateCanonical = 0.05867295099825763;

// Above this first altitude (km) no file is read and the drag stays zero.
inline constexpr double kDensityProfileCeilingKm = 1500.0;

// The profile in use, in canonical units.
struct DensityProfile {
  bool loaded = false;
  double rRef = 0.0;         // reference radius, Earth radii: 1 + 10k km / 6378.1363 km
  double rho0 = 0.0;         // density at rRef times kDensityFileScale
  double scaleHeight = 0.0;  // scale height at rRef, Earth radii
};

// The table values a run's Ap and F10.7 select.
struct DensityFileChoice {
  int apTable = 15;     // 5, 10 or 15
  int f107Table = 150;  // 70, 90, ..., 230
};

// Picks the table values, writing a message line to `messages` for a value
// out of range: Ap not exactly 5, 10 or 15 uses 15 (" Ap value error, which
// should be 5, 10 or 15."); F10.7 below 60 uses 70 and above 240 uses 230
// (" F10.7 value error, which should be between 60 and 240."); exactly 240
// uses 230 silently; otherwise [60, 80) -> 70, [80, 100) -> 90, ...,
// [220, 240) -> 230.
DensityFileChoice chooseDensityFile(double F107, double Ap, std::ostream& messages);

// The profile file name, e.g. "<directory>Ap=05_F10.7=150.txt":
// the directory, "Ap=" and Ap as two digits with leading zeros, "_F10.7=" and
// F10.7 as three digits with leading zeros, ".txt".
std::string densityProfileFileName(int apTable, int f107Table, std::string_view directory);

// Density (file units x kDensityFileScale) at the satellite position:
//   rho0 exp((r_phi - |r|) / h) (1 + 0.3 cos psi)
// with r_phi the reference radius corrected for a flattening of 1/297 (equal
// to rRef at latitude 30 degrees), h = scaleHeight + 0.05 (|r| - rRef), and
// psi the angle between the satellite and the bulge apex, which lies 30
// degrees east of the Sun in right ascension.
// rEarthRadii, sunEarthRadii: geocentric inertial positions in Earth radii;
// rRef and scaleHeight in Earth radii.
double atmospheric_density(const Vec3& rEarthRadii, const Vec3& sunEarthRadii, double rRef,
                           double rho0, double scaleHeight);

// Run state of the drag model: the atmosphere-model setting and the profile
// chosen on the first drag evaluation. Each satellite's drag term owns one
// (forces/drag_term.h); tests make fresh ones. Not thread-safe.
//
// atmosphereModel 1 (the default) is the only density model. Any other value,
// 2 included, is rejected: each drag evaluation writes
// " Invalid atmospherical model@subroutine atmospherical_drag_perturbation"
// and a line holding "atmosphereModel = " with the value, and gives zero drag.
class AtmosphereState {
 public:
  // profileDirectory: where the profile files lie (with its trailing slash);
  // messages: where the Ap/F10.7 and model messages are written.
  // cache: where profile files are taken from (null: each load reads its file).
  AtmosphereState(std::string profileDirectory, std::ostream& messages,
                  const DensityProfileCache* cache = nullptr);

  int atmosphereModel() const noexcept { return atmosphereModel_; }
  void setAtmosphereModel(int model) noexcept { atmosphereModel_ = model; }

  const DensityProfile& profile() const noexcept { return profile_; }
  // The profile file read, empty before loading and when none was needed.
  const std::string& profileFile() const noexcept { return profileFile_; }
  std::ostream& messages() const noexcept { return *messages_; }

  // Sets the profile from the first altitude (km), F10.7 and Ap; does nothing
  // once loaded. Above 1500 km no file is read (and Ap, F10.7 are not checked):
  // rho0 = 0 and rRef = scaleHeight = one kilometre in Earth radii, so drag is
  // zero for the rest of the run. Otherwise reads the record of level
  // k = floor(altitude x 0.1) from the file chosen by chooseDensityFile.
  // Throws DataFileError for a missing, short or malformed file.
  void load_density_profile(double altitudeKm, double F107, double Ap);

 private:
  std::string profileDirectory_;
  std::ostream* messages_;
  const DensityProfileCache* cache_;
  int atmosphereModel_ = 1;
  DensityProfile profile_;
  std::string profileFile_;
};

// Drag acceleration -0.5 Cd (A/m) rho |v_rel| v_rel in m/s^2, the velocity
// taken relative to an atmosphere turning about z at kAtmosphereRateCanonical.
// rKm, vKmS: inertial position (km) and velocity (km/s); sunKm: geocentric
// Sun position (km), used only with atmosphereModel 1; Cd: drag coefficient;
// amrDrag: area-to-mass ratio (m^2/kg); F107, Ap: select the profile on the
// first call. Loads the profile on the first call with model 1.
Vec3 dragAcceleration(AtmosphereState& state, const Vec3& rKm, const Vec3& vKmS, const Vec3& sunKm,
                      double Cd, double amrDrag, double F107, double Ap);

}  // namespace kesta
