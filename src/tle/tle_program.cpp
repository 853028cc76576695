/*
 * Parses the tle_prediction command line and runs either the SGP4 verification or a catalogue
 * prediction. Small parsers in the anonymous namespace throw BadArgument, which
 * tlePredictionProgram turns into a message, the usage and exit status kBadDataOrInput; file
 * errors pass through to the caller. A prediction goes in a fixed order: FIRST, LAST, STEP, FRAME
 * and the options; the time grid; the TLE file, narrowed to a shard if asked; the output folders;
 * the ephemerides; the OEM files; the elements and states at epoch; and finally one summary line.
 */
#include "kesta/tle/tle_program.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "kesta/core/exit_status.h"
#include "kesta/core/shard.h"
#include "kesta/core/stop.h"
#include "kesta/tle/tle.h"
#include "kesta/tle/tle_oem.h"
#include "kesta/tle/tle_prediction.h"
#include "kesta/tle/verification.h"

namespace kesta::tle {

// Printed for every refused argument list and when there are no arguments, so the options and
// defaults it names must match the parsing below.
const char* const kTlePredictionUsage =
    " Usage: tle_prediction TLE_FILE FIRST LAST STEP FRAME [--grav 72|721|84] [--pv0] [--kpl0] [--oem]\n"
    "                      [--threads N] [--shard K/N]\n"
    "        tle_prediction --verification TLE_FILE [--grav 72|721|84]\n"
    "   TLE_FILE  blocks of an optional name line and the two element lines\n"
    "   FIRST LAST STEP  output times: MJDs (UTC) when |FIRST| > 1e4, otherwise days\n"
    "             from each object's epoch; STEP in days, not zero\n"
    "   FRAME     1 J2000, 2 TEME\n"
    "   --grav    SGP4 gravity constants: 84 (default of predictions), 72 (the\n"
    "             constants element sets are fitted with; default of --verification), 721\n"
    "   --pv0     also write files/output/TLEPV0.txt (states at epoch)\n"
    "   --kpl0    also write files/output/TLEkpl0.txt (elements at epoch)\n"
    "   --oem     also write files/output/oem/TLE_NNNNN.oem (CCSDS OEM, EME2000,\n"
    "             UTC, km and km/s) for every object; FRAME 1 only\n"
    "   --threads number of worker threads (default 1); the files are the same\n"
    "   --shard   K/N: predict only the records K, K+N, K+2N, ... (0 <= K < N, in\n"
    "             file order) and write their files; TLEPV0 and TLEkpl0 become\n"
    "             files/output/TLEPV0.shard-K-of-N.txt ..., which tools/merge-shards\n"
    "             joins into the whole run's files\n"
    "   --help    print this text; --version prints the version\n"
    " Writes files/output/ephTLE/Eph_NNNNN.txt for every object. --verification\n"
    " prints the states of each element set over the window of its line 2\n"
    " (columns 70-105) in the layout of the published SGP4 verification output.\n";

namespace {

// Marks a refused command line: it is the only exception type caught in tlePredictionProgram,
// where it becomes the message, the usage and kBadDataOrInput.
class BadArgument : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole text must be one double. Trailing characters ("1.5x"), empty text, a leading plus sign
// or whitespace (from_chars accepts neither) and infinities or NaN are all refused, with `what`
// naming the argument.
double number(const std::string& text, const char* what) {
  double v = 0.0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) {
    throw BadArgument(std::string(what) + " is not a number: \"" + text + "\"");
  }
  return v;
}

// Only these exact spellings pass, so "072" or " 84" is refused.
std::int32_t gravity(const std::string& text) {
  if (text == "72") return 72;
  if (text == "721") return 721;
  if (text == "84") return 84;
  throw BadArgument("--grav takes 72, 721 or 84, not \"" + text + "\"");
}

// The whole text must be an int from 1 to 256: "4x", "0" and "300" are refused.
std::int32_t threadCount(const std::string& text) {
  int n = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || p != text.data() + text.size() || n < 1 || n > 256) {
    throw BadArgument("--threads takes a whole number from 1 to 256, not \"" + text + "\"");
  }
  return n;
}

// parseShard fills `problem` when it refuses the text, and refusedShardMessage builds the message
// from both.
Shard shardOption(const std::string& text) {
  std::string problem;
  const std::optional<Shard> shard = parseShard(text, problem);
  if (!shard) throw BadArgument(refusedShardMessage(text, problem));
  return *shard;
}

// Times FIRST, FIRST + STEP, ... up to LAST (within a millionth of a step).
std::vector<double> timeGrid(double first, double last, double step) {
  // A STEP of the wrong sign is refused by the product test (FIRST 0, LAST 1, STEP -0.1), while
  // FIRST equal to LAST gives a product of 0 and one time, whatever the sign.
  if (step == 0.0) throw BadArgument("STEP must not be zero");
  if ((last - first) * step < 0.0) throw BadArgument("STEP must lead from FIRST to LAST");
  // The 1e-6 absorbs rounding in the division: 0.3 / 0.1 is 2.9999999999999996, which floor alone
  // would cut to 2. A step that does not divide the span stops short: 0, 1, 0.3 gives 0, 0.3, 0.6,
  // 0.9.
  const double steps = std::floor((last - first) / step + 1.0e-6);
  if (steps > 1.0e7) throw BadArgument("more than ten million output times");
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(steps) + 1);
  // Each time is first + k * step rather than a running sum, so rounding does not build up over
  // long grids.
  for (double k = 0; k <= steps; k += 1.0) times.push_back(first + k * step);
  return times;
}

// Creates an output folder with its parents; OutputFileError when it cannot
// be (a file in its place, no permission).
void createOutputFolder(const std::string& folder) {
  // The error_code overload reports a failure instead of throwing, and an existing folder is not
  // an error.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw OutputFileError(folder, "the folder cannot be created (" + error.message() + ")");
}

}  // namespace

int tlePredictionProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                         std::shared_ptr<const DataContext> data) {
  // Without arguments there is nothing to predict: the usage, as for any
  // other refused argument list.
  if (args.empty()) {
    err << kTlePredictionUsage;
    return exit_status::kBadDataOrInput;
  }
  try {
    if (args[0] == "--verification") {
      // Accepts exactly "--verification FILE" or "--verification FILE --grav G"; the gravity set
      // defaults to 72 here, against 84 for predictions.
      if (args.size() != 2 && !(args.size() == 4 && args[2] == "--grav")) {
        throw BadArgument("--verification takes a TLE file and optionally --grav 72|721|84");
      }
      const std::int32_t grav = args.size() == 4 ? gravity(args[3]) : 72;
      std::error_code error;
      // The error_code form returns false for a missing path, so that case falls through to the
      // open failure below.
      if (std::filesystem::is_directory(args[1], error)) {
        throw DataFileError(args[1], "is a directory, not a TLE file");
      }
      std::ifstream in(args[1]);
      if (!in) throw DataFileError(args[1], "cannot be opened for reading");
      // A file without one element set has verified nothing.
      if (runVerification(in, out, grav).objects == 0) throw DataFileError(args[1], "holds no element set");
      return exit_status::kSuccess;
    }
    if (args[0].starts_with("--")) throw BadArgument("unknown option \"" + args[0] + "\"");
    if (args.size() < 5) throw BadArgument("expected TLE_FILE FIRST LAST STEP FRAME");
    const double first = number(args[1], "FIRST");
    const double last = number(args[2], "LAST");
    const double step = number(args[3], "STEP");
    std::int32_t frame = 0;
    if (args[4] == "1") frame = 1;
    else if (args[4] == "2") frame = 2;
    else throw BadArgument("FRAME is 1 (J2000) or 2 (TEME), not \"" + args[4] + "\"");
    TlePredictionSettings settings;
    settings.data = std::move(data);
    bool pv0 = false, kpl0 = false, oem = false;
    std::optional<Shard> shard;
    for (std::size_t i = 5; i < args.size(); ++i) {
      if (args[i] == "--shard") {
        // With no value after --shard, empty text goes to shardOption, so the refusal comes from
        // the shard parser.
        shard = shardOption(i + 1 < args.size() ? args[++i] : std::string());
      } else if (args[i] == "--grav" && i + 1 < args.size()) {
        settings.gravitySet = gravity(args[++i]);
      } else if (args[i] == "--threads" && i + 1 < args.size()) {
        settings.threads = threadCount(args[++i]);
      } else if (args[i] == "--pv0") {
        pv0 = true;
      } else if (args[i] == "--kpl0") {
        kpl0 = true;
      } else if (args[i] == "--oem") {
        oem = true;
      } else {
        throw BadArgument("unknown option \"" + args[i] + "\"");
      }
    }
    // An OEM here is in EME2000 (J2000); TEME states would need another
    // reference frame that few readers know, so FRAME 2 refuses --oem.
    if (oem && frame != 1) throw BadArgument("--oem writes EME2000 (J2000) states: use FRAME 1, not 2");
    // Built before the TLE file is read, so a bad FIRST, LAST or STEP is refused without opening
    // it.
    const std::vector<double> times = timeGrid(first, last, step);
    TleOptions options(out);
    TleReadCounts counts;
    std::vector<TYPE_TLE> records = readTleFile(args[0], options, counts);
    // counts tells an empty file (no blocks) apart from one whose blocks were all skipped, e.g.
    // "holds no readable element set (3 blocks skipped)".
    if (records.empty()) {
      throw DataFileError(args[0], counts.blocks == 0 ? "holds no element set"
                                                      : "holds no readable element set (" +
                                                            std::to_string(counts.skipped) +
                                                            (counts.skipped == 1 ? " block" : " blocks") +
                                                            " skipped)");
    }
    const std::size_t catalogueSize = records.size();
    if (shard) {
      // Only the shard's records are predicted; their files keep the names
      // they have in the whole catalogue.
      settings.shard = catalogueShard(records, *shard);
      std::vector<TYPE_TLE> part;
      part.reserve(settings.shard->positions.size());
      // Records are moved out of the full list, and `records` is then replaced, so index i now
      // means catalogue position positions[i].
      for (const std::size_t position : settings.shard->positions) part.push_back(std::move(records[position]));
      records = std::move(part);
    }
    // Made before the prediction, which throws OutputFileError when its output folder does not
    // exist.
    createOutputFolder(options.outputDir + "ephTLE");
    // The OEM files print the states to more digits than the vector SGP4
    // agrees with the scalar model to: those runs keep the scalar model.
    if (oem) settings.vectorSgp4 = false;
    // With --oem, release is false, so the ephemerides stay in memory for saveTleOem below.
    const TlePredictionResult result =
        TLE_orbitPrediction(static_cast<std::int32_t>(records.size()), records, times, frame, true, !oem,
                            options, settings);
    if (oem) {
      const std::string oemDir = options.outputDir + "oem/";
      createOutputFolder(oemDir);
      // A repeated catalogue number gets the suffix of its ephemeris file.
      const std::vector<std::string> stems =
          settings.shard ? settings.shard->fileStems : tleFileStems(records, records.size());
      for (std::size_t i = 0; i < records.size(); ++i) {
        TYPE_TLE& record = records[i];
        // A record with no valid column gets no OEM file; every ephemeris is freed right after, as
        // release would otherwise have done.
        if (record.eph && record.ephValidColumns > 0) saveTleOem(record, oemDir + "TLE_" + stems[i] + ".oem");
        record.eph.reset();
      }
    }
    // The elements at epoch come from J2000 states, which TLE_kpl0 writes to
    // TLEPV0.txt on its way: it runs first, so that TLEPV0.txt is left in
    // the frame asked.
    if (kpl0) TLE_kpl0(static_cast<std::int32_t>(records.size()), records, true, options, settings);
    if (pv0) TLE_PV0(static_cast<std::int32_t>(records.size()), records, frame, options, settings);
    // Partial objects have an ephemeris that ends early; failed ones none.
    const std::size_t failed = static_cast<std::size_t>(result.failedRecords - result.partialRecords);
    out << " ^_^ ";
    if (shard) out << "shard " << shard->label() << ": ";
    out << records.size() << " objects: " << records.size() - static_cast<std::size_t>(result.failedRecords)
        << " predicted, " << result.partialRecords << " partial (ending early), " << failed << " failed; files in '"
        << options.outputDir << "ephTLE/' (";
    if (shard) out << catalogueSize << " objects in the catalogue; ";
    out << counts.blocks << " blocks read, " << counts.skipped << " skipped).\n";
    return exit_status::kSuccess;
  } catch (const BadArgument& e) {
    err << " tle_prediction: " << e.what() << "\n" << kTlePredictionUsage;
    return exit_status::kBadDataOrInput;
  }
}

}  // namespace kesta::tle
