// Plain stops across the layers say in what() which routine stopped the run
// and why, while their console lines stay as they were.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/app/run_driver.h"
#include "kesta/bodies/planets.h"
#include "kesta/core/stop.h"
#include "kesta/context/run_context.h"
#include "kesta/frames/rotator.h"
#include "kesta/jplde/jpl_ephemeris.h"
#include "kesta/linalg/lu_inverse.h"
#include "kesta/od/batch_least_squares.h"
#include "kesta/od/od_scenario.h"
#include "kesta/tle/tle.h"
#include "support/console_capture.h"

namespace kesta {
namespace {

struct StopCase {
  const char* name;
  // Runs the failing call, writing its console lines to `out`.
  std::function<void(std::ostream& out)> run;
  const char* consoleLine;  // a line the routine prints (unchanged)
  const char* reason;       // what() of the stop
  int status = 0;           // its exit status (a plain stop: 0)
};

TEST(ProgramStopReason, EveryStopNamesItsRoutineAndTheFault) {
  const std::vector<StopCase> cases = {
      {"orbit_prediction without arguments",
       [](std::ostream& out) {
         char program[] = "orbit_prediction";
         char* argv[] = {program, nullptr};
         runOrbitPrediction(1, argv, out);
       },
       " Error: Expected 21 parameters, got 0", "runOrbitPrediction: expected 21 parameters, got 0"},
      {"unreadable date-time",
       [](std::ostream& out) {
         TYPE_T epoch;
         parseDateTime("2021 xx 01 00 00 00.000", epoch, out);
       },
       " Error parsing date-time: 2021 xx 01 00 00 00.000",
       "parseDateTime: cannot read the date-time \"2021 xx 01 00 00 00.000\""},
      {"element not a number",
       [](std::ostream& out) {
         State6 elements{};
         parseKeplerElements("7000 0.001 98 x 0 0", elements, out);
       },
       " Error: Invalid value in Keplerian elements at position 4",
       "parseKeplerElements: element 4 is not a finite number"},
      {"Euler sequence other than z-x-z",
       [](std::ostream& out) { EulerAngles_DCM({0.1, 0.2, 0.3}, 123, out); },
       " Sequence of Euler angles can only be z-x-z.", "EulerAngles_DCM: Euler angle sequence 123 is not z-x-z"},
      {"singular matrix",
       [](std::ostream& out) {
         Matrix a(2, 2, 1.0);  // two equal rows
         Matrix inverse;
         InvMatrix_LUsolver(a, inverse, out);
       },
       " Error:: failed to inverse a matrix. (subroutine InvMatrix_LUsolver)",
       "InvMatrix_LUsolver: the 2x2 matrix cannot be inverted (singular)"},
      {"missing TLE with stopOnMissing",
       [](std::ostream& out) {
         tle::TleOptions options(out);
         options.stopOnMissing = true;
         tle::TLE_find(0, {}, 25544, options);
       },
       "cannot find this TLE object! NORAD ID = ", "TLE_find: no TLE record with NORAD ID 25544"},
      {"unknown planetary ephemeris type",
       [](std::ostream& out) {
         PlanetPositions planets(out);
         planets.setPlanetsEphType(7);
         State6 pv{};
         planets.planetsPV(59000.0, 3, 11, pv);
       },
       " Error: unaccepted planets ephemeris type! (subroutine planetsPV)",
       "planetsPV: unaccepted planets ephemeris type 7"},
      {"epoch outside the planetary ephemeris",
       [](std::ostream& out) {
         JplEphemeris ephemeris(std::string(kDefaultDataDirectory) + data_file::kPlanetaryEphemeris, out);
         StateVector6 pv{};
         ephemeris.PVDE(1.0e7, 11, 3, pv);
       },
       "not within ephemeris limits", "STATE: requested JED 10000000.00 not within the ephemeris limits "},
      {"batch fit without satellites",
       [](std::ostream& out) {
         RunContext context(out);
         TYPE_SATELLITESCENARIO scenario(context);
         TYPE_ODSCENARIO ods(scenario, out);
         orbit_determination_batch(ods);
       },
       " error @orbit_determination_batch", "orbit_determination_batch: no satellite to estimate (nSat = 0)",
       2},  // nothing to estimate is input the run cannot use
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    test_support::ConsoleCapture console;  // routines that also write to std::cout
    try {
      c.run(out);
      ADD_FAILURE() << "no stop";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.exitStatus(), c.status);
      // The reason starts with the routine; for the ephemeris limits the
      // span follows.
      EXPECT_EQ(std::string(stop.what()).substr(0, std::string(c.reason).size()), c.reason);
      EXPECT_NE(out.str().find(c.consoleLine), std::string::npos) << out.str();
    }
  }
}

}  // namespace
}  // namespace kesta
