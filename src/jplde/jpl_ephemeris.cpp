#include "kesta/jplde/jpl_ephemeris.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "kesta/core/body_numbers.h"
#include "kesta/core/error_heap.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"

namespace kesta {

// The file's doubles and integers are little-endian and are copied as they
// are; a big-endian host would need byte swaps here.
static_assert(std::endian::native == std::endian::little,
              "the ephemeris reader copies little-endian values unchanged");

namespace {

// A Julian ephemeris date in the text of a stop reason, to 0.01 day.
std::string julianDateText(double jd) {
  char text[40];
  std::snprintf(text, sizeof text, "%.2f", jd);
  return text;
}

// Byte offsets of the fields of the header record.
constexpr std::size_t kTitlesOffset = 0;
constexpr std::size_t kTitleWidth = 84;
constexpr std::size_t kNamesOffset = 252;
constexpr std::size_t kNameWidth = 6;
constexpr std::size_t kSpanOffset = 2652;
constexpr std::size_t kNConstOffset = 2676;
constexpr std::size_t kAuOffset = 2680;
constexpr std::size_t kEmratOffset = 2688;
constexpr std::size_t kPointersOffset = 2696;
constexpr std::size_t kDeNumberOffset = 2840;
constexpr std::size_t kLibrationOffset = 2844;
constexpr std::size_t kMoreNamesOffset = 2856;

constexpr int kSunIndex = 10;       // pointers[] index of the Sun
constexpr int kNutationIndex = 11;  // pointers[] index of the nutations

// Number of components of the bodies of pointers[] and of the librations.
constexpr int kBodyComponents = 3;
constexpr int kNutationComponents = 2;
constexpr int kLibrationComponents = 3;

constexpr double kSecondsPerDay = 86400.0;

template <typename T>
T readValue(const unsigned char* bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof(T));
  return value;
}

std::string trimmedText(const unsigned char* bytes, std::size_t offset, std::size_t width) {
  std::string text(reinterpret_cast<const char*>(bytes + offset), width);
  const auto last = text.find_last_not_of(" \0", std::string::npos, 2);
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}

const char* bodyLabel(int index) {
  static constexpr const char* kLabels[13] = {
      "Mercury", "Venus", "Earth-Moon barycentre", "Mars", "Jupiter", "Saturn", "Uranus",
      "Neptune", "Pluto", "Moon", "Sun", "nutations", "librations"};
  return kLabels[index];
}

// Checks one pointer triple against the record size; `components` is the
// number of components of the body.
void checkPointer(const std::string& path, const DEPointer& p, int components, int index) {
  const std::string who = std::string("pointer of the ") + bodyLabel(index) + ": ";
  if (p.coefficients < 0) {
    throw DataFileError(path, who + "negative number of coefficients " + std::to_string(p.coefficients));
  }
  if (p.coefficients == 0) return;  // body not on the file
  if (p.coefficients > JplEphemeris::kMaxCoefficients) {
    throw DataFileError(path, who + std::to_string(p.coefficients) +
                                  " coefficients per component, more than 18");
  }
  if (p.subintervals < 1) {
    throw DataFileError(path, who + "number of sub-intervals " + std::to_string(p.subintervals) +
                                  " is not positive");
  }
  // The first two doubles of a data record are its dates.
  if (p.first < 3) {
    throw DataFileError(path, who + "first coefficient index " + std::to_string(p.first) +
                                  " points before the coefficients (at least 3)");
  }
  const long long last = static_cast<long long>(p.first) - 1 +
                         static_cast<long long>(p.coefficients) * components * p.subintervals;
  if (last > JplEphemeris::kRecordDoubles) {
    throw DataFileError(path, who + "coefficients reach double " + std::to_string(last) +
                                  ", past the 1018 of a record");
  }
}

// Checks that the bodies' coefficient blocks tile the record from double 3
// on, in the order of their first indices, without a gap or an overlap, as
// every JPL file lays them out. A first index moved by one, a coefficient or
// sub-interval count off by one, or a body's block dropped (0 coefficients
// in the middle of the record) all break the tiling; the readers would
// otherwise take their coefficients from a neighbour's block.
void checkPointerTiling(const std::string& path, const DEHeader& h) {
  struct Block {
    int index;
    long long first;
    long long last;
  };
  std::vector<Block> blocks;
  for (int i = 0; i < 13; ++i) {
    const DEPointer& p = i < 12 ? h.pointers[static_cast<std::size_t>(i)] : h.librationPointer;
    if (!p.hasCoefficients()) continue;
    const int components = i == kNutationIndex ? kNutationComponents : kBodyComponents;
    const long long size = static_cast<long long>(p.coefficients) * components * p.subintervals;
    blocks.push_back({i, p.first, p.first + size - 1});
  }
  std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.first < b.first; });
  long long expected = 3;  // after the record's two dates
  const char* previous = nullptr;
  for (const Block& b : blocks) {
    if (b.first != expected) {
      const std::string where = previous == nullptr
                                    ? std::string("the record's two dates end at double 2")
                                    : std::string("the block of the ") + previous + " ends at double " +
                                          std::to_string(expected - 1);
      throw DataFileError(path, std::string("pointer of the ") + bodyLabel(b.index) +
                                    ": coefficients start at double " + std::to_string(b.first) + " but " +
                                    where + (b.first < expected ? " (overlap)" : " (gap)"));
    }
    expected = b.last + 1;
    previous = bodyLabel(b.index);
  }
}

// Physical bounds of the header's constants: every JPL ephemeris gives the
// AU as 149597870.691 or 149597870.700 km and the Earth/Moon mass ratio
// close to 81.3006 (Standish, JPL IOM 312.F-98-048, 1998).
constexpr double kMinAuKm = 149597000.0;
constexpr double kMaxAuKm = 149598000.0;
constexpr double kMinEmrat = 81.0;
constexpr double kMaxEmrat = 81.6;

// Record dates may differ from the header's prediction by rounding only.
constexpr double kRecordDateToleranceDays = 1e-6;

}  // namespace

SplitDate splitJD(double x) noexcept {
  double whole = std::trunc(x);
  double fraction = x - whole;
  if (x < 0.0 && fraction != 0.0) {
    whole -= 1.0;
    fraction += 1.0;
  }
  return {whole, fraction};
}

void JplEphemeris::FileCloser::operator()(std::FILE* f) const noexcept { std::fclose(f); }

JplEphemeris::JplEphemeris(std::string path, std::ostream& messages)
    : path_(std::move(path)), messages_(&messages) {}

JplEphemeris::JplEphemeris(std::string path, HeaderSource headerSource, std::ostream& messages)
    : path_(std::move(path)), messages_(&messages), headerSource_(std::move(headerSource)) {}

JplEphemeris::~JplEphemeris() = default;

void JplEphemeris::open() {
  if (file_) return;
  // A header read elsewhere (and shared) is taken first: it reports a
  // missing or damaged file exactly as reading it here would.
  std::shared_ptr<const DEHeader> shared = headerSource_ ? headerSource_() : nullptr;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path_.c_str(), "rb"));
  if (!f) throw DataFileError(path_, "cannot be opened for reading");
  header_ = shared ? std::move(shared) : readDEHeader(path_, f.get());
  file_ = std::move(f);
  lastRecord_ = 0;
}

const DEHeader& JplEphemeris::header() {
  open();
  return *header_;
}

std::shared_ptr<const DEHeader> readDEHeader(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) throw DataFileError(path, "cannot be opened for reading");
  return readDEHeader(path, f.get());
}

// Reads and checks records 1 and 2 from the start of `file`.
std::shared_ptr<const DEHeader> readDEHeader(const std::string& path, std::FILE* file) {
  constexpr int kRecordBytes = JplEphemeris::kRecordBytes;
  constexpr int kRecordDoubles = JplEphemeris::kRecordDoubles;
  std::error_code ec;
  const auto fileBytes = std::filesystem::file_size(path, ec);
  if (ec) throw DataFileError(path, "size cannot be determined: " + ec.message());
  if (fileBytes < 2u * kRecordBytes) {
    throw DataFileError(path, "file of " + std::to_string(fileBytes) +
                                   " bytes is shorter than its header and constant records (16288 bytes)");
  }

  std::array<unsigned char, kRecordBytes> bytes{};
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    throw DataFileError(path, "header record cannot be read");
  }
  DEHeader h;
  for (std::size_t i = 0; i < 3; ++i) {
    h.titles[i] = trimmedText(bytes.data(), kTitlesOffset + i * kTitleWidth, kTitleWidth);
  }
  for (std::size_t i = 0; i < 3; ++i) h.span[i] = readValue<double>(bytes.data(), kSpanOffset + 8 * i);
  h.nConst = readValue<std::int32_t>(bytes.data(), kNConstOffset);
  h.au = readValue<double>(bytes.data(), kAuOffset);
  h.emrat = readValue<double>(bytes.data(), kEmratOffset);
  for (std::size_t i = 0; i < h.pointers.size(); ++i) {
    const std::size_t at = kPointersOffset + 12 * i;
    h.pointers[i] = {readValue<std::int32_t>(bytes.data(), at),
                     readValue<std::int32_t>(bytes.data(), at + 4),
                     readValue<std::int32_t>(bytes.data(), at + 8)};
  }
  h.deNumber = readValue<std::int32_t>(bytes.data(), kDeNumberOffset);
  h.librationPointer = {readValue<std::int32_t>(bytes.data(), kLibrationOffset),
                        readValue<std::int32_t>(bytes.data(), kLibrationOffset + 4),
                        readValue<std::int32_t>(bytes.data(), kLibrationOffset + 8)};

  // Record 2 holds at most 1018 values, which also bounds the extra names
  // after the fixed header fields.
  if (h.nConst < 0 || h.nConst > kRecordDoubles) {
    throw DataFileError(path, "number of constants " + std::to_string(h.nConst) +
                                   " is outside 0..1018");
  }
  const int namesInFirstBlock = std::min(h.nConst, DEHeader::kNamesInFirstBlock);
  h.names.reserve(static_cast<std::size_t>(h.nConst));
  for (int i = 0; i < namesInFirstBlock; ++i) {
    h.names.push_back(trimmedText(bytes.data(), kNamesOffset + kNameWidth * i, kNameWidth));
  }
  for (int i = DEHeader::kNamesInFirstBlock; i < h.nConst; ++i) {
    h.names.push_back(trimmedText(
        bytes.data(), kMoreNamesOffset + kNameWidth * (i - DEHeader::kNamesInFirstBlock), kNameWidth));
  }

  if (!std::isfinite(h.span[0]) || !std::isfinite(h.span[1]) || !std::isfinite(h.span[2])) {
    throw DataFileError(path, "span (start, end, interval) is not finite");
  }
  if (!(h.span[2] > 0.0)) {
    throw DataFileError(path, "record interval " + std::to_string(h.span[2]) + " days is not positive");
  }
  if (!(h.span[1] > h.span[0])) {
    throw DataFileError(path, "span end JD is not after span start JD");
  }
  if (!std::isfinite(h.au) || !(h.au > 0.0)) {
    throw DataFileError(path, "AU in km is not a positive number");
  }
  if (!std::isfinite(h.emrat) || !(h.emrat > 0.0)) {
    throw DataFileError(path, "Earth/Moon mass ratio is not a positive number");
  }
  if (!(h.au >= kMinAuKm && h.au <= kMaxAuKm)) {
    throw DataFileError(path, "AU of " + shortestText(h.au) +
                                   " km is outside its physical bounds 149597000 .. 149598000 km");
  }
  if (!(h.emrat >= kMinEmrat && h.emrat <= kMaxEmrat)) {
    throw DataFileError(path, "Earth/Moon mass ratio " + shortestText(h.emrat) +
                                   " is outside its physical bounds 81.0 .. 81.6");
  }
  for (int i = 0; i < 12; ++i) {
    checkPointer(path, h.pointers[i], i == kNutationIndex ? kNutationComponents : kBodyComponents, i);
  }
  checkPointer(path, h.librationPointer, kLibrationComponents, 12);
  checkPointerTiling(path, h);

  // Data records needed for every date of the span: a date at the span end
  // uses the record that ends there. The span must be a whole number of
  // records, or the header's interval or span is wrong.
  const double exactIntervals = (h.span[1] - h.span[0]) / h.span[2];
  if (std::fabs(exactIntervals - std::round(exactIntervals)) * h.span[2] > kRecordDateToleranceDays) {
    throw DataFileError(path, "span of " + shortestText(h.span[1] - h.span[0]) +
                                   " days is not a whole number of " + shortestText(h.span[2]) +
                                   "-day records");
  }
  const double intervals = std::round(exactIntervals);
  const double fileRecords = static_cast<double>(fileBytes / kRecordBytes);
  if (!(intervals + 2.0 <= fileRecords)) {
    throw DataFileError(path, "file of " + std::to_string(fileBytes) + " bytes is shorter than its span needs (" +
                                   std::to_string(intervals) + " data records of 8144 bytes after two header records)");
  }
  h.lastDataRecord = static_cast<int>(intervals) + 2;

  const int nValues = std::max(h.nConst, DEHeader::kNamesInFirstBlock);
  h.values.assign(static_cast<std::size_t>(nValues), 0.0);
  if (std::fread(h.values.data(), sizeof(double), h.values.size(), file) != h.values.size()) {
    throw DataFileError(path, "constant record cannot be read");
  }
  return std::make_shared<const DEHeader>(std::move(h));
}

void JplEphemeris::readDataRecord(int record, double jd1, double jd2) {
  const bool inFile = record >= 3 && record <= header_->lastDataRecord;
  const long offset = static_cast<long>(record - 1) * kRecordBytes;
  if (!inFile || std::fseek(file_.get(), offset, SEEK_SET) != 0 ||
      std::fread(buffer_.data(), sizeof(double), buffer_.size(), file_.get()) != buffer_.size()) {
    lastRecord_ = 0;
    *messages_ << fortran::writeF(jd1, 12, 2) << fortran::writeF(jd2, 12, 2)
               << std::string(80 - 21, ' ') << "ERROR RETURN IN STATE" << '\n';
    messages_->flush();
    throw ProgramStop{0, "STATE: record " + std::to_string(record) + " for JED " + julianDateText(jd1 + jd2) +
                             " cannot be read from \"" + path_ + "\""};
  }
  checkDataRecord(record);
  lastRecord_ = record;
  ++recordReads_;
}

// A record holds its own start and end dates in its first two doubles; they
// must be the interval the header's span start and interval give it, or the
// file (or its header) is damaged and every body would come from another
// date. Every value of the record must be a finite number.
void JplEphemeris::checkDataRecord(int record) {
  const double start = header_->span[0] + static_cast<double>(record - 3) * header_->span[2];
  const double end = start + header_->span[2];
  if (!(std::fabs(buffer_[0] - start) <= kRecordDateToleranceDays &&
        std::fabs(buffer_[1] - end) <= kRecordDateToleranceDays)) {
    lastRecord_ = 0;
    throw DataFileError(path_, "data record " + std::to_string(record) + " holds JD " +
                                   shortestText(buffer_[0]) + " to " + shortestText(buffer_[1]) +
                                   ", but the header's span start and interval place JD " +
                                   shortestText(start) + " to " + shortestText(end) + " there");
  }
  for (std::size_t k = 2; k < buffer_.size(); ++k) {
    if (!std::isfinite(buffer_[k])) {
      lastRecord_ = 0;
      throw DataFileError(path_, "data record " + std::to_string(record) + ": value " + std::to_string(k + 1) +
                                     " of 1018 is not a finite number");
    }
  }
}

// A body that a state needs but the file does not carry (no coefficients)
// would come out as zeros.
void JplEphemeris::requireBody(int index) const {
  const DEPointer& p = header_->pointers[static_cast<std::size_t>(index)];
  if (!p.hasCoefficients()) {
    throw DataFileError(path_, std::string("the ") + bodyLabel(index) +
                                   " is needed but the file carries no coefficients for it (pointer " +
                                   std::to_string(p.first) + ", " + std::to_string(p.coefficients) + ", " +
                                   std::to_string(p.subintervals) + ")");
  }
}

void JplEphemeris::stopOutsideSpan(double jd1, double jd2) {
  *messages_ << " ***  Requested JED," << fortran::writeF(jd1 + jd2, 12, 2) << " not within ephemeris limits,"
             << fortran::writeF(header_->span[0], 12, 2) << fortran::writeF(header_->span[1], 12, 2) << "  ***"
             << '\n';
  messages_->flush();
  throw ProgramStop{0, "STATE: requested JED " + julianDateText(jd1 + jd2) + " not within the ephemeris limits " +
                           julianDateText(header_->span[0]) + " to " + julianDateText(header_->span[1])};
}

void JplEphemeris::chebyInterp(const DEPointer& pointer, double t, double timeSpan, int m,
                               int derivativeFlag, double* out) {
  const int c = pointer.coefficients;
  const int k = pointer.subintervals;
  if (c <= 0) {
    std::fill(out, out + (derivativeFlag == 2 ? 2 * m : m), 0.0);
    return;
  }
  // Sub-interval L (1..k) and local time tau in [-1, 1]. The clamp only
  // guards normalised times a rounding step outside [0, 1].
  const double scaled = static_cast<double>(k) * t;
  const double wholeT = std::trunc(t);
  const int L = std::clamp(static_cast<int>(std::trunc(scaled - wholeT)) + 1, 1, k);
  const double tau = 2.0 * (std::fmod(scaled, 1.0) + wholeT) - 1.0;

  if (!chebyValid_ || tau != chebyTau_) {
    chebyTau_ = tau;
    chebyValid_ = true;
    chebyP_[0] = 1.0;
    chebyP_[1] = tau;
    chebyPFilled_ = 2;
    chebyV_[0] = 0.0;
    chebyV_[1] = 1.0;
    chebyV_[2] = 4.0 * tau;
    chebyVFilled_ = 3;
  }
  const double twoTau = tau + tau;
  for (; chebyPFilled_ < c; ++chebyPFilled_) {
    chebyP_[chebyPFilled_] = twoTau * chebyP_[chebyPFilled_ - 1] - chebyP_[chebyPFilled_ - 2];
  }

  // coefficient(n, j, L) sits at 1-based p + (n-1) + c(j-1) + c m (L-1).
  const double* coefficients = buffer_.data() + (pointer.first - 1) + c * m * (L - 1);
  for (int j = 0; j < m; ++j) {
    const double* a = coefficients + c * j;
    double sum = 0.0;
    for (int n = c - 1; n >= 0; --n) sum += chebyP_[n] * a[n];
    out[j] = sum;
  }
  if (derivativeFlag != 2) return;

  for (; chebyVFilled_ < c; ++chebyVFilled_) {
    const int n = chebyVFilled_;
    chebyV_[n] = twoTau * chebyV_[n - 1] + chebyP_[n - 1] + chebyP_[n - 1] - chebyV_[n - 2];
  }
  const double rateFactor = static_cast<double>(k + k) / timeSpan;
  for (int j = 0; j < m; ++j) {
    const double* a = coefficients + c * j;
    double sum = 0.0;
    for (int n = c - 1; n >= 1; --n) sum += chebyV_[n] * a[n];
    out[m + j] = sum * rateFactor;
  }
}

void JplEphemeris::STATE(double jd1, double jd2, const std::array<int, 12>& list,
                         std::array<StateVector6, 13>& states, std::array<double, 4>& nutation) {
  open();
  if (jd1 == 0.0) return;

  // Whole part ending in .5 and fraction in [0, 1), kept apart for precision.
  const SplitDate ab = splitJD(jd1 - 0.5);
  const SplitDate cd = splitJD(jd2);
  double whole = ab.whole + cd.whole + 0.5;
  const SplitDate ef = splitJD(ab.fraction + cd.fraction);
  whole += ef.whole;
  const double fraction = ef.fraction;
  const double date = whole + fraction;

  const double start = header_->span[0];
  const double interval = header_->span[2];
  const double perInterval = 1.0 / interval;
  if (!(date >= start && date <= header_->span[1])) stopOutsideSpan(jd1, jd2);

  int record = static_cast<int>(std::trunc((whole - start) * perInterval)) + 3;
  if (whole == header_->span[1]) --record;  // the last instant uses the last record
  const double t = (date - (static_cast<double>(record - 3) * interval + start)) * perInterval;
  if (record != lastRecord_) readDataRecord(record, jd1, jd2);

  const double timeSpan = useKm_ ? interval * kSecondsPerDay : interval;
  const double lengthFactor = useKm_ ? 1.0 : 1.0 / header_->au;

  chebyInterp(header_->pointers[kSunIndex], t, timeSpan, kBodyComponents, 2, sunState_.data());
  for (double& x : sunState_) x *= lengthFactor;

  for (int i = 0; i < 10; ++i) {
    if (list[i] == 0) continue;
    StateVector6& s = states[i];
    chebyInterp(header_->pointers[i], t, timeSpan, kBodyComponents, list[i], s.data());
    if (list[i] != 2) std::fill(s.begin() + 3, s.end(), 0.0);
    for (double& x : s) x *= lengthFactor;
    // Planets become heliocentric; the Moon is geocentric on the file.
    if (i < 9 && !barycentric_) {
      for (int j = 0; j < 6; ++j) s[j] -= sunState_[j];
    }
  }

  if (list[10] > 0 && header_->pointers[kNutationIndex].hasCoefficients()) {
    chebyInterp(header_->pointers[kNutationIndex], t, timeSpan, kNutationComponents, list[10],
                nutation.data());
    if (list[10] != 2) std::fill(nutation.begin() + 2, nutation.end(), 0.0);
  }
  if (list[11] > 0 && header_->librationPointer.hasCoefficients()) {
    StateVector6& s = states[10];
    chebyInterp(header_->librationPointer, t, timeSpan, kLibrationComponents, list[11], s.data());
    if (list[11] != 2) std::fill(s.begin() + 3, s.end(), 0.0);
  }
}

void JplEphemeris::PVDE(double jd, int target, int centre, StateVector6& pv) {
  PVDE2(jd, 0.0, target, centre, pv);
}

void JplEphemeris::PVDE2(double jd1, double jd2, int target, int centre, StateVector6& pv) {
  if (target < 1 || target > 15 || centre < 1 || centre > 13) {
    throw std::invalid_argument("PVDE: target " + std::to_string(target) + " or centre " +
                                std::to_string(centre) + " is not a body number (target 1..15, centre 1..13)");
  }
  open();
  if (target == centre) return;

  std::array<int, 12> list{};
  std::array<StateVector6, 13> states{};
  std::array<double, 4> nutation{};

  if (target == bodyNumber(Body::kNutations)) {
    if (header_->pointers[kNutationIndex].hasCoefficients()) {
      list[10] = 2;
      STATE(jd1, jd2, list, states, nutation);
      pv = {nutation[0], nutation[1], nutation[2], nutation[3], 0.0, 0.0};
      return;
    }
    std::fill(pv.begin(), pv.begin() + 4, 0.0);
    *messages_ << " *****  NO NUTATIONS ON THE EPHEMERIS FILE  *****" << '\n';
    messages_->flush();
    throw ProgramStop{0, "PVDE2: no nutations on the ephemeris file \"" + path_ + "\""};
  }
  if (target == bodyNumber(Body::kLibrations)) {
    pv.fill(0.0);
    if (header_->librationPointer.hasCoefficients()) {
      list[11] = 2;
      STATE(jd1, jd2, list, states, nutation);
      pv = states[10];
      return;
    }
    *messages_ << " *****  NO LIBRATIONS ON THE EPHEMERIS FILE  *****" << '\n';
    messages_->flush();
    throw ProgramStop{0, "PVDE2: no librations on the ephemeris file \"" + path_ + "\""};
  }

  pv.fill(0.0);
  for (const int body : {target, centre}) {
    // The Earth and the Moon come from the Earth-Moon barycentre (slot 3)
    // and the geocentric Moon (slot 10) together.
    if (body <= bodyNumber(Body::kMoon)) list[body - 1] = 2;
    if (body == bodyNumber(Body::kEarth)) list[9] = 2;
    if (body == bodyNumber(Body::kMoon) || body == bodyNumber(Body::kEarthMoonBarycentre)) list[2] = 2;
    if (body == bodyNumber(Body::kSun)) requireBody(kSunIndex);
  }
  for (int i = 0; i < 10; ++i) {
    if (list[static_cast<std::size_t>(i)] != 0) requireBody(i);
  }

  // Planets stay barycentric for the duration of this call.
  struct RestoreBarycentric {
    JplEphemeris& reader;
    bool previous;
    ~RestoreBarycentric() { reader.barycentric_ = previous; }
  } restore{*this, barycentric_};
  barycentric_ = true;
  STATE(jd1, jd2, list, states, nutation);

  // Slot 3 (index 2) holds the Earth-Moon barycentre and slot 10 the
  // geocentric Moon as on the file.
  states[10] = sunState_;
  states[11].fill(0.0);
  states[12] = states[2];
  const int earth = bodyNumber(Body::kEarth), moon = bodyNumber(Body::kMoon);
  if ((target == earth && centre == moon) || (target == moon && centre == earth)) {
    // Exactly Earth and Moon: the geocentric Moon straight from the file.
    states[2].fill(0.0);
  } else {
    if (list[2] != 0) {
      for (int j = 0; j < 6; ++j) states[2][j] -= states[9][j] / (1.0 + header_->emrat);
    }
    if (list[9] != 0) {
      for (int j = 0; j < 6; ++j) states[9][j] += states[2][j];
    }
  }
  for (int j = 0; j < 6; ++j) pv[j] = states[target - 1][j] - states[centre - 1][j];
}

void JplEphemeris::constDE(std::vector<std::string>& names, std::vector<double>& values,
                           std::array<double, 3>& span, int& n) {
  open();
  n = header_->nConst;
  span = header_->span;
  names.assign(header_->names.begin(), header_->names.begin() + n);
  values.assign(header_->values.begin(), header_->values.begin() + n);
}

void JplEphemeris::initDE(ErrorHeap& heap, std::string_view fileName, int recordLengthUnit,
                          std::optional<int> KSIZE, std::optional<int> FSIZER) {
  static constexpr std::string_view kSub = "inde";
  heap.checkIn(kSub);
  if (!KSIZE && !FSIZER) {
    heap.raiseError(errc::kJplNoSize, kSub);
    return;
  }
  const std::string_view name = trimRight(fileName);
  if (name.size() > 80) {
    heap.raiseError(errc::kJplFileNameTooLong, kSub);
    return;
  }
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::path(std::string(name)), ec)) {
    heap.raiseError(errc::kJplFileMissing, kSub);
    return;
  }
  if (recordLengthUnit != 1 && recordLengthUnit != 4) {
    heap.raiseError(errc::kJplBadRecordLength, kSub);
    return;
  }
  if (KSIZE && *KSIZE != 652 && *KSIZE != 1456 && *KSIZE != 2036) {
    heap.raiseError(errc::kJplBadKsize, kSub);
    return;
  }
  const int fsizer = FSIZER.value_or(3);
  if (fsizer < 1 || fsizer > 3) {
    heap.raiseError(errc::kJplBadFsizer, kSub);
    return;
  }
  if (fsizer == 3 && !KSIZE) {
    heap.raiseError(errc::kJplKsizeMissing, kSub);
    return;
  }
  initialised_ = true;
  heap.checkOut(kSub);
}

void JplEphemeris::SetDE2(ErrorHeap& heap, std::string_view fileName, int deNumber) {
  static constexpr std::string_view kSub = "ide2";
  heap.checkIn(kSub);
  if (deNumber == 405 || deNumber == 430) {
    initDE(heap, fileName, 4, 2036, 3);
  } else if (deNumber == 406) {
    initDE(heap, fileName, 4, 1456, 3);
  } else {
    heap.raiseError(errc::kJplUnsupportedDe, kSub);
    return;
  }
  if (heap.pending()) return;
  heap.checkOut(kSub);
}

void JplEphemeris::checkedPVDE(ErrorHeap& heap, double jd, int target, int centre, StateVector6& pv) {
  static constexpr std::string_view kSub = "epde";
  heap.checkIn(kSub);
  if (!initialised_) {
    heap.raiseError(errc::kJplNotInitialised, kSub);
    return;
  }
  PVDE(jd, target, centre, pv);
  heap.checkOut(kSub);
}

}  // namespace kesta
