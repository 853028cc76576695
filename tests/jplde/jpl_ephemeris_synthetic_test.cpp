// The ephemeris reader on small files written by the tests, whose values
// are known in closed form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "kesta/core/stop.h"
#include "kesta/jplde/jpl_ephemeris.h"
#include "synthetic_ephemeris.h"

namespace kesta {
namespace {

using testing::chebyshevT;
using testing::chebyshevTDerivative;
using testing::ScratchDirectory;
using testing::SyntheticEphemeris;

// Where a date falls for a body cut into k sub-intervals.
struct SubInterval {
  // The 1-based number of the sub-interval that holds the date: 1 up to the body's sub-interval
  // count.
  int L;
  // The local time inside that sub-interval, from -1 at its start to 1 at its end.
  double tau;
};

// Raw state on the file (km, km per day) of body `index` in data record r.
StateVector6 fileState(int index, int r, SubInterval at, double intervalDays) {
  const SyntheticEphemeris e;
  // The pointer triple is the first double, the coefficients per component and the sub-interval
  // count; the first double is not needed because coefficient() is looked up by body, record,
  // sub-interval, component and order.
  const auto [first, c, k] = e.pointers[index];
  (void)first;
  StateVector6 s{};
  for (int j = 0; j < 3; ++j) {
    for (int n = 1; n <= c; ++n) {
      // The position is the plain Chebyshev sum of the record's coefficients at tau.
      const double a = SyntheticEphemeris::coefficient(index, r, at.L, j, n);
      s[j] += a * chebyshevT(n - 1, at.tau);
      // tau runs over 2 units in intervalDays / k days, so d tau / d day is 2k / intervalDays; for
      // the Moon, k = 4 over 16 days gives 0.5 per day.
      s[3 + j] += a * chebyshevTDerivative(n - 1, at.tau) * 2.0 * k / intervalDays;
    }
  }
  // The result stays in file units (km and km per day); each caller rescales it to match the
  // reader's units.
  return s;
}

void expectNear(const StateVector6& actual, const StateVector6& expected, double relTol,
                const std::string& what) {
  for (int j = 0; j < 6; ++j) {
    // The bound relTol * (1 + |expected|) acts as an absolute bound near zero and as a relative
    // bound for large components.
    EXPECT_NEAR(actual[j], expected[j], relTol * (1.0 + std::abs(expected[j])))
        << what << ", component " << j;
  }
}

class SyntheticFile : public ::testing::Test {
 protected:
  // Each call writes a fresh file (eph0.bin, eph1.bin, ...) and replaces the held reader, so a
  // reference from an earlier call is not valid after the next call.
  JplEphemeris& reader(const SyntheticEphemeris& e = SyntheticEphemeris{}) {
    const auto file = dir_.path() / ("eph" + std::to_string(files_++) + ".bin");
    e.write(file);
    reader_.emplace(file.string(), messages_);
    return *reader_;
  }

  ScratchDirectory dir_;
  int files_ = 0;
  std::ostringstream messages_;
  // This is optional so that reader() can construct a new JplEphemeris in place for each file it
  // writes.
  std::optional<JplEphemeris> reader_;
};

// The whole part is the floor, so the fraction always lies in [0, 1); for example, -2.5 splits
// into -3 and 0.5.
TEST(SplitJD, WholePartTowardMinusInfinityForNegativeFractions) {
  struct Case {
    double x, whole, fraction;
  };
  const Case cases[] = {
      {2451545.25, 2451545.0, 0.25}, {2451545.0, 2451545.0, 0.0}, {-0.25, -1.0, 0.75},
      {-3.0, -3.0, 0.0},             {-2.5, -3.0, 0.5},           {0.0, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    const SplitDate s = splitJD(c.x);
    EXPECT_EQ(s.whole, c.whole) << c.x;
    EXPECT_EQ(s.fraction, c.fraction) << c.x;
  }
}

TEST_F(SyntheticFile, ReadsTheHeaderFieldsAndTheConstants) {
  JplEphemeris& eph = reader();
  // The file is opened lazily; the call to header() below is what reads it.
  EXPECT_FALSE(eph.isOpen());  // nothing is read before first use
  const DEHeader& h = eph.header();
  EXPECT_TRUE(eph.isOpen());
  EXPECT_EQ(h.titles[0], "Synthetic test ephemeris");
  EXPECT_EQ(h.titles[2], "Final Epoch: JED=  2451584.5");
  EXPECT_EQ(h.span, (std::array<double, 3>{2451536.5, 2451584.5, 16.0}));
  EXPECT_EQ(h.nConst, 3);
  EXPECT_EQ(h.au, 149597870.7);
  EXPECT_EQ(h.emrat, 81.3);
  EXPECT_EQ(h.deNumber, 999);
  // Index 9 is the Moon: 18 coefficients × 3 components × 4 sub-intervals fill doubles 36 to 251.
  EXPECT_EQ(h.pointers[9].first, 36);
  EXPECT_EQ(h.pointers[9].coefficients, 18);
  EXPECT_EQ(h.pointers[9].subintervals, 4);
  EXPECT_FALSE(h.pointers[1].hasCoefficients());  // no Venus on this file
  // The blocks before it (Sun 252-281, nutations 282-293) place the librations at 294.
  EXPECT_EQ(h.librationPointer.first, 294);
  // Only three constants are defined, yet the whole fixed block of 400 values is kept.
  EXPECT_EQ(h.values.size(), 400u);  // 400 values are read when nConst <= 400

  std::vector<std::string> names;
  std::vector<double> values;
  std::array<double, 3> span{};
  int n = 0;
  eph.constDE(names, values, span, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(names, (std::vector<std::string>{"DENUM", "AU", "EMRAT"}));
  EXPECT_EQ(values, (std::vector<double>{999.0, 149597870.7, 81.3}));
  EXPECT_EQ(span, h.span);
  // Reading the header and the constants must not load any data record.
  EXPECT_EQ(eph.recordReads(), 0);  // header and constants only
}

// With 402 constants, the first 400 names come from the fixed name block and the last two are
// stored after the header fields, so names 399, 400 and 401 check both sides of that seam.
TEST_F(SyntheticFile, NamesBeyondFourHundredFollowTheFixedHeaderFields) {
  SyntheticEphemeris e;
  e.names.clear();
  e.values.clear();
  for (int i = 0; i < 402; ++i) {
    std::string name = "C";
    name += std::to_string(i + 1);  // (avoids a false -Wrestrict of g++ 12 on "C" + string)
    e.names.push_back(name);
    e.values.push_back(0.5 * i);
  }
  std::vector<std::string> names;
  std::vector<double> values;
  std::array<double, 3> span{};
  int n = 0;
  reader(e).constDE(names, values, span, n);
  ASSERT_EQ(n, 402);
  ASSERT_EQ(names.size(), 402u);
  EXPECT_EQ(names[0], "C1");
  EXPECT_EQ(names[399], "C400");
  EXPECT_EQ(names[400], "C401");
  EXPECT_EQ(names[401], "C402");
  // Constant 402 was given the value 0.5 × 401 = 200.5.
  EXPECT_EQ(values[401], 200.5);
}

// Dates of the 16-day records (record 3 starts at 2451536.5) with the
// sub-interval and local time of each sub-interval count, worked out by hand.
struct DateCase {
  // A date given in two parts, as PVDE2 takes it.
  double jd1, jd2;
  // The number of the file record that holds the date; records 1 and 2 are the header, so data
  // starts at record 3.
  int record;
  // The position in a record cut into 1, 2 and 4 sub-intervals, the counts that Mercury, the
  // Earth-Moon barycentre and Sun, and the Moon use.
  SubInterval k1, k2, k4;
};
// With t = (jd1 + jd2 - record start) / 16, L = floor(t × k) + 1 and tau = 2(t × k - L + 1) - 1;
// for example, t = 0.8125 with k = 4 gives 3.25, so L = 4 and tau = -0.5.
const DateCase kDates[] = {
    // t = 0: span start, first sub-interval, tau = -1
    {2451536.5, 0.0, 3, {1, -1.0}, {1, -1.0}, {1, -1.0}},
    // t = 0.25
    {2451540.5, 0.0, 3, {1, -0.5}, {1, 0.0}, {2, -1.0}},
    // t = 0.8125, given as two parts
    {2451549.0, 0.5, 3, {1, 0.625}, {2, 0.25}, {4, -0.5}},
    // a record boundary belongs to the later record, at tau = -1
    {2451552.5, 0.0, 4, {1, -1.0}, {1, -1.0}, {1, -1.0}},
    // t = 0.46875 in record 4, the fraction in the second part
    {2451559.75, 0.25, 4, {1, -0.0625}, {1, 0.875}, {2, 0.75}},
    // t = 1: the span end uses the last record at its end
    {2451584.5, 0.0, 5, {1, 1.0}, {2, 1.0}, {4, 1.0}},
};

// Each body is compared with the sub-interval of its own count: k1 for Mercury, k2 for the
// Earth-Moon barycentre and the Sun, and k4 for the Moon.
TEST_F(SyntheticFile, InterpolatesEveryBodyInKmAndKmPerSecond) {
  JplEphemeris& eph = reader();
  // Kilometre units leave positions in km as stored and divide the rates by 86400 to give km/s.
  eph.setDEUnits(true);
  const double dayToSecond = 1.0 / 86400.0;
  for (const auto& d : kDates) {
    const std::string when = "JD " + std::to_string(d.jd1) + " + " + std::to_string(d.jd2);
    StateVector6 mercury{}, emb{}, moon{}, sun{};
    eph.PVDE2(d.jd1, d.jd2, 1, 12, mercury);
    // The Mercury call, the first at each date, is the one that shows which record was loaded.
    EXPECT_EQ(eph.lastRecord(), d.record) << when;
    eph.PVDE2(d.jd1, d.jd2, 13, 12, emb);
    eph.PVDE2(d.jd1, d.jd2, 10, 3, moon);
    eph.PVDE2(d.jd1, d.jd2, 11, 12, sun);
    auto perSecond = [&](StateVector6 s) {
      for (int j = 3; j < 6; ++j) s[j] *= dayToSecond;
      return s;
    };
    expectNear(mercury, perSecond(fileState(SyntheticEphemeris::kMercury, d.record, d.k1, 16.0)), 1e-13,
               "Mercury " + when);
    expectNear(emb, perSecond(fileState(SyntheticEphemeris::kEmb, d.record, d.k2, 16.0)), 1e-13,
               "EMB " + when);
    expectNear(moon, perSecond(fileState(SyntheticEphemeris::kMoon, d.record, d.k4, 16.0)), 1e-12,
               "Moon " + when);
    expectNear(sun, perSecond(fileState(SyntheticEphemeris::kSun, d.record, d.k2, 16.0)), 1e-13,
               "Sun " + when);
  }
}

TEST_F(SyntheticFile, DefaultUnitsAreAuAndAuPerDay) {
  JplEphemeris& eph = reader();
  const DateCase& d = kDates[2];
  StateVector6 moon{};
  eph.PVDE2(d.jd1, d.jd2, 10, 3, moon);
  StateVector6 expected = fileState(SyntheticEphemeris::kMoon, d.record, d.k4, 16.0);
  // In AU units, positions and rates are both divided by the AU, giving AU and AU per day.
  for (double& x : expected) x /= SyntheticEphemeris{}.au;
  expectNear(moon, expected, 1e-13, "Moon in AU");
}

TEST_F(SyntheticFile, RelativeStatesOfEarthMoonSunAndBarycentres) {
  JplEphemeris& eph = reader();
  // (2451549.5 - 2451536.5) / 16 = 13/16 = 0.8125.
  const double jd = 2451549.5;  // record 3, t = 0.8125
  auto get = [&](int target, int centre) {
    StateVector6 pv{};
    eph.PVDE(jd, target, centre, pv);
    return pv;
  };
  const StateVector6 moon = get(10, 3);
  const StateVector6 emb = get(13, 12);
  const StateVector6 sun = get(11, 12);
  // Earth and Moon: the file's geocentric Moon exactly, no use of emrat.
  const StateVector6 earthFromMoon = get(3, 10);
  // Exact equality is expected because the reverse pair only negates the stored geocentric Moon.
  for (int j = 0; j < 6; ++j) EXPECT_EQ(earthFromMoon[j], -moon[j]) << j;
  // The Earth-Moon barycentre relative to the barycentre is the file's.
  StateVector6 embOnFile = fileState(SyntheticEphemeris::kEmb, 3, {2, 0.25}, 16.0);
  for (double& x : embOnFile) x /= SyntheticEphemeris{}.au;
  expectNear(emb, embOnFile, 1e-13, "EMB");
  // Sun relative to the Earth: Sun - (EMB - Moon / (1 + emrat)).
  const double onePlusEmrat = 1.0 + SyntheticEphemeris{}.emrat;
  const StateVector6 sunFromEarth = get(11, 3);
  for (int j = 0; j < 6; ++j) {
    EXPECT_NEAR(sunFromEarth[j], sun[j] - (emb[j] - moon[j] / onePlusEmrat), 1e-12 * std::abs(sun[j])) << j;
  }
  // The Moon relative to the Sun goes through the barycentric Moon.
  const StateVector6 moonFromSun = get(10, 11);
  for (int j = 0; j < 6; ++j) {
    const double earth = emb[j] - moon[j] / onePlusEmrat;
    EXPECT_NEAR(moonFromSun[j], earth + moon[j] - sun[j], 1e-12 * std::abs(sun[j])) << j;
  }
  // The Earth-Moon barycentre seen from the Earth: Moon / (1 + emrat).
  const StateVector6 embFromEarth = get(13, 3);
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(embFromEarth[j], moon[j] / onePlusEmrat, 1e-12 * std::abs(emb[j])) << j;
  // The barycentre relative to the Sun is the negative barycentric Sun.
  const StateVector6 baryFromSun = get(12, 11);
  // Exact equality is expected: with centre 12, only the sign of the Sun's state changes.
  for (int j = 0; j < 6; ++j) EXPECT_EQ(baryFromSun[j], -sun[j]) << j;
}

// When target equals centre, PVDE returns without writing, so the 7.25 fill must survive.
TEST_F(SyntheticFile, TargetEqualToCentreLeavesTheResultUntouched) {
  JplEphemeris& eph = reader();
  for (const int body : {3, 10, 11, 12, 13}) {
    StateVector6 pv;
    pv.fill(7.25);
    eph.PVDE(2451545.0, body, body, pv);
    for (const double x : pv) EXPECT_EQ(x, 7.25) << body;
  }
}

// Carrying a negative jd2 must give bit-identical results to the equivalent single-part date, for
// both direct and derived pairs.
TEST_F(SyntheticFile, NegativeFractionInTheSecondPartIsCarried) {
  JplEphemeris& eph = reader();
  for (const auto& [target, centre] : {std::pair{10, 3}, std::pair{11, 3}, std::pair{1, 13}}) {
    StateVector6 two{}, one{};
    eph.PVDE2(2451545.0, -0.25, target, centre, two);
    eph.PVDE(2451544.75, target, centre, one);
    EXPECT_EQ(two, one) << target << " from " << centre;
  }
}

TEST_F(SyntheticFile, ReadsARecordOnlyWhenTheRecordNumberChanges) {
  JplEphemeris& eph = reader();
  StateVector6 pv{};
  eph.PVDE(2451540.0, 11, 3, pv);
  eph.PVDE(2451540.0 + 1e-6, 10, 3, pv);
  eph.PVDE(2451552.0, 11, 3, pv);
  EXPECT_EQ(eph.recordReads(), 1);
  EXPECT_EQ(eph.lastRecord(), 3);
  eph.PVDE(2451553.0, 11, 3, pv);
  EXPECT_EQ(eph.recordReads(), 2);
  // Only one record is kept, so going back to an earlier record reads it again.
  eph.PVDE(2451541.0, 11, 3, pv);  // back to the first record: read again
  EXPECT_EQ(eph.recordReads(), 3);
  EXPECT_EQ(eph.lastRecord(), 3);
}

// In the list, 0 skips a body, 1 asks for position only and 2 asks for position and velocity;
// entry j is body j + 1.
TEST_F(SyntheticFile, StateGivesHeliocentricPlanetsUnlessBarycentric) {
  JplEphemeris& eph = reader();
  eph.setDEUnits(true);
  std::array<int, 12> list{};
  list[0] = 2;   // Mercury with velocity
  list[2] = 1;   // Earth-Moon barycentre, position only
  list[9] = 2;   // Moon
  std::array<StateVector6, 13> states{};
  std::array<double, 4> nutation{};
  const double jd = 2451540.5;  // record 3, t = 0.25
  // Unless barycentric is set, planets are shifted by the Sun's state, which the reader keeps and
  // returns through sunState().
  eph.STATE(jd, 0.0, list, states, nutation);

  // At t = 0.25 the Sun, with 2 sub-intervals, is at L = 1, tau = 0.
  StateVector6 sunPerSecond = fileState(SyntheticEphemeris::kSun, 3, {1, 0.0}, 16.0);
  for (int j = 3; j < 6; ++j) sunPerSecond[j] /= 86400.0;
  expectNear(eph.sunState(), sunPerSecond, 1e-13, "Sun");

  StateVector6 mercury = fileState(SyntheticEphemeris::kMercury, 3, {1, -0.5}, 16.0);
  for (int j = 3; j < 6; ++j) mercury[j] /= 86400.0;
  for (int j = 0; j < 6; ++j) mercury[j] -= sunPerSecond[j];
  expectNear(states[0], mercury, 1e-13, "heliocentric Mercury");

  StateVector6 emb = fileState(SyntheticEphemeris::kEmb, 3, {1, 0.0}, 16.0);
  for (int j = 0; j < 3; ++j) emb[j] -= sunPerSecond[j];
  // A position-only request leaves rates at 0, so after subtracting the Sun they become minus the
  // Sun's rates.
  for (int j = 3; j < 6; ++j) emb[j] = -sunPerSecond[j];  // position only: rates are 0 before the shift
  expectNear(states[2], emb, 1e-13, "heliocentric EMB, position only");

  // The Moon's 4 sub-intervals put t = 0.25 at the start of the second one.
  StateVector6 moon = fileState(SyntheticEphemeris::kMoon, 3, {2, -1.0}, 16.0);
  for (int j = 3; j < 6; ++j) moon[j] /= 86400.0;
  expectNear(states[9], moon, 1e-12, "Moon is never shifted");

  eph.setBarycentric(true);
  eph.STATE(jd, 0.0, list, states, nutation);
  StateVector6 mercuryBary = fileState(SyntheticEphemeris::kMercury, 3, {1, -0.5}, 16.0);
  for (int j = 3; j < 6; ++j) mercuryBary[j] /= 86400.0;
  expectNear(states[0], mercuryBary, 1e-13, "barycentric Mercury");

  // PVDE switches to barycentric states for its own call only.
  eph.setBarycentric(false);
  StateVector6 pv{};
  eph.PVDE(jd, 1, 11, pv);
  // The barycentric flag PVDE sets for its own use must be reset when it returns.
  EXPECT_FALSE(eph.barycentric());
}

TEST_F(SyntheticFile, VelocityAfterAPositionOnlyRequestAtTheSameLocalTime) {
  // The kept Chebyshev values must be extended to the derivatives when a
  // position-only request came first at the same local time.
  JplEphemeris& eph = reader();
  eph.setDEUnits(true);
  std::array<int, 12> list{};
  std::array<StateVector6, 13> states{};
  std::array<double, 4> nutation{};
  list[9] = 1;
  eph.STATE(2451549.5, 0.0, list, states, nutation);
  // A position-only request leaves the velocity at zero.
  EXPECT_EQ(states[9][3], 0.0);
  list[9] = 2;
  eph.STATE(2451549.5, 0.0, list, states, nutation);
  // At t = 0.8125 the Moon lies in sub-interval 4 at tau = -0.5.
  StateVector6 moon = fileState(SyntheticEphemeris::kMoon, 3, {4, -0.5}, 16.0);
  for (int j = 3; j < 6; ++j) moon[j] /= 86400.0;
  expectNear(states[9], moon, 1e-12, "Moon");
}

TEST_F(SyntheticFile, NutationsAndLibrations) {
  JplEphemeris& eph = reader();
  const double jd = 2451549.5;  // t = 0.8125: k = 2 -> L = 2, tau = 0.25; k = 1 -> tau = 0.625
  StateVector6 nut;
  nut.fill(9.0);
  eph.PVDE(jd, 14, 3, nut);
  const SyntheticEphemeris e;
  for (int j = 0; j < 2; ++j) {
    double angle = 0.0, rate = 0.0;
    for (int n = 1; n <= 3; ++n) {
      const double a = SyntheticEphemeris::coefficient(SyntheticEphemeris::kNutations, 3, 2, j, n);
      angle += a * chebyshevT(n - 1, 0.25);
      // The rate factor is 2k / 16 with k = 2, which is 4 / 16.
      rate += a * chebyshevTDerivative(n - 1, 0.25) * 4.0 / 16.0;
    }
    // Not scaled by the AU: radians and radians per day.
    EXPECT_NEAR(nut[j], angle, 1e-12 * std::abs(angle)) << j;
    EXPECT_NEAR(nut[2 + j], rate, 1e-12 * std::abs(rate)) << j;
  }
  // Only four components carry nutations; the last two are overwritten with zero (the 9.0 fill
  // shows the write).
  EXPECT_EQ(nut[4], 0.0);
  EXPECT_EQ(nut[5], 0.0);

  StateVector6 lib{};
  eph.PVDE(jd, 15, 3, lib);
  for (int j = 0; j < 3; ++j) {
    const double a1 = SyntheticEphemeris::coefficient(SyntheticEphemeris::kLibrations, 3, 1, j, 1);
    const double a2 = SyntheticEphemeris::coefficient(SyntheticEphemeris::kLibrations, 3, 1, j, 2);
    // With two coefficients the series is a1 + a2 × tau, and with k = 1 the rate is a2 × 2 / 16
    // per day.
    EXPECT_NEAR(lib[j], a1 + a2 * 0.625, 1e-12 * std::abs(a1)) << j;
    EXPECT_NEAR(lib[3 + j], a2 * 2.0 / 16.0, 1e-12 * std::abs(a2)) << j;
  }
}

TEST_F(SyntheticFile, MissingNutationsOrLibrationsPrintAndStop) {
  SyntheticEphemeris e;
  e.pointers[SyntheticEphemeris::kNutations] = {0, 0, 0};
  e.pointers[SyntheticEphemeris::kLibrations] = {0, 0, 0};
  JplEphemeris& eph = reader(e);
  StateVector6 pv;
  // The 3.0 fill shows which components the stop leaves unwritten.
  pv.fill(3.0);
  try {
    eph.PVDE(2451545.0, 14, 3, pv);
    FAIL() << "no stop";
  } catch (const ProgramStop& stop) {
    // Missing nutations stop the run with status 0 after the message is printed.
    EXPECT_EQ(stop.exitStatus(), 0);
  }
  EXPECT_EQ(messages_.str(), " *****  NO NUTATIONS ON THE EPHEMERIS FILE  *****\n");
  // The first four components are zeroed before the stop; components 4 and 5 keep the fill.
  EXPECT_EQ(pv, (StateVector6{0.0, 0.0, 0.0, 0.0, 3.0, 3.0}));

  messages_.str("");
  EXPECT_THROW(eph.PVDE(2451545.0, 15, 3, pv), ProgramStop);
  EXPECT_EQ(messages_.str(), " *****  NO LIBRATIONS ON THE EPHEMERIS FILE  *****\n");
}

TEST_F(SyntheticFile, DatesOutsideTheSpanPrintTheLimitsAndStop) {
  JplEphemeris& eph = reader();
  struct Case {
    double jd1, jd2;
    const char* line;
  };
  const Case cases[] = {
      {2451536.5, -1e-6, " ***  Requested JED,  2451536.50 not within ephemeris limits,  2451536.50  2451584.50  ***\n"},
      {2451584.0, 0.75, " ***  Requested JED,  2451584.75 not within ephemeris limits,  2451536.50  2451584.50  ***\n"},
      {2400000.5, 0.0, " ***  Requested JED,  2400000.50 not within ephemeris limits,  2451536.50  2451584.50  ***\n"},
  };
  for (const auto& c : cases) {
    messages_.str("");
    StateVector6 pv{};
    try {
      eph.PVDE2(c.jd1, c.jd2, 11, 3, pv);
      ADD_FAILURE() << "no stop at " << c.jd1;
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.exitStatus(), 0);
    }
    EXPECT_EQ(messages_.str(), c.line);
  }
  // A date that is not a number is outside every span, never a record.
  messages_.str("");
  StateVector6 pv{};
  // A NaN date must be rejected before any record is read.
  EXPECT_THROW(eph.PVDE(std::nan(""), 11, 3, pv), ProgramStop);
  EXPECT_EQ(messages_.str().rfind(" ***  Requested JED,", 0), 0u) << messages_.str();
  EXPECT_EQ(eph.recordReads(), 0);
}

TEST_F(SyntheticFile, ARecordThatCannotBeReadPrintsBothDatePartsAndStops) {
  const auto file = dir_.path() / "shrinking.bin";
  SyntheticEphemeris{}.write(file);
  JplEphemeris eph(file.string(), messages_);
  StateVector6 pv{};
  // This first call leaves the file open, so the later shrink hits a record read rather than the
  // header checks.
  eph.PVDE(2451540.0, 11, 3, pv);  // opens and reads record 3
  std::filesystem::resize_file(file, 8144 * 4);  // records 4 and 5 vanish
  EXPECT_THROW(eph.PVDE2(2451570.0, 0.25, 11, 3, pv), ProgramStop);
  // The message prints jd1 and jd2 separately, in fixed-width columns.
  EXPECT_EQ(messages_.str(), "  2451570.00        0.25" + std::string(59, ' ') + "ERROR RETURN IN STATE\n");
}

TEST_F(SyntheticFile, BodyNumbersOutsideTheDomainAreRejected) {
  JplEphemeris& eph = reader();
  StateVector6 pv{};
  for (const auto& [target, centre] :
       {std::pair{0, 3}, std::pair{16, 3}, std::pair{10, 0}, std::pair{10, 14}, std::pair{3, 15}}) {
    EXPECT_THROW(eph.PVDE(2451545.0, target, centre, pv), std::invalid_argument) << target << "," << centre;
  }
}

// A malformed file gives a DataFileError naming the file, before any
// coefficient is read.
TEST_F(SyntheticFile, MalformedFilesAreRejectedWithTheirName) {
  using Change = void (*)(SyntheticEphemeris&);
  struct Case {
    const char* what;
    Change change;
    const char* expected;  // part of the message
  };
  // Each case damages one header field of the default file; the error is raised when the header is
  // checked, on the first PVDE call.
  const Case cases[] = {
      {"file cut inside the header", [](SyntheticEphemeris& e) { e.truncateTo = 5000; }, "shorter than its header"},
      {"file without its last data record", [](SyntheticEphemeris& e) { e.truncateTo = 8144 * 4; },
       "shorter than its span needs"},
      {"span longer than the records", [](SyntheticEphemeris& e) { e.span[1] += 16.0; }, "shorter than its span"},
      {"zero interval", [](SyntheticEphemeris& e) { e.span[2] = 0.0; }, "interval"},
      {"negative interval", [](SyntheticEphemeris& e) { e.span[2] = -16.0; }, "interval"},
      {"end before start", [](SyntheticEphemeris& e) { e.span[1] = e.span[0] - 16.0; }, "span end"},
      {"Moon reaching past 1018 doubles", [](SyntheticEphemeris& e) { e.pointers[9] = {900, 18, 4}; },
       "past the 1018"},
      {"librations one double too long (1014..1019)", [](SyntheticEphemeris& e) { e.pointers[12] = {1014, 2, 1}; },
       "past the 1018"},
      {"19 coefficients", [](SyntheticEphemeris& e) { e.pointers[0] = {3, 19, 1}; }, "more than 18"},
      {"negative coefficients", [](SyntheticEphemeris& e) { e.pointers[4] = {3, -2, 1}; }, "negative"},
      {"no sub-intervals", [](SyntheticEphemeris& e) { e.pointers[10] = {252, 5, 0}; }, "sub-intervals"},
      {"pointer into the record dates", [](SyntheticEphemeris& e) { e.pointers[0] = {1, 3, 1}; },
       "first coefficient"},
      {"too many constants", [](SyntheticEphemeris& e) { e.names.resize(1019, "X"); e.values.clear(); },
       "number of constants"},
      {"AU of zero", [](SyntheticEphemeris& e) { e.au = 0.0; }, "AU"},
      {"non-finite Earth/Moon mass ratio", [](SyntheticEphemeris& e) { e.emrat = std::nan(""); }, "mass ratio"},
      // Damage that leaves each field plausible on its own.
      {"span end half a record off", [](SyntheticEphemeris& e) { e.span[1] -= 8.0; }, "not a whole number"},
      {"AU doubled", [](SyntheticEphemeris& e) { e.au *= 2.0; }, "AU of 299195741.4 km is outside"},
      {"mass ratio doubled", [](SyntheticEphemeris& e) { e.emrat *= 2.0; }, "mass ratio 162.6 is outside"},
      {"first index one too high", [](SyntheticEphemeris& e) { e.pointers[0] = {4, 3, 1}; },
       "pointer of the Mercury: coefficients start at double 4 but the record's two dates end at double 2 (gap)"},
      {"one coefficient too few", [](SyntheticEphemeris& e) { e.pointers[2] = {12, 3, 2}; },
       "pointer of the Moon: coefficients start at double 36 but the block of the Earth-Moon barycentre ends at "
       "double 29 (gap)"},
      {"one sub-interval too many", [](SyntheticEphemeris& e) { e.pointers[9] = {36, 18, 5}; },
       "pointer of the Sun: coefficients start at double 252 but the block of the Moon ends at double 305 (overlap)"},
      {"the Sun dropped from the middle of the record", [](SyntheticEphemeris& e) { e.pointers[10] = {252, 0, 0}; },
       "pointer of the nutations: coefficients start at double 282"},
  };
  for (const auto& c : cases) {
    SyntheticEphemeris e;
    c.change(e);
    const auto file = dir_.path() / "bad.bin";
    e.write(file);
    JplEphemeris eph(file.string(), messages_);
    try {
      StateVector6 pv{};
      eph.PVDE(2451545.0, 11, 3, pv);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const DataFileError& err) {
      EXPECT_EQ(err.path(), file.string()) << c.what;
      EXPECT_NE(std::string(err.what()).find(file.string()), std::string::npos) << c.what;
      EXPECT_NE(std::string(err.what()).find(c.expected), std::string::npos) << c.what << ": " << err.what();
    }
    // A rejected header leaves the reader closed.
    EXPECT_FALSE(eph.isOpen()) << c.what;
  }
}

// A data record is checked against the header when it is read: its own
// dates must be the interval the header gives it and its values finite.
// Damage there, or in the header's span, would otherwise give every body
// from another date.
TEST_F(SyntheticFile, DamagedDataRecordsAreRejectedWithTheRecordNumber) {
  using Change = void (*)(SyntheticEphemeris&);
  struct Case {
    const char* what;
    Change change;
    const char* expected;
    // (The default date lies in record 3.)
    double jd = 2451545.0;  // a date in record 3
  };
  const Case cases[] = {
      {"record replaced by its successor", [](SyntheticEphemeris& e) { e.records[0] = e.records[1]; },
       "data record 3 holds JD 2451552.5 to 2451568.5, but the header's span start and interval place "
       "JD 2451536.5 to 2451552.5 there"},
      {"span start moved on by one record", [](SyntheticEphemeris& e) { e.span[0] += 16.0; },
       "data record 3 holds JD 2451536.5 to 2451552.5, but the header's span start and interval place "
       "JD 2451552.5 to 2451568.5 there", 2451560.0},
      {"interval doubled", [](SyntheticEphemeris& e) { e.span = {2451536.5, 2451568.5, 32.0}; },
       "data record 3 holds JD 2451536.5 to 2451552.5, but the header's span start and interval place "
       "JD 2451536.5 to 2451568.5"},
      {"record zeroed", [](SyntheticEphemeris& e) { e.records[0].fill(0.0); }, "data record 3 holds JD 0 to 0, but"},
      {"record filled with 0xFF bytes", [](SyntheticEphemeris& e) { std::memset(e.records[0].data(), 0xFF, 8144); },
       "data record 3 holds JD -nan to -nan, but"},
      {"a coefficient that is not finite",
       [](SyntheticEphemeris& e) { e.records[0][400] = std::numeric_limits<double>::infinity(); },
       "data record 3: value 401 of 1018 is not a finite number"},
  };
  for (const auto& c : cases) {
    SyntheticEphemeris e;
    c.change(e);
    const auto file = dir_.path() / "damaged.bin";
    e.write(file);
    JplEphemeris eph(file.string(), messages_);
    StateVector6 pv{};
    try {
      eph.PVDE(c.jd, 11, 3, pv);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const DataFileError& err) {
      EXPECT_EQ(err.path(), file.string()) << c.what;
      EXPECT_NE(std::string(err.what()).find(c.expected), std::string::npos) << c.what << ": " << err.what();
    }
    // Nothing of the damaged record is kept for the next call.
    EXPECT_EQ(eph.lastRecord(), 0) << c.what;
  }
}

// A body that is not on the file (no coefficients) is an error when a state
// needs it, instead of zeros; here the Sun is the last block, so the header
// itself is consistent.
TEST_F(SyntheticFile, ABodyTheStateNeedsButTheFileLacksIsAnError) {
  SyntheticEphemeris e;
  e.pointers[SyntheticEphemeris::kSun] = {0, 0, 0};
  e.pointers[SyntheticEphemeris::kNutations] = {0, 0, 0};
  e.pointers[SyntheticEphemeris::kLibrations] = {0, 0, 0};
  const auto file = dir_.path() / "no_sun.bin";
  e.write(file);
  JplEphemeris eph(file.string(), messages_);
  StateVector6 pv{};
  eph.PVDE(2451540.0, 10, 3, pv);  // Earth and Moon are on the file
  EXPECT_NE(pv[0], 0.0);
  for (const auto& [target, centre] : {std::pair{11, 3}, std::pair{10, 11}, std::pair{2, 3}}) {
    try {
      eph.PVDE(2451540.0, target, centre, pv);
      ADD_FAILURE() << target << "," << centre << ": accepted";
    } catch (const DataFileError& err) {
      EXPECT_EQ(err.path(), file.string());
      EXPECT_NE(std::string(err.what()).find("carries no coefficients"), std::string::npos) << err.what();
    }
  }
}

TEST_F(SyntheticFile, MissingFileIsADataFileErrorAtFirstUse) {
  const auto file = dir_.path() / "absent.bin";
  // The constructor does not touch the file; its absence shows only at the first PVDE call.
  JplEphemeris eph(file.string(), messages_);  // nothing happens yet
  StateVector6 pv{};
  try {
    eph.PVDE(2451545.0, 10, 3, pv);
    FAIL() << "missing file accepted";
  } catch (const DataFileError& err) {
    EXPECT_EQ(err.path(), file.string());
  }
}

}  // namespace
}  // namespace kesta
