#include "kesta/tle/tle.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "kesta/core/constants.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"
#include "kesta/tle/sgp4.h"
#include "kesta/tle/sgp4_driver.h"
#include "kesta/tle/tle_lines.h"

namespace kesta::tle {

namespace {

constexpr std::size_t kNameWidth = 100;
constexpr std::size_t kLineWidth = 69;

// rev/day to rad/min and back; rev/day^2 and rev/day^3 to rad/min^2, rad/min^3.
constexpr double kRadMinPerRevDay = 0.004363323129985824;
constexpr double kRevDayPerRadMin = 229.1831180523293;
constexpr double kRadMin2PerRevDay2 = 3.0300855069346002e-6;
constexpr double kRevDay2PerRadMin2 = 330023.68999535416;
constexpr double kRadMin3PerRevDay3 = 2.104226046482361e-9;
constexpr double kRevDay3PerRadMin3 = 475234113.59331;
// Mean motion in rev/day times this is n in the time unit of the WGS-72
// constants (2 pi / 1440 min times 13.446839696959309 min).
constexpr double kWgs72UnitsPerRevDay = 0.058672956351761854;

// A console line of the catalogue: one blank, then the text.
void say(const TleOptions& o, const std::string& text) { *o.console << ' ' << text << '\n'; }

std::string listInt(std::int64_t value) { return fortran::writeI(value, 12); }

std::string cut(std::string_view text, std::size_t width) {
  text = stripLineEnd(text);
  if (text.size() > width) text = text.substr(0, width);
  return std::string(stripLineEnd(text));
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void requireFolder(const std::string& fileName) {
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder)) {
    throw OutputFileError(fileName, "the folder \"" + folder.string() + "\" does not exist");
  }
}

bool isElementLine(std::string_view line, char number) {
  return line.size() >= 2 && line[0] == number && line[1] == ' ';
}

// Why a pair of element lines cannot be used, or empty when it can: both
// lines hold at least 69 columns (longer lines are cut), only printable
// characters in those columns (a tab shifts every field after it), the
// right line numbers, readable fields, the same catalogue number on both
// lines and an epoch day within its year (1 to the year's length plus
// 0.99999999).
std::string pairProblem(std::string_view l1, std::string_view l2) {
  for (const std::string_view* line : {&l1, &l2}) {
    const char number = line == &l1 ? '1' : '2';
    if (line->size() < kLineWidth) {
      return std::string("element line ") + number + " has " + std::to_string(line->size()) + " of its " +
             std::to_string(kLineWidth) + " columns";
    }
    for (std::size_t c = 0; c < kLineWidth; ++c) {
      const auto ch = static_cast<unsigned char>((*line)[c]);
      if (ch < 0x20 || ch > 0x7e) {
        return std::string("element line ") + number + " holds a " + (ch == '\t' ? "tab" : "control character") +
               " in column " + std::to_string(c + 1);
      }
    }
  }
  try {
    const TleFields f = parseTleLines(l1, l2);
    if (f.satNum != f.satNum2) {
      return "catalogue numbers " + std::to_string(f.satNum) + " and " + std::to_string(f.satNum2) + " differ";
    }
    const std::int32_t year = f.epochYear < 57 ? 2000 + f.epochYear : 1900 + f.epochYear;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const double lastDay = (leap ? 366.0 : 365.0) + 0.99999999;
    if (!(f.epochDay >= 1.0 && f.epochDay <= lastDay)) {
      char text[96];
      std::snprintf(text, sizeof text, "epoch day %.8f outside 1 to %.8f of %d", f.epochDay, lastDay, year);
      return text;
    }
  } catch (const TleFormatError& e) {
    return e.what();
  }
  return {};
}

// Reads up to `count` blocks: an optional name line and the two element
// lines. A block that is not a complete, well-formed pair (a name or a line
// 1 without what follows it, a line 2 without its line 1, a pair refused
// by pairProblem) is skipped with a warning naming its first line, and
// counted in `counts`. Blank lines between blocks are passed over. Warns
// about a short file only when asked.
std::int32_t readBlocks(std::int32_t count, std::vector<TYPE_TLE>& records, std::istream& in,
                        const TleOptions& options, bool warnShort, TleReadCounts& counts) {
  records.clear();
  counts = {};
  std::int32_t blocks = 0;
  long lineNo = 0;
  std::string line;
  bool pending = false;  // `line` was read but not used yet
  auto next = [&]() -> bool {
    if (pending) {
      pending = false;
      return true;
    }
    if (!std::getline(in, line)) return false;
    ++lineNo;
    return true;
  };
  auto skip = [&](long at, const std::string& why) {
    ++counts.skipped;
    say(options, "WARNING: TLE block at line " + std::to_string(at) + " skipped (" + why +
                     "). @subroutine TLE_readFile");
  };
  while (blocks < count) {
    if (!next()) break;
    if (stripLineEnd(line).empty()) continue;  // blank line between blocks
    ++blocks;
    ++counts.blocks;
    const long start = lineNo;
    TYPE_TLE r;
    if (!isElementLine(line, '1')) {
      if (isElementLine(line, '2')) {
        skip(start, "element line 2 without its line 1");
        continue;
      }
      r.name = cut(line, kNameWidth);
      if (!next()) {
        skip(start, "the file ends after the name line");
        break;
      }
      if (!isElementLine(line, '1')) {
        pending = true;  // may start the next block
        skip(start, "the name line is not followed by element line 1");
        continue;
      }
    }
    const std::string l1(stripLineEnd(line));
    if (!next()) {
      skip(start, "the file ends before element line 2");
      break;
    }
    if (!isElementLine(line, '2')) {
      pending = true;
      skip(start, "element line 1 is not followed by element line 2");
      continue;
    }
    const std::string l2(stripLineEnd(line));
    const std::string problem = pairProblem(l1, l2);
    if (!problem.empty()) {
      skip(start, problem);
      continue;
    }
    r.line1 = l1.substr(0, kLineWidth);
    r.line2 = l2.substr(0, kLineWidth);
    TLE_parse(r);
    for (const std::string* element : {&r.line1, &r.line2}) {
      if (!tleChecksumValid(*element)) {
        say(options, "WARNING: checksum of TLE line " + std::string(1, element->front()) + " of object " +
                         std::to_string(r.satNum) + " does not match. @subroutine TLE_readFile");
      }
    }
    records.push_back(std::move(r));
  }
  if (warnShort && blocks < count) {
    say(options, "WARNING: insufficient data in TLE file. @subroutine TLE_readFile");
    say(options, "Objects number in file is" + listInt(blocks) + " , while need Objects number in file is" +
                     listInt(count));
  }
  return static_cast<std::int32_t>(records.size());
}

// Opens a TLE file for reading: a missing or unreadable file, or a
// directory, is a DataFileError.
std::ifstream openTleFile(const std::string& fileName) {
  std::error_code error;
  if (std::filesystem::is_directory(fileName, error)) {
    throw DataFileError(fileName, "is a directory, not a TLE file");
  }
  std::ifstream in(fileName, std::ios::in);
  if (!in) throw DataFileError(fileName, "cannot be opened for reading (missing or unreadable)");
  return in;
}

// Closes a written file and reports a failed write (a full disk shows only
// when the buffer is flushed).
void finishWrite(std::ofstream& out, const std::string& fileName) {
  out.close();
  if (out.fail()) throw OutputFileError(fileName, "write failed");
}

void writeBlock(std::ostream& out, const TYPE_TLE& r) {
  out << r.name << '\n' << r.line1 << '\n' << r.line2 << '\n';
}

}  // namespace

std::int32_t TLE_readFile(std::int32_t count, std::vector<TYPE_TLE>& records, const std::string& fileName,
                          const TleOptions& options) {
  // Read-only: a missing file is never created.
  std::ifstream in = openTleFile(fileName);
  TleReadCounts counts;
  return readBlocks(std::max(count, 0), records, in, options, true, counts);
}

std::vector<TYPE_TLE> readTleFile(const std::string& fileName, const TleOptions& options) {
  TleReadCounts counts;
  return readTleFile(fileName, options, counts);
}

std::vector<TYPE_TLE> readTleFile(const std::string& fileName, const TleOptions& options, TleReadCounts& counts) {
  std::ifstream in = openTleFile(fileName);
  return readTleStream(in, options, counts);
}

std::vector<TYPE_TLE> readTleStream(std::istream& in, const TleOptions& options) {
  TleReadCounts counts;
  return readTleStream(in, options, counts);
}

std::vector<TYPE_TLE> readTleStream(std::istream& in, const TleOptions& options, TleReadCounts& counts) {
  std::vector<TYPE_TLE> records;
  readBlocks(INT_MAX, records, in, options, false, counts);
  return records;
}

void TLE_writeFile(std::int32_t count, const std::vector<TYPE_TLE>& records, const std::string& fileName) {
  requireFolder(fileName);
  std::ofstream out(fileName, std::ios::out | std::ios::trunc);
  if (!out) throw OutputFileError(fileName, "cannot be opened for writing");
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), records.size());
  for (std::size_t i = 0; i < n; ++i) writeBlock(out, records[i]);
  finishWrite(out, fileName);
}

void TLE_appendFile(const TYPE_TLE& record, const std::string& fileName) {
  if (!std::filesystem::is_regular_file(fileName)) {
    throw OutputFileError(fileName, "cannot append: the file does not exist");
  }
  std::ofstream out(fileName, std::ios::out | std::ios::app);
  if (!out) throw OutputFileError(fileName, "cannot be opened for appending");
  writeBlock(out, record);
  finishWrite(out, fileName);
}

void TLE_parse(TYPE_TLE& r) {
  const TleFields f = parseTleLines(r.line1, r.line2);
  r.satNum = f.satNum;
  r.classification = f.classification;
  r.designator = f.designator;
  r.epochYear = f.epochYear;
  r.epochDay = f.epochDay;
  r.incl = f.inclDeg * kRadiansPerDegree;
  r.raan = f.raanDeg * kRadiansPerDegree;
  r.argp = f.argpDeg * kRadiansPerDegree;
  r.meanAnomaly = f.meanAnomalyDeg * kRadiansPerDegree;
  r.ecc = f.ecc;
  r.meanMotion = f.meanMotionRevDay * kRadMinPerRevDay;
  r.ndot = f.ndotRevDay2 * kRadMin2PerRevDay2;
  // The second derivative is kept so the lines can be written back.
  r.nddot = f.nddotRevDay3 * kRadMin3PerRevDay3;
  r.bstar = f.bstar;
  r.elsetType = f.elsetType;
  r.elNum = f.elNum;
  r.revNum = f.revNum;
  r.a = std::pow(f.meanMotionRevDay * kWgs72UnitsPerRevDay, -2.0 / 3.0);
  if (std::fabs(r.ecc - 1.0) > 1.0e-6) {
    r.alta = r.a * (1.0 + r.ecc) - 1.0;
    r.altp = r.a * (1.0 - r.ecc) - 1.0;
  } else {
    r.alta = 999999.9;
    r.altp = 8.0 * std::pow(r.meanMotion, -2.0 / 3.0);
  }
  const TwoPartJd epoch = tleEpochJd(f.epochYear, f.epochDay);
  r.jdEpoch = epoch.jd;
  r.jdEpochFrac = epoch.fraction;
}

std::optional<TYPE_TLE> TLE_find(std::int32_t count, const std::vector<TYPE_TLE>& records, std::int32_t satNum,
                                 const TleOptions& options) {
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), records.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (records[i].satNum == satNum) return records[i];
  }
  if (options.verbose) {
    say(options, "WARNING @subroutine TLE_find");
    say(options, "cannot find this TLE object! NORAD ID = " + listInt(satNum));
  }
  if (options.stopOnMissing) {
    throw ProgramStop(0, "TLE_find: no TLE record with NORAD ID " + std::to_string(satNum));
  }
  return std::nullopt;
}

std::vector<TYPE_TLE> TLE_findString(std::int32_t count, const std::vector<TYPE_TLE>& records,
                                     std::string_view text, const TleOptions& options) {
  const std::string needle = lower(stripLineEnd(text));
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), records.size());
  std::vector<TYPE_TLE> selected;
  for (std::size_t i = 0; i < n; ++i) {
    if (lower(records[i].name).find(needle) == std::string::npos) continue;
    if (selected.size() == kTleSelectionCapacity) {
      if (options.verbose) {
        say(options, "Warning @subroutine TLE_findString");
        say(options, "objects are exceed maximum 10000!");
      }
      break;
    }
    selected.push_back(records[i]);
  }
  return selected;
}

std::vector<TYPE_TLE> TLE_findType(std::int32_t count, const std::vector<TYPE_TLE>& records,
                                   std::string_view keyword, const TleOptions& options) {
  const std::string type = lower(stripLineEnd(keyword));
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), records.size());
  std::vector<TYPE_TLE> selected;
  auto test = [&](const TYPE_TLE& r) -> bool {
    const double aKm = r.a * kKmPerEarthRadius;
    if (type == "geo") {
      return r.ecc <= 0.05 && aKm >= 41000.0 && aKm <= 43000.0 && r.incl <= 3.0 * kRadiansPerDegree;
    }
    if (type == "sso") {
      if (!(r.ecc <= 0.05)) return false;
      const double p = r.a * (1.0 - r.ecc * r.ecc);
      const double cosSso = -0.09892035582314777 * (p * p) * std::pow(r.a, 1.5);
      if (std::fabs(cosSso) > 1.0) return false;  // no sun-synchronous inclination at this height
      return std::fabs(r.incl - std::acos(cosSso)) <= kRadiansPerDegree;
    }
    if (type == "gto") {
      const double perigeeKm = aKm * (1.0 - r.ecc) - kKmPerEarthRadius;
      const double apogeeKm = aKm * (1.0 + r.ecc) - kKmPerEarthRadius;
      return perigeeKm < 3000.0 && apogeeKm >= 33000.0 && apogeeKm <= 39000.0;
    }
    if (type == "gyo") return aKm >= 42800.0 && aKm < 46000.0 && r.ecc <= 0.01;
    return false;
  };
  const bool tested = type == "geo" || type == "sso" || type == "gto" || type == "gyo";
  const bool accepted = tested || type == "leo" || type == "cmeo" || type == "emeo" || type == "gso" || type == "heo";
  if (!accepted && options.verbose) {
    say(options, "Warning @subroutine TLE_findType.");
    say(options, "unknown type: " + type);
  }
  if (tested) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!test(records[i])) continue;
      if (selected.size() == kTleSelectionCapacity) {
        if (options.verbose) {
          say(options, "Warning @subroutine TLE_findType");
          say(options, "objects are exceed maximum 10000!");
        }
        break;
      }
      selected.push_back(records[i]);
    }
  }
  if (selected.empty() && options.verbose) {
    say(options, "Warning @subroutine TLE_findType.");
    say(options, "no object found. type:" + type);
  }
  return selected;
}

std::int32_t TLE_orbitClass(const TYPE_TLE& r) noexcept {
  if (r.a <= 1.0783928057479737) return 1;  // 500 km above the surface
  if (r.a <= 1.313571222991895) return 2;   // 2000 km
  if (r.a < 6.487496402358162) return r.ecc < 0.1 ? 3 : 4;  // 35000 km
  return r.incl < 0.17453292519943295 ? 5 : 6;  // 10 deg
}

namespace {

// value written as printf's "%0*d" writes it: at least `width` characters,
// zeros after any sign.
void appendZeroPadded(std::string& out, int value, int width) {
  char digits[16];
  const auto converted = std::to_chars(digits, digits + sizeof digits, value);
  const char* begin = digits;
  if (value < 0) {
    out.push_back('-');
    ++begin;
    --width;
  }
  const auto length = static_cast<int>(converted.ptr - begin);
  if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
  out.append(begin, static_cast<std::size_t>(converted.ptr - begin));
}

// The calendar date of the last whole MJD day written: the lines of a file
// are mostly many per day.
struct DayCache {
  double day = std::numeric_limits<double>::quiet_NaN();
  CalendarTime date{};
};

void appendHead(std::string& out, double mjd, DayCache& cache) {
  out += "  ";
  fortran::appendF(out, mjd, 18, 10);
  // Date and time of the MJD, the seconds of the day rounded first so that a
  // time never reads hh:mm:60.
  double day = std::floor(mjd);
  double seconds = std::round((mjd - day) * 86400.0);
  if (seconds >= 86400.0) {
    day += 1.0;
    seconds -= 86400.0;
  }
  if (!(day == cache.day)) {
    cache.date = jd2ymdhms(day + 2400000.5, 0.0);
    cache.day = day;
  }
  const CalendarTime& date = cache.date;
  const int s = static_cast<int>(seconds);
  out += "  ";
  appendZeroPadded(out, date.year % 10000, 4);
  out += '-';
  appendZeroPadded(out, date.month, 2);
  out += '-';
  appendZeroPadded(out, date.day, 2);
  out += ' ';
  appendZeroPadded(out, s / 3600, 2);
  out += ':';
  appendZeroPadded(out, (s / 60) % 60, 2);
  out += ':';
  appendZeroPadded(out, s % 60, 2);
}

void appendLine(std::string& out, const TleEphColumn& c, DayCache& cache) {
  appendHead(out, c[0], cache);
  for (int k = 1; k <= 3; ++k) {
    out += "  ";
    fortran::appendF(out, c[k] * kKmPerEarthRadius, 18, 5);
  }
  for (int k = 4; k <= 6; ++k) {
    out += "  ";
    fortran::appendF(out, c[k] * kKmSPerVelocityUnit, 18, 10);
  }
}

// A written file is handed to the stream in pieces of about this size.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

}  // namespace

std::string tleEphemerisHead(double mjd) {
  std::string line;
  line.reserve(64);
  DayCache cache;
  appendHead(line, mjd, cache);
  return line;
}

std::string tleEphemerisLine(const TleEphColumn& c) {
  std::string line;
  line.reserve(200);
  appendTleEphemerisLine(line, c);
  return line;
}

void appendTleEphemerisLine(std::string& out, const TleEphColumn& column) {
  DayCache cache;
  appendLine(out, column, cache);
}

void TLE_saveEph(const TYPE_TLE& record, const std::string& fileName, const TleOptions& options) {
  if (!record.eph) {
    say(options, "WARNING: no data in TLE%eph. @subroutine TLE_saveEph");
    return;
  }
  requireFolder(fileName);
  std::ofstream out(fileName, std::ios::out | std::ios::trunc);
  if (!out) throw OutputFileError(fileName, "cannot be opened for writing");
  // The lines are formatted into one buffer per thread, kept between files,
  // and written a megabyte at a time.
  thread_local std::string buffer;
  buffer.clear();
  buffer.reserve(kWriteChunk + 512);
  DayCache cache;
  for (const TleEphColumn& c : *record.eph) {
    if (std::isnan(c[1])) continue;  // a column the prediction could not fill
    appendLine(buffer, c, cache);
    buffer += '\n';
    if (buffer.size() >= kWriteChunk) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
    }
  }
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  finishWrite(out, fileName);
}

// ---------------------------------------------------------------------------
// Write-back of the element lines
// ---------------------------------------------------------------------------

namespace {

// Sign, five mantissa digits with an assumed leading decimal point and a
// signed exponent digit: 0.12345e-3 -> " 12345-3". Zero is written with
// `zeroExponentSign` ("-0" is the usual form for the second derivative, "+0"
// for B*, though some catalogues write "-0" there too). Values below 1e-10 write as zero; values of 1e9 and above are
// written as the largest mantissa and exponent.
std::string impliedExponent(double v, char zeroExponentSign) {
  char out[16];
  long mantissa = 0;
  int exponent = 0;
  if (v != 0.0 && std::isfinite(v)) {
    exponent = static_cast<int>(std::floor(std::log10(std::fabs(v)))) + 1;
    mantissa = std::lround(std::fabs(v) / std::pow(10.0, exponent) * 1.0e5);
    if (mantissa >= 100000) {  // rounding reached the next power of ten
      mantissa /= 10;
      ++exponent;
    } else if (mantissa < 10000 && mantissa > 0) {  // log10 rounding at a power of ten
      mantissa = std::lround(std::fabs(v) / std::pow(10.0, exponent - 1) * 1.0e5);
      --exponent;
    }
    if (exponent < -9 || mantissa == 0) {
      mantissa = 0;
      exponent = 0;
    } else if (exponent > 9) {
      mantissa = 99999;
      exponent = 9;
    }
  }
  if (mantissa == 0) {
    std::snprintf(out, sizeof out, " 00000%c0", zeroExponentSign);
    return out;
  }
  // A zero exponent of a non-zero value is written "-0", as the catalogues do.
  std::snprintf(out, sizeof out, "%c%05ld%c%d", v < 0.0 ? '-' : ' ', mantissa, exponent <= 0 ? '-' : '+',
                std::abs(exponent));
  return out;
}

// The first derivative of the mean motion in 10 columns whatever its sign:
// sign and ".dddddddd" ("-.00000084", " .00000023").
std::string ndotField(double revDay2) {
  char out[32];
  const double magnitude = std::fabs(revDay2);
  const char sign = revDay2 < 0.0 ? '-' : ' ';
  const long long scaled = std::llround(magnitude * 1.0e8);
  if (scaled < 100000000LL) {
    std::snprintf(out, sizeof out, "%c.%08lld", sign, scaled);
  } else if (magnitude < 9.9999999) {
    std::snprintf(out, sizeof out, "%c%9.7f", sign, magnitude);
  } else {
    return "**********";
  }
  return out;
}

// An angle in degrees brought into [0, 360) and written 8 wide with 4
// decimals (a value that rounds to 360.0000 is written as 0.0000).
std::string angleField(double radians) {
  double deg = std::fmod(radians * kDegreesPerRadian, 360.0);
  if (deg < 0.0) deg += 360.0;
  if (std::round(deg * 1.0e4) >= 3600000.0) deg = 0.0;
  return fortran::writeF(deg, 8, 4);
}

std::string withChecksum(std::string line) {
  line.resize(68, ' ');
  line.push_back(static_cast<char>('0' + tleChecksum(line)));
  return line;
}

}  // namespace

void TLE_writeLines(TYPE_TLE& r) {
  const std::string sat = encodeCatalogueNumber(r.satNum);
  std::string designator = r.designator;
  designator.resize(10, ' ');
  char buffer[96];

  // Line 1.
  double day = r.epochDay;
  if (std::round(day * 1.0e8) >= 36700000000.0) day = 366.99999999;  // keep 3 integer digits
  std::snprintf(buffer, sizeof buffer, "%02d%012.8f", ((r.epochYear % 100) + 100) % 100, day);
  std::string l1 = "1 " + sat + r.classification + designator + buffer + ' ' +
                   ndotField(r.ndot * kRevDay2PerRadMin2) + ' ' + impliedExponent(r.nddot * kRevDay3PerRadMin3, '-') +
                   ' ' + impliedExponent(r.bstar, '+') + ' ' + static_cast<char>('0' + (r.elsetType % 10 + 10) % 10) +
                   ' ' + fortran::writeI(r.elNum % 10000, 4);
  // Line 2.
  double incl = std::fmod(r.incl * kDegreesPerRadian, 360.0);
  if (incl < 0.0) incl += 360.0;
  if (incl > 180.0) incl = 360.0 - incl;
  long ecc = std::lround(r.ecc * 1.0e7);
  if (r.ecc >= 1.0) ecc = 9900000;
  ecc = std::clamp(ecc, 0L, 9999999L);
  std::snprintf(buffer, sizeof buffer, "%07ld", ecc);
  std::string l2 = "2 " + sat + ' ' + fortran::writeF(incl, 8, 4) + ' ' + angleField(r.raan) + ' ' + buffer + ' ' +
                   angleField(r.argp) + ' ' + angleField(r.meanAnomaly) + ' ' +
                   fortran::writeF(r.meanMotion * kRevDayPerRadMin, 11, 8) + fortran::writeI(r.revNum % 100000, 5);
  r.line1 = withChecksum(std::move(l1));
  r.line2 = withChecksum(std::move(l2));
}

}  // namespace kesta::tle
