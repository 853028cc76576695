// Density profile files, the choice of file, the density model and drag.
//
// The fixtures under density/ are synthetic: in Ap=05_F10.7=230.txt (148
// records, 30 to 1500 km) record j holds density j e-12 and scale height
// j + 0.5 km, so a test sees which record was read; Ap=15_F10.7=070.txt holds
// only the first 5 of them.
#include "kesta/forces/atmosphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include "kesta/core/constants.h"
#include "kesta/core/stop.h"

namespace kesta {
namespace {

const std::string kFixtures = std::string(KESTA_TEST_FIXTURES) + "/forces/density/";

double norm(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

std::string dataFileErrorText(const std::string& path) {
  try {
    DensityProfileFile file(path);
  } catch (const DataFileError& error) {
    EXPECT_EQ(error.path(), path);
    return error.what();
  }
  ADD_FAILURE() << "no DataFileError for " << path;
  return {};
}

// ---- file choice ---------------------------------------------------------------

TEST(ChooseDensityFile, TableValuesAndMessagesAtTheEdges) {
  const std::string apMessage = " Ap value error, which should be 5, 10 or 15.\n";
  const std::string fluxMessage = " F10.7 value error, which should be between 60 and 240.\n";
  struct Case {
    double F107, Ap;
    int f107Table, apTable;
    std::string messages;
  };
  const Case cases[] = {
      {150.0, 5.0, 150, 5, ""},
      {150.0, 10.0, 150, 10, ""},
      {150.0, 15.0, 150, 15, ""},
      {150.0, 7.0, 150, 15, apMessage},
      {150.0, 5.000001, 150, 15, apMessage},
      {150.0, 0.0, 150, 15, apMessage},
      {59.9, 5.0, 70, 5, fluxMessage},
      {-10.0, 5.0, 70, 5, fluxMessage},
      {60.0, 5.0, 70, 5, ""},
      {79.99, 5.0, 70, 5, ""},
      {80.0, 5.0, 90, 5, ""},
      {100.0, 5.0, 110, 5, ""},
      {219.99, 5.0, 210, 5, ""},
      {220.0, 5.0, 230, 5, ""},
      {239.9, 5.0, 230, 5, ""},
      {240.0, 5.0, 230, 5, ""},
      {240.1, 5.0, 230, 5, fluxMessage},
      {400.0, 3.0, 230, 15, apMessage + fluxMessage},  // Ap is checked first
  };
  for (const Case& c : cases) {
    std::ostringstream messages;
    const DensityFileChoice choice = chooseDensityFile(c.F107, c.Ap, messages);
    EXPECT_EQ(choice.f107Table, c.f107Table) << "F10.7 = " << c.F107;
    EXPECT_EQ(choice.apTable, c.apTable) << "Ap = " << c.Ap;
    EXPECT_EQ(messages.str(), c.messages) << "F10.7 = " << c.F107 << ", Ap = " << c.Ap;
  }
}

TEST(DensityProfileFileName, FormatsTwoAndThreeDigitsWithLeadingZeros) {
  EXPECT_EQ(densityProfileFileName(5, 150, defaultDataFile(data_file::kDensityProfiles)), "KESTA/files/nrlmsise00_vorn/Ap=05_F10.7=150.txt");
  EXPECT_EQ(densityProfileFileName(5, 70, defaultDataFile(data_file::kDensityProfiles)), "KESTA/files/nrlmsise00_vorn/Ap=05_F10.7=070.txt");
  EXPECT_EQ(densityProfileFileName(15, 230, defaultDataFile(data_file::kDensityProfiles)), "KESTA/files/nrlmsise00_vorn/Ap=15_F10.7=230.txt");
  EXPECT_EQ(densityProfileFileName(10, 90, "dir/"), "dir/Ap=10_F10.7=090.txt");
}

// ---- profile file --------------------------------------------------------------

TEST(DensityProfileFile, RecordForLevelCountsFromThirtyKilometres) {
  const DensityProfileFile file(kFixtures + "Ap=05_F10.7=230.txt");
  EXPECT_EQ(file.recordCount(), 148u);
  struct Case {
    int k;
    double record;
  };
  const Case cases[] = {{-5, 1}, {0, 1}, {2, 1}, {3, 1}, {4, 2}, {40, 38}, {150, 148}};
  for (const Case& c : cases) {
    const DensityRecord& r = file.recordForLevel(c.k);
    EXPECT_EQ(r.density, c.record * 1e-12) << "k = " << c.k;
    EXPECT_EQ(r.scaleHeightKm, c.record + 0.5) << "k = " << c.k;
  }
  EXPECT_THROW(file.recordForLevel(151), DataFileError);
}

TEST(DensityProfileFile, ReadsFreeFormatRecordsAndIgnoresTrailingItems) {
  const DensityProfileFile file(kFixtures + "tolerant.txt");
  ASSERT_EQ(file.recordCount(), 3u);
  EXPECT_EQ(file.recordForLevel(3).density, 1.8e-2);
  EXPECT_EQ(file.recordForLevel(3).scaleHeightKm, 6.37);
  EXPECT_EQ(file.recordForLevel(4).density, 4.0e-3);
  EXPECT_EQ(file.recordForLevel(5).density, 1.0e-3);
  EXPECT_EQ(file.recordForLevel(5).scaleHeightKm, 7.1);
}

TEST(DensityProfileFile, DefectsNameTheFileLineAndField) {
  struct Case {
    const char* file;
    const char* expected;
  };
  const Case cases[] = {
      {"no_such_file.txt", "cannot be opened"},
      {"empty.txt", "no density record"},
      {"missing_scale_height.txt", "line 2, field scale height: missing"},
      {"unreadable_density.txt", "line 3, field density: unreadable"},
      {"zero_scale_height.txt", "line 2, field scale height"},
      {"negative_density.txt", "line 1, field density"},
      {"blank_between_records.txt", "line 2: blank line"},
  };
  for (const Case& c : cases) {
    const std::string path = kFixtures + c.file;
    const std::string text = dataFileErrorText(path);
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
}

// ---- loading the profile ---------------------------------------------------------

TEST(LoadDensityProfile, ReadsTheRecordOfTheFirstAltitudeOnce) {
  std::ostringstream messages;
  AtmosphereState state(kFixtures, messages);
  state.load_density_profile(405.0, 235.0, 5.0);  // level 400 km: record 38
  const DensityProfile& p = state.profile();
  ASSERT_TRUE(p.loaded);
  EXPECT_EQ(state.profileFile(), kFixtures + "Ap=05_F10.7=230.txt");
  EXPECT_EQ(p.rho0, 38e-12 * kDensityFileScale);
  EXPECT_EQ(p.scaleHeight, 38.5 * kEarthRadiiPerKm);
  EXPECT_NEAR(p.rRef, 1.0 + 400.0 / 6378.1363, 1e-15);
  EXPECT_EQ(messages.str(), "");
  // Later calls change nothing, whatever they ask for.
  state.load_density_profile(100.0, 10.0, 7.0);
  EXPECT_EQ(p.rho0, 38e-12 * kDensityFileScale);
  EXPECT_EQ(messages.str(), "");
}

TEST(LoadDensityProfile, FifteenHundredKilometresIsTheLastLevelWithAFile) {
  {
    AtmosphereState state(kFixtures, std::cout);
    state.load_density_profile(1500.0, 230.0, 5.0);
    EXPECT_EQ(state.profile().rho0, 148e-12 * kDensityFileScale);
    EXPECT_FALSE(state.profileFile().empty());
  }
  {
    // No file read (the directory does not exist) and no check of Ap, F10.7.
    std::ostringstream messages;
    AtmosphereState state("no/such/directory/", messages);
    state.load_density_profile(1500.001, 1.0, 2.0);
    const DensityProfile& p = state.profile();
    EXPECT_TRUE(p.loaded);
    EXPECT_EQ(p.rho0, 0.0);
    EXPECT_EQ(p.rRef, kEarthRadiiPerKm);
    EXPECT_EQ(p.scaleHeight, kEarthRadiiPerKm);
    EXPECT_TRUE(state.profileFile().empty());
    EXPECT_EQ(messages.str(), "");
    // Drag stays zero even after the orbit decays to 300 km.
    const Vec3 a = dragAcceleration(state, {6678.0, 0.0, 0.0}, {0.0, 7.7, 0.0}, {1.5e8, 0.0, 0.0},
                                    2.2, 0.02, 150.0, 15.0);
    EXPECT_EQ(a, (Vec3{0.0, 0.0, 0.0}));
  }
}

TEST(LoadDensityProfile, MissingOrShortFileIsAnErrorNamingIt) {
  std::ostringstream messages;
  {
    AtmosphereState state(kFixtures, messages);
    try {
      state.load_density_profile(400.0, 150.0, 10.0);  // Ap=10_F10.7=150.txt is not there
      ADD_FAILURE() << "no error";
    } catch (const DataFileError& error) {
      EXPECT_EQ(error.path(), kFixtures + "Ap=10_F10.7=150.txt");
    }
    EXPECT_FALSE(state.profile().loaded);
  }
  {
    AtmosphereState state(kFixtures, messages);
    try {
      state.load_density_profile(400.0, 65.0, 15.0);  // 5 records; level 400 km needs 38
      ADD_FAILURE() << "no error";
    } catch (const DataFileError& error) {
      EXPECT_EQ(error.path(), kFixtures + "Ap=15_F10.7=070.txt");
      EXPECT_NE(std::string(error.what()).find("needs record 38"), std::string::npos)
          << error.what();
    }
  }
}

// ---- density ---------------------------------------------------------------------

// Sun on the x axis: the bulge apex lies 30 degrees east of it on the equator.
const Vec3 kSun{23454.8, 0.0, 0.0};

// A point at radius rNorm, latitude latDeg and right ascension raDeg.
Vec3 at(double rNorm, double latDeg, double raDeg) {
  const double lat = latDeg * std::numbers::pi / 180.0;
  const double ra = raDeg * std::numbers::pi / 180.0;
  return {rNorm * std::cos(lat) * std::cos(ra), rNorm * std::cos(lat) * std::sin(ra),
          rNorm * std::sin(lat)};
}

TEST(AtmosphericDensity, EqualsRho0AtTheReferenceLevelAtThirtyDegreesLatitude) {
  const double rRef = 1.0 + 400.0 / 6378.1363;
  // cos psi = 0: 90 degrees from the apex in right ascension.
  for (const double lat : {30.0, -30.0}) {
    EXPECT_NEAR(atmospheric_density(at(rRef, lat, 120.0), kSun, rRef, 2.5e-16, 0.009), 2.5e-16,
                1e-28);
  }
}

TEST(AtmosphericDensity, BulgeRangesFromSevenToThirteenTenthsAndLagsTheSun) {
  const double rRef = 1.0 + 400.0 / 6378.1363;
  const double r = rRef + 0.002;
  auto rho = [&](double raDeg) {
    return atmospheric_density(at(r, 0.0, raDeg), kSun, rRef, 1.0, 0.009);
  };
  const double side = rho(120.0);  // cos psi = 0
  EXPECT_NEAR(rho(30.0) / side, 1.3, 1e-14);
  EXPECT_NEAR(rho(210.0) / side, 0.7, 1e-14);
  EXPECT_GT(rho(30.0), rho(0.0));  // the apex trails the Sun by 30 degrees
  EXPECT_GT(rho(30.0), rho(60.0));
  EXPECT_NEAR(rho(0.0), rho(60.0), 1e-14 * side);
}

// At the reference level the logarithmic slope of the density is the file's
// scale height; above it the local scale height grows by 0.05 per unit of height.
TEST(AtmosphericDensity, LocalScaleHeightIsTheFilesAndGrows) {
  const double rRef = 1.0 + 400.0 / 6378.1363;
  const double scaleHeight = 56.77 / 6378.1363;
  auto logSlope = [&](double rNorm) {
    const double h = 1e-7;
    return (std::log(
                atmospheric_density(at(rNorm + h, 30.0, 120.0), kSun, rRef, 1.0, scaleHeight)) -
            std::log(
                atmospheric_density(at(rNorm - h, 30.0, 120.0), kSun, rRef, 1.0, scaleHeight))) /
           (2.0 * h);
  };
  EXPECT_NEAR(-1.0 / logSlope(rRef), scaleHeight, 1e-6 * scaleHeight);
  // Density at 600 km from the 400 km level: exp(-200 km / H') with the
  // integral of the growing scale height H + 0.05 (r - rRef).
  const double dr = 200.0 / 6378.1363;
  const double expected = std::exp(-dr / (scaleHeight + 0.05 * dr));
  EXPECT_NEAR(atmospheric_density(at(rRef + dr, 30.0, 120.0), kSun, rRef, 1.0, scaleHeight),
              expected, 1e-12);
}

// The reference level follows a flattening of 1/297: at the pole it lies
// rRef x 1.000842459983151 x (1 - 1/297) from the centre, on the equator
// rRef x 1.000842459983151; a point on that level, 90 degrees from the bulge
// apex, has the density rho0.
TEST(AtmosphericDensity, ReferenceLevelFollowsTheFlattening) {
  const double rRef = 1.0 + 400.0 / 6378.1363;
  const double pole = rRef * 1.000842459983151 * (1.0 - 1.0 / 297.0);
  const double equator = rRef * 1.000842459983151;
  EXPECT_NEAR(atmospheric_density({0.0, 0.0, pole}, kSun, rRef, 1.0, 0.009), 1.0, 1e-14);
  EXPECT_NEAR(atmospheric_density({0.0, 0.0, -pole}, kSun, rRef, 1.0, 0.009), 1.0, 1e-14);
  EXPECT_NEAR(atmospheric_density(at(equator, 0.0, 120.0), kSun, rRef, 1.0, 0.009), 1.0, 1e-14);
  // At the reference radius itself the pole lies 1/297 of rRef above its level.
  EXPECT_LT(atmospheric_density({0.0, 0.0, rRef}, kSun, rRef, 1.0, 0.009), 0.9);
}

// ---- drag ------------------------------------------------------------------------

// Atmosphere rotation 2 pi per 86400 s, in rad/s.
const double kOmegaRadS = 2.0 * std::numbers::pi / 86400.0;

AtmosphereState loadedState(std::ostringstream& messages) {
  AtmosphereState state(kFixtures, messages);
  state.load_density_profile(400.0, 230.0, 5.0);
  return state;
}

TEST(DragAcceleration, ZeroForASatelliteTurningWithTheAtmosphere) {
  std::ostringstream messages;
  AtmosphereState state = loadedState(messages);
  const Vec3 rKm{5000.0, 4500.0, 1200.0};
  const Vec3 vKmS{-kOmegaRadS * rKm[1], kOmegaRadS * rKm[0], 0.0};
  const Vec3 a = dragAcceleration(state, rKm, vKmS, {1.5e8, 0.0, 0.0}, 2.2, 0.02, 230.0, 5.0);
  // Rounding of the stored rate only: far below the drag of a 1 m/s relative wind.
  EXPECT_LT(norm(a), 1e-22);
}

// -0.5 Cd (A/m) rho |v_rel| v_rel in SI, with rho the file's density: at the
// reference level, latitude 30 degrees and 90 degrees from the bulge apex the
// model density is exactly the file's.
TEST(DragAcceleration, OpposesTheRelativeWindWithTheSiMagnitude) {
  std::ostringstream messages;
  AtmosphereState state = loadedState(messages);
  const double rRefKm = 6378.1363 + 400.0;
  const Vec3 rKm = at(rRefKm, 30.0, 120.0);
  const Vec3 vKmS{-5.0, 2.0, 5.5};
  const double Cd = 2.2;
  const double amr = 0.015;
  const Vec3 a = dragAcceleration(state, rKm, vKmS, {1.4959787e8, 0.0, 0.0}, Cd, amr, 230.0, 5.0);
  const Vec3 windMS{(vKmS[0] + kOmegaRadS * rKm[1]) * 1e3, (vKmS[1] - kOmegaRadS * rKm[0]) * 1e3,
                    vKmS[2] * 1e3};
  const double rhoKgM3 = 38e-12;
  for (int i = 0; i < 3; ++i) {
    const double expected = -0.5 * Cd * amr * rhoKgM3 * norm(windMS) * windMS[i];
    EXPECT_NEAR(a[i], expected, 1e-9 * norm(a)) << i;
  }
  EXPECT_EQ(messages.str(), "");
}

TEST(DragAcceleration, OtherAtmosphereModelsAreRejectedOnEveryCall) {
  for (const int model : {2, 0, 3}) {
    std::ostringstream messages;
    AtmosphereState state(kFixtures, messages);
    state.setAtmosphereModel(model);
    for (int call = 0; call < 2; ++call) {
      const Vec3 a = dragAcceleration(state, {6778.0, 0.0, 0.0}, {0.0, 7.7, 0.0}, {1.5e8, 0.0, 0.0},
                                      2.2, 0.02, 230.0, 5.0);
      EXPECT_EQ(a, (Vec3{0.0, 0.0, 0.0}));
    }
    const std::string line1 =
        " Invalid atmospherical model@subroutine atmospherical_drag_perturbation\n";
    const std::string line2 = " atmosphereModel =            " + std::to_string(model) + "\n";
    EXPECT_EQ(messages.str(), line1 + line2 + line1 + line2);
    EXPECT_FALSE(state.profile().loaded);  // no profile read for another model
  }
  EXPECT_EQ(AtmosphereState(kFixtures, std::cout).atmosphereModel(), 1);  // a new state starts with model 1
}

}  // namespace
}  // namespace kesta
