// Leap-second and Earth-orientation tables: readers, explicit lists and the
// lookups syncLeap and syncEOP.

#include "kesta/time/leap_eop.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "kesta/core/error_heap.h"
#include "kesta/core/file_units.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"
#include "kesta/time/epoch.h"

namespace kesta {

namespace {

// Lines of the data files are read as texts of this many characters; longer
// lines are cut.
constexpr std::size_t kLineWidth = 200;

// Leap-second line: column 1 blank, 2-5 year, 7 month, 9 day, 12-13 TAI - UTC.
// Blanks inside a field are ignored and an all-blank field reads as 0.
const fortran::Format& leapLineFormat() {
  static const fortran::Format format{"(1X,I4,1X,I1,1X,I1,2X,I2)"};
  return format;
}

// Reads the next line of `in` as the system's 200-character text: cut at 200
// characters, without a carriage return left by a CRLF file.
bool nextLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) {
    return false;
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  if (line.size() > kLineWidth) {
    line.resize(kLineWidth);
  }
  return true;
}

// What is wrong with an EOP row dated year-month-day with the given MJD
// that follows a row of previousMjd (none for the first row of a file); an
// empty text for a good row.
std::string eopRowProblem(int year, int month, int day, int mjd, std::optional<int> previousMjd) {
  const std::string date = std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
  if (month < 1 || month > 12 || day < 1 || day > 31) {
    return "row dated " + date + " is not a calendar date";
  }
  const double dateMjd = ymdhms2MJD(year, month, day, 0, 0, 0.0);
  if (dateMjd != static_cast<double>(mjd)) {
    return "row dated " + date + " gives MJD " + std::to_string(mjd) + ", but that date is MJD " +
           fortran::writeF(dateMjd, 0, 1);
  }
  if (previousMjd && mjd != *previousMjd + 1) {
    return "row of MJD " + std::to_string(mjd) + " follows the row of MJD " + std::to_string(*previousMjd) +
           " instead of MJD " + std::to_string(*previousMjd + 1);
  }
  return {};
}

bool isBlank(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

// The format text of a line holding "FORMAT(": from the "(" after FORMAT up
// to and including the last ")" of the line; blank when there is no ")"
// after it.
std::string formatTextOf(std::string_view line, std::size_t formatPos) {
  const std::size_t open = formatPos + 6;  // the "(" of "FORMAT("
  const std::size_t close = line.rfind(')');
  if (close == std::string_view::npos || close < open) {
    return std::string();
  }
  return std::string(line.substr(open, close - open + 1));
}

}  // namespace

// ---- read-only tables ----

int LeapSecondTable::rowAt(double mjdUtc) const noexcept {
  const int n = static_cast<int>(rows_.size());
  if (n == 0 || mjdUtc < rows_[0].mjd) {
    return -1;
  }
  if (mjdUtc >= rows_[n - 1].mjd) {
    return n - 1;
  }
  for (int k = 0; k + 1 < n; ++k) {
    if (rows_[k].mjd <= mjdUtc && mjdUtc < rows_[k + 1].mjd) {
      return k;
    }
  }
  return -1;
}

int EopTable::bracketAt(double mjdUtc) const noexcept {
  const int n = static_cast<int>(rows_.size());
  if (n < 2) {
    return -1;
  }
  // The row a daily table predicts; the comparison keeps the cast in range.
  const double guess = mjdUtc - rows_[0].mjd;
  if (guess >= 0.0 && guess < static_cast<double>(n - 1)) {
    const int i = static_cast<int>(guess);
    if (rows_[i].mjd <= mjdUtc && mjdUtc <= rows_[i + 1].mjd) {
      return i;
    }
  }
  for (int i = 0; i + 1 < n; ++i) {
    if (rows_[i].mjd <= mjdUtc && mjdUtc <= rows_[i + 1].mjd) {
      return i;
    }
  }
  return -1;
}

// ---- interpolation ----

std::optional<double> linearInterpolate(ErrorHeap& heap, double x1, double y1, double x2, double y2,
                                        double x) {
  heap.checkIn("dlin");
  if (std::fabs(1.0 - x2 / x1) < 1e-10) {
    heap.raiseError(errc::kInterpolationSameX, "dlin");
    return std::nullopt;
  }
  if (x < std::min(x1, x2) || x > std::max(x1, x2)) {
    heap.printWarning("Given x to interpolate is not between the nodes. Going to extrapolate.", "dlin");
  }
  const double y = (x - x1) * (y2 - y1) / (x2 - x1) + y1;
  heap.checkOut("dlin");
  return y;
}

// ---- run state ----

EarthOrientationTables::EarthOrientationTables(ErrorHeap& heap, FileUnitRegistry& units, Source source)
    : heap_(&heap), units_(&units), source_(std::move(source)) {}

void EarthOrientationTables::shareTablesOf(const EarthOrientationTables& other) {
  leap_ = other.leap_;
  eop_ = other.eop_;
  leapLoaded_ = other.leapLoaded_;
  eopLoaded_ = other.eopLoaded_;
  eopZeroOutside_ = other.eopZeroOutside_;
  eopFormat_ = other.eopFormat_;
  eopLineFormat_ = other.eopLineFormat_;
}

// Opens `name` through the file-unit registry for reading; the stream is
// null when no unit was granted (an error is then pending, or the file was
// already connected and the registry only warned).
std::istream* EarthOrientationTables::openForReading(const std::string& name, int& unit) {
  const FILE file = units_->newFile(name);
  unit = file.unit;
  if (heap_->pending() || unit < 0) {
    return nullptr;
  }
  return &units_->input(unit);
}

// Takes both tables from the source unless both are ready; the source's
// rows are appended to rows already held, as reading the files would. A
// failure of the source's load ends the run through its DataFileError
// naming the file: a run never goes on silently without its tables. An
// error already pending stops the load, as it stops every routine of the
// heap protocol.
void EarthOrientationTables::lazyLoad() {
  if ((eopLoaded_ && leapLoaded_) || !source_ || heap_->pending()) {
    return;
  }
  const LoadedEarthOrientation& loaded = source_();
  heap_->checkIn("eint");
  if (eop_->empty()) {
    eop_ = loaded.eop;
  } else {
    std::vector<EopEntry> rows = eop_->rows();
    for (const EopEntry& entry : loaded.eop->rows()) appendEop(rows, entry);
    eop_ = std::make_shared<const EopTable>(std::move(rows));
  }
  if (leap_->empty()) {
    leap_ = loaded.leap;
  } else {
    std::vector<LeapEntry> rows = leap_->rows();
    for (const LeapEntry& entry : loaded.leap->rows()) appendLeap(rows, entry);
    leap_ = std::make_shared<const LeapSecondTable>(std::move(rows));
  }
  if (!loaded.eopFormat.empty()) {
    eopFormat_ = loaded.eopFormat;
    eopLineFormat_ = loaded.eopLineFormat;
  }
  eopLoaded_ = true;
  leapLoaded_ = true;
  heap_->checkOut("eint");
}

LoadedEarthOrientation loadEarthOrientationFiles(const std::string& eopPath, const std::string& leapPath,
                                                 std::ostream& messages) {
  ErrorHeap heap(messages);
  FileUnitRegistry units(heap, messages);
  EarthOrientationTables tables(heap, units);
  heap.checkIn("eint");
  tables.readEOPFile(eopPath);
  if (heap.pending()) {
    throw DataFileError(eopPath, heap.errorMessage(heap.errorCode()) + std::string(trimRight(heap.errorNote())));
  }
  tables.readLeapFile(leapPath);
  if (heap.pending()) {
    throw DataFileError(leapPath, heap.errorMessage(heap.errorCode()));
  }
  heap.checkOut("eint");
  return {tables.sharedLeapTable(), tables.sharedEopTable(), tables.eopFormat(), tables.eopLineFormat_};
}

void EarthOrientationTables::appendLeap(std::vector<LeapEntry>& rows, const LeapEntry& entry) {
  heap_->checkIn("adls");
  if (rows.size() < LeapSecondTable::kMaxRows) {
    rows.push_back(entry);
  } else if (!leapFullWarned_) {
    leapFullWarned_ = true;
    heap_->printWarning("Size of the leap second table exceeds maximum. No more data will be accepted.",
                        "adls");
  }
  heap_->checkOut("adls");
}

void EarthOrientationTables::appendEop(std::vector<EopEntry>& rows, const EopEntry& entry) {
  heap_->checkIn("adeo");
  if (rows.size() < EopTable::kMaxRows) {
    rows.push_back(entry);
  } else if (!eopFullWarned_) {
    eopFullWarned_ = true;
    heap_->printWarning("Size of the EOP table exceeds maximum. No more data will be accepted.", "adeo");
  }
  heap_->checkOut("adeo");
}

void EarthOrientationTables::addLeap(std::int32_t year, std::int32_t month, std::int32_t day,
                                     std::int32_t taiMinusUtc) {
  std::vector<LeapEntry> rows = leap_->rows();
  appendLeap(rows, {year, month, day, taiMinusUtc, ymdhms2MJD(year, month, day, 0, 0, 0.0)});
  leap_ = std::make_shared<const LeapSecondTable>(std::move(rows));
}

void EarthOrientationTables::addEOP(double mjd, double x, double y, double ut1MinusUtc) {
  std::vector<EopEntry> rows = eop_->rows();
  appendEop(rows, {mjd, x, y, ut1MinusUtc});
  eop_ = std::make_shared<const EopTable>(std::move(rows));
}

void EarthOrientationTables::readLeapFile(const std::string& name) {
  heap_->checkIn("slps");
  int unit = -1;
  std::istream* in = openForReading(name, unit);
  if (heap_->pending()) {
    return;
  }
  std::vector<LeapEntry> rows = leap_->rows();
  std::string line;
  while (in != nullptr && nextLine(*in, line)) {
    int year = 0, month = 0, day = 0, step = 0;
    try {
      fortran::formatRead(leapLineFormat(), line, {&year, &month, &day, &step});
    } catch (const fortran::ReadError&) {
      continue;  // a heading or other line that is not a row
    }
    appendLeap(rows, {year, month, day, step, ymdhms2MJD(year, month, day, 0, 0, 0.0)});
  }
  leap_ = std::make_shared<const LeapSecondTable>(std::move(rows));
  // Closed before the empty-table check too, so that a failed read leaves
  // no unit behind in the registry.
  if (unit >= 0) {
    units_->closeUnit(unit);
  }
  if (heap_->pending()) {
    return;
  }
  if (leap_->empty()) {
    heap_->raiseError(errc::kNoLeapRecords, "slps");
    return;
  }
  leapLoaded_ = true;
  heap_->checkOut("slps");
}

void EarthOrientationTables::readEOPFile(const std::string& name) {
  heap_->checkIn("seop");
  int unit = -1;
  std::istream* in = openForReading(name, unit);
  if (heap_->pending()) {
    return;
  }
  std::vector<EopEntry> rows = eop_->rows();
  std::string line;
  int lineNumber = 0;
  std::optional<int> previousMjd;  // of the last row of this file
  while (in != nullptr && nextLine(*in, line)) {
    ++lineNumber;
    if (isBlank(line)) {
      continue;
    }
    const std::size_t formatPos = line.find("FORMAT(");
    if (formatPos != std::string::npos) {
      eopFormat_ = formatTextOf(line, formatPos);
      eopLineFormat_.reset();
      if (!eopFormat_.empty()) {
        try {
          eopLineFormat_ = std::make_shared<const fortran::Format>(eopFormat_);
        } catch (const fortran::FormatError&) {
          // A format that cannot be understood reads no line: the rows
          // under it are skipped as before the first FORMAT( line.
        }
      }
      continue;
    }
    if (!eopLineFormat_) {
      continue;  // no format yet (it carries over from an earlier file)
    }
    int year = 0, month = 0, day = 0, mjd = 0;
    double x = 0.0, y = 0.0, ut1MinusUtc = 0.0;
    try {
      fortran::formatRead(*eopLineFormat_, line, {&year, &month, &day, &mjd, &x, &y, &ut1MinusUtc});
    } catch (const fortran::ReadError&) {
      continue;  // headings, unit lines and other lines that are not rows
    } catch (const fortran::FormatError&) {
      continue;  // a format whose fields do not suit the seven values reads no row
    }
    // A row is one day: its MJD is that of its calendar date, one day after
    // the row before. Columns shifted by a wrong FORMAT( line, a damaged
    // date or a missing or repeated day would otherwise give wrong pole
    // and UT1 values, or dates outside the table and zeros, without a word.
    const std::string problem = eopRowProblem(year, month, day, mjd, previousMjd);
    if (!problem.empty()) {
      if (unit >= 0) {
        units_->closeUnit(unit);
      }
      heap_->raiseError(errc::kCannotReadFile, "seop", lineNumber, name);
      heap_->addErrorNote("line " + std::to_string(lineNumber) + ": " + problem);
      return;
    }
    previousMjd = mjd;
    appendEop(rows, {static_cast<double>(mjd), x, y, ut1MinusUtc});
  }
  eop_ = std::make_shared<const EopTable>(std::move(rows));
  // Closed before the empty-table check too, so that a failed read leaves
  // no unit behind in the registry.
  if (unit >= 0) {
    units_->closeUnit(unit);
  }
  if (heap_->pending()) {
    return;
  }
  if (eop_->empty()) {
    heap_->raiseError(errc::kNoEopRecords, "seop");
    return;
  }
  eopLoaded_ = true;
  heap_->checkOut("seop");
}

void EarthOrientationTables::initEOPLeap(const std::string& eopName, const std::string& leapName,
                                         std::optional<bool> zeroOutside) {
  heap_->checkIn("eint");
  readEOPFile(eopName);
  if (heap_->pending()) {
    return;
  }
  readLeapFile(leapName);
  if (heap_->pending()) {
    return;
  }
  if (zeroOutside) {
    eopZeroOutside_ = *zeroOutside;
  }
  heap_->checkOut("eint");
}

void EarthOrientationTables::setEOPList(std::int32_t n,
                                        std::optional<std::span<const std::array<double, 4>>> list) {
  heap_->checkIn("reop");
  if (n == 0) {
    if (list) {
      heap_->printWarning("The explicit EOP list will be ignored regardlessly when n=0.", "reop");
    }
    eop_ = std::make_shared<const EopTable>();
    eopLoaded_ = false;
  } else if (list) {
    // Never reads past the list, whatever n says.
    const std::size_t count = std::min<std::size_t>(n > 0 ? static_cast<std::size_t>(n) : 0, list->size());
    std::vector<EopEntry> rows = eop_->rows();
    for (std::size_t i = 0; i < count; ++i) {
      const auto& r = (*list)[i];
      appendEop(rows, {r[0], r[1], r[2], r[3]});
    }
    eop_ = std::make_shared<const EopTable>(std::move(rows));
    eopLoaded_ = true;
  }
  heap_->checkOut("reop");
}

void EarthOrientationTables::setLeapList(std::int32_t n,
                                         std::optional<std::span<const std::array<double, 5>>> list) {
  heap_->checkIn("rlps");
  if (n == 0) {
    if (list) {
      heap_->printWarning("The explicit Leap list will be ignored regardlessly when n=0.", "rlps");
    }
    leap_ = std::make_shared<const LeapSecondTable>();
    leapLoaded_ = false;
  } else if (list) {
    const std::size_t count = std::min<std::size_t>(n > 0 ? static_cast<std::size_t>(n) : 0, list->size());
    std::vector<LeapEntry> rows = leap_->rows();
    for (std::size_t i = 0; i < count; ++i) {
      const auto& r = (*list)[i];
      // Column 1 is not used; the others are truncated toward zero.
      const auto year = static_cast<std::int32_t>(r[1]);
      const auto month = static_cast<std::int32_t>(r[2]);
      const auto day = static_cast<std::int32_t>(r[3]);
      const auto step = static_cast<std::int32_t>(r[4]);
      appendLeap(rows, {year, month, day, step, ymdhms2MJD(year, month, day, 0, 0, 0.0)});
    }
    leap_ = std::make_shared<const LeapSecondTable>(std::move(rows));
    leapLoaded_ = true;
  }
  heap_->checkOut("rlps");
}

void EarthOrientationTables::zeroPolarMotion() noexcept {
  values_.xp = 0.0;
  values_.yp = 0.0;
  values_.xpRate = 0.0;
  values_.ypRate = 0.0;
}

// ---- lookups ----

namespace {

// Value at x on the line through (x1, y1) and (x2, y2): the expression of
// linearInterpolate, for the lookups without an error heap.
double lineValue(double x1, double y1, double x2, double y2, double x) {
  return (x - x1) * (y2 - y1) / (x2 - x1) + y1;
}

// UT1 - UTC jumps by a whole second at a leap second: across such a step
// the smooth quantity UT1 - TAI is interpolated and TAI - UTC of the epoch
// added back. This is done when the rows carry the step (removing it brings
// them closer, as in every published table); rows that do not (a constant
// UT1 - UTC over years, say) and pairs without a step are interpolated as
// they stand. Gives the UT1 values to interpolate between rows a and b and
// the TAI - UTC to add back (0 when there is no step).
struct Ut1Nodes {
  double ua;
  double ub;
  double stepBack;
  bool leapInBetween;
};

Ut1Nodes ut1Nodes(const LeapSecondTable& leap, const EopEntry& a, const EopEntry& b, double mjdUtc) {
  Ut1Nodes nodes{a.ut1MinusUtc, b.ut1MinusUtc, 0.0, false};
  const int la = leap.rowAt(a.mjd);
  const int lb = leap.rowAt(b.mjd);
  const int lt = leap.rowAt(mjdUtc);
  if (la >= 0 && lb >= 0 && lt >= 0) {
    const auto& leapRows = leap.rows();
    const double taiA = leapRows[static_cast<std::size_t>(la)].taiMinusUtc;
    const double taiB = leapRows[static_cast<std::size_t>(lb)].taiMinusUtc;
    const double jump = nodes.ub - nodes.ua;
    nodes.leapInBetween = taiA != taiB && std::fabs(jump - (taiB - taiA)) < std::fabs(jump);
    if (nodes.leapInBetween) {
      nodes.ua -= taiA;
      nodes.ub -= taiB;
      nodes.stepBack = leapRows[static_cast<std::size_t>(lt)].taiMinusUtc;
    }
  }
  return nodes;
}

// The values between rows a and b from the interpolated x, y and UT1.
EopValues eopValuesBetween(const EopEntry& a, const EopEntry& b, const Ut1Nodes& nodes, double x, double y,
                           double u) {
  EopValues values;
  values.xp = x * kPoleRadiansPerArcsecond;
  values.yp = y * kPoleRadiansPerArcsecond;
  values.ut1MinusUtc = nodes.leapInBetween ? u + nodes.stepBack : u;
  const double perDay = 1.0 / (b.mjd - a.mjd);
  values.xpRate = (b.x - a.x) * kPoleRadiansPerArcsecond * perDay;
  values.ypRate = (b.y - a.y) * kPoleRadiansPerArcsecond * perDay;
  values.ut1Rate = (nodes.ub - nodes.ua) * perDay;
  return values;
}

}  // namespace

std::optional<EopValues> eopValuesAt(const EopTable& eop, const LeapSecondTable& leap, double mjdUtc) {
  const std::vector<EopEntry>& rows = eop.rows();
  if (rows.empty() || mjdUtc < rows.front().mjd || mjdUtc > rows.back().mjd) {
    return std::nullopt;
  }
  const int i = eop.bracketAt(mjdUtc);
  if (i < 0) {
    return std::nullopt;
  }
  const EopEntry& a = rows[static_cast<std::size_t>(i)];
  const EopEntry& b = rows[static_cast<std::size_t>(i) + 1];
  if (std::fabs(1.0 - b.mjd / a.mjd) < 1e-10) {  // the nodes coincide, as linearInterpolate checks
    return std::nullopt;
  }
  const Ut1Nodes nodes = ut1Nodes(leap, a, b, mjdUtc);
  return eopValuesBetween(a, b, nodes, lineValue(a.mjd, a.x, b.mjd, b.x, mjdUtc),
                          lineValue(a.mjd, a.y, b.mjd, b.y, mjdUtc),
                          lineValue(a.mjd, nodes.ua, b.mjd, nodes.ub, mjdUtc));
}

std::optional<std::int32_t> taiMinusUtcAt(const LeapSecondTable& leap, double mjdUtc) {
  const int k = leap.rowAt(mjdUtc);
  if (k < 0) {
    return std::nullopt;
  }
  return leap.rows()[static_cast<std::size_t>(k)].taiMinusUtc;
}


void EarthOrientationTables::syncLeap(double mjdUtc) {
  heap_->checkIn("synl");
  lazyLoad();
  if (!leapLoaded_ || leap_->empty()) {
    heap_->raiseError(errc::kLeapTableNotInitialized, "synl");
    return;
  }
  if (mjdUtc < leap_->rows().front().mjd) {
    heap_->raiseError(errc::kUtcBeforeLeapTable, "synl");
    return;
  }
  const int k = leap_->rowAt(mjdUtc);
  if (k >= 0) {  // an unsorted table may have no row in force: keep the last values
    taiMinusUtc_ = leap_->rows()[static_cast<std::size_t>(k)].taiMinusUtc;
    leapIndex_ = k + 1;
  }
  heap_->checkOut("synl");
}

const EopValues& EarthOrientationTables::syncEOP(double mjdUtc) {
  heap_->checkIn("syne");
  lazyLoad();
  const std::vector<EopEntry>& rows = eop_->rows();
  if (rows.empty()) {
    heap_->checkOut("syne");
    return values_;
  }
  if (mjdUtc < rows.front().mjd || mjdUtc > rows.back().mjd) {
    if (eopZeroOutside_) {
      // Outside the table: no polar motion and UT1 = UTC; the rates stay.
      values_.xp = 0.0;
      values_.yp = 0.0;
      values_.ut1MinusUtc = 0.0;
      heap_->checkOut("syne");
    } else {
      heap_->raiseError(errc::kUtcBeyondEopTable, "syne");
    }
    return values_;
  }
  const int i = eop_->bracketAt(mjdUtc);
  if (i < 0) {  // a table of one row
    heap_->checkOut("syne");
    return values_;
  }
  const EopEntry& a = rows[static_cast<std::size_t>(i)];
  const EopEntry& b = rows[static_cast<std::size_t>(i) + 1];
  const std::optional<double> x = linearInterpolate(*heap_, a.mjd, a.x, b.mjd, b.x, mjdUtc);
  if (!x) {
    return values_;
  }
  const double y = *linearInterpolate(*heap_, a.mjd, a.y, b.mjd, b.y, mjdUtc);
  const Ut1Nodes nodes = ut1Nodes(*leap_, a, b, mjdUtc);
  const double u = *linearInterpolate(*heap_, a.mjd, nodes.ua, b.mjd, nodes.ub, mjdUtc);
  values_ = eopValuesBetween(a, b, nodes, *x, y, u);
  heap_->checkOut("syne");
  return values_;
}

}  // namespace kesta
