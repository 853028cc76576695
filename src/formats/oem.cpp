// CCSDS OEM (KVN) writer and reader.
#include "kesta/formats/oem.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "kesta/core/stop.h"

namespace kesta {

namespace {

// Names the time system for the OEM TIME_SYSTEM keyword; any other code gives nullptr, which
// writeOem rejects.
const char* timeSystemName(int tType) {
  switch (tType) {
    case kTimeUtc: return "UTC";
    case kTimeTdt: return "TT";
    case kTimeGpst: return "GPS";
    default: return nullptr;
  }
}

// The inverse of timeSystemName, matching the name exactly and case-sensitively; any other name
// gives 0, which readOem reports as unsupported.
int timeSystemCode(std::string_view name) {
  if (name == "UTC") return kTimeUtc;
  if (name == "TT") return kTimeTdt;
  if (name == "GPS") return kTimeGpst;
  return 0;
}

// The creation time of a message: SOURCE_DATE_EPOCH when it holds a whole
// number of seconds since 1970-01-01 UTC (the reproducible-builds
// convention: the shards of a split run, given one value, write the same
// bytes as the whole run), else the clock. Another value is not used.
std::time_t creationTime() {
  // The whole string must be digits: "1700000000" is used, but "17e8", "-5" or a trailing blank
  // all fall back to the clock. The upper bound is 9999-12-31T23:59:59.
  if (const char* text = std::getenv("SOURCE_DATE_EPOCH"); text != nullptr && *text != '\0') {
    long long seconds = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, ec] = std::from_chars(text, end, seconds);
    if (ec == std::errc() && stop == end && seconds >= 0 && seconds <= 253402300799LL) {  // to 9999-12-31
      return static_cast<std::time_t>(seconds);
    }
  }
  return std::time(nullptr);
}

std::string currentUtcText() {
  const std::time_t now = creationTime();
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  // The result always has 19 characters, well inside the 32-byte buffer.
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
  return buffer;
}

std::string_view trim(std::string_view text) {
  // Carriage returns are trimmed too, so files with CRLF line endings read through getline parse
  // the same as LF files.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

[[noreturn]] void malformed(const std::string& source, int lineNumber, const std::string& what) {
  throw DataFileError(source, "line " + std::to_string(lineNumber) + ": " + what);
}

// from_chars does not accept a leading '+', so it is skipped first. The whole text must be
// consumed and the value finite: "+1.5" gives 1.5, while "1.5x", "inf" and "nan" fail.
bool parseDouble(std::string_view text, double& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc{} && result.ptr == end && std::isfinite(value);
}

// The value of text[first, first + count) when all of it is decimal digits,
// else -1.
int digits(std::string_view text, std::size_t first, std::size_t count) {
  // The bounds check runs before any character is read, so a short text gives -1 instead of
  // reading past its end.
  if (first + count > text.size()) return -1;
  int value = 0;
  for (std::size_t k = first; k < first + count; ++k) {
    if (text[k] < '0' || text[k] > '9') return -1;
    value = value * 10 + (text[k] - '0');
  }
  return value;
}

bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// "YYYY-MM-DDThh:mm:ss[.fff]" or day-of-year "YYYY-DDDThh:mm:ss[.fff]":
// digits in every fixed place, a date that exists in the Gregorian calendar,
// and seconds from 0 to below 61 (a leap second's 60.x) written as digits
// with an optional fraction.
bool parseEpochText(std::string_view text, int tType, TYPE_T& epoch) {
  const auto t = text.find('T');
  if (t == std::string_view::npos) return false;
  const std::string_view date = text.substr(0, t);
  const std::string_view time = text.substr(t + 1);
  const int year = digits(date, 0, 4);
  if (year < 0 || date.size() < 5 || date[4] != '-') return false;
  int month = 1, day = 1, dayOfYear = 0;
  // The calendar form "2024-02-29" has length 10 with '-' at index 7. The day-of-year form
  // "2024-060" has length 8.
  if (date.size() == 10 && date[7] == '-') {
    month = digits(date, 5, 2);
    day = digits(date, 8, 2);
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
  } else if (date.size() == 8) {
    dayOfYear = digits(date, 5, 3);
    if (dayOfYear < 1 || dayOfYear > (isLeapYear(year) ? 366 : 365)) return false;
  } else {
    return false;
  }
  if (time.size() < 8 || time[2] != ':' || time[5] != ':') return false;
  const int hour = digits(time, 0, 2);
  const int minute = digits(time, 3, 2);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
  const std::string_view secondText = time.substr(6);
  const bool fraction = secondText.size() > 2;
  // Seconds are two digits, optionally followed by '.' and at least one digit. "07.5" passes;
  // "7.5" fails because "7." is not all digits; "07." fails on its size of 3.
  if (!allDigits(secondText.substr(0, 2)) || secondText.size() < 2 ||
      (fraction && (secondText[2] != '.' || secondText.size() == 3 || !allDigits(secondText.substr(3))))) {
    return false;
  }
  double second = 0.0;
  // The limit 61 lets a leap second's 60.x through.
  if (!parseDouble(secondText, second) || second >= 61.0) return false;
  // In day-of-year form, month and day keep their defaults of 1, so 2024-060 is the MJD of 1
  // January plus 59 days, which is 29 February.
  const double mjdDay = ymdhms2MJD(year, month, day, 0, 0, 0.0) +
                        (dayOfYear > 0 ? static_cast<double>(dayOfYear - 1) : 0.0);
  epoch.tType = tType;
  epoch.day = mjdDay;
  epoch.sec = hour * 3600.0 + minute * 60.0 + second;
  epoch.setMjd();
  return true;
}

}  // namespace

std::string oemEpochText(const TYPE_T& epoch) {
  // Whole days and microseconds of the day, rounded once.
  double day = std::floor(epoch.day);
  // Rounding once to microseconds lets the carry below move a value like day 60000 with sec
  // 86399.9999996 to day 60001 at 00:00:00.000000, instead of printing a 60th second.
  double micro = std::round(((epoch.day - day) * 86400.0 + epoch.sec) * 1e6);
  const double microPerDay = 86400.0 * 1e6;
  // floor also borrows a day when the microseconds are negative, which leaves micro in the range
  // [0, microPerDay).
  const double carry = std::floor(micro / microPerDay);
  day += carry;
  micro -= carry * microPerDay;
  const CalendarDate cal = JD2date(day + 2400000.5, 0.0);
  // The message's years have four digits.
  if (cal.status != 0 || cal.year < 0 || cal.year > 9999 || !(micro >= 0.0 && micro < microPerDay)) {
    throw std::invalid_argument("OEM epoch out of range");
  }
  const auto totalMicro = static_cast<long long>(micro);
  const long long seconds = totalMicro / 1000000;
  const long long fraction = totalMicro % 1000000;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02lld:%02lld:%02lld.%06lld", cal.year,
                cal.month, cal.day, seconds / 3600, (seconds / 60) % 60, seconds % 60, fraction);
  return buffer;
}

namespace {

// Appends one data line "epoch x y z vx vy vz". A line that does not fit the
// usual buffer (|x| near 1e300 km prints some 300 digits) is formatted again
// at its full length, never cut.
void appendDataLine(std::string& text, const OemState& state) {
  const std::string epoch = oemEpochText(state.epoch);
  const auto format = [&](char* buffer, std::size_t size) {
    return std::snprintf(buffer, size, "%s %.6f %.6f %.6f %.9f %.9f %.9f\n", epoch.c_str(), state.rKm[0],
                         state.rKm[1], state.rKm[2], state.vKmS[0], state.vKmS[1], state.vKmS[2]);
  };
  char buffer[200];
  // snprintf returns the full length the line needs even when it is cut, so a length of 200 or
  // more is formatted again below.
  const int length = format(buffer, sizeof buffer);
  if (length < 0) throw std::invalid_argument("an OEM data line could not be formatted");
  const auto size = static_cast<std::size_t>(length);
  if (size < sizeof buffer) {
    text.append(buffer, size);
    return;
  }
  // One extra byte holds snprintf's terminating NUL, which is left out of the text that is
  // appended.
  std::string line(size + 1, '\0');
  format(line.data(), line.size());
  text.append(line.data(), size);
}

}  // namespace

void writeOem(std::ostream& out, const OemHeader& header, std::span<const OemState> states) {
  // Every check runs before any output is produced. Equal neighbouring epochs pass, since only a
  // negative daysBetween from the previous state is rejected.
  if (states.empty()) throw std::invalid_argument("an OEM needs at least one state");
  const char* timeSystem = timeSystemName(states.front().epoch.tType);
  if (timeSystem == nullptr) {
    throw std::invalid_argument("OEM states must be in UTC, TT or GPS time");
  }
  for (std::size_t k = 1; k < states.size(); ++k) {
    if (states[k].epoch.tType != states.front().epoch.tType) {
      throw std::invalid_argument("OEM states must share one time system");
    }
    if (daysBetween(states[k].epoch, states[k - 1].epoch) < 0.0) {
      throw std::invalid_argument("OEM states must be in time order");
    }
  }
  // A value is one line of KVN: a control character (a line feed would
  // start a new keyword) becomes '_'.
  const auto orDefault = [](const std::string& value, const char* fallback) {
    // An empty value takes the fallback, and the fallback also goes through the control-character
    // filter.
    std::string text = value.empty() ? std::string(fallback) : value;
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    }
    return text;
  };

  // The whole message is built in memory and written with one insertion, so an epoch that throws
  // inside appendDataLine leaves out untouched.
  std::string text;
  text.reserve(200 + states.size() * 130);
  text += "CCSDS_OEM_VERS = 2.0\n";
  // currentUtcText is evaluated even when a creation date is given, because it is an argument to
  // orDefault.
  text += "CREATION_DATE = " + orDefault(header.creationDate, currentUtcText().c_str()) + "\n";
  text += "ORIGINATOR = " + orDefault(header.originator, "KESTA") + "\n\n";
  text += "META_START\n";
  text += "OBJECT_NAME = " + orDefault(header.objectName, "UNKNOWN") + "\n";
  text += "OBJECT_ID = " + orDefault(header.objectId, "UNKNOWN") + "\n";
  text += "CENTER_NAME = " + orDefault(header.centerName, "EARTH") + "\n";
  text += "REF_FRAME = " + orDefault(header.refFrame, "EME2000") + "\n";
  text += std::string("TIME_SYSTEM = ") + timeSystem + "\n";
  text += "START_TIME = " + oemEpochText(states.front().epoch) + "\n";
  text += "STOP_TIME = " + oemEpochText(states.back().epoch) + "\n";
  text += "META_STOP\n\n";
  for (const OemState& state : states) appendDataLine(text, state);
  out << text;
}

void saveOem(const std::string& path, const OemHeader& header, std::span<const OemState> states) {
  // Formatting into memory first means bad input throws before the file is opened and truncated.
  std::ostringstream text;
  writeOem(text, header, states);
  std::ofstream file(path, std::ios::out | std::ios::trunc);
  if (!file) throw OutputFileError(path, "cannot be opened for writing");
  file << text.str();
  // Closing flushes the stream, so a failed write shows up in the stream state checked next.
  file.close();
  if (!file) throw OutputFileError(path, "could not be written");
}

// Parses the header, metadata and data sections in that order. A later META_START clears the
// metadata and starts a new segment whose TIME_SYSTEM applies to the data lines after it. States
// from all segments go into one list, and blank and COMMENT lines are skipped anywhere.
OemMessage readOem(std::istream& in, const std::string& sourceName) {
  OemMessage message;
  enum class Section { kHeader, kMetadata, kData } section = Section::kHeader;
  int timeSystem = 0;
  std::string line;
  int lineNumber = 0;
  bool sawVersion = false;
  while (std::getline(in, line)) {
    ++lineNumber;
    const std::string_view text = trim(line);
    if (text.empty() || text.starts_with("COMMENT")) continue;
    if (text == "META_START") {
      section = Section::kMetadata;
      message.metadata.clear();
      continue;
    }
    if (text == "META_STOP") {
      if (section != Section::kMetadata) malformed(sourceName, lineNumber, "META_STOP without META_START");
      const auto system = message.metadata.find("TIME_SYSTEM");
      // The time system is fixed at META_STOP, so every data line until the next segment uses it.
      timeSystem = system == message.metadata.end() ? 0 : timeSystemCode(system->second);
      if (timeSystem == 0) malformed(sourceName, lineNumber, "missing or unsupported TIME_SYSTEM");
      section = Section::kData;
      continue;
    }
    if (section != Section::kData) {
      const auto equals = text.find('=');
      if (equals == std::string_view::npos) malformed(sourceName, lineNumber, "expected KEY = VALUE");
      const std::string key(trim(text.substr(0, equals)));
      const std::string value(trim(text.substr(equals + 1)));
      if (section == Section::kHeader) {
        if (key == "CCSDS_OEM_VERS") sawVersion = true;
        // A repeated key overwrites the earlier value.
        message.header[key] = value;
      } else {
        message.metadata[key] = value;
      }
      continue;
    }
    // A data line: epoch and six numbers separated by blanks.
    std::istringstream fields{std::string(text)};
    std::string token;
    std::vector<std::string> tokens;
    while (fields >> token) tokens.push_back(token);
    // Ten tokens allow the three acceleration values of the format; they are counted but not
    // parsed or kept.
    if (tokens.size() != 7 && tokens.size() != 10) {
      malformed(sourceName, lineNumber, "a data line needs an epoch and 6 (or 9) numbers");
    }
    OemState state;
    if (!parseEpochText(tokens[0], timeSystem, state.epoch)) {
      malformed(sourceName, lineNumber, "malformed epoch \"" + tokens[0] + "\"");
    }
    for (int c = 0; c < 6; ++c) {
      // Tokens 1 to 3 fill the position and tokens 4 to 6 fill the velocity.
      double& target = c < 3 ? state.rKm[c] : state.vKmS[c - 3];
      if (!parseDouble(tokens[static_cast<std::size_t>(c + 1)], target)) {
        malformed(sourceName, lineNumber, "not a finite number: \"" + tokens[static_cast<std::size_t>(c + 1)] + "\"");
      }
    }
    message.states.push_back(state);
  }
  // An input that reaches META_STOP but has no data lines is accepted and returns zero states;
  // lineNumber here is the count of lines read.
  if (!sawVersion) malformed(sourceName, lineNumber, "no CCSDS_OEM_VERS line");
  if (section != Section::kData) malformed(sourceName, lineNumber, "no META_STOP line");
  return message;
}

}  // namespace kesta
