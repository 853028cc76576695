// Radiation pressure and the cylindrical Earth shadow.
#include "kesta/forces/radiation_pressure.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kesta/core/constants.h"

namespace kesta {
namespace {

double norm(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// The Sun on the x axis at 1 AU (Earth radii).
const Vec3 kSunOnX{23454.79352644126, 0.0, 0.0};

// Night-side and day-side positions at given distances from the Earth-Sun
// line; the shadow is a cylinder of one Earth radius without penumbra.
TEST(InEarthShadow, CylinderOfOneEarthRadiusOnTheNightSide) {
  struct Case {
    Vec3 r;
    bool shadow;
    const char* what;
  };
  const Case cases[] = {
      {{-1.5, 0.9999, 0.0}, true, "night side, 0.9999 from the line"},
      {{-1.5, 1.0001, 0.0}, false, "night side, 1.0001 from the line"},
      {{-1.5, 0.0, -0.9999}, true, "night side, below the line"},
      {{-6.6, 0.6, 0.6}, true, "geostationary distance behind the Earth"},
      {{-400.0, 0.5, 0.0}, true, "far behind: a cylinder, not a cone"},
      {{-1.0001, 0.0, 0.0}, true, "just behind the Earth on the line"},
      {{-0.01, 1.02, 0.0}, false, "night side, beside the Earth"},
      {{1.5, 0.0, 0.0}, false, "day side, on the line"},
      {{1.0e-6, 0.5, 0.5}, false, "day side, near the terminator"},
      {{0.0, 1.0001, 0.0}, false, "terminator plane"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(in_earth_shadow(c.r, kSunOnX), c.shadow) << c.what;
  }
}

// Exactly behind the Earth, rounding can put the cosine of the Sun angle just
// below -1; the satellite must still be in shadow. These Sun directions and
// distance factors produce that rounding.
TEST(InEarthShadow, ExactlyOppositeTheSunDespiteRounding) {
  struct Case {
    Vec3 sun;
    double factor;
  };
  const Case cases[] = {
      {{-14570.525147329956, -20390.787645736455, -14172.466116538368}, -0.00023380373829835657},
      {{2974.6002885142702, -13191.059735363557, -20788.013278369875}, -0.0001133316358119006},
      {{-2321.9329930772478, -16424.082447310531, 3863.1996988820733}, -9.1882263762574159e-05},
  };
  for (const Case& c : cases) {
    const Vec3 r{c.sun[0] * c.factor, c.sun[1] * c.factor, c.sun[2] * c.factor};
    EXPECT_TRUE(in_earth_shadow(r, c.sun));
    EXPECT_EQ(norm(radiationPressureAcceleration(r, c.sun, 0.3, 0.02, RadiationPressureSettings{})),
              0.0);
  }
}

// At the reference distance of 149591492 km (about 1 AU) with
// A/m = 0.02 m^2/kg and no reflection the pressure gives
// 4.560018126771734e-06 N/m^2 x 0.02 m^2/kg = 9.12e-8 m/s^2, pointing away
// from the Sun; reflectivity 1 doubles it; the inverse square holds.
TEST(SolarRadiationPressure, MagnitudeDirectionAndReflectivity) {
  const double referenceKm = 149591492.0;
  struct Case {
    double reflectivity;
    double distanceFactor;
    double expectedMS2;
  };
  const Case cases[] = {
      {0.0, 1.0, 4.560018126771734e-06 * 0.02},
      {1.0, 1.0, 2.0 * 4.560018126771734e-06 * 0.02},
      {0.5, 1.0, 1.5 * 4.560018126771734e-06 * 0.02},
      {0.0, 2.0, 0.25 * 4.560018126771734e-06 * 0.02},
  };
  const Vec3 rKm{7000.0, -300.0, 1200.0};  // day side
  const Vec3 toSun{0.6, 0.0, 0.8};
  for (const Case& c : cases) {
    const double d = referenceKm * c.distanceFactor;
    const Vec3 sunKm{rKm[0] + d * toSun[0], rKm[1] + d * toSun[1], rKm[2] + d * toSun[2]};
    const Vec3 a = solarRadiationPressureFromSun(rKm, sunKm, c.reflectivity, 0.02,
                                                 RadiationPressureSettings{});
    EXPECT_NEAR(norm(a), c.expectedMS2, 1e-12 * c.expectedMS2)
        << c.reflectivity << " " << c.distanceFactor;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], -norm(a) * toSun[i], 1e-12 * norm(a));
  }
  EXPECT_NEAR(4.560018126771734e-06 * 0.02, 9.12e-8, 0.0001e-8);
}

TEST(SolarRadiationPressure, ZeroInShadowAndWithAnotherShadowModel) {
  const Vec3 sunKm{149597870.0, 0.0, 0.0};
  const Vec3 shadowKm{-7000.0, 6000.0, 0.0};
  const Vec3 litKm{-7000.0, 6500.0, 0.0};
  const RadiationPressureSettings cylindrical;
  EXPECT_EQ(solarRadiationPressureFromSun(shadowKm, sunKm, 0.5, 0.02, cylindrical),
            (Vec3{0.0, 0.0, 0.0}));
  EXPECT_GT(norm(solarRadiationPressureFromSun(litKm, sunKm, 0.5, 0.02, cylindrical)), 9e-8);
  for (const int model : {0, 2, -1}) {
    RadiationPressureSettings other;
    other.setShadowModel(model);
    EXPECT_EQ(solarRadiationPressureFromSun(litKm, sunKm, 0.5, 0.02, other), (Vec3{0.0, 0.0, 0.0}))
        << model;
  }
  EXPECT_EQ(RadiationPressureSettings().shadowModel(), 1);  // a new setting starts with model 1
}

}  // namespace
}  // namespace kesta
