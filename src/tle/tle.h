#pragma once
// The two-line element catalogue: TLE records, reading, writing and
// appending TLE files (blocks of an optional name line and the two element
// lines), parsing the lines into numbers, selection by catalogue number,
// name or orbit type, the orbit class, the ephemeris file of one record and
// the write-back of the element lines from the element fields.
//
// Prediction (TLE_orbitPrediction, TLE_PV0, TLE_kpl0) is in
// tle_prediction.h and the fit of the elements to an ephemeris in tle_fit.h.

#include <array>
#include <cstdint>
#include <iostream>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::tle {

// One ephemeris column: MJD (UTC), position in Earth radii (6378.1363 km) and
// velocity in units of 7.905366149846076 km/s.
using TleEphColumn = std::array<double, 7>;

// One two-line element set with its parsed fields.
struct TYPE_TLE {
  std::string name;   // first line of the block, at most 100 characters
  std::string line1;  // element line 1, 69 characters
  std::string line2;  // element line 2, 69 characters
  std::int32_t satNum = 0;
  std::string designator;  // columns 9-18 of line 1 as read, blank-padded to 10
  std::int32_t epochYear = 0;  // two digits
  double epochDay = 0.0;       // day of year with fraction
  double ndot = 0.0;           // rad/min^2 (half the first derivative, as written)
  double nddot = 0.0;          // rad/min^3 (a sixth of the second derivative, as written)
  double bstar = 0.0;          // 1/Earth radii
  std::int32_t elsetType = 0;
  std::int32_t elNum = 0;
  double incl = 0.0, raan = 0.0;  // radians
  double ecc = 0.0;
  double argp = 0.0, meanAnomaly = 0.0;  // radians
  double meanMotion = 0.0;               // rad/min
  std::int32_t revNum = 0;
  double alta = 0.0, altp = 0.0;  // apogee and perigee heights, Earth radii
  double a = 0.0;                 // semi-major axis, Earth radii
  double jdEpoch = 0.0;           // Julian Date of 0 h of the epoch day
  double jdEpochFrac = 0.0;       // fraction of the epoch day
  std::int32_t ephKind = 0;       // 2: eph holds TEME states; 1: J2000 states
  char classification = 'U';      // column 8 of line 1
  // The ephemeris, when one was computed: one column per time. A column the
  // prediction could not fill holds not-a-number values after its MJD.
  std::optional<std::vector<TleEphColumn>> eph;
  std::int32_t ephValidColumns = 0;  // columns holding states
};

// Settings of the catalogue shared by its operations: where console lines
// go, the verbose and stop-on-missing flags, and where the outputs go.
struct TleOptions {
  // Console lines go to `consoleStream`; the other settings keep their defaults.
  explicit TleOptions(std::ostream& consoleStream) : console(&consoleStream) {}

  std::ostream* console;  // not owned
  bool verbose = true;         // print the warnings of the selections
  bool stopOnMissing = false;  // TLE_find throws ProgramStop when nothing matches
  std::string outputDir = "files/output/";
};

// Capacity of the selection lists.
inline constexpr std::size_t kTleSelectionCapacity = 10000;

// How many blocks a reading met and how many of them it skipped.
struct TleReadCounts {
  std::int32_t blocks = 0;   // blocks met, complete or not
  std::int32_t skipped = 0;  // blocks that were not a usable element set
};

// Reads up to `count` blocks of `fileName` (opened read-only: a missing file
// or a directory is a DataFileError, never created) and parses each. A block
// is an optional name line and the two element lines; blank lines between
// blocks are passed over; CRLF line ends are read. A block that is not a
// complete, well-formed pair of element lines is skipped with the warning
// " WARNING: TLE block at line <n> skipped (<why>). @subroutine
// TLE_readFile", <n> being its first line: a name or line 1 without what
// follows it, a line 2 alone, a line shorter than 69 columns or holding a
// tab or control character, fields that do not parse, line numbers other
// than 1 and 2, two catalogue numbers, an epoch day outside 1 to the year's
// length + 0.99999999. A wrong checksum is a warning only. When fewer than
// `count` blocks are met the warning lines "WARNING: insufficient data in
// TLE file. @subroutine TLE_readFile" and " Objects number in file is <n> ,
// while need Objects number in file is <count>" follow. `records` receives
// the records read; the number read is returned.
std::int32_t TLE_readFile(std::int32_t count, std::vector<TYPE_TLE>& records, const std::string& fileName,
                          const TleOptions& options);
// Reads every block of the file, or of a stream, with the checks above.
std::vector<TYPE_TLE> readTleFile(const std::string& fileName, const TleOptions& options);
std::vector<TYPE_TLE> readTleStream(std::istream& in, const TleOptions& options);
// The same, with the numbers of blocks met and skipped.
std::vector<TYPE_TLE> readTleFile(const std::string& fileName, const TleOptions& options, TleReadCounts& counts);
std::vector<TYPE_TLE> readTleStream(std::istream& in, const TleOptions& options, TleReadCounts& counts);

// Writes the first `count` records as blocks, replacing the file. A folder
// that does not exist, or a failed write, is an OutputFileError.
void TLE_writeFile(std::int32_t count, const std::vector<TYPE_TLE>& records, const std::string& fileName);
// Appends one block to an existing file; a missing file is an
// OutputFileError.
void TLE_appendFile(const TYPE_TLE& record, const std::string& fileName);

// Fills the element fields of `record` from line1 and line2. Throws
// TleFormatError for lines that cannot be read.
void TLE_parse(TYPE_TLE& record);

// The first record with this catalogue number, copied with its ephemeris,
// or nullopt with the two warning lines "WARNING @subroutine TLE_find" and
// " cannot find this TLE object! NORAD ID = <id>" (verbose). With
// stopOnMissing a missing number throws ProgramStop after the warning.
std::optional<TYPE_TLE> TLE_find(std::int32_t count, const std::vector<TYPE_TLE>& records, std::int32_t satNum,
                                 const TleOptions& options);
// Records whose name contains `text` (case-insensitive, trailing blanks of
// the text ignored), at most 10000, in record order.
std::vector<TYPE_TLE> TLE_findString(std::int32_t count, const std::vector<TYPE_TLE>& records,
                                     std::string_view text, const TleOptions& options);
// Records of an orbit type: "geo", "sso", "gto", "gyo" have tests; "leo",
// "cmeo", "emeo", "gso", "heo" are accepted and select nothing; the keyword
// is lowered first. At most 10000, in record order.
std::vector<TYPE_TLE> TLE_findType(std::int32_t count, const std::vector<TYPE_TLE>& records,
                                   std::string_view keyword, const TleOptions& options);

// Orbit class 1..6 from the semi-major axis, eccentricity and inclination:
// 1 below 500 km, 2 below 2000 km, 3 (circular) or 4 (eccentric) below
// 35000 km, 5 (inclination below 10 deg) or 6 above.
std::int32_t TLE_orbitClass(const TYPE_TLE& record) noexcept;

// Writes the ephemeris of a record, one line per column holding a state, or
// prints "WARNING: no data in TLE%eph. @subroutine TLE_saveEph" when it has
// none. A folder that does not exist, or a failed write, is an
// OutputFileError.
void TLE_saveEph(const TYPE_TLE& record, const std::string& fileName, const TleOptions& options);

// The line of one ephemeris column: MJD, date and time (seconds rounded to
// the nearest whole second before splitting, so never "60"), position in km,
// velocity in km/s.
std::string tleEphemerisLine(const TleEphColumn& column);
// The MJD and date-and-time part of that line.
std::string tleEphemerisHead(double mjd);
// The line of tleEphemerisLine appended to `out` (no newline); allocates
// only when `out` lacks capacity.
void appendTleEphemerisLine(std::string& out, const TleEphColumn& column);

// Rewrites line1 and line2 of the record from its element fields (with the
// checksum in column 69). Written lines read back to the same values to the
// precision of their columns.
void TLE_writeLines(TYPE_TLE& record);

}  // namespace kesta::tle
