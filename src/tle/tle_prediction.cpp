#include "kesta/tle/tle_prediction.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "kesta/context/data_context.h"
#include "kesta/core/constants.h"
#include "kesta/core/elements.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/progress.h"
#include "kesta/core/stop.h"
#include "kesta/tle/sgp4_batch.h"
#include "kesta/tle/sgp4_driver.h"
#include "kesta/tle/tle_lines.h"

namespace kesta::tle {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDaysPerMinute = 0.0006944444444444445;
constexpr double kMaxRadiusKm = 500000.0;  // plausibility bounds of a state
constexpr double kMaxSpeedKmS = 80.0;
constexpr std::int32_t kSgp4FailureMarker = 1101;

// "2000-06-27 18:50:19.734 UTC": the calendar date and time of a UTC MJD,
// rounded to the millisecond first so that a time never reads hh:mm:60.
std::string utcText(double mjdUtc) {
  if (!std::isfinite(mjdUtc)) return "(no time)";
  double day = std::floor(mjdUtc);
  double ms = std::round((mjdUtc - day) * 86400000.0);
  if (ms >= 86400000.0) {
    day += 1.0;
    ms -= 86400000.0;
  }
  const CalendarTime date = jd2ymdhms(day + 2400000.5, 0.0);
  const long long t = static_cast<long long>(ms);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02lld:%02lld:%02lld.%03lld UTC", date.year % 10000, date.month,
                date.day, t / 3600000, (t / 60000) % 60, (t / 1000) % 60, t % 1000);
  return text;
}

// A warning about one time of a record: the time as a UTC date and as
// minutes from the record's epoch.
void warnAt(std::string& log, const std::string& what, std::int32_t satNum, double mjdUtc, double minutesFromEpoch) {
  char minutes[40];
  std::snprintf(minutes, sizeof minutes, "%.3f", minutesFromEpoch);
  log += " WARNING: object " + std::to_string(satNum) + " at " + utcText(mjdUtc) + " (" + minutes +
         " min from its epoch): " + what + ". @TLE_orbitPrediction\n";
}

Vec3 rotate(const Mat3& m, const Vec3& v) noexcept {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

std::unique_ptr<TemeToJ2000> makeRotation(const TlePredictionSettings& s,
                                          const std::shared_ptr<const DataContext>& data) {
  return s.rotation ? s.rotation() : frameCellTemeToJ2000(data);
}

// Closes a written file and reports a failed write (a full disk shows only
// when the buffer is flushed).
void finishWrite(std::ofstream& out, const std::string& fileName) {
  out.close();
  if (out.fail()) throw OutputFileError(fileName, "write failed");
}

// Where a catalogue-wide file of the run goes: "<outputDir><name>" for the
// whole catalogue; for a shard its shard file, opened under a temporary name
// ("....part") and renamed by close() once complete, so that a shard file
// that exists is whole (a killed shard leaves none to merge).
class CatalogueFile {
 public:
  CatalogueFile(const TleOptions& options, const char* name, const TlePredictionSettings& settings)
      : shard_(settings.shard ? &*settings.shard : nullptr),
        fileName_(options.outputDir + (shard_ ? shardFileName(name, shard_->shard) : std::string(name))),
        writtenName_(shard_ ? fileName_ + ".part" : fileName_) {}

  const std::string& fileName() const { return fileName_; }
  // Opens the file (truncated); OutputFileError when it cannot be.
  std::ofstream& open() {
    out_.open(writtenName_, std::ios::out | std::ios::trunc);
    if (!out_) throw OutputFileError(fileName_, "cannot be opened for writing");
    return out_;
  }
  // The line of record i of the call: for a shard preceded by the record's
  // position in the catalogue and a tab.
  void writeRecordLine(std::size_t i, const std::string& line) {
    if (shard_) out_ << shard_->positions.at(i) << '\t';
    out_ << line << '\n';
  }
  // Closes the file, reports a failed write, and gives a shard file its name.
  void close() {
    finishWrite(out_, fileName_);
    if (writtenName_ != fileName_) {
      std::error_code error;
      std::filesystem::rename(writtenName_, fileName_, error);
      if (error) {
        throw OutputFileError(fileName_, "cannot be renamed from " + writtenName_ + " (" + error.message() + ")");
      }
    }
  }

 private:
  const TleCatalogueShard* shard_;
  std::string fileName_;
  std::string writtenName_;
  std::ofstream out_;
};

}  // namespace

std::vector<std::string> tleFileStems(const std::vector<TYPE_TLE>& records, std::size_t count) {
  std::vector<std::string> stems;
  stems.reserve(std::min(count, records.size()));
  std::map<std::int32_t, int> seen;
  for (std::size_t i = 0; i < count && i < records.size(); ++i) {
    const int occurrence = ++seen[records[i].satNum];
    char stem[32];
    if (occurrence == 1) {
      std::snprintf(stem, sizeof stem, "%05d", static_cast<int>(records[i].satNum));
    } else {
      std::snprintf(stem, sizeof stem, "%05d_%d", static_cast<int>(records[i].satNum), occurrence);
    }
    stems.emplace_back(stem);
  }
  return stems;
}

TleCatalogueShard catalogueShard(const std::vector<TYPE_TLE>& catalogue, const Shard& shard) {
  TleCatalogueShard part;
  part.shard = shard;
  const std::vector<std::string> stems = tleFileStems(catalogue, catalogue.size());
  part.positions.reserve(shard.sizeOf(catalogue.size()));
  part.fileStems.reserve(shard.sizeOf(catalogue.size()));
  for (std::size_t i = shard.index; i < catalogue.size(); i += shard.count) {
    part.positions.push_back(i);
    part.fileStems.push_back(stems[i]);
  }
  return part;
}

std::shared_ptr<const DataContext> predictionData(const TlePredictionSettings& settings) {
  return settings.data ? settings.data : std::make_shared<const DataContext>();
}

namespace {

// True when the ephemeris file's text of a column could depend on rounding
// below what the vector and the scalar SGP4 agree to: a position (printed
// in km to 1e-5) within 0.02 of a unit of its last digit from a rounding
// midpoint (0.2 um; the two models differ by at most 0.13 um, far from
// epoch), or a velocity (km/s to 1e-10) within 0.01 of a unit (1e-12 km/s;
// they differ by at most 3e-14 km/s, mostly by an ulp). By these margins
// about one state in six is computed twice.
bool nearRoundingMidpoint(const TleEphColumn& c) noexcept {
  auto near = [](double printed, double scale, double margin) {
    const double t = std::fabs(printed) * scale;
    return std::fabs(t - std::floor(t) - 0.5) < margin;
  };
  for (int k = 1; k <= 3; ++k) {
    if (near(c[k] * kKmPerEarthRadius, 1.0e5, 0.02)) return true;
  }
  for (int k = 4; k <= 6; ++k) {
    if (near(c[k] * kKmSPerVelocityUnit, 1.0e10, 0.01)) return true;
  }
  return false;
}

// predictRecord; with exactText a column whose printed text could differ
// between the vector and the scalar model (nearRoundingMidpoint) is
// computed again by the scalar model, so the ephemeris files are those of
// the scalar model byte for byte.
RecordOutcome predictRecordColumns(TYPE_TLE& record, std::span<const double> times, TleFrame frame,
                                   const TlePredictionSettings& settings, const std::vector<Mat3>* rotations,
                                   TemeToJ2000* rotation, std::string& log, bool fromLines, bool exactText) {
  const std::size_t m = times.size();
  // An ephemeris already present keeps its storage (the catalogue run
  // reserves it in the calling thread, see TLE_orbitPrediction).
  if (!record.eph) record.eph.emplace();
  record.eph->assign(m, TleEphColumn{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN});
  record.ephKind = frame == TleFrame::Teme ? 2 : 1;
  record.ephValidColumns = 0;
  auto& eph = *record.eph;
  // The epoch as an MJD, formed without adding the fraction to the whole
  // Julian Date first (that sum rounds to about 20 us).
  const double epochMjd = (record.jdEpoch - 2400000.5) + record.jdEpochFrac;
  const bool mjdTimes = m > 0 && std::fabs(times[0]) > 1.0e4;
  // Minutes since epoch of column j.
  auto tsince = [&](std::size_t j) { return mjdTimes ? (times[j] - epochMjd) * 1440.0 : times[j] * 1440.0; };
  for (std::size_t j = 0; j < m; ++j) eph[j][0] = epochMjd + tsince(j) * kDaysPerMinute;

  Sgp4 model;
  Sgp4Error error;
  try {
    Sgp4Elements elements;
    if (fromLines) {
      elements = sgp4ElementsFromFields(parseTleLines(record.line1, record.line2));
    } else {
      elements.epochDaysFrom1950 = record.jdEpoch + record.jdEpochFrac - 2433281.5;
      elements.bstar = record.bstar;
      elements.ndot = record.ndot;
      elements.nddot = record.nddot;
      elements.ecc = record.ecc;
      elements.argpRad = record.argp;
      elements.inclRad = record.incl;
      elements.meanAnomalyRad = record.meanAnomaly;
      elements.meanMotionRadMin = record.meanMotion;
      elements.raanRad = record.raan;
    }
    error = model.init(elements, settings.gravitySet, settings.mode);
  } catch (const TleFormatError& e) {
    log += " WARNING: object " + std::to_string(record.satNum) + ": cannot read the element lines (" + e.what() +
           "); not predicted. @TLE_orbitPrediction\n";
    return RecordOutcome::InitFailed;
  }
  if (error != Sgp4Error::None) {
    log += " WARNING: object " + std::to_string(record.satNum) + ": SGP4 cannot start from its elements, error " +
           std::to_string(static_cast<int>(error)) + " (" + sgp4ErrorText(error) +
           "); not predicted. @TLE_orbitPrediction\n";
    return RecordOutcome::InitFailed;
  }

  // The states at every time at once through the vector SGP4 (several times
  // per register for a near-Earth object), then checked time by time in
  // order: the first failure ends the ephemeris as a time-by-time run would.
  // The buffers belong to the thread and keep their storage between records.
  thread_local std::vector<double> minutes;
  thread_local std::vector<Vec3> positions, velocities;
  thread_local std::vector<Sgp4Error> errors;
  if (settings.vectorSgp4) {
    minutes.resize(m);
    positions.resize(m);
    velocities.resize(m);
    errors.resize(m);
    for (std::size_t j = 0; j < m; ++j) minutes[j] = tsince(j);
    propagateTimes(model, minutes, positions, velocities, errors);
  }
  for (std::size_t j = 0; j < m; ++j) {
    Vec3 r, v;
    Sgp4Error failure;
    if (settings.vectorSgp4) {
      r = positions[j];
      v = velocities[j];
      failure = errors[j];
    } else {
      failure = model.propagate(tsince(j), r, v);
    }
    if (failure != Sgp4Error::None) {
      warnAt(log,
             "SGP4 error " + std::to_string(static_cast<int>(failure)) + " (" + sgp4ErrorText(failure) +
                 "); its later times are left out",
             record.satNum, eph[j][0], tsince(j));
      return RecordOutcome::PropagationFailed;
    }
    const double rNorm = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double vNorm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(rNorm < kMaxRadiusKm) || !(vNorm < kMaxSpeedKmS)) {
      char state[96];
      std::snprintf(state, sizeof state, "implausible state (|r| = %.6g km, |v| = %.6g km/s)", rNorm, vNorm);
      warnAt(log, std::string(state) + "; its later times are left out", record.satNum, eph[j][0], tsince(j));
      return RecordOutcome::PropagationFailed;
    }
    if (frame == TleFrame::J2000) {
      const Mat3 rot = rotations != nullptr ? (*rotations)[j] : rotation->rotation(eph[j][0]);
      r = rotate(rot, r);
      v = rotate(rot, v);
    }
    auto& c = eph[j];
    for (int k = 0; k < 3; ++k) {
      c[1 + k] = r[k] * kEarthRadiiPerKm;
      c[4 + k] = v[k] * kVelocityUnitsPerKmS;
    }
    if (exactText && settings.vectorSgp4 && nearRoundingMidpoint(c)) {
      // The scalar model succeeds here too: the two differ by rounding only,
      // far below the plausibility bounds.
      (void)model.propagate(tsince(j), r, v);
      if (frame == TleFrame::J2000) {
        const Mat3 rot = rotations != nullptr ? (*rotations)[j] : rotation->rotation(eph[j][0]);
        r = rotate(rot, r);
        v = rotate(rot, v);
      }
      for (int k = 0; k < 3; ++k) {
        c[1 + k] = r[k] * kEarthRadiiPerKm;
        c[4 + k] = v[k] * kVelocityUnitsPerKmS;
      }
    }
    ++record.ephValidColumns;
  }
  return RecordOutcome::Ok;
}

}  // namespace

RecordOutcome predictRecord(TYPE_TLE& record, std::span<const double> times, TleFrame frame,
                            const TlePredictionSettings& settings, const std::vector<Mat3>* rotations,
                            TemeToJ2000* rotation, std::string& log, bool fromLines) {
  return predictRecordColumns(record, times, frame, settings, rotations, rotation, log, fromLines, false);
}

TlePredictionResult TLE_orbitPrediction(std::int32_t count, std::vector<TYPE_TLE>& records,
                                        std::span<const double> times, std::int32_t frame, bool save,
                                        bool release, const TleOptions& options,
                                        const TlePredictionSettings& settings) {
  if (frame != 1 && frame != 2) {
    throw std::invalid_argument("TLE_orbitPrediction: frame choice " + std::to_string(frame) +
                                " is neither 1 (J2000) nor 2 (TEME)");
  }
  (void)gravityConstants(settings.gravitySet);
  const TleFrame tleFrame = static_cast<TleFrame>(frame);
  // One data context for every worker; each makes its own rotation over it.
  const std::shared_ptr<const DataContext> data = predictionData(settings);
  if (save) {
    const std::string folder = options.outputDir + "ephTLE";
    if (!std::filesystem::is_directory(folder)) {
      throw OutputFileError(folder + "/", "the output folder does not exist");
    }
  }
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), records.size());
  if (settings.shard && (settings.shard->positions.size() < n || settings.shard->fileStems.size() < n)) {
    throw std::invalid_argument("TLE_orbitPrediction: the shard names fewer records than the call predicts");
  }
  TlePredictionResult result;

  // With MJD times every record uses the same instants: one rotation per time.
  std::vector<Mat3> rotations;
  const bool mjdTimes = !times.empty() && std::fabs(times[0]) > 1.0e4;
  if (tleFrame == TleFrame::J2000 && mjdTimes && n > 0) {
    auto rotation = makeRotation(settings, data);
    rotations.reserve(times.size());
    for (double t : times) rotations.push_back(rotation->rotation(t));
  }

  std::unique_ptr<Sgp4ScratchFile> scratch;
  if (!settings.scratchPath.empty()) scratch = std::make_unique<Sgp4ScratchFile>(settings.scratchPath);

  // Without release every ephemeris outlives the call: reserve its storage
  // here, in the calling thread (an ephemeris from an earlier call keeps
  // its own), so the workers only fill it. Memory the caller freed earlier
  // is then reused whatever the number of threads, instead of each worker
  // drawing fresh pages (a page fault each when first written).
  if (!release) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!records[i].eph) records[i].eph.emplace();
      records[i].eph->reserve(times.size());
    }
  }

  std::vector<std::string> logs(n);
  // Per record: 0 predicted, 1 failed, 2 failed after some times (partial).
  std::vector<char> failed(n, 0);
  // One file per record: a catalogue number met again gets the file name
  // with a suffix ("Eph_00005_2.txt"), and a warning, so no record's file
  // replaces or mixes with another's whatever the number of threads.
  std::vector<std::string> ephFiles;
  if (save) {
    const std::vector<std::string> stems = settings.shard ? settings.shard->fileStems : tleFileStems(records, n);
    ephFiles.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      ephFiles.push_back(options.outputDir + "ephTLE/Eph_" + stems[i] + ".txt");
      if (stems[i].find('_') != std::string::npos) {
        logs[i] += " WARNING: catalogue number " + std::to_string(records[i].satNum) +
                   " is repeated in the catalogue; this set is written to Eph_" + stems[i] +
                   ".txt. @TLE_orbitPrediction\n";
      }
    }
  }
  // Progress on standard error, only when it is a terminal.
  ProgressReporter progress("records", static_cast<long>(n), settings.progress && isatty(2) == 1, stderr);
  const std::size_t threads = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(settings.threads, 1)), 1,
                                                      std::max<std::size_t>(n, 1));
  // Records are handed out in small blocks from a shared counter, so a
  // thread that draws slow (deep-space) records does not hold up the others.
  constexpr std::size_t kBlock = 16;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  // The first exception of any worker (a file that cannot be written, a
  // data file missing for the rotation) stops the handing out of records
  // and is rethrown in the calling thread once every worker has ended.
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto work = [&](bool report) {
    try {
      std::unique_ptr<TemeToJ2000> rotation;
      if (tleFrame == TleFrame::J2000 && !mjdTimes) rotation = makeRotation(settings, data);
      for (;;) {
        const std::size_t begin = next.fetch_add(kBlock, std::memory_order_relaxed);
        if (begin >= n) break;
        const std::size_t end = std::min(n, begin + kBlock);
        for (std::size_t i = begin; i < end; ++i) {
          TYPE_TLE& record = records[i];
          failed[i] = predictRecordColumns(record, times, tleFrame, settings, mjdTimes ? &rotations : nullptr,
                                           rotation.get(), logs[i], true, save) != RecordOutcome::Ok;
          // A record that failed after some times keeps those.
          if (failed[i] && record.ephValidColumns > 0) failed[i] = 2;
          if (save) TLE_saveEph(record, ephFiles[i], options);
          if (release) record.eph.reset();
        }
        const std::size_t finished = done.fetch_add(end - begin, std::memory_order_relaxed) + (end - begin);
        if (report) progress.update(static_cast<long>(finished));
      }
    } catch (...) {
      next.store(n, std::memory_order_relaxed);
      const std::lock_guard<std::mutex> lock(failureMutex);
      if (!failure) failure = std::current_exception();
    }
  };
  if (threads == 1) {
    work(true);
  } else {
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work, false);
    work(true);
    for (auto& th : pool) th.join();
    progress.update(static_cast<long>(n));
  }
  // The warnings in record order; after a failure those of the records
  // predicted before it.
  for (std::size_t i = 0; i < n; ++i) {
    *options.console << logs[i];
    if (failed[i]) {
      ++result.failedRecords;
      if (failed[i] == 2) ++result.partialRecords;
      result.failureMarker = kSgp4FailureMarker;
    }
  }
  if (failure) std::rethrow_exception(failure);
  if (scratch) {
    // The scratch records, one per initialised object, in record order.
    for (std::size_t i = 0; i < n; ++i) {
      try {
        const TleFields f = parseTleLines(records[i].line1, records[i].line2);
        Sgp4 model;
        model.init(sgp4ElementsFromFields(f), settings.gravitySet, settings.mode);
        const std::size_t number = settings.shard ? settings.shard->positions[i] + 1 : i + 1;
        scratch->write(static_cast<std::int32_t>(number), f, Sgp4Window{-1440.0, 1440.0, 10.0},
                       RunMode::Catalogue, InputType::Minutes, model);
      } catch (const TleFormatError&) {
      }
    }
  }
  return result;
}

std::int32_t TLE_PV0(std::int32_t count, std::vector<TYPE_TLE>& records, std::int32_t frame,
                     const TleOptions& options, const TlePredictionSettings& settings) {
  if (frame != 1 && frame != 2) {
    throw std::invalid_argument("TLE_PV0: frame choice " + std::to_string(frame) +
                                " is neither 1 (J2000) nor 2 (TEME)");
  }
  (void)gravityConstants(settings.gravitySet);
  CatalogueFile file(options, "TLEPV0.txt", settings);
  if (!std::filesystem::is_directory(options.outputDir)) {
    throw OutputFileError(file.fileName(), "the output folder does not exist");
  }
  std::ofstream& out = file.open();
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), records.size());
  std::unique_ptr<TemeToJ2000> rotation;
  if (frame == 1) rotation = makeRotation(settings, predictionData(settings));
  out << "# states at epoch in " << (frame == 1 ? "J2000" : "TEME")
      << ": catalogue number, MJD (UTC), date, time, position (km), velocity (km/s), B* (1/Earth radii)\n";
  std::int32_t marker = 0;
  TlePredictionSettings scalarSettings;
  scalarSettings.gravitySet = settings.gravitySet;
  scalarSettings.mode = settings.mode;
  scalarSettings.vectorSgp4 = false;
  for (std::size_t i = 0; i < n; ++i) {
    TYPE_TLE& r = records[i];
    std::string log;
    const double zero = 0.0;
    // One time per record: the scalar model, whose file text the vector
    // model need not reproduce.
    const RecordOutcome outcome = predictRecordColumns(r, std::span<const double>(&zero, 1),
                                                       static_cast<TleFrame>(frame), scalarSettings, nullptr,
                                                       rotation.get(), log, true, false);
    *options.console << log;
    if (outcome != RecordOutcome::Ok) marker = kSgp4FailureMarker;
    if (outcome == RecordOutcome::InitFailed) {
      r.eph.reset();
      continue;  // skipped with the warning above; the next records go on
    }
    if (outcome == RecordOutcome::PropagationFailed) {
      for (int k = 1; k <= 6; ++k) (*r.eph)[0][k] = 0.0;  // written as a zero state, never converted
    }
    char head[16];
    std::snprintf(head, sizeof head, "  %05d", r.satNum);
    std::string line = head + tleEphemerisLine((*r.eph)[0]) + "  ";
    fortran::appendF(line, r.bstar, 18, 14);
    file.writeRecordLine(i, line);
  }
  file.close();
  if (marker == 0) {
    *options.console << " PV0s of TLEs are saved into '"
                     << (settings.shard ? file.fileName() : std::string("files/output/TLEPV0.txt")) << "'. \n";
  }
  return marker;
}

std::int32_t TLE_kpl0(std::int32_t count, std::vector<TYPE_TLE>& records, bool write, const TleOptions& options,
                      const TlePredictionSettings& settings) {
  const std::int32_t marker = TLE_PV0(count, records, 1, options, settings);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), records.size());
  CatalogueFile file(options, "TLEkpl0.txt", settings);
  if (write) file.open();
  for (std::size_t i = 0; i < n; ++i) {
    TYPE_TLE& r = records[i];
    if (!r.eph || r.ephValidColumns == 0) continue;  // no state: nothing to convert
    auto& c = (*r.eph)[0];
    const State6 kepler = cartesianToClassical({c[1], c[2], c[3], c[4], c[5], c[6]});
    for (int k = 0; k < 6; ++k) c[1 + k] = kepler[k];
    if (write) {
      // The ephemeris layout with the six elements in place of the state.
      char head[16];
      std::snprintf(head, sizeof head, "  %05d", r.satNum);
      std::string line = head + tleEphemerisHead(c[0]);
      for (int k = 1; k <= 3; ++k) {
        line += "  ";
        fortran::appendF(line, c[k], 18, 5);
      }
      for (int k = 4; k <= 6; ++k) {
        line += "  ";
        fortran::appendF(line, c[k], 18, 10);
      }
      file.writeRecordLine(i, line);
    }
  }
  if (write) file.close();
  return marker;
}

}  // namespace kesta::tle
