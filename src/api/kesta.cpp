/*
 * Implements the public kesta::api calls on top of the library's run contexts. Each call builds a
 * RunContext over the shared DataContext of its Data with a console that discards output, checks
 * its arguments and refuses bad ones with a KestaError, and turns API Epochs into the UTC TYPE_T
 * records the library works in. convertOne handles the constant offsets between TT, TAI and GPS
 * directly and uses the leap-second and Earth-orientation tables otherwise. Numerical prediction
 * builds TYPE_SATELLITE records, checks them against the planetary-ephemeris span and copies
 * ephemerides out in km and km/s. SGP4 catalogues are split into blocks across worker threads, and
 * scenario runs return their collected console text.
 */
#include "kesta/api/kesta.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "kesta/app/data_directory.h"
#include "kesta/app/run_driver.h"
#include "kesta/context/data_context.h"
#include "kesta/context/run_context.h"
#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/core/error_heap.h"
#include "kesta/core/stop.h"
#include "kesta/frames/frame_conversions.h"
#include "kesta/observation/access.h"
#include "kesta/observation/observation_types.h"
#include "kesta/observation/satellite_scenario.h"
#include "kesta/observation/station.h"
#include "kesta/od/od_scenario.h"
#include "kesta/satellite/ephemeris_generation.h"
#include "kesta/satellite/satellite.h"
#include "kesta/satellite/satellite_checks.h"
#include "kesta/satellite/satellite_list.h"
#include "kesta/time/epoch.h"
#include "kesta/time/leap_eop.h"
#include "kesta/time/time_scales.h"
#include "kesta/tle/sgp4.h"
#include "kesta/tle/tle.h"
#include "kesta/tle/tle_prediction.h"

namespace kesta::api {

// Holds the parsed TLE records behind the shared pointer that readFile and fromText create for a
// Catalogue.
struct Catalogue::Records {
  std::vector<tle::TYPE_TLE> records;
};

namespace {

// Marks output rows for which no state or observation was produced.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSecondsPerDay = 86400.0;
// TAI - GPS time, s (fixed since 1980-01-06).
constexpr double kTaiMinusGpsSeconds = 19.0;

// A stream that discards everything: the console of the calls' run contexts.
std::ostream& discard() {
  // A stream with a null buffer sets badbit on every write and keeps nothing. Being thread_local,
  // each worker thread gets its own stream and its own error state.
  static thread_local std::ostream sink(nullptr);
  return sink;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // Each char is cast to unsigned char before tolower, because passing a negative char value other
  // than EOF is undefined behaviour.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

[[noreturn]] void refuse(const char* routine, const std::string& text, int code = errc::kInvalidArguments) {
  throw KestaError(code, routine, text);
}

// Builds texts such as "the output array holds 12 numbers where 18 are needed".
void requireSize(const char* routine, const char* what, std::size_t given, std::size_t needed) {
  if (given != needed) {
    refuse(routine, std::string(what) + " holds " + std::to_string(given) + " numbers where " +
                        std::to_string(needed) + " are needed");
  }
}

bool finite(const Epoch& e) noexcept { return std::isfinite(e.mjdDay) && std::isfinite(e.seconds); }

// Seconds brought into [0, 86400) by whole days.
Epoch normalised(Epoch e) noexcept {
  // floor also handles negative seconds. Seconds of -10 give days = -1, so the day drops by one
  // and the seconds become 86390. Seconds of 90000 add one day and leave 3600.
  const double days = std::floor(e.seconds / kSecondsPerDay);
  if (days != 0.0) {
    e.mjdDay += days;
    e.seconds -= days * kSecondsPerDay;
  }
  return e;
}

TYPE_T utcRecord(const Epoch& e) {
  TYPE_T t;
  t.tType = kTimeUtc;
  t.day = e.mjdDay;
  t.sec = e.seconds;
  // mjd is the fractional day count of the pair. day and sec are kept as given.
  t.mjd = e.seconds * kDaysPerSecond + e.mjdDay;
  return t;
}

// The keyword of convertTimeScalesDS for the scales it knows; TAI and GPS go
// through TT.
const char* keywordOf(TimeScale s) noexcept {
  // TAI and GPS epochs are shifted onto TT by secondsToTt before this keyword is used.
  switch (s) {
    case TimeScale::UTC: return "utc";
    case TimeScale::UT1: return "ut1";
    case TimeScale::TDB: return "tdb";
    default: return "tt";
  }
}

// Offset added to an epoch of scale `s` to reach TT (TAI, GPS) or 0.
double secondsToTt(TimeScale s) noexcept {
  // For example, GPS gives 32.184 + 19 = 51.184 s.
  if (s == TimeScale::TAI) return kTtMinusTaiSeconds;
  if (s == TimeScale::GPS) return kTtMinusTaiSeconds + kTaiMinusGpsSeconds;
  return 0.0;
}

// One epoch to another scale with the tables of `context`.
Epoch convertOne(RunContext& context, const Epoch& in, TimeScale to) {
  if (!finite(in)) refuse("convertTime", "an epoch is not a finite number");
  // An epoch already in the target scale comes back unchanged, without being normalised.
  if (in.scale == to) return in;
  // Scales that differ by a constant need no table.
  const bool fixed = [](TimeScale s) { return s == TimeScale::TT || s == TimeScale::TAI || s == TimeScale::GPS; }(
      in.scale);
  const bool fixedTo = to == TimeScale::TT || to == TimeScale::TAI || to == TimeScale::GPS;
  // Both scales have a fixed offset to TT, so the result is a plain shift. GPS to TAI, for
  // example, adds 51.184 − 32.184 = 19 s.
  if (fixed && fixedTo) {
    return normalised({in.mjdDay, in.seconds + secondsToTt(in.scale) - secondsToTt(to), to});
  }
  if (in.scale == TimeScale::TAI || in.scale == TimeScale::GPS) {
    // UTC = TAI - (TAI - UTC), the step looked up at the UTC it gives (a
    // first guess with the step in force at the TAI instant read as UTC), so
    // an instant at a leap second takes the new step exactly.
    const double taiSeconds = in.seconds + (in.scale == TimeScale::GPS ? kTaiMinusGpsSeconds : 0.0);
    const DataContext& data = context.data();
    const Epoch tai{in.mjdDay, taiSeconds, TimeScale::TAI};
    // An empty result means the instant lies before the table. The second lookup is then skipped
    // and the epoch is refused below.
    const std::optional<std::int32_t> guess = data.taiMinusUtc(tai.mjd());
    std::optional<std::int32_t> step =
        guess ? data.taiMinusUtc(Epoch{in.mjdDay, taiSeconds - *guess, TimeScale::UTC}.mjd()) : guess;
    if (!step) {
      throw KestaError(errc::kUtcBeforeLeapTable, "convertTime",
                       "the epoch lies before the first entry of the leap-second table");
    }
    // The epoch is now UTC. The recursive call takes the table path and cannot come back to this
    // branch.
    const Epoch utc = normalised({in.mjdDay, taiSeconds - *step, TimeScale::UTC});
    return to == TimeScale::UTC ? utc : convertOne(context, utc, to);
  }
  TimeScalesDS t;
  // Only UTC, UT1, TDB or TT reach this point, because TAI and GPS returned above. secondsToTt
  // therefore adds 0 here.
  DaySecond given{in.mjdDay, in.seconds + secondsToTt(in.scale)};
  switch (in.scale) {
    case TimeScale::UTC: t.utc = given; break;
    case TimeScale::UT1: t.ut1 = given; break;
    case TimeScale::TDB: t.tdb = given; break;
    default: t.tt = given; break;
  }
  ErrorHeap& heap = context.errorHeap();
  // The depth taken before the call lets throwIfPending single out the errors this conversion left
  // on the heap. If it returns without throwing, the generic refusal follows.
  const int depth = heap.depth();
  if (!convertTimeScalesDS(context.earthOrientation(), keywordOf(in.scale), t)) {
    throwIfPending(heap, "converting an epoch from " + std::string(timeScaleName(in.scale)) + " to " +
                             timeScaleName(to),
                   depth);
    refuse("convertTime", "the time-scale conversion failed");
  }
  DaySecond out;
  switch (to) {
    case TimeScale::UTC: out = t.utc; break;
    case TimeScale::UT1: out = t.ut1; break;
    case TimeScale::TDB: out = t.tdb; break;
    // The default branch covers TT, TAI and GPS targets. It subtracts the offset from TT, so a GPS
    // target subtracts 51.184 s.
    default: out = t.tt; out.sec -= secondsToTt(to); break;
  }
  return normalised({out.day, out.sec, to});
}

// The epoch in UTC (as it is when it already is UTC).
Epoch toUtc(RunContext& context, const Epoch& e) {
  return e.scale == TimeScale::UTC ? e : convertOne(context, e, TimeScale::UTC);
}

// ---- numerical prediction ----

TYPE_SATELLITE satelliteRecord(RunContext& context, const Satellite& s, std::size_t index) {
  // An unnamed satellite is named by its one-based position, so index 0 appears as "satellite 1"
  // in error texts.
  const std::string who = s.name.empty() ? "satellite " + std::to_string(index + 1) : "satellite '" + s.name + "'";
  const ClassicalElements& el = s.elements;
  const State6 elements{el.semiMajorAxisKm, el.eccentricity,         el.inclinationDeg,
                        el.raanDeg,         el.argumentOfPerigeeDeg, el.meanAnomalyDeg};
  for (double value : elements) {
    if (!std::isfinite(value)) refuse("predictNumerical", who + ": an element is not a finite number");
  }
  // An empty problem text means the orbit passed the check. Otherwise the text is appended to the
  // refusal, which gets the eccentricity error code.
  if (const std::string problem = ellipseProblem(elements); !problem.empty()) {
    refuse("predictNumerical", who + ": not an ellipse above the Earth's surface, " + problem,
           errc::kEccentricityOutOfRange);
  }
  const ForceModelSettings& f = s.forces;
  if (const std::string problem = gravityOrderProblem(f.gravityDegree); !problem.empty()) {
    refuse("predictNumerical", who + ": " + problem, errc::kGravityDegreeOrderInvalid);
  }
  for (double value : {f.dragCoefficient, f.dragAreaToMassM2Kg, f.f107, f.ap, f.reflectivity,
                       f.radiationAreaToMassM2Kg}) {
    if (!std::isfinite(value)) refuse("predictNumerical", who + ": a force parameter is not a finite number");
  }
  if (!finite(s.epoch)) refuse("predictNumerical", who + ": the epoch is not a finite number");
  SatInitOptions options;
  options.satNumber = static_cast<int>(index + 1);
  options.name = s.name;
  // The record is set to integrate in non-singular elements. copyStates converts its ephemeris
  // back from them.
  options.eleType = elementKindCode(ElementKind::kNonsingular);
  options.propagator = "numerical";
  options.Cd = f.dragCoefficient;
  options.amrDrag = f.dragAreaToMassM2Kg;
  options.F107 = f.f107;
  options.Ap = f.ap;
  options.reflectivity = f.reflectivity;
  options.amrSRP = f.radiationAreaToMassM2Kg;
  options.order = f.gravityDegree;
  // The switch order is tesseral terms, Moon, lunar tide, Sun, solar tide, radiation pressure,
  // drag, relativity. Each bool is stored as 0 or 1.
  options.forceSwitches = std::array<int, 8>{f.tesseralTerms, f.moon, f.lunarTide, f.sun,
                                             f.solarTide,     f.radiationPressure, f.drag, f.relativity};
  TYPE_SATELLITE record;
  // The record is initialised at the UTC form of the epoch, whatever scale the epoch was given in.
  record.sat_init(utcRecord(toUtc(context, s.epoch)), elements, options, discard());
  return record;
}

// Refuses epochs a prediction with these forces would read the planetary
// file outside its span at (the file's dates are TDB, taken as UTC + 69.184 s).
void checkSpan(const Data& data, const TYPE_SATELLITE& record, std::span<const TYPE_T> grid, std::size_t index) {
  // Force settings that never read the planetary file skip this check entirely.
  if (!readsPlanetaryEphemeris(record.forceSwitches)) return;
  const PlanetarySpan span = data.context()->planetarySpan();
  auto check = [&](const TYPE_T& t) {
    const double jd = t.mjd + kTtMinusUtcDays + 2400000.5;
    // The negated test also refuses a NaN date, which fails both comparisons.
    if (!(jd >= span.startJdTdb && jd <= span.endJdTdb)) {
      std::ostringstream text;
      text.precision(12);
      text << "satellite " << index + 1 << ": epoch MJD " << t.mjd
           << " (UTC) lies outside the span of the planetary ephemeris, JD " << span.startJdTdb << " to "
           << span.endJdTdb << " TDB";
      refuse("predictNumerical", text.str(), errc::kInvalidArguments);
    }
  };
  // Only the initial epoch and the two ends of the grid are tested. These bound a grid that runs
  // in one direction.
  check(record.initialEpoch);
  if (!grid.empty()) {
    check(grid.front());
    check(grid.back());
  }
}

// The satellite's ephemeris (non-singular elements, canonical units) as
// states in km and km/s, rows past its end NaN.
PredictionStatus copyStates(const TYPE_SATELLITE& record, std::size_t count, std::span<double> out) {
  // A record without an ephemeris gives have = 0, so all its rows are NaN and, when count > 0, the
  // status is Decayed.
  const std::size_t have = record.ephemeris ? std::min(record.ephemeris->size(), count) : 0;
  for (std::size_t k = 0; k < have; ++k) {
    // The same conversion as the ephemeris file of layout 2.
    const State6 pv = classicalToCartesian(nonsingularToClassical((*record.ephemeris)[k].state));
    double* row = out.data() + 6 * k;
    for (int c = 0; c < 3; ++c) row[c] = pv[c] * kKmPerEarthRadius;
    for (int c = 3; c < 6; ++c) row[c] = pv[c] * kKmSPerVelocityUnit;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(6 * have), out.begin() + static_cast<std::ptrdiff_t>(6 * count),
            kNaN);
  // Fewer ephemeris rows than requested epochs counts as Decayed. Rows from have onward were set
  // to NaN above.
  return have < count ? PredictionStatus::Decayed : PredictionStatus::Complete;
}

std::vector<TYPE_T> utcGrid(RunContext& context, std::span<const Epoch> epochs) {
  std::vector<TYPE_T> grid;
  grid.reserve(epochs.size());
  for (const Epoch& e : epochs) {
    if (!finite(e)) refuse("predictNumerical", "an output epoch is not a finite number");
    // Each epoch is converted to UTC separately, so the grid may mix scales and spacings.
    grid.push_back(utcRecord(toUtc(context, e)));
  }
  return grid;
}

// A stop inside a prediction (a data file the forces need) reaches the
// caller as a KestaError.
template <class Work>
void asLibraryErrors(const char* routine, Work&& work) {
  try {
    // A KestaError is rethrown unchanged, and a ProgramStop becomes a KestaError with the
    // invalid-arguments code. Any other exception passes through untouched.
    work();
  } catch (const KestaError&) {
    throw;
  } catch (const ProgramStop& stop) {
    throw KestaError(errc::kInvalidArguments, routine, stop.what());
  }
}

void predictList(const Data& data, std::span<const Satellite> satellites, std::span<const TYPE_T> grid,
                 unsigned threads, std::span<double> out, std::span<PredictionStatus> status, RunContext& context) {
  const std::size_t m = grid.size();
  // The sizes are checked before any record is built, so a wrong output size refuses the call
  // before any work is done.
  requireSize("predictNumerical", "the output array", out.size(), satellites.size() * m * 6);
  requireSize("predictNumerical", "the status array", status.size(), satellites.size());
  std::vector<TYPE_SATELLITE> records;
  records.reserve(satellites.size());
  // All records are built and checked before any integration. One bad satellite therefore refuses
  // the whole call, and out and status stay unwritten.
  for (std::size_t i = 0; i < satellites.size(); ++i) {
    records.push_back(satelliteRecord(context, satellites[i], i));
    checkSpan(data, records.back(), grid, i);
  }
  asLibraryErrors("predictNumerical", [&] {
    // One satellite with at most one thread is integrated on the caller's own context. Otherwise
    // predictSatellites runs the list on the shared data context with the requested thread count.
    if (records.size() == 1 && threads <= 1) {
      generateNumerical(records[0], grid, context);
    } else {
      predictSatellites(data.context(), records, grid, threads, discard());
    }
  });
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Each satellite owns a contiguous slice of m·6 doubles, starting at i·m·6.
    status[i] = copyStates(records[i], m, out.subspan(i * m * 6, m * 6));
  }
}

// ---- frames ----

struct NamedFrame {
  const char* name;
  FrameCode code;
};
// "TEME" and "TEMEofDate" name the same frame, and frameNames lists both spellings.
constexpr NamedFrame kFrames[] = {
    {"J2000", FrameCode::J2000},          {"WGS84", FrameCode::WGS84},
    {"TEME", FrameCode::TEMEofDate},      {"TEMEofDate", FrameCode::TEMEofDate},
    {"MeanOfDate", FrameCode::MeanOfDate}, {"CelestTrueOfDate", FrameCode::CelestTrueOfDate},
    {"TerreTrueOfDate", FrameCode::TerreTrueOfDate}, {"GCRF", FrameCode::GCRF},
    {"ITRF", FrameCode::ITRF},
};

FrameId frameNamed(std::string_view name) {
  const std::string wanted = lower(name);
  for (const NamedFrame& f : kFrames) {
    // The match ignores case, so "itrf" or "Gcrf" also match.
    if (lower(f.name) == wanted) return builtinFrame(f.code);
  }
  std::string known;
  // The refusal lists every name of the table, separated by commas.
  for (const NamedFrame& f : kFrames) known += std::string(known.empty() ? "" : ", ") + f.name;
  refuse("convertFrame", "unknown frame \"" + std::string(name) + "\" (known: " + known + ")");
}

}  // namespace

// ---- values ----

TimeScale timeScaleNamed(std::string_view name) {
  const std::string n = lower(name);
  if (n == "utc") return TimeScale::UTC;
  if (n == "tai") return TimeScale::TAI;
  // Each scale also accepts the aliases "tdt" and "gpst", matched without regard to case.
  if (n == "tt" || n == "tdt") return TimeScale::TT;
  if (n == "tdb") return TimeScale::TDB;
  if (n == "ut1") return TimeScale::UT1;
  if (n == "gps" || n == "gpst") return TimeScale::GPS;
  refuse("timeScaleNamed", "unknown time scale \"" + std::string(name) + "\" (known: UTC, TAI, TT, TDB, UT1, GPS)",
         errc::kUnknownTimeSystem);
}

const char* timeScaleName(TimeScale scale) noexcept {
  switch (scale) {
    case TimeScale::UTC: return "UTC";
    case TimeScale::TAI: return "TAI";
    case TimeScale::TT: return "TT";
    case TimeScale::TDB: return "TDB";
    case TimeScale::UT1: return "UT1";
    case TimeScale::GPS: return "GPS";
  }
  // This return is reached only by a value outside the six named scales.
  return "?";
}

double Epoch::mjd() const noexcept { return seconds * kDaysPerSecond + mjdDay; }

Epoch Epoch::fromMjd(double mjd, TimeScale scale) noexcept {
  // MJD 59274.75, for example, gives day 59274 and 64800 seconds.
  const double day = std::floor(mjd);
  return {day, (mjd - day) * kSecondsPerDay, scale};
}

Epoch Epoch::fromCalendar(int year, int month, int day, int hour, int minute, double second, TimeScale scale) {
  if (const std::string problem = calendarDateProblem(year, month, day, hour, minute, second); !problem.empty()) {
    refuse("Epoch::fromCalendar", "not a calendar date: " + problem);
  }
  // The day number and seconds as the programs form them from a date text.
  double mjdDay = 0.0;
  double seconds = 0.0;
  // For example, 12:30:15.5 gives 45015.5 seconds of the day.
  const double secondsOfDay = hour * 3600.0 + (minute * 60.0 + second);
  // date2MJD refuses the ten days missing from the Gregorian calendar change, and the message
  // names them.
  if (!date2MJD(year, month, day, secondsOfDay, mjdDay, seconds, discard())) {
    refuse("Epoch::fromCalendar", "not a calendar date: 1582-10-05 to 1582-10-14 do not exist");
  }
  return {mjdDay, seconds, scale};
}

ForceModelSettings ForceModelSettings::full(int degree) {
  ForceModelSettings s;
  s.gravityDegree = degree;
  // Every force switch is turned on; the other fields keep their defaults.
  s.tesseralTerms = s.moon = s.lunarTide = s.sun = s.solarTide = s.radiationPressure = s.drag = s.relativity = true;
  return s;
}

// ---- data ----

Data Data::open(const std::string& directory, const std::string& installedDirectory) {
  Data data;
  std::error_code error;
  if (!directory.empty()) {
    // A given directory gets a trailing slash, because file names are appended to it.
    data.directory_ = directory.back() == '/' ? directory : directory + "/";
    data.reason_ = "given";
  } else {
    const DataDirectoryChoice choice = chooseDataDirectory(std::getenv("KESTA_DATA_DIR"), installedDirectory);
    data.directory_ = choice.path;
    data.reason_ = describeDataDirectory(choice);
  }
  // This overload takes an error_code and does not throw, so a failed check is reported as a
  // missing directory.
  if (!std::filesystem::is_directory(data.directory_, error)) {
    const std::string why = directory.empty()
                                ? "no data directory: the working directory holds no KESTA/files/, KESTA_DATA_DIR "
                                  "is not set and no installed data were found"
                                : "the data directory does not exist";
    throw DataFileError(data.directory_, why, errc::kFileToOpenMissing);
  }
  // The DataContext is shared and const. Every call on this Data and its copies uses the same one,
  // which reads each table on first use.
  data.context_ = std::make_shared<const DataContext>(data.directory_);
  return data;
}

void Data::loadAll() const { context_->loadAll(); }

// ---- numerical prediction ----

std::vector<double> predictNumerical(const Data& data, const Satellite& satellite, const EpochGrid& grid,
                                     PredictionStatus* status) {
  std::vector<double> out(grid.count * 6);
  PredictionStatus result{};
  // Runs the list overload with one satellite and one thread; the caller may pass a null status.
  predictNumerical(data, std::span<const Satellite>(&satellite, 1), grid, 1, out,
                   std::span<PredictionStatus>(&result, 1));
  if (status) *status = result;
  return out;
}

void predictNumerical(const Data& data, std::span<const Satellite> satellites, const EpochGrid& grid,
                      unsigned threads, std::span<double> out, std::span<PredictionStatus> status) {
  RunContext context(data.context(), discard());
  if (!finite(grid.first) || !std::isfinite(grid.stepSeconds) || grid.stepSeconds == 0.0) {
    refuse("predictNumerical", "the epoch grid needs a finite first epoch and a finite step other than 0");
  }
  // The count must fit buildEpochGrid's int argument. The span (count − 1)·step must stay within
  // kMaxGridSpanSeconds.
  if (grid.count == 0 || grid.count > static_cast<std::size_t>(std::numeric_limits<int>::max() - 1) ||
      std::fabs(static_cast<double>(grid.count - 1) * grid.stepSeconds) > kMaxGridSpanSeconds) {
    refuse("predictNumerical", "the epoch grid must hold at least one epoch and span at most 1000 years");
  }
  // The grid as the programs form theirs: seconds added to the first epoch's day.
  const std::vector<TYPE_T> epochs =
      buildEpochGrid(utcRecord(toUtc(context, grid.first)), grid.stepSeconds, static_cast<int>(grid.count));
  predictList(data, satellites, epochs, threads, out, status, context);
}

void predictNumerical(const Data& data, const Satellite& satellite, std::span<const Epoch> epochs,
                      std::span<double> out, PredictionStatus* status) {
  RunContext context(data.context(), discard());
  const std::vector<TYPE_T> grid = utcGrid(context, epochs);
  PredictionStatus result{};
  predictList(data, std::span<const Satellite>(&satellite, 1), grid, 1, out, std::span<PredictionStatus>(&result, 1),
              context);
  if (status) *status = result;
}

void predictNumerical(const Data& data, std::span<const Satellite> satellites, std::span<const Epoch> epochs,
                      unsigned threads, std::span<double> out, std::span<PredictionStatus> status) {
  RunContext context(data.context(), discard());
  const std::vector<TYPE_T> grid = utcGrid(context, epochs);
  predictList(data, satellites, grid, threads, out, status, context);
}

// ---- catalogue ----

Catalogue Catalogue::readFile(const std::string& fileName, std::ostream* warnings) {
  // Without a warnings stream, the reader's warnings are discarded.
  tle::TleOptions options(warnings ? *warnings : discard());
  auto records = std::make_shared<Records>();
  records->records = tle::readTleFile(fileName, options);
  // An unusable file is reported as a DataFileError naming the file. Unusable text is refused with
  // an argument error instead.
  if (records->records.empty()) throw DataFileError(fileName, "holds no usable two-line element set");
  Catalogue c;
  c.records_ = std::move(records);
  return c;
}

Catalogue Catalogue::fromText(std::string_view text, std::ostream* warnings) {
  tle::TleOptions options(warnings ? *warnings : discard());
  std::istringstream in{std::string(text)};
  auto records = std::make_shared<Records>();
  records->records = tle::readTleStream(in, options);
  if (records->records.empty()) refuse("Catalogue::fromText", "the text holds no usable two-line element set");
  Catalogue c;
  c.records_ = std::move(records);
  return c;
}

// A default-constructed Catalogue, which has no records, has size 0.
std::size_t Catalogue::size() const noexcept { return records_ ? records_->records.size() : 0; }
// at() throws std::out_of_range for an index at or past size().
std::int32_t Catalogue::catalogueNumber(std::size_t i) const { return records_->records.at(i).satNum; }
std::string Catalogue::name(std::size_t i) const {
  std::string n = records_->records.at(i).name;
  while (!n.empty() && (n.back() == ' ' || n.back() == '\r')) n.pop_back();
  return n;
}
Epoch Catalogue::epoch(std::size_t i) const {
  const tle::TYPE_TLE& r = records_->records.at(i);
  // Subtracting 2400000.5 turns the Julian day into the MJD day. A fraction of 0.5, for example,
  // becomes 43200 seconds.
  return {r.jdEpoch - 2400000.5, r.jdEpochFrac * kSecondsPerDay, TimeScale::UTC};
}
std::string Catalogue::line1(std::size_t i) const { return records_->records.at(i).line1; }
std::string Catalogue::line2(std::size_t i) const { return records_->records.at(i).line2; }

void sgp4Catalogue(const Data& data, const Catalogue& catalogue, std::span<const double> times, Sgp4Times timeKind,
                   const Sgp4Settings& settings, std::span<double> out, std::span<Sgp4Status> status) {
  const std::size_t n = catalogue.size();
  const std::size_t m = times.size();
  requireSize("sgp4Catalogue", "the output array", out.size(), n * m * 6);
  requireSize("sgp4Catalogue", "the status array", status.size(), n);
  // The frame names "TEME", "TEMEofDate" and "J2000" are accepted in any letter case.
  const std::string frameName = lower(settings.frame);
  tle::TleFrame frame = tle::TleFrame::Teme;
  if (frameName == "j2000") {
    frame = tle::TleFrame::J2000;
  } else if (frameName != "teme" && frameName != "temeofdate") {
    refuse("sgp4Catalogue", "unknown frame \"" + settings.frame + "\" for SGP4 states (known: TEME, J2000)");
  }
  if (settings.gravity != 72 && settings.gravity != 721 && settings.gravity != 84) {
    refuse("sgp4Catalogue", "unknown gravity set " + std::to_string(settings.gravity) + " (known: 72, 721, 84)");
  }
  for (double t : times) {
    if (!std::isfinite(t)) refuse("sgp4Catalogue", "a time is not a finite number");
    // The prediction tells MJDs from days by their size.
    if ((timeKind == Sgp4Times::MjdUtc) != (std::fabs(t) > 1.0e4)) {
      refuse("sgp4Catalogue", timeKind == Sgp4Times::MjdUtc
                                  ? "an MJD (UTC) time is not above 10000"
                                  : "a time since epoch is 10000 days or more");
    }
  }
  // An empty catalogue or time list returns only after every check, with nothing written.
  if (n == 0 || m == 0) return;

  tle::TlePredictionSettings prediction;
  prediction.gravitySet = settings.gravity;
  prediction.data = data.context();
  prediction.progress = false;

  // With MJD times every object uses the same instants: one rotation per time.
  std::vector<Mat3> rotations;
  // MJD times give the same instants for every object, so the rotations are shared. With days
  // since epoch, each worker builds its own rotation below.
  if (frame == tle::TleFrame::J2000 && timeKind == Sgp4Times::MjdUtc) {
    const auto rotation = tle::frameCellTemeToJ2000(data.context());
    rotations.reserve(m);
    for (double t : times) rotations.push_back(rotation->rotation(t));
  }
  const auto& records = catalogue.records().records;
  // A thread count of 0 means one per hardware thread, at least 1. The count is then capped at the
  // number of objects: 5 objects with 8 threads use 5.
  unsigned threads = settings.threads == 0 ? std::max(1u, std::thread::hardware_concurrency()) : settings.threads;
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, n));
  constexpr std::size_t kBlock = 16;
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      std::unique_ptr<tle::TemeToJ2000> rotation;
      if (frame == tle::TleFrame::J2000 && rotations.empty()) rotation = tle::frameCellTemeToJ2000(data.context());
      // One record and its ephemeris storage per worker, reused for every object.
      tle::TYPE_TLE record;
      std::vector<tle::TleEphColumn> storage;
      std::string log;
      for (;;) {
        // Workers take blocks of 16 indices from the shared counter. With 40 objects, the blocks
        // start at 0, 16 and 32, and the last covers indices 32 to 39.
        const std::size_t begin = next.fetch_add(kBlock, std::memory_order_relaxed);
        if (begin >= n) break;
        for (std::size_t i = begin; i < std::min(n, begin + kBlock); ++i) {
          // Each object is copied into the worker's own record. Storage left by the previous
          // object is moved in, so its allocation is reused.
          record = records[i];
          record.eph.emplace(std::move(storage));
          log.clear();
          const tle::RecordOutcome outcome =
              tle::predictRecord(record, times, frame, prediction, rotations.empty() ? nullptr : &rotations,
                                 rotation.get(), log);
          // Every outcome other than Ok and InitFailed is reported as PropagationFailed.
          status[i] = outcome == tle::RecordOutcome::Ok          ? Sgp4Status::Ok
                      : outcome == tle::RecordOutcome::InitFailed ? Sgp4Status::InitFailed
                                                                   : Sgp4Status::PropagationFailed;
          double* rows = out.data() + i * m * 6;
          const auto& eph = *record.eph;
          for (std::size_t j = 0; j < m; ++j) {
            // Invalid columns hold NaN, which the products keep.
            for (int k = 0; k < 3; ++k) rows[6 * j + static_cast<std::size_t>(k)] = eph[j][1 + k] * kKmPerEarthRadius;
            for (int k = 3; k < 6; ++k) rows[6 * j + static_cast<std::size_t>(k)] = eph[j][1 + k] * kKmSPerVelocityUnit;
          }
          // The columns go back into storage for the worker's next object.
          storage = std::move(*record.eph);
        }
      }
    } catch (...) {
      // Setting the counter to n makes every other worker stop after its current object. Only the
      // first exception is kept.
      next.store(n, std::memory_order_relaxed);
      const std::lock_guard<std::mutex> lock(failureMutex);
      if (!failure) failure = std::current_exception();
    }
  };
  if (threads <= 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    // The calling thread works too, so threads − 1 extra threads are started.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& th : pool) th.join();
  }
  // The first failure is rethrown only after all workers have joined. Objects already handled keep
  // their written rows.
  if (failure) std::rethrow_exception(failure);
}

// ---- time and frames ----

void convertTime(const Data& data, std::span<const Epoch> in, TimeScale to, std::span<Epoch> out) {
  // The sizes must match exactly. Converting in place with the same span is allowed, because each
  // element depends only on its own input.
  if (out.size() != in.size()) {
    refuse("convertTime", "the output holds " + std::to_string(out.size()) + " epochs for " +
                              std::to_string(in.size()) + " given");
  }
  RunContext context(data.context(), discard());
  for (std::size_t i = 0; i < in.size(); ++i) out[i] = convertOne(context, in[i], to);
}

Epoch convertTime(const Data& data, const Epoch& epoch, TimeScale to) {
  Epoch out;
  convertTime(data, std::span<const Epoch>(&epoch, 1), to, std::span<Epoch>(&out, 1));
  return out;
}

void convertFrame(const Data& data, std::span<const double> statesKm, std::span<const Epoch> epochs,
                  std::string_view from, std::string_view to, std::span<double> out) {
  // Both frame names are resolved first, so an unknown name is refused before the sizes are
  // checked.
  const FrameId source = frameNamed(from);
  const FrameId target = frameNamed(to);
  if (statesKm.size() % 6 != 0) refuse("convertFrame", "the states are not rows of six numbers");
  const std::size_t n = statesKm.size() / 6;
  requireSize("convertFrame", "the output array", out.size(), statesKm.size());
  // One epoch serves all states, or there is one epoch per state. Zero epochs are refused unless
  // there are no states, in which case n is 0.
  if (epochs.size() != 1 && epochs.size() != n) {
    refuse("convertFrame", "give one epoch for all states or one per state, not " + std::to_string(epochs.size()) +
                               " for " + std::to_string(n));
  }
  for (double v : statesKm) {
    if (!std::isfinite(v)) refuse("convertFrame", "a state component is not a finite number");
  }
  RunContext context(data.context(), discard());
  FrameConversions conversions(context);
  ErrorHeap& heap = context.errorHeap();
  TimeScales t;
  // Results go to a separate buffer so that out may be the input span.
  std::vector<double> result(statesKm.size());  // out may be the input
  for (std::size_t i = 0; i < n; ++i) {
    // The time scales are recomputed only when the epoch changes. With a single epoch they are
    // computed once, for the first state.
    if (i == 0 || epochs.size() > 1) {
      const Epoch utc = toUtc(context, epochs[epochs.size() > 1 ? i : 0]);
      t = TimeScales{};
      t.utc = utc.mjd();
      const int depth = heap.depth();
      if (!convertTimeScales(context.earthOrientation(), "utc", t)) {
        throwIfPending(heap, "convertFrame", depth);
        refuse("convertFrame", "the time-scale conversion failed");
      }
    }
    const double* s = statesKm.data() + 6 * i;
    const Vec3 r{s[0], s[1], s[2]};
    const Vec3 v{s[3], s[4], s[5]};
    Vec3 r2{}, v2{};
    const int depth = heap.depth();
    if (!conversions.convertFramePV(t, source, target, r, v, r2, v2)) {
      throwIfPending(heap, "converting a state from " + std::string(from) + " to " + std::string(to), depth);
      refuse("convertFrame", "the frame conversion failed");
    }
    for (int k = 0; k < 3; ++k) {
      result[6 * i + static_cast<std::size_t>(k)] = r2[k];
      result[6 * i + 3 + static_cast<std::size_t>(k)] = v2[k];
    }
  }
  std::copy(result.begin(), result.end(), out.begin());
}

StateKm convertFrame(const Data& data, const StateKm& state, const Epoch& epoch, std::string_view to) {
  const double in[6] = {state.positionKm[0],  state.positionKm[1],  state.positionKm[2],
                        state.velocityKmS[0], state.velocityKmS[1], state.velocityKmS[2]};
  double result[6];
  convertFrame(data, in, std::span<const Epoch>(&epoch, 1), state.frame, to, result);
  StateKm s;
  s.positionKm = {result[0], result[1], result[2]};
  s.velocityKmS = {result[3], result[4], result[5]};
  // The frame is named by builtinFrame's name for the target, not by the caller's spelling.
  s.frame = frameNamed(to).name;
  return s;
}

std::vector<std::string> frameNames() {
  std::vector<std::string> names;
  for (const NamedFrame& f : kFrames) names.emplace_back(f.name);
  return names;
}

// ---- observations ----

std::size_t observationValueCount(int type) {
  // The valid range of types comes from the observation-type table.
  const ObservationTypeDescriptor* descriptor = findObservationType(type);
  if (descriptor == nullptr) {
    refuse("observationValueCount", "unknown observation type " + std::to_string(type) + " (known: 11 to 17)");
  }
  return static_cast<std::size_t>(descriptor->componentCount);
}

std::size_t observeFromStation(const Data& data, const Satellite& satellite, const Station& station, int type,
                               const EpochGrid& grid, double minElevationDeg, std::span<double> out,
                               std::span<std::uint8_t> visible) {
  // An unknown type is refused first. A type describing the satellite's own state is refused next,
  // since it needs no station.
  const std::size_t k = observationValueCount(type);
  const ObservationTypeDescriptor& descriptor = observationType(type);
  if (descriptor.ownState) {
    refuse("observeFromStation", "observation type " + std::to_string(type) +
                                     " is the satellite's own state, seen from no station (use predictNumerical)");
  }
  // A NaN latitude fails isfinite before the ±90° test is reached.
  if (!std::isfinite(station.longitudeDeg) || !std::isfinite(station.latitudeDeg) || !std::isfinite(station.heightM) ||
      std::fabs(station.latitudeDeg) > 90.0 || !std::isfinite(minElevationDeg)) {
    refuse("observeFromStation", "the station needs finite coordinates with a latitude within +-90 degrees");
  }
  requireSize("observeFromStation", "the output array", out.size(), grid.count * k);
  requireSize("observeFromStation", "the visibility array", visible.size(), grid.count);
  RunContext context(data.context(), discard());
  if (!finite(grid.first) || !std::isfinite(grid.stepSeconds) || grid.stepSeconds == 0.0 || grid.count == 0 ||
      grid.count > static_cast<std::size_t>(std::numeric_limits<int>::max() - 1)) {
    refuse("observeFromStation", "the epoch grid needs a finite first epoch, a finite step other than 0 and epochs");
  }
  const std::vector<TYPE_T> epochs =
      buildEpochGrid(utcRecord(toUtc(context, grid.first)), grid.stepSeconds, static_cast<int>(grid.count));
  // Index 0 makes an unnamed satellite appear as "satellite 1" in error texts.
  TYPE_SATELLITE record = satelliteRecord(context, satellite, 0);
  checkSpan(data, record, epochs, 0);
  asLibraryErrors("observeFromStation", [&] { generateNumerical(record, epochs, context); });
  // Epochs past the ephemeris's last row are never visited, so they stay NaN and invisible.
  const std::size_t predicted = record.ephemeris ? record.ephemeris->size() : 0;

  TYPE_STATION observer;
  observer.longitude = station.longitudeDeg;
  observer.latitude = station.latitudeDeg;
  observer.altitude = station.heightM;
  observer.geodeticToFixed();
  // Out and visible are cleared first, so any epoch skipped below reads as NaN and not visible.
  std::fill(out.begin(), out.end(), kNaN);
  std::fill(visible.begin(), visible.end(), std::uint8_t{0});
  std::size_t seen = 0;
  std::array<double, kMaxValuesPerEpoch> values{};
  for (std::size_t j = 0; j < predicted && j < epochs.size(); ++j) {
    const TYPE_T& t = epochs[j];
    const State6 sat = record.getPVCartesian(t, discard());
    const State6 site = inertialStationState(t.mjd, observer.fixedPosition, context);
    const Mat3 m = context.inertialToFixed(t.mjd);
    Vec3 satFixed{};
    // The satellite position is rotated into the Earth-fixed frame with the inertial-to-fixed
    // matrix of the same instant.
    for (int r = 0; r < 3; ++r) satFixed[r] = m[r][0] * sat[0] + m[r][1] * sat[1] + m[r][2] * sat[2];
    values.fill(0.0);
    // The mask as a scenario applies it, from the given elevation.
    if (!stationObservationValues(type, sat, site, satFixed, observer, true, minElevationDeg * kRadiansPerDegree,
                                  values)) {
      // The minimum elevation is given in degrees and converted to radians. A false result leaves
      // the epoch as NaN and not visible.
      continue;
    }
    for (std::size_t c = 0; c < k; ++c) {
      // Each value is converted from canonical units into the file units of its component's
      // quantity.
      out[j * k + c] = canonicalToFileUnits(descriptor.components[c].quantity, values[c]);
    }
    visible[j] = 1;
    ++seen;
  }
  // Returns the number of visible epochs.
  return seen;
}

// ---- scenarios ----

namespace {

// Runs `work` on a run context whose console is collected and returned; a
// refusal of the run (a stop with its lines on the console or the error
// stream) becomes a KestaError carrying those lines.
template <class Work>
std::string collectRun(const Data& data, const char* routine, Work&& work) {
  std::ostringstream console;
  std::ostringstream errors;
  RunContext context(data.context(), console);
  try {
    // The run writes its console lines to a collected string, and its refusal text to a separate
    // errors stream.
    work(context, errors);
  } catch (const ProgramStop& stop) {
    std::string text = errors.str();
    // The errors stream text is preferred, with the stop's message as fallback. Leading spaces and
    // trailing spaces and newlines are trimmed before the text is rethrown.
    if (text.empty()) text = stop.what();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    throw KestaError(errc::kInvalidArguments, routine, text);
  }
  // On success, the collected console text is returned.
  return console.str();
}

RunFolders runFolders(const ScenarioFolders& folders) {
  RunFolders f;
  // Empty paths are left empty; any other path gets a trailing slash.
  auto slash = [](std::string p) { return p.empty() || p.back() == '/' ? p : p + "/"; };
  f.inputDirectory = slash(folders.input);
  f.outputDirectory = slash(folders.output);
  return f;
}

}  // namespace

std::string simulateObservations(const Data& data, const ScenarioFolders& folders) {
  return collectRun(data, "simulateObservations", [&](RunContext& context, std::ostream& errors) {
    runObservationSimulation(context, runFolders(folders), false, errors);
  });
}

std::string determineOrbits(const Data& data, const ScenarioFolders& folders) {
  return collectRun(data, "determineOrbits", [&](RunContext& context, std::ostream&) {
    runOrbitDetermination(context, runFolders(folders));
  });
}

std::string determineOrbits(const Data& data, const ScenarioFolders& folders,
                            std::span<const AccessObservations> observations) {
  return collectRun(data, "determineOrbits", [&](RunContext& context, std::ostream&) {
    // Given observations are turned into the run's own rows: each epoch is converted to a UTC
    // record and the flat values are copied as they are.
    std::vector<GivenObservations> given;
    given.reserve(observations.size());
    for (const AccessObservations& a : observations) {
      GivenObservations& g = given.emplace_back();
      g.access = a.access;
      g.obsType = a.type;
      g.rows.epochs.reserve(a.epochs.size());
      for (const Epoch& e : a.epochs) {
        // A non-finite epoch refuses the whole run before orbit determination starts, naming its
        // access.
        if (!finite(e)) {
          refuse("determineOrbits", "an epoch of the observations given for access " + std::to_string(a.access) +
                                        " is not a finite number");
        }
        g.rows.epochs.push_back(utcRecord(toUtc(context, e)));
      }
      g.rows.values = a.values;
    }
    // The converted observations are passed to the run together with the scenario folders.
    runOrbitDetermination(context, runFolders(folders), context.console(), given);
  });
}

}  // namespace kesta::api
