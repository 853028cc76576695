/*
 * Turns a pair of parsed element lines into SGP4 model inputs and a run window, then keeps one
 * initialised model as the current object. tleEpochJd and sgp4ElementsFromFields convert the
 * epoch, degrees and rev/day into the model's units. initFromTLE checks the gravity set, parses
 * both lines and fills the window by run mode. It then replaces the current model, initialises it
 * and writes a scratch record when a file is attached. propagateSGP4 works only after an
 * initialisation, and only with the gravity set used there.
 */
#include "kesta/tle/sgp4_driver.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "kesta/core/constants.h"

namespace kesta::tle {

namespace {

// rev/day to rad/min: 2 pi / 1440.
constexpr double kRadMinPerRevDay = 0.004363323129985824;
// rev/day^2 to rad/min^2 and rev/day^3 to rad/min^3 (2 pi / 1440^2, 2 pi / 1440^3).
constexpr double kRadMin2PerRevDay2 = 3.0300855069346002e-6;
constexpr double kRadMin3PerRevDay3 = 2.104226046482361e-9;

// Reads the 12-column field that starts at 1-based column `first`; for first = 70, substr(69, 12)
// covers columns 70-81. A line too short to reach the field, or an all-blank field, gives 0.0,
// which later trips the zero-step check.
double readWindowField(std::string_view line2, int first, const char* name) {
  line2 = stripLineEnd(line2);
  const auto begin = static_cast<std::size_t>(first - 1);
  std::string text = begin < line2.size() ? std::string(line2.substr(begin, 12)) : std::string();
  const auto b = text.find_first_not_of(' ');
  if (b == std::string::npos) return 0.0;
  const auto e = text.find_last_not_of(' ');
  text = text.substr(b, e - b + 1);
  std::size_t used = 0;
  double v = 0.0;
  try {
    // stod throws when nothing converts or the value is out of range; setting used to 0 sends both
    // cases to the format error below, as do trailing characters after the number.
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || !std::isfinite(v)) {
    throw TleFormatError(std::string("element line 2: verification ") + name +
                         " is not a number: \"" + text + "\"");
  }
  return v;
}

}  // namespace

// Keeps the day fraction apart from the whole Julian Date to preserve precision. Example: year 98,
// day 179.78495062 gives 1998, the Julian Date of 0 h on day 179, and fraction 0.78495062.
TwoPartJd tleEpochJd(std::int32_t epochYear, double epochDay) {
  const std::int32_t year = epochYear > 56 ? 1900 + epochYear : 2000 + epochYear;
  const double whole = std::floor(epochDay);
  // Only the month and day are used: the whole day carries no time, and ymdhms2jd is called at 0
  // h.
  const CalendarTime c = doy2mdhms(year, whole);
  const TwoPartJd jd = ymdhms2jd(year, c.month, c.day, 0, 0, 0.0);
  return {jd.jd, epochDay - whole};
}

Sgp4Elements sgp4ElementsFromFields(const TleFields& f) {
  const TwoPartJd epoch = tleEpochJd(f.epochYear, f.epochDay);
  Sgp4Elements e{};
  // The published model forms its epoch as (jd + fraction) - 2433281.5,
  // rounding the sum to about 20 us; the lunar-solar terms of very eccentric
  // deep-space orbits (object 23333 of the verification set) carry that
  // rounding at the 4 mm level, so it is kept here. Times from the epoch
  // (tsince) are formed exactly by the callers.
  e.epochDaysFrom1950 = epoch.jd + epoch.fraction - 2433281.5;
  e.bstar = f.bstar;
  e.ndot = f.ndotRevDay2 * kRadMin2PerRevDay2;
  e.nddot = f.nddotRevDay3 * kRadMin3PerRevDay3;
  e.ecc = f.ecc;
  e.argpRad = f.argpDeg * kRadiansPerDegree;
  e.inclRad = f.inclDeg * kRadiansPerDegree;
  e.meanAnomalyRad = f.meanAnomalyDeg * kRadiansPerDegree;
  e.meanMotionRadMin = f.meanMotionRevDay * kRadMinPerRevDay;
  e.raanRad = f.raanDeg * kRadiansPerDegree;
  return e;
}

// ---------------------------------------------------------------------------

Sgp4ScratchFile::Sgp4ScratchFile(const std::string& path) : path_(path) {
  // Opening in and out fails when the file does not exist, so it is created with an out-only open
  // and reopened. An existing file is never truncated.
  file_.open(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!file_.is_open()) {
    // Clears the failbit left by the first open before retrying.
    file_.clear();
    file_.open(path, std::ios::out | std::ios::binary);
    file_.close();
    file_.open(path, std::ios::in | std::ios::out | std::ios::binary);
  }
  if (!file_.is_open()) throw std::runtime_error("cannot open the SGP4 scratch file \"" + path + "\"");
}

void Sgp4ScratchFile::write(std::int32_t index, const TleFields& f, const Sgp4Window& w, RunMode mode,
                            InputType inputType, const Sgp4& model) {
  // Record i starts at byte (i - 1) * kRecordLength, so index 0 would give a negative offset.
  if (index < 1) throw std::invalid_argument("SGP4 scratch record number must be 1 or more");
  // The record starts zero-filled, so bytes after the coefficients stay zero. Fields are laid out
  // in this order: 12 blank-padded designator bytes, five int32 values, thirteen doubles and four
  // mode bytes (140 bytes), then the coefficients.
  std::vector<char> record(kRecordLength, '\0');
  std::size_t at = 0;
  auto put = [&](const void* p, std::size_t n) {
    std::memcpy(record.data() + at, p, n);
    at += n;
  };
  char designator[12];
  std::memset(designator, ' ', sizeof designator);
  std::memcpy(designator, f.designator.data(), std::min<std::size_t>(f.designator.size(), 12));
  put(designator, sizeof designator);
  // Raw copies in the host's byte order and sizes.
  for (std::int32_t v : {f.satNum, f.epochYear, f.elsetType, f.elNum, f.revNum}) put(&v, sizeof v);
  for (double v : {f.epochDay, f.ndotRevDay2, f.nddotRevDay3, f.bstar, f.inclDeg, f.raanDeg, f.ecc,
                   f.argpDeg, f.meanAnomalyDeg, f.meanMotionRevDay, w.startMin, w.stopMin, w.stepMin}) {
    put(&v, sizeof v);
  }
  const char modes[4] = {static_cast<char>(mode), static_cast<char>(inputType), 'i', ' '};
  put(modes, sizeof modes);
  const auto coefficients = model.coefficients();
  put(coefficients.data(), coefficients.size() * sizeof(double));
  // Without this, a failure left from an earlier record would turn the seek and write into no-ops.
  // The check after flush then concerns this record alone.
  file_.clear();
  file_.seekp(static_cast<std::streamoff>(index - 1) * static_cast<std::streamoff>(kRecordLength));
  file_.write(record.data(), static_cast<std::streamsize>(record.size()));
  file_.flush();
  if (!file_) throw std::runtime_error("cannot write the SGP4 scratch file \"" + path_ + "\"");
}

// ---------------------------------------------------------------------------

Sgp4Error Sgp4Driver::initFromTLE(std::int32_t index, RunMode mode, std::int32_t gravitySelector,
                                  std::string_view line1, std::string_view line2, Sgp4Window& window,
                                  OperationMode opsMode) {
  // The console overload is reached through null streams, where the manual window could never be
  // read.
  if (mode == RunMode::Manual) {
    throw std::invalid_argument("SGP4: the manual run mode needs a console");
  }
  // Streams with no buffer: every read fails and every write is discarded, so the error line
  // printed by the full overload goes nowhere here.
  std::istream none(nullptr);
  std::ostream quiet(nullptr);
  return initFromTLE(index, mode, InputType::Minutes, gravitySelector, line1, line2, window, none,
                     quiet, opsMode);
}

Sgp4Error Sgp4Driver::initFromTLE(std::int32_t index, RunMode mode, InputType inputType,
                                  std::int32_t gravitySelector, std::string_view line1,
                                  std::string_view line2, Sgp4Window& window, std::istream& console,
                                  std::ostream& prompts, OperationMode opsMode) {
  (void)gravityConstants(gravitySelector);  // refuse an unknown set before anything else
  const TleFields f = parseTleLines(line1, line2);
  const Sgp4Elements elements = sgp4ElementsFromFields(f);
  // Needed only by the manual mode, to turn dates into minutes from this epoch.
  const TwoPartJd epoch = tleEpochJd(f.epochYear, f.epochDay);

  switch (mode) {
    case RunMode::Catalogue:
      window = {-1440.0, 1440.0, 10.0};
      break;
    case RunMode::Verification:
      window.startMin = readWindowField(line2, 70, "start");
      window.stopMin = readWindowField(line2, 82, "stop");
      window.stepMin = readWindowField(line2, 94, "step");
      break;
    case RunMode::Manual: {
      // The fold reads the values left to right, and the stream state is checked once after all of
      // them.
      auto readOrThrow = [&](auto&... values) {
        ((console >> values), ...);
        if (!console) throw std::invalid_argument("SGP4: cannot read the run window from the console");
      };
      // Minutes from the epoch of a two-part Julian Date.
      auto minutesFromEpoch = [&](const TwoPartJd& jd) {
        // Subtracts the whole days and the fractions separately, so small offsets keep their
        // precision. Example: one whole day later with an equal fraction gives 1440 minutes.
        return ((jd.jd - epoch.jd) + (jd.fraction - epoch.fraction)) * 1440.0;
      };
      switch (inputType) {
        case InputType::Minutes:
          prompts << "input start min from epoch\n";
          readOrThrow(window.startMin);
          prompts << "input stop min from epoch\n";
          readOrThrow(window.stopMin);
          break;
        case InputType::Epochs: {
          std::int32_t y, mo, d, h, mi;
          double s;
          prompts << "input start y m d h m s\n";
          readOrThrow(y, mo, d, h, mi, s);
          window.startMin = minutesFromEpoch(ymdhms2jd(y, mo, d, h, mi, s));
          prompts << "input stop  y m d h m s\n";
          readOrThrow(y, mo, d, h, mi, s);
          window.stopMin = minutesFromEpoch(ymdhms2jd(y, mo, d, h, mi, s));
          break;
        }
        case InputType::DayOfYear: {
          std::int32_t y;
          double doy;
          prompts << "input start y dayofyr\n";
          readOrThrow(y, doy);
          CalendarTime c = doy2mdhms(y, doy);
          window.startMin = minutesFromEpoch(ymdhms2jd(y, c.month, c.day, c.hour, c.minute, c.second));
          prompts << "input stop  y dayofyr\n";
          readOrThrow(y, doy);
          c = doy2mdhms(y, doy);
          window.stopMin = minutesFromEpoch(ymdhms2jd(y, c.month, c.day, c.hour, c.minute, c.second));
          break;
        }
        default:
          throw std::invalid_argument("SGP4: unknown input type '" + std::string(1, static_cast<char>(inputType)) + "'");
      }
      prompts << "input time step in minutes\n";
      readOrThrow(window.stepMin);
      break;
    }
    default:
      throw std::invalid_argument("SGP4: unknown run mode '" + std::string(1, static_cast<char>(mode)) + "'");
  }
  // The negated comparison and isfinite together refuse zero, NaN and infinite steps. A negative
  // step passes.
  if (!(window.stepMin != 0.0) || !std::isfinite(window.stepMin)) {
    throw std::invalid_argument("SGP4: object " + std::to_string(f.satNum) +
                                ": the time step of the run window is zero");
  }

  // The previous model is discarded before init runs, so it is gone even when the new elements are
  // refused.
  current_.emplace();
  gravitySelector_ = gravitySelector;
  const Sgp4Error error = current_->init(elements, gravitySelector, opsMode);
  // Written even when init returned an error, using the coefficients as init left them.
  if (scratch_ != nullptr) scratch_->write(index, f, window, mode, inputType, *current_);
  // The error is returned to the caller either way; the printed line is only a notice.
  if (error != Sgp4Error::None) {
    prompts << "# *** SGP4 Model Error ***" << static_cast<int>(error) << '\n';
  }
  return error;
}

Sgp4Error Sgp4Driver::propagateSGP4(std::int32_t gravitySelector, double tsinceMin, Vec3& rKm, Vec3& vKmS) {
  if (!current_) throw std::logic_error("propagateSGP4: no object has been initialised");
  (void)gravityConstants(gravitySelector);
  if (gravitySelector != gravitySelector_) {
    throw std::invalid_argument("propagateSGP4: the object was initialised with gravity set " +
                                std::to_string(gravitySelector_) + ", not " + std::to_string(gravitySelector));
  }
  // The model's own error codes pass through unchanged.
  return current_->propagate(tsinceMin, rKm, vKmS);
}

Sgp4& Sgp4Driver::current() {
  // Same guard as propagateSGP4, so a reference is only ever returned to an engaged optional.
  if (!current_) throw std::logic_error("SGP4: no object has been initialised");
  return *current_;
}

}  // namespace kesta::tle
