// CCSDS OEM (KVN) writer and reader.
#include "kesta/satellite/oem.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"

namespace kesta {

namespace {

const char* timeSystemName(int tType) {
  switch (tType) {
    case kTimeUtc: return "UTC";
    case kTimeTdt: return "TT";
    case kTimeGpst: return "GPS";
    default: return nullptr;
  }
}

int timeSystemCode(std::string_view name) {
  if (name == "UTC") return kTimeUtc;
  if (name == "TT") return kTimeTdt;
  if (name == "GPS") return kTimeGpst;
  return 0;
}

std::string currentUtcText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
  return buffer;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

[[noreturn]] void malformed(const std::string& source, int lineNumber, const std::string& what) {
  throw DataFileError(source, "line " + std::to_string(lineNumber) + ": " + what);
}

bool parseDouble(std::string_view text, double& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc{} && result.ptr == end && std::isfinite(value);
}

// "YYYY-MM-DDThh:mm:ss[.fff]" or day-of-year "YYYY-DDDThh:mm:ss[.fff]".
bool parseEpochText(std::string_view text, int tType, TYPE_T& epoch) {
  int year = 0, month = 0, day = 0, dayOfYear = 0, hour = 0, minute = 0;
  double second = 0.0;
  const auto t = text.find('T');
  if (t == std::string_view::npos) return false;
  const std::string date(text.substr(0, t));
  const std::string time(text.substr(t + 1));
  char tail = 0;
  const bool calendar = date.size() == 10 &&
                        std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) == 3;
  const bool ordinal = !calendar && date.size() == 8 &&
                       std::sscanf(date.c_str(), "%4d-%3d%c", &year, &dayOfYear, &tail) == 2;
  if (!calendar && !ordinal) return false;
  if (ordinal) {
    if (dayOfYear < 1) return false;
    month = 1;
    day = 1;
  }
  if (time.size() < 8 || time[2] != ':' || time[5] != ':') return false;
  if (std::sscanf(time.c_str(), "%2d:%2d", &hour, &minute) != 2) return false;
  if (!parseDouble(std::string_view(time).substr(6), second)) return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || dayOfYear < 0 || dayOfYear > 366 ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0.0 || second >= 61.0) {
    return false;
  }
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
  double micro = std::round(((epoch.day - day) * 86400.0 + epoch.sec) * 1e6);
  const double microPerDay = 86400.0 * 1e6;
  const double carry = std::floor(micro / microPerDay);
  day += carry;
  micro -= carry * microPerDay;
  const CalendarDate cal = JD2date(day + 2400000.5, 0.0);
  if (cal.status != 0) throw std::invalid_argument("OEM epoch out of range");
  const auto totalMicro = static_cast<long long>(micro);
  const long long seconds = totalMicro / 1000000;
  const long long fraction = totalMicro % 1000000;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02lld:%02lld:%02lld.%06lld", cal.year,
                cal.month, cal.day, seconds / 3600, (seconds / 60) % 60, seconds % 60, fraction);
  return buffer;
}

void writeOem(std::ostream& out, const OemHeader& header, std::span<const OemState> states) {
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
  const auto orDefault = [](const std::string& value, const char* fallback) {
    return value.empty() ? std::string(fallback) : value;
  };

  std::string text;
  text.reserve(200 + states.size() * 130);
  text += "CCSDS_OEM_VERS = 2.0\n";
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
  char buffer[200];
  for (const OemState& state : states) {
    std::snprintf(buffer, sizeof buffer, "%s %.6f %.6f %.6f %.9f %.9f %.9f\n",
                  oemEpochText(state.epoch).c_str(), state.rKm[0], state.rKm[1], state.rKm[2],
                  state.vKmS[0], state.vKmS[1], state.vKmS[2]);
    text += buffer;
  }
  out << text;
}

std::vector<OemState> ephemerisStatesKm(const TYPE_SATELLITE& satellite) {
  if (!satellite.ephemeris || satellite.nEph_ <= 0) {
    throw std::invalid_argument("the satellite holds no ephemeris");
  }
  const auto& entries = *satellite.ephemeris;
  const std::size_t n = std::min(entries.size(), static_cast<std::size_t>(satellite.nEph_));
  std::vector<OemState> states(n);
  for (std::size_t k = 0; k < n; ++k) {
    const TYPE_EPHEMERIS& entry = entries[k];
    State6 cartesian{};
    switch (static_cast<ElementKind>(satellite.eleType)) {
      case ElementKind::kClassical: cartesian = classicalToCartesian(entry.state); break;
      case ElementKind::kCartesian: cartesian = entry.state; break;
      // Through classical elements, as the position/velocity ephemeris file
      // does, so both give the same digits.
      case ElementKind::kNonsingular: cartesian = classicalToCartesian(nonsingularToClassical(entry.state)); break;
      case ElementKind::kKind4: cartesian = kind4ToCartesian(entry.state); break;
      default: throw std::invalid_argument("unknown element kind of the ephemeris");
    }
    states[k].epoch = entry.epoch;
    for (int c = 0; c < 3; ++c) {
      states[k].rKm[c] = cartesian[c] * kKmPerEarthRadius;
      states[k].vKmS[c] = cartesian[c + 3] * kKmSPerVelocityUnit;
    }
  }
  return states;
}

void saveEphemerisOem(const TYPE_SATELLITE& satellite, const std::string& path) {
  OemHeader header;
  const std::string name(trimRight(satellite.satName));
  header.objectName = name.empty() ? "SATELLITE " + std::to_string(satellite.satNumber) : name;
  header.objectId = std::to_string(satellite.satNumber);
  const std::vector<OemState> states = ephemerisStatesKm(satellite);
  std::ostringstream text;
  writeOem(text, header, states);
  std::ofstream file(path, std::ios::out | std::ios::trunc);
  if (!file) throw DataFileError(path, "cannot be opened for writing");
  file << text.str();
  file.close();
  if (!file) throw DataFileError(path, "could not be written");
}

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
    if (tokens.size() != 7 && tokens.size() != 10) {
      malformed(sourceName, lineNumber, "a data line needs an epoch and 6 (or 9) numbers");
    }
    OemState state;
    if (!parseEpochText(tokens[0], timeSystem, state.epoch)) {
      malformed(sourceName, lineNumber, "malformed epoch \"" + tokens[0] + "\"");
    }
    for (int c = 0; c < 6; ++c) {
      double& target = c < 3 ? state.rKm[c] : state.vKmS[c - 3];
      if (!parseDouble(tokens[static_cast<std::size_t>(c + 1)], target)) {
        malformed(sourceName, lineNumber, "not a finite number: \"" + tokens[static_cast<std::size_t>(c + 1)] + "\"");
      }
    }
    message.states.push_back(state);
  }
  if (!sawVersion) malformed(sourceName, lineNumber, "no CCSDS_OEM_VERS line");
  if (section != Section::kData) malformed(sourceName, lineNumber, "no META_STOP line");
  return message;
}

}  // namespace kesta
