#pragma once
// One instant in the four scales UT1, UTC, TT and TDB.

namespace kesta {

// One instant as fractional MJDs in each scale.
struct TimeScales {
  double ut1 = 0.0;
  double utc = 0.0;
  double tt = 0.0;
  double tdb = 0.0;
};

}  // namespace kesta
