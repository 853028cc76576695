#pragma once
// The leap-second table (TAI - UTC by date) and the Earth-orientation table
// (daily polar motion x, y and UT1 - UTC), with the lookups syncLeap and
// syncEOP that the time-scale conversions and the Earth-fixed frame use.
//
// The tables themselves (LeapSecondTable, EopTable) are read-only values.
// EarthOrientationTables is the run state that holds the current pair of
// tables, the load flags and the results of the last lookups; every change
// of a table (reading a file, adding a row, an explicit list) builds a new
// table from the old rows plus the new ones and puts it in place.
// Not thread-safe: a lookup must not be interleaved with another reader of
// the current values.
//
// All operations follow the error-heap protocol (check in, check out, raise
// and return) with these subnames: readLeapFile "slps", addLeap "adls",
// readEOPFile "seop", addEOP "adeo", initEOPLeap and the lazy load "eint",
// syncLeap "synl", syncEOP "syne", setEOPList "reop", setLeapList "rlps",
// linearInterpolate "dlin".

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>


namespace kesta::fortran {
class Format;  // a parsed Fortran format (text I/O component)
}  // namespace kesta::fortran

namespace kesta {

class ErrorHeap;
class FileUnitRegistry;

// Arcseconds to radians as stored for the pole coordinates (not pi/648000
// computed at run time).
inline constexpr double kPoleRadiansPerArcsecond = 4.848136811121129e-6;

// One step of TAI - UTC, in force from 00:00 UTC of its date.
struct LeapEntry {
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t taiMinusUtc = 0;  // s
  double mjd = 0.0;              // UTC MJD of the date
};

// One row of the Earth-orientation table.
struct EopEntry {
  double mjd = 0.0;          // UTC MJD of the row (a whole day in the file)
  double x = 0.0;            // polar motion x, arcsec
  double y = 0.0;            // polar motion y, arcsec
  double ut1MinusUtc = 0.0;  // UT1 - UTC, s
};

// TAI - UTC steps in the order given; searched on the assumption that the
// dates ascend (nothing sorts them). Read-only.
class LeapSecondTable {
 public:
  static constexpr std::size_t kMaxRows = 50;
  LeapSecondTable() = default;
  explicit LeapSecondTable(std::vector<LeapEntry> rows) : rows_(std::move(rows)) {}
  const std::vector<LeapEntry>& rows() const noexcept { return rows_; }
  std::size_t size() const noexcept { return rows_.size(); }
  bool empty() const noexcept { return rows_.empty(); }

  // 0-based row in force at mjdUtc: the last row when mjdUtc is at or after
  // its date, otherwise the first row k with mjd(k) <= mjdUtc < mjd(k+1).
  // -1 before the first row or when no row qualifies (unsorted table).
  int rowAt(double mjdUtc) const noexcept;

 private:
  std::vector<LeapEntry> rows_;
};

// Earth-orientation rows in the order given; searched on the assumption that
// the dates ascend. Read-only.
class EopTable {
 public:
  static constexpr std::size_t kMaxRows = 10000;
  EopTable() = default;
  explicit EopTable(std::vector<EopEntry> rows) : rows_(std::move(rows)) {}
  const std::vector<EopEntry>& rows() const noexcept { return rows_; }
  std::size_t size() const noexcept { return rows_.size(); }
  bool empty() const noexcept { return rows_.empty(); }

  // 0-based i of the pair (i, i+1) with mjd(i) <= mjdUtc <= mjd(i+1), both
  // ends inclusive: first the row a daily table predicts,
  // trunc(mjdUtc - mjd(0)), then the first such pair from the start. -1 when
  // there is none (one row, or a date outside the table).
  int bracketAt(double mjdUtc) const noexcept;

 private:
  std::vector<EopEntry> rows_;
};

// Results of the last syncEOP.
struct EopValues {
  double xp = 0.0;           // pole x, rad
  double yp = 0.0;           // pole y, rad
  double ut1MinusUtc = 0.0;  // UT1 - UTC, s
  double xpRate = 0.0;       // rad/day
  double ypRate = 0.0;       // rad/day
  double ut1Rate = 0.0;      // s/day
};

// The values syncEOP sets for a UTC MJD inside the table, without any run
// state: linear interpolation between the bracketing rows, UT1 - TAI
// interpolated across a leap second whose step the rows carry (see
// syncEOP). None outside the table, for a table of fewer than two rows and
// for two rows of the same date.
std::optional<EopValues> eopValuesAt(const EopTable& eop, const LeapSecondTable& leap, double mjdUtc);

// TAI - UTC in s in force at a UTC MJD as syncLeap finds it; none before the
// first row (or when no row qualifies in an unsorted table).
std::optional<std::int32_t> taiMinusUtcAt(const LeapSecondTable& leap, double mjdUtc);

// The leap-second and EOP tables as read from their files, with the EOP
// file's last FORMAT( line (which carries over to a later EOP file).
struct LoadedEarthOrientation {
  std::shared_ptr<const LeapSecondTable> leap;
  std::shared_ptr<const EopTable> eop;
  std::string eopFormat;
  std::shared_ptr<const fortran::Format> eopLineFormat;  // eopFormat parsed; null when unusable
};

// Reads the EOP file, then the leap file, as readEOPFile and readLeapFile
// do, with an error heap and file units of its own whose warnings go to
// `messages`. Throws DataFileError naming the first file that is missing or
// malformed, with the error text (and note) of the heap.
LoadedEarthOrientation loadEarthOrientationFiles(const std::string& eopPath, const std::string& leapPath,
                                                 std::ostream& messages);

// The leap-second and Earth-orientation tables of a run with the results of
// their last lookups. Not thread-safe.
class EarthOrientationTables {
 public:
  // Where the tables of the first lookup come from: loaded once elsewhere
  // (a data context) and shared. May throw DataFileError.
  using Source = std::function<const LoadedEarthOrientation&()>;

  // `heap` receives check-ins, warnings and errors (it should be the heap of
  // `units`); files given to the readers are opened through `units`. With a
  // `source`, the first lookup takes the tables from it (appended to rows
  // already held); without one the tables start empty and only the readers
  // and explicit lists fill them. No file is read unless a reader is called.
  EarthOrientationTables(ErrorHeap& heap, FileUnitRegistry& units, Source source = nullptr);

  // Sets taiMinusUtc() and leapIndex() for a UTC MJD, taking the tables from
  // the source first if needed. Raises 3012 when no leap table is ready, 3004 before its
  // first row. Throws DataFileError as syncEOP does.
  void syncLeap(double mjdUtc);

  // Sets the pole coordinates, UT1 - UTC and their daily rates for a UTC MJD
  // by linear interpolation between the bracketing rows, taking the tables
  // from the source first if needed. Between two rows on either side of a leap second whose
  // UT1 - UTC values carry the step, UT1 - TAI is interpolated instead (and
  // the rate is that of UT1 - TAI), so that the step does not smear over
  // the day. Outside the
  // table: zeros (rates unchanged) when eopZeroOutside() is true, else error
  // 3005. Returns current().
  // Throws DataFileError when the source's load of the data files fails.
  const EopValues& syncEOP(double mjdUtc);

  // Reads the EOP file, then the leap file, appending their rows; sets
  // eopZeroOutside when given.
  void initEOPLeap(const std::string& eopName, const std::string& leapName,
                   std::optional<bool> zeroOutside = std::nullopt);

  // Appends the rows of a leap file (fixed columns: 2-5 year, 7 month,
  // 9 day, 12-13 TAI - UTC). Lines that do not read are skipped; raises 4002
  // when the table ends up empty (after closing the file), 4005 through the
  // registry when the file is missing. These and the readers below report
  // through the heap only; they do not throw.
  void readLeapFile(const std::string& name);
  // Appends the rows of an EOP file read under the "FORMAT(" line of the
  // file (or of an earlier file): 3 unused integers, MJD, x arcsec, y arcsec,
  // UT1 - UTC s. Blank lines, lines before the first FORMAT( line, lines
  // under a FORMAT( line without ")" or with a format that cannot be parsed,
  // and lines that do not read are skipped; raises 4001 when the table ends
  // up empty, and 4023 (with the line number and a note saying what is
  // wrong) at the first row whose MJD is not that of its year, month and day
  // or is not one day after the row before it in the file.
  void readEOPFile(const std::string& name);

  // Append one row; beyond the table size the row is dropped with a one-time
  // warning.
  void addLeap(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t taiMinusUtc);
  void addEOP(double mjd, double x, double y, double ut1MinusUtc);

  // Explicit lists, a separate operation from the file load: n = 0 empties
  // the table (warning if a list is given) and marks it not loaded; n != 0
  // with a list appends its n rows and marks it loaded; n != 0 without a
  // list changes nothing. EOP rows: mjd, x, y, UT1 - UTC. Leap rows: unused,
  // year, month, day, TAI - UTC (each truncated toward zero).
  void setEOPList(std::int32_t n, std::optional<std::span<const std::array<double, 4>>> list = std::nullopt);
  void setLeapList(std::int32_t n, std::optional<std::span<const std::array<double, 5>>> list = std::nullopt);

  // Sets xp, yp and their rates to 0; UT1 - UTC and its rate stay.
  void zeroPolarMotion() noexcept;

  // ---- current values and state ----
  const EopValues& current() const noexcept { return values_; }
  double xp() const noexcept { return values_.xp; }
  double yp() const noexcept { return values_.yp; }
  double ut1MinusUtc() const noexcept { return values_.ut1MinusUtc; }
  std::int32_t taiMinusUtc() const noexcept { return taiMinusUtc_; }
  std::int32_t leapIndex() const noexcept { return leapIndex_; }  // 1-based row, 0 before any lookup
  const LeapSecondTable& leapTable() const noexcept { return *leap_; }
  const EopTable& eopTable() const noexcept { return *eop_; }
  // The tables themselves, immutable, for sharing with other instances.
  const std::shared_ptr<const LeapSecondTable>& sharedLeapTable() const noexcept { return leap_; }
  const std::shared_ptr<const EopTable>& sharedEopTable() const noexcept { return eop_; }

  // Takes over the tables of `other` (shared, not copied) with its load
  // flags, zero-outside setting and EOP format, so that no file is read here;
  // the lookup results stay this instance's own. For a second run context
  // that shares what one context has loaded.
  void shareTablesOf(const EarthOrientationTables& other);

  // Takes the tables from the source now if a table is not loaded yet (the
  // load of the first lookup). Throws DataFileError as syncEOP does.
  void ensureLoaded() { lazyLoad(); }
  bool leapLoaded() const noexcept { return leapLoaded_; }
  bool eopLoaded() const noexcept { return eopLoaded_; }
  bool eopZeroOutside() const noexcept { return eopZeroOutside_; }
  const std::string& eopFormat() const noexcept { return eopFormat_; }
  ErrorHeap& heap() const noexcept { return *heap_; }

 private:
  friend LoadedEarthOrientation loadEarthOrientationFiles(const std::string& eopPath, const std::string& leapPath,
                                                          std::ostream& messages);
  void lazyLoad();
  std::istream* openForReading(const std::string& name, int& unit);
  void appendLeap(std::vector<LeapEntry>& rows, const LeapEntry& entry);
  void appendEop(std::vector<EopEntry>& rows, const EopEntry& entry);

  ErrorHeap* heap_;
  FileUnitRegistry* units_;
  Source source_;
  std::shared_ptr<const LeapSecondTable> leap_ = std::make_shared<const LeapSecondTable>();
  std::shared_ptr<const EopTable> eop_ = std::make_shared<const EopTable>();
  bool leapLoaded_ = false;
  bool eopLoaded_ = false;
  bool eopZeroOutside_ = true;
  std::int32_t taiMinusUtc_ = 0;
  std::int32_t leapIndex_ = 0;
  EopValues values_;
  std::string eopFormat_;                                  // text of the last FORMAT( line
  std::shared_ptr<const fortran::Format> eopLineFormat_;   // eopFormat_ parsed; null when unusable
  bool leapFullWarned_ = false;
  bool eopFullWarned_ = false;
};

// Value at x on the line through (x1, y1) and (x2, y2). Raises 1008 and
// returns nullopt when the nodes coincide (|1 - x2/x1| < 1e-10); warns and
// extrapolates when x is outside [min, max] of the nodes.
std::optional<double> linearInterpolate(ErrorHeap& heap, double x1, double y1, double x2, double y2,
                                        double x);

}  // namespace kesta
