// The table of observation types: what each type is, the refusal of a code
// that is no type, and the unit conversions of the observation file.
#include "kesta/observation/observation_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/observation/access.h"
#include "kesta/observation/station.h"

namespace kesta {
namespace {

using Q = ObservedQuantity;

// What the observation files and orbit determination need of each type,
// written out independently of the table.
struct Expected {
  // An independent statement of one type: one quantity and one fitted flag per component, then
  // four flags in the order of the descriptor's fields.
  int code;
  std::vector<Q> quantities;
  std::vector<bool> fitted;
  bool titlesBeforeEveryLine, needsHorizon, betweenSatellites, ownState;
};

// Rows in code order 11 to 17, the order observationTypes() must list them in. Only 13 repeats its
// titles before every line, and only 12 and 16 need a horizon. Type 16 alone is not between
// satellites, and only 14 and 15 carry the satellite's own state.
const std::vector<Expected> kExpected = {
    {11, {Q::angle, Q::angle}, {true, true}, false, false, true, false},
    {12, {Q::angle, Q::angle, Q::distance, Q::velocity}, {false, false, true, true}, false, true, true, false},
    {13, {Q::distance}, {true}, true, false, true, false},
    {14,
     {Q::distance, Q::distance, Q::distance, Q::velocity, Q::velocity, Q::velocity},
     {true, true, true, true, true, true},
     false, false, true, true},
    {15, {Q::distance, Q::distance, Q::distance}, {true, true, true}, false, false, true, true},
    {16, {Q::angle, Q::angle}, {false, false}, false, true, false, false},
    {17, {Q::distance, Q::velocity}, {true, true}, false, false, true, false},
};

// Each table entry is matched with the row at the same index, so a table that is reordered, short
// or padded fails here.
TEST(ObservationTypes, EveryTypeOnceWithItsComponents) {
  const auto types = observationTypes();
  ASSERT_EQ(types.size(), kExpected.size());
  for (std::size_t t = 0; t < types.size(); ++t) {
    const ObservationTypeDescriptor& d = types[t];
    const Expected& e = kExpected[t];
    SCOPED_TRACE("type " + std::to_string(e.code));
    EXPECT_EQ(d.type, e.code);
    // Both lookups must return the table's own entry, checked by address rather than by value.
    EXPECT_EQ(findObservationType(e.code), &d);
    EXPECT_EQ(&observationType(e.code), &d);
    // The component count must equal the number of listed quantities, and valuesPerEpoch must
    // report the same count.
    ASSERT_EQ(d.componentCount, static_cast<int>(e.quantities.size()));
    EXPECT_EQ(valuesPerEpoch(e.code), d.componentCount);
    for (std::size_t k = 0; k < e.quantities.size(); ++k) {
      EXPECT_EQ(d.components[k].quantity, e.quantities[k]) << k;
      EXPECT_EQ(d.components[k].fitted, e.fitted[k]) << k;
      // Angles, and only angles, wrap.
      EXPECT_EQ(d.components[k].wrapsAngle, e.quantities[k] == Q::angle) << k;
      ASSERT_NE(d.components[k].title, nullptr);
    }
    EXPECT_EQ(d.titlesBeforeEveryLine, e.titlesBeforeEveryLine);
    EXPECT_EQ(d.needsHorizon, e.needsHorizon);
    EXPECT_EQ(d.betweenSatellites, e.betweenSatellites);
    EXPECT_EQ(d.ownState, e.ownState);
    EXPECT_NE(d.values, nullptr);
    EXPECT_NE(d.titleLine, nullptr);
    EXPECT_NE(d.descriptionLine, nullptr);
  }
}

TEST(ObservationTypes, ACodeThatIsNoTypeIsRefused) {
  // Codes just outside the range, a negative one, a distant one, and 102 (an object type code in
  // the accesses file) must all be unknown. Each gives no descriptor, zero values per epoch, and
  // an UnknownObservationType carrying the code and a fixed message.
  for (int code : {0, -11, 10, 99, 102}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(findObservationType(code), nullptr);
    EXPECT_EQ(valuesPerEpoch(code), 0);
    try {
      (void)observationType(code);
      ADD_FAILURE() << "no error";
    } catch (const UnknownObservationType& error) {
      EXPECT_EQ(error.code(), code);
      EXPECT_EQ(std::string(error.what()),
                "observation type " + std::to_string(code) + " is unknown (types are 11 to 17)");
    }
  }
  // Where values would be formed, never zeros in their place.
  const State6 sat{1.2, 0.1, 0.3, 0.01, 0.8, 0.1};
  const State6 other{1.1, -0.2, 0.25, -0.1, 0.85, 0.0};
  std::array<double, kMaxValuesPerEpoch> v{};
  // Forming values with an unknown type throws, both between satellites and from a station, rather
  // than filling zeros.
  EXPECT_THROW(satelliteObservationValues(99, sat, other, v), UnknownObservationType);
  TYPE_STATION station;
  EXPECT_THROW(stationObservationValues(10, sat, other, {}, station, false, 0.0, v),
               UnknownObservationType);
}

// The value functions from one geometry: each type's values are the
// quantities it names.
TEST(ObservationTypes, ValueFunctionsFillTheirComponents) {
  const State6 target{1.2, 0.1, 0.3, 0.01, 0.8, 0.1};
  const AzimuthElevation horizon{1.25, 0.5};
  // One geometry with a horizon and one without, sharing the target state, direction {0, -1, 1},
  // range 2.5 and rate -0.125. Type 11 takes right ascension 1.5π and declination π/4 from the
  // direction, and type 12 without a horizon gives zeros for its angles.
  const ObservationGeometry withHorizon{target, {0.0, -1.0, 1.0}, 2.5, -0.125, &horizon};
  const ObservationGeometry noHorizon{target, {0.0, -1.0, 1.0}, 2.5, -0.125, nullptr};
  struct Case {
    int code;
    const ObservationGeometry& geometry;
    std::vector<double> values;
  } cases[] = {
      {11, noHorizon, {1.5 * kPi, kPi / 4}},
      {12, withHorizon, {1.25, 0.5, 2.5, -0.125}},
      {12, noHorizon, {0.0, 0.0, 2.5, -0.125}},
      {13, noHorizon, {2.5}},
      {14, noHorizon, {1.2, 0.1, 0.3, 0.01, 0.8, 0.1}},
      {15, noHorizon, {1.2, 0.1, 0.3}},
      {16, withHorizon, {1.25, 0.5}},
      {17, noHorizon, {2.5, -0.125}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::array<double, kMaxValuesPerEpoch> v{};
    // Calls the value function through the descriptor itself, not through the station or satellite
    // wrappers.
    observationType(c.code).values(c.geometry, v);
    for (std::size_t k = 0; k < c.values.size(); ++k) EXPECT_NEAR(v[k], c.values[k], 1e-15) << k;
    // Nothing written beyond the type's components.
    for (std::size_t k = c.values.size(); k < v.size(); ++k) EXPECT_EQ(v[k], 0.0) << k;
  }
}

// File units: degrees, metres of 1/6378136.3 Earth radius, m/s of
// 1/7905.366149846075 velocity unit.
TEST(ObservationTypes, FileUnits) {
  struct Case {
    Q quantity;
    double file, canonical;
  } cases[] = {
      {Q::angle, 180.0, kPi},
      {Q::angle, -90.0, -kPi / 2},
      {Q::distance, 6378136.3, 1.0},
      {Q::distance, 0.0, 0.0},
      {Q::velocity, 7905.366149846075, 1.0},
      {Q::velocity, -7905.366149846075 / 2, -0.5},
  };
  // Each conversion is checked both ways. The inverse tolerance is relative plus 1e-15, so the
  // zero case still has a margin.
  for (const Case& c : cases) {
    EXPECT_NEAR(fileUnitsToCanonical(c.quantity, c.file), c.canonical, 1e-15) << c.file;
    EXPECT_NEAR(canonicalToFileUnits(c.quantity, c.canonical), c.file, 1e-15 * std::fabs(c.file) + 1e-15)
        << c.file;
  }
}

}  // namespace
}  // namespace kesta
