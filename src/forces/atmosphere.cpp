// Tabulated exponential atmosphere and atmospheric drag.
#include "kesta/forces/atmosphere.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <limits>
#include <stdexcept>
#include <utility>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"
#include "kesta/forces/force_terms.h"
#include "kesta/bodies/planets.h"
#include "kesta/time/epoch.h"

namespace kesta {

// ---- file choice -----------------------------------------------------------

DensityFileChoice chooseDensityFile(double F107, double Ap, std::ostream& messages) {
  DensityFileChoice choice;
  // Exact comparisons: an Ap of 7 or 5.5 falls to table 15 with a message.
  if (Ap == 5.0 || Ap == 10.0 || Ap == 15.0) {
    choice.apTable = static_cast<int>(Ap);
  } else {
    messages << " Ap value error, which should be 5, 10 or 15.\n";
    choice.apTable = 15;
  }
  // A NaN F10.7 fails this test and the next two, so it reaches the last branch.
  if (F107 < 60.0) {
    messages << " F10.7 value error, which should be between 60 and 240.\n";
    choice.f107Table = 70;
  } else if (F107 >= 240.0) {
    // Exactly 240 is clamped to 230 without a message.
    if (F107 > 240.0) messages << " F10.7 value error, which should be between 60 and 240.\n";
    choice.f107Table = 230;
  } else if (F107 >= 60.0) {
    // Flooring F10.7/20 picks the 20-wide bin. 150 gives floor(7.5) = 7 and 7 x 20 + 10 = 150; 95
    // gives floor(4.75) = 4, hence 90; 60 gives 70; 239.9 gives 230.
    choice.f107Table = static_cast<int>(std::floor(F107 * 0.05)) * 20 + 10;
  } else {
    // NaN: neither below 60 nor at or above 240; treated like an out-of-range value.
    messages << " F10.7 value error, which should be between 60 and 240.\n";
    choice.f107Table = 230;
  }
  return choice;
}

std::string densityProfileFileName(int apTable, int f107Table, std::string_view directory) {
  char name[32];
  // For (5, 150) this writes "Ap=05_F10.7=150.txt". The directory is prepended verbatim, so it
  // must end with its separator.
  std::snprintf(name, sizeof name, "Ap=%02d_F10.7=%03d.txt", apTable, f107Table);
  std::string path(directory);
  path += name;
  return path;
}

// ---- density -----------------------------------------------------------------

double atmospheric_density(const Vec3& rEarthRadii, const Vec3& sunEarthRadii, double rRef,
                           double rho0, double scaleHeight) {
  const Vec3& r = rEarthRadii;
  const Vec3& s = sunEarthRadii;
  // Bulge apex: the Sun direction turned by +30 degrees about z.
  const double sNorm = norm(s);
  // The two constants are cos 30 and sin 30 degrees; dividing by |s| makes (ux, uy, uz) the unit
  // vector to the bulge apex.
  const double ux = (0.8660254037844387 * s[0] - 0.49999999999999994 * s[1]) / sNorm;
  const double uy = (0.49999999999999994 * s[0] + 0.8660254037844387 * s[1]) / sNorm;
  const double uz = s[2] / sNorm;
  const double rNorm = norm(r);
  // cosPsi lies in [-1, 1], so the bulge factor below ranges from 0.7 on the night side to 1.3 at
  // the apex.
  const double cosPsi = (ux * r[0] + uy * r[1] + uz * r[2]) / rNorm;
  const double sinLat = r[2] / rNorm;
  // Flattening 1/297; 1.000842459983151 = 1/(1 - 1/1188) puts rPhi at rRef
  // where sin^2(latitude) = 1/4.
  const double rPhi = rRef * 1.000842459983151 * (1.0 - 0.003367003367003367 * sinLat * sinLat);
  // At |r| = rRef this gives h = scaleHeight; h then grows by 0.05 Earth radii per Earth radius of
  // height above rRef.
  const double h = scaleHeight + 0.05 * (rNorm - rRef);
  return std::exp((rPhi - rNorm) / h) * (1.0 + 0.3 * cosPsi) * rho0;
}

// ---- run state -----------------------------------------------------------------

AtmosphereState::AtmosphereState(std::string profileDirectory, std::ostream& messages,
                                 const DensityProfileCache* cache)
    : profileDirectory_(std::move(profileDirectory)),
      messages_(&messages),
      cache_(cache) {}

void AtmosphereState::load_density_profile(double altitudeKm, double F107, double Ap) {
  // The first call fixes the profile for the run; later altitudes, F10.7 and Ap values are
  // ignored.
  if (profile_.loaded) return;
  // The ceiling test comes before the finiteness test, so +infinity takes the zero profile and
  // only NaN and -infinity reach the throw. The non-zero rRef and scaleHeight keep h from being
  // zero in atmospheric_density.
  if (altitudeKm > kDensityProfileCeilingKm) {
    profile_.rho0 = 0.0;
    profile_.rRef = kEarthRadiiPerKm;
    profile_.scaleHeight = kEarthRadiiPerKm;
    profile_.loaded = true;
    return;
  }
  if (!std::isfinite(altitudeKm)) {
    throw std::domain_error("load_density_profile: the altitude is not a finite number");
  }
  const DensityFileChoice choice = chooseDensityFile(F107, Ap, *messages_);
  const std::string path =
      densityProfileFileName(choice.apTable, choice.f107Table, profileDirectory_);
  // For 425 km, k = 42 and rRef = 1 + 420 / 6378.1363 Earth radii: the level is the 10 km step at
  // or below the altitude.
  const int k = static_cast<int>(std::floor(altitudeKm * 0.1));
  // With a cache each file is read once and shared; without one every load reads the file afresh.
  const DensityRecord record = cache_ != nullptr ? cache_->file(path)->recordForLevel(k)
                                                 : DensityProfileFile(path).recordForLevel(k);
  profile_.rho0 = record.density * kDensityFileScale;
  profile_.scaleHeight = record.scaleHeightKm * kEarthRadiiPerKm;
  profile_.rRef = k * 0.001567856114959475 + 1.0;
  profile_.loaded = true;
  // profileFile_ is set only here, so it stays empty when the altitude was above the ceiling.
  profileFile_ = path;
}

// ---- drag -----------------------------------------------------------------------

Vec3 dragAcceleration(AtmosphereState& state, const Vec3& rKm, const Vec3& vKmS, const Vec3& sunKm,
                      double Cd, double amrDrag, double F107, double Ap) {
  // The model is checked before anything is converted or loaded, so a rejected model writes its
  // two lines on every call and never reads a file.
  if (state.atmosphereModel() != 1) {
    // The value as list-directed output writes a default integer: 12 columns.
    char value[16];
    std::snprintf(value, sizeof value, "%12d", state.atmosphereModel());
    state.messages() << " Invalid atmospherical model@subroutine atmospherical_drag_perturbation\n"
                     << " atmosphereModel = " << value << '\n';
    return {0.0, 0.0, 0.0};
  }
  const Vec3 r = scaled(rKm, kEarthRadiiPerKm);
  const Vec3 v = scaled(vKmS, kVelocityUnitsPerKmS);
  if (!state.profile().loaded) state.load_density_profile(norm(rKm) - kKmPerEarthRadius, F107, Ap);
  const Vec3 s = scaled(sunKm, kEarthRadiiPerKm);
  const DensityProfile& profile = state.profile();
  const double rho = atmospheric_density(r, s, profile.rRef, profile.rho0, profile.scaleHeight);
  // This is v minus (omega x r), with omega along z: omega x r = (-w r1, w r0, 0).
  const Vec3 vRel{v[0] + kAtmosphereRateCanonical * r[1], v[1] - kAtmosphereRateCanonical * r[0],
                  v[2]};
  const double vRelNorm = norm(vRel);
  // kDragConstant is negative, so t is too, and the acceleration points against vRel.
  const double t = amrDrag * kDragConstant * Cd * rho * vRelNorm;
  return {t * vRel[0] * kMS2PerAccelerationUnit, t * vRel[1] * kMS2PerAccelerationUnit,
          t * vRel[2] * kMS2PerAccelerationUnit};
}

// The Sun (body 11) relative to the Earth (body 3) from planetsPV at the TT
// epoch, asked for only when the model needs it, after the profile is loaded.
Vec3 atmospherical_drag_perturbation(AtmosphereState& state, PlanetPositions& planets,
                                     double mjdUtc, const Vec3& rKm, const Vec3& vKmS, double Cd,
                                     double amrDrag, double F107, double Ap) {
  State6 pv{};
  // For any other model pv stays zero, and dragAcceleration rejects the model before the Sun
  // position would be used.
  if (state.atmosphereModel() == 1) {
    // The profile is read before the Sun is asked for.
    if (!state.profile().loaded) {
      state.load_density_profile(norm(rKm) - kKmPerEarthRadius, F107, Ap);
    }
    planets.planetsPV(UTC2TT_MJD(mjdUtc), Body::kEarth, Body::kSun, pv);
  }
  return dragAcceleration(state, rKm, vKmS, {pv[0], pv[1], pv[2]}, Cd, amrDrag, F107, Ap);
}

}  // namespace kesta
