#pragma once
// Prediction of a TLE catalogue with SGP4: ephemerides over a list of times
// in TEME or J2000, their files, and the states and elements at epoch.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kesta/core/shard.h"
#include "kesta/core/vec3.h"
#include "kesta/tle/sgp4.h"
#include "kesta/tle/tle.h"

namespace kesta {
class DataContext;
}  // namespace kesta

namespace kesta::tle {

// The rotation from the TEME frame of SGP4 to J2000 (mean equator and
// equinox of J2000.0) at a UTC MJD: returns M with r_J2000 = M r_TEME. The
// rotation rates (about 1e-11 rad/s) are neglected, as the frame cell
// between the two frames does, so velocities rotate with the same M. One
// object serves one thread.
class TemeToJ2000 {
 public:
  virtual ~TemeToJ2000() = default;
  virtual Mat3 rotation(double mjdUtc) = 0;
};
using TemeToJ2000Factory = std::function<std::unique_ptr<TemeToJ2000>()>;

// The rotation through the frame-conversion cells (J2000 -> TEMEofDate,
// IAU 1976 precession and IAU 1980 nutation with the equation of the
// equinoxes), used backwards, with the time scales of the UTC MJD from the
// leap-second and EOP tables of `data`. The object makes its own run context
// over `data`: make it in the thread that uses it. A data file that is
// missing or malformed throws DataFileError on the first rotation, another
// failure a KestaError with the heap's code and calling chain.
std::unique_ptr<TemeToJ2000> frameCellTemeToJ2000(std::shared_ptr<const DataContext> data);

// Frame choices of the prediction.
enum class TleFrame : std::int32_t { J2000 = 1, Teme = 2 };

// The records of one shard of a catalogue (kesta/core/shard.h) and what
// their files are called in the whole run. A shard run predicts only these
// records and writes for them exactly the ephemeris and OEM files the whole
// run writes; the catalogue-wide files become shard files (see TLE_PV0).
struct TleCatalogueShard {
  Shard shard;
  // Position (0-based) in the whole catalogue of each record of the shard.
  std::vector<std::size_t> positions;
  // The file stem of each record of the shard in the whole catalogue
  // (tleFileStems of the whole catalogue): a repeated catalogue number
  // keeps its "_2" whichever shard holds it.
  std::vector<std::string> fileStems;
};

// The positions and file stems of the records of `shard` in `catalogue`.
TleCatalogueShard catalogueShard(const std::vector<TYPE_TLE>& catalogue, const Shard& shard);

struct TlePredictionSettings {
  // Gravity constants of SGP4. 84 is the catalogue's default; element sets
  // are fitted with WGS-72 (72), which reproduces them best (WGS-84 on a
  // WGS-72 element set moves a low orbit by about 26 m at epoch).
  std::int32_t gravitySet = 84;
  OperationMode mode = OperationMode::Improved;
  // Worker threads (1: the calling thread only). Results and console lines
  // are the same whatever the number.
  int threads = 1;
  // The TEME -> J2000 rotation for frame 1 (one per thread); empty: the
  // frame cells of frameCellTemeToJ2000(data).
  TemeToJ2000Factory rotation;
  // The data (leap seconds, EOP) of the frame-cell rotation, shared by the
  // worker threads, each making its own run context over it; null: a data
  // context of the default data directory, made for the call.
  std::shared_ptr<const DataContext> data;
  // SGP4 scratch record file of every initialised object; empty: none.
  std::string scratchPath;
  // SGP4 through the vector kernels (each object over its times, several
  // times per register; sgp4_batch.h), which agree with the one-at-a-time
  // model to well below a micrometre; false: one call of Sgp4 per time.
  bool vectorSgp4 = true;
  // Progress bar on standard error (only when it is a terminal).
  bool progress = true;
  // Set when the records passed are one shard of a catalogue: each record i
  // is the shard's i-th (positions[i] of the catalogue, files named by
  // fileStems[i]). Unset: the records are the whole catalogue.
  std::optional<TleCatalogueShard> shard;
};

// The file-name stem of each of the first `count` records: its catalogue
// number in five digits ("00005"), with "_2", "_3", ... for the second,
// third, ... record of the same number ("00005_2").
std::vector<std::string> tleFileStems(const std::vector<TYPE_TLE>& records, std::size_t count);

// settings.data, or a data context of the default data directory when null.
std::shared_ptr<const DataContext> predictionData(const TlePredictionSettings& settings);

struct TlePredictionResult {
  // 1101 when any record failed (initialisation, SGP4 error or an implausible
  // state), 0 otherwise; reset by every call.
  std::int32_t failureMarker = 0;
  // Records that failed: at initialisation or at some time (a decay, say).
  std::int32_t failedRecords = 0;
  // Of those, the records that failed after at least one time was
  // predicted: their ephemerides end early.
  std::int32_t partialRecords = 0;
};

// Predicts the first `count` records at `times`: MJDs (UTC) when
// |times[0]| > 1e4, otherwise days from each record's epoch. Each record
// gets an ephemeris of one column per time (frame 1: J2000, ephKind 1;
// frame 2: TEME, ephKind 2) and the count of its valid columns. A record
// whose initialisation fails, whose SGP4 call fails or whose state is
// implausible (|r| >= 500000 km or |v| >= 80 km/s) gets a warning and
// not-a-number states in its remaining columns; the run goes on with the
// next record. `save` writes each ephemeris to
// "<outputDir>ephTLE/Eph_NNNNN.txt" (a catalogue number met again: to
// "Eph_NNNNN_2.txt" and so on, see tleFileStems, with a warning); `release`
// then frees it. Throws
// std::invalid_argument for a frame other than 1 or 2 and an unknown
// gravity set, OutputFileError for an output folder that does not exist or
// a file that cannot be written.
TlePredictionResult TLE_orbitPrediction(std::int32_t count, std::vector<TYPE_TLE>& records,
                                        std::span<const double> times, std::int32_t frame, bool save,
                                        bool release, const TleOptions& options,
                                        const TlePredictionSettings& settings = {});

// The state of each record at its epoch (frame 1 J2000, 2 TEME) as a
// one-column ephemeris, written to "<outputDir>TLEPV0.txt" after a first
// line "# states at epoch in J2000: ..." (or TEME) naming the frame.
// For a shard (settings.shard) the file is "TLEPV0.shard-K-of-N.txt": the
// same first line, then each record's line preceded by its position in the
// catalogue and a tab, written under a temporary name and renamed when
// complete; tools/merge-shards rebuilds the whole run's file from the N
// shard files. A
// record whose initialisation fails is skipped with a warning (no line, no
// ephemeris); an SGP4 error writes a zero state and leaves the record
// without a valid column. A failed write is an OutputFileError. The closing line
// " PV0s of TLEs are saved into 'files/output/TLEPV0.txt'. " is printed
// only when every record got its state. Returns the failure marker.
std::int32_t TLE_PV0(std::int32_t count, std::vector<TYPE_TLE>& records, std::int32_t frame,
                     const TleOptions& options, const TlePredictionSettings& settings = {});

// TLE_PV0 in J2000, then the classical elements (a in Earth radii, e, i,
// node, argument of perigee, mean anomaly in radians) of each record that
// got a state replace its state; written to "<outputDir>TLEkpl0.txt" when
// asked (a shard: "TLEkpl0.shard-K-of-N.txt", its lines preceded by the
// record's position and a tab, as TLE_PV0 does). Returns the failure marker.
std::int32_t TLE_kpl0(std::int32_t count, std::vector<TYPE_TLE>& records, bool write,
                      const TleOptions& options, const TlePredictionSettings& settings = {});

// One record predicted from its element fields (not its lines) over days or
// MJDs as above, in frame 1 or 2, with the rotations of `rotations` (one
// matrix per time, for MJD times) or `rotation`. `log` receives the warning
// lines.
enum class RecordOutcome { Ok, InitFailed, PropagationFailed };
RecordOutcome predictRecord(TYPE_TLE& record, std::span<const double> times, TleFrame frame,
                   const TlePredictionSettings& settings, const std::vector<Mat3>* rotations,
                   TemeToJ2000* rotation, std::string& log, bool fromLines = true);

}  // namespace kesta::tle
