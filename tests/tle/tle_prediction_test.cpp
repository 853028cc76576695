// Prediction of the catalogue: TEME states against python3-sgp4, the
// handling of failing records, the files of the ephemerides and of the
// states and elements at epoch, and the threaded run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/context/data_context.h"
#include "kesta/core/elements.h"
#include "kesta/core/stop.h"
#include "kesta/tle/tle.h"
#include "kesta/tle/tle_prediction.h"
#include "support/data_directory_copy.h"
#include "support/scratch_path.h"

namespace kesta::tle {
namespace {

constexpr double kKm = 6378.1363;
constexpr double kKmS = 7.905366149846076;

std::vector<TYPE_TLE> catalogue(std::ostream& console) {
  TleOptions o(console);
  return readTleFile(KESTA_TEST_FIXTURES "/tle/catalogue.tle", o);
}

TlePredictionSettings quietSettings() {
  TlePredictionSettings s;
  s.progress = false;
  return s;
}

class TempDir {
 public:
  explicit TempDir(const std::string& name) : path_(test_support::scratchPath("kesta_tlep_" + name)) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_ / "ephTLE");
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string dir() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// TEME states at 0, 0.5 and 1 day from each epoch against python3-sgp4 with
// the WGS-84 constants (tests/fixtures/tle/make_prediction.py): 1 mm and
// 1 mm/s; the times at which it reports an error end our record too.
TEST(TlePrediction, TemeStatesMatchIndependentModel) {
  std::ostringstream console;
  std::vector<TYPE_TLE> records = catalogue(console);
  const std::vector<double> days{0.0, 0.5, 1.0};
  TleOptions o(console);
  const TlePredictionResult result =
      TLE_orbitPrediction(static_cast<std::int32_t>(records.size()), records, days, 2, false, false, o, quietSettings());
  EXPECT_EQ(result.failureMarker, 1101);
  EXPECT_EQ(result.failedRecords, 5);  // 22312, 28872, 29141, 33333, 33334

  std::map<int, std::vector<std::string>> expected;
  std::ifstream table(KESTA_TEST_FIXTURES "/tle/prediction_teme_wgs84.txt");
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    expected[std::stoi(line)].push_back(line);
  }
  std::map<int, int> seen;
  int compared = 0;
  for (const TYPE_TLE& r : records) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(r.eph);
    ASSERT_EQ(r.eph->size(), 3u);
    EXPECT_EQ(r.ephKind, 2);
    const int block = seen[r.satNum]++;
    int valid = 0;
    for (int j = 0; j < 3; ++j) {
      std::istringstream f(expected.at(r.satNum).at(static_cast<std::size_t>(3 * block + j)));
      int sat;
      double d;
      std::string x;
      f >> sat >> d >> x;
      const auto& c = (*r.eph)[static_cast<std::size_t>(j)];
      if (x == "error" || valid < j) {
        EXPECT_TRUE(std::isnan(c[1])) << j;
        continue;
      }
      ++valid;
      double y, z, vx, vy, vz;
      f >> y >> z >> vx >> vy >> vz;
      EXPECT_NEAR(c[0], (r.jdEpoch - 2400000.5) + r.jdEpochFrac + days[static_cast<std::size_t>(j)], 1e-9);
      EXPECT_NEAR(c[1] * kKm, std::stod(x), 1e-6);
      EXPECT_NEAR(c[2] * kKm, y, 1e-6);
      EXPECT_NEAR(c[3] * kKm, z, 1e-6);
      EXPECT_NEAR(c[4] * kKmS, vx, 1e-9);
      EXPECT_NEAR(c[5] * kKmS, vy, 1e-9);
      EXPECT_NEAR(c[6] * kKmS, vz, 1e-9);
      ++compared;
    }
    EXPECT_EQ(r.ephValidColumns, valid);
  }
  EXPECT_EQ(compared, 89);
  // Each failure is reported once, and the run went on to the last record.
  const std::string text = console.str();
  // The time of a failure as a UTC date: 28872's epoch (day 333.02012661
  // of 2005, 00:28:58.939) plus one day, where python3-sgp4 reports decay
  // (error 6) too.
  EXPECT_NE(text.find(" WARNING: object 28872 at 2005-11-30 00:28:58.939 UTC (1440.000 min from its epoch): SGP4 "
                      "error 6 (the object has decayed); its later times are left out. @TLE_orbitPrediction\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" WARNING: object 33334: SGP4 cannot start from its elements, error 3 (perturbed eccentricity "
                      "outside [0, 1]); not predicted. @TLE_orbitPrediction\n"),
            std::string::npos)
      << text;
  // 33334 failed before its first time, the other four after some.
  EXPECT_EQ(result.partialRecords, 4);
}

// J2000 states against python3-sgp4 rotated with pyerfa's IAU 1976
// precession, IAU 1980 nutation and equation of the equinoxes
// (tests/fixtures/tle/make_prediction_j2000.py): within 1 cm and 1 um/s,
// with days from the epoch and with the same instants given as MJDs.
TEST(TlePrediction, J2000StatesMatchIndependentRotation) {
  std::ostringstream console;
  std::vector<TYPE_TLE> records = catalogue(console);
  records.resize(12);
  TleOptions o(console);
  std::vector<TYPE_TLE> byDays = records;
  const std::vector<double> days{0.0, 0.5, 1.0};
  TLE_orbitPrediction(12, byDays, days, 1, false, false, o, quietSettings());
  std::ifstream table(KESTA_TEST_FIXTURES "/tle/prediction_j2000_wgs84.txt");
  int compared = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    int sat;
    double d;
    State6 expected;
    f >> sat >> d;
    for (double& x : expected) f >> x;
    const auto it = std::find_if(byDays.begin(), byDays.end(), [&](const TYPE_TLE& r) { return r.satNum == sat; });
    ASSERT_NE(it, byDays.end());
    const auto j = static_cast<std::size_t>(std::lround(d * 2.0));
    const auto& c = (*it->eph)[j];
    EXPECT_EQ(it->ephKind, 1);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(c[1 + k] * kKm, expected[static_cast<std::size_t>(k)], 1e-5) << line;
      EXPECT_NEAR(c[4 + k] * kKmS, expected[static_cast<std::size_t>(3 + k)], 1e-9) << line;
    }
    // The same instant as an MJD: the rotation table of the MJD path.
    std::vector<TYPE_TLE> one{*it};
    const std::vector<double> mjd{c[0]};
    TLE_orbitPrediction(1, one, mjd, 1, false, false, o, quietSettings());
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR((*one[0].eph)[0][k] * kKm, c[k] * kKm, 1e-5);
    ++compared;
  }
  EXPECT_EQ(compared, 34);
}

// MJD times give the same states as the equivalent days from the epoch;
// the failure marker is reset by each call; no times is no column.
TEST(TlePrediction, MjdTimesMarkerResetAndNoTimes) {
  std::ostringstream console;
  std::vector<TYPE_TLE> records = catalogue(console);
  records.resize(3);
  TleOptions o(console);
  const double epochMjd = (records[2].jdEpoch - 2400000.5) + records[2].jdEpochFrac;
  const std::vector<double> mjd{epochMjd + 0.25, epochMjd + 1.0};
  const std::vector<double> days{0.25, 1.0};
  std::vector<TYPE_TLE> byMjd = records, byDays = records;
  EXPECT_EQ(TLE_orbitPrediction(3, byMjd, mjd, 2, false, false, o, quietSettings()).failureMarker, 0);
  TLE_orbitPrediction(3, byDays, days, 2, false, false, o, quietSettings());
  for (int j = 0; j < 2; ++j) {
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR((*byMjd[2].eph)[j][k], (*byDays[2].eph)[j][k], 1e-6 / kKm);
  }

  std::vector<TYPE_TLE> none = records;
  const TlePredictionResult r = TLE_orbitPrediction(3, none, std::span<const double>(), 2, false, false, o, quietSettings());
  EXPECT_EQ(r.failureMarker, 0);
  ASSERT_TRUE(none[0].eph);
  EXPECT_TRUE(none[0].eph->empty());
  EXPECT_THROW(TLE_orbitPrediction(3, none, days, 3, false, false, o, quietSettings()), std::invalid_argument);
  TlePredictionSettings bad = quietSettings();
  bad.gravitySet = 85;
  EXPECT_THROW(TLE_orbitPrediction(3, none, days, 2, false, false, o, bad), std::invalid_argument);
}

// Two threads give the same columns, bit for bit, and the same console; a
// second call on the same records (their ephemerides keep their storage)
// with a shorter list of times gives what a fresh call gives.
TEST(TlePrediction, ThreadsGiveTheSameResults) {
  std::ostringstream c1, c2;
  std::vector<TYPE_TLE> two = catalogue(c2);
  std::vector<double> days;
  for (int k = 0; k <= 20; ++k) days.push_back(0.1 * k);
  for (const std::size_t count : {days.size(), std::size_t{3}}) {
    SCOPED_TRACE(count);
    const std::span<const double> times(days.data(), count);
    std::vector<TYPE_TLE> fresh = catalogue(c1);
    c1.str("");
    c2.str("");
    TleOptions o1(c1), o2(c2);
    TlePredictionSettings s = quietSettings();
    TLE_orbitPrediction(static_cast<std::int32_t>(fresh.size()), fresh, times, 2, false, false, o1, s);
    s.threads = 2;
    TLE_orbitPrediction(static_cast<std::int32_t>(two.size()), two, times, 2, false, false, o2, s);
    EXPECT_EQ(c1.str(), c2.str());
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      ASSERT_EQ(two[i].eph->size(), count);
      EXPECT_EQ(two[i].ephValidColumns, fresh[i].ephValidColumns) << i;
      for (std::size_t j = 0; j < count; ++j) {
        for (int k = 0; k < 7; ++k) {
          const double a = (*fresh[i].eph)[j][k], b = (*two[i].eph)[j][k];
          EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << i << ' ' << j << ' ' << k;
        }
      }
    }
  }
}

// The vector SGP4 (each record over its times in vector lanes) against one
// call of the scalar model per time, on the shipped catalogue with its
// failing records (a decay, refused elements, records that stop part way):
// the same console lines, failure counts, valid columns and not-a-number
// columns, and every state within 1 um and 1 nm/s; on one and two threads, in
// TEME at days from each epoch and in J2000 at shared MJD instants.
TEST(TlePrediction, VectorModelMatchesScalarModel) {
  std::vector<double> days, mjds;
  for (int k = -20; k <= 144; ++k) days.push_back(k * 10.0 / 1440.0);  // -200 min to one day by 10 min
  for (int k = 0; k <= 72; ++k) mjds.push_back(53700.0 + k * 20.0 / 1440.0);
  struct Case {
    int frame;
    const std::vector<double>* times;
  };
  for (const Case& c : {Case{2, &days}, Case{1, &mjds}}) {
    for (const int threads : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "frame " << c.frame << ", threads " << threads);
      std::ostringstream scalarConsole, vectorConsole;
      std::vector<TYPE_TLE> scalar = catalogue(scalarConsole), vector = catalogue(vectorConsole);
      scalarConsole.str("");
      vectorConsole.str("");
      TleOptions so(scalarConsole), vo(vectorConsole);
      TlePredictionSettings s = quietSettings();
      s.threads = threads;
      s.vectorSgp4 = false;
      const TlePredictionResult sr =
          TLE_orbitPrediction(static_cast<std::int32_t>(scalar.size()), scalar, *c.times, c.frame, false, false, so, s);
      s.vectorSgp4 = true;
      const TlePredictionResult vr =
          TLE_orbitPrediction(static_cast<std::int32_t>(vector.size()), vector, *c.times, c.frame, false, false, vo, s);
      EXPECT_EQ(vectorConsole.str(), scalarConsole.str());
      EXPECT_EQ(vr.failureMarker, sr.failureMarker);
      EXPECT_EQ(vr.failedRecords, sr.failedRecords);
      EXPECT_EQ(vr.partialRecords, sr.partialRecords);
      EXPECT_GE(sr.partialRecords, 1);
      double worstKm = 0.0, worstKmS = 0.0;
      int compared = 0;
      for (std::size_t i = 0; i < scalar.size(); ++i) {
        EXPECT_EQ(vector[i].ephValidColumns, scalar[i].ephValidColumns) << i;
        ASSERT_EQ(vector[i].eph.has_value(), scalar[i].eph.has_value()) << i;
        if (!scalar[i].eph) continue;
        for (std::size_t j = 0; j < scalar[i].eph->size(); ++j) {
          const auto& a = (*scalar[i].eph)[j];
          const auto& b = (*vector[i].eph)[j];
          EXPECT_EQ(a[0], b[0]);
          if (std::isnan(a[1])) {
            EXPECT_TRUE(std::isnan(b[1])) << i << ' ' << j;
            continue;
          }
          for (int k = 1; k <= 3; ++k) worstKm = std::max(worstKm, std::fabs(a[k] - b[k]) * kKm);
          for (int k = 4; k <= 6; ++k) worstKmS = std::max(worstKmS, std::fabs(a[k] - b[k]) * kKmS);
          ++compared;
        }
      }
      EXPECT_GT(compared, 1000);
      EXPECT_LT(worstKm, 1e-9);   // 1 um
      EXPECT_LT(worstKmS, 1e-12);  // 1 nm/s
    }
  }
}

// The ephemeris files keep the scalar model's text. Three objects
// (tests/fixtures/tle/make_vector_text.py) have states in J2000 over a day
// by 10 min whose columns, never re-computed when no file is written, print
// differently through the vector and the scalar model in a velocity's last
// digit; their files, written on one and two threads, are those of the
// scalar model byte for byte.
TEST(TlePrediction, VectorModelFilesKeepTheScalarText) {
  if (!std::filesystem::exists(defaultDataFile(data_file::kEarthOrientation))) GTEST_SKIP() << "no KESTA/files";
  std::vector<double> mjds;
  for (int k = 0; k <= 144; ++k) mjds.push_back(58362.0 + k * 10.0 / 1440.0);
  std::ostringstream console;
  TleOptions o(console);
  auto objects = [&] { return readTleFile(KESTA_TEST_FIXTURES "/tle/vector_text.tle", o); };
  std::vector<TYPE_TLE> scalar = objects(), vector = objects();
  ASSERT_EQ(scalar.size(), 3u);
  TlePredictionSettings s = quietSettings();
  s.gravitySet = 72;
  s.vectorSgp4 = false;
  TLE_orbitPrediction(3, scalar, mjds, 1, false, false, o, s);
  s.vectorSgp4 = true;
  TLE_orbitPrediction(3, vector, mjds, 1, false, false, o, s);
  for (std::size_t i = 0; i < 3; ++i) {
    int differing = 0;
    for (std::size_t j = 0; j < mjds.size(); ++j) {
      differing += tleEphemerisLine((*scalar[i].eph)[j]) != tleEphemerisLine((*vector[i].eph)[j]);
    }
    EXPECT_GE(differing, 1) << "object " << i;
  }
  const TempDir dir("vector_text");
  auto files = [&](bool vectorModel, int threads) {
    std::vector<TYPE_TLE> records = objects();
    TleOptions fileOptions(console);
    fileOptions.outputDir = dir.dir();
    TlePredictionSettings fs = s;
    fs.vectorSgp4 = vectorModel;
    fs.threads = threads;
    TLE_orbitPrediction(3, records, mjds, 1, true, true, fileOptions, fs);
    std::vector<std::string> texts;
    for (const char* name : {"Eph_01289.txt", "Eph_01341.txt", "Eph_01826.txt"}) {
      std::ifstream in(dir.dir() + "ephTLE/" + name, std::ios::binary);
      texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      EXPECT_GT(texts.back().size(), 145u * 100u) << name;
    }
    return texts;
  };
  const std::vector<std::string> expected = files(false, 1);
  EXPECT_EQ(files(true, 1), expected);
  EXPECT_EQ(files(true, 2), expected);
}

// J2000 states use the leap-second and EOP tables of the data context given
// (shared by the worker threads, each making its own run context over it),
// whatever the working directory: the shipped directory given explicitly
// equals the default, on 1 and 2 threads; a directory without an EOP file
// fails the run with the DataFileError naming that file.
TEST(TlePrediction, J2000StatesUseTheGivenDataContext) {
  if (!std::filesystem::exists(defaultDataFile(data_file::kEarthOrientation))) GTEST_SKIP() << "no KESTA/files";
  std::ostringstream console;
  std::vector<TYPE_TLE> records = catalogue(console);
  records.resize(6);
  TleOptions o(console);
  std::vector<double> days;
  for (int k = 0; k <= 8; ++k) days.push_back(0.125 * k);
  const auto predict = [&](const std::shared_ptr<const DataContext>& data, int threads) {
    std::vector<TYPE_TLE> copy = records;
    TlePredictionSettings s = quietSettings();
    s.data = data;
    s.threads = threads;
    TLE_orbitPrediction(6, copy, days, 1, false, false, o, s);
    return copy;
  };
  const std::vector<TYPE_TLE> byDefault = predict(nullptr, 1);

  const std::filesystem::path scratch = test_support::scratchPath("kesta_tle_data");
  const std::string shipped = test_support::linkDataDirectory(kDefaultDataDirectory, scratch / "shipped");
  const std::string noEop = test_support::linkDataDirectory(kDefaultDataDirectory, scratch / "no_eop");
  std::filesystem::remove(scratch / "no_eop" / data_file::kEarthOrientation);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch);  // no KESTA/files/ here
  const auto shippedData = std::make_shared<const DataContext>(shipped);
  const std::vector<TYPE_TLE> one = predict(shippedData, 1);
  const std::vector<TYPE_TLE> two = predict(shippedData, 2);
  std::string failedPath;
  try {
    predict(std::make_shared<const DataContext>(noEop), 2);
  } catch (const DataFileError& error) {
    failedPath = error.path();
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(scratch);

  EXPECT_EQ(failedPath, noEop + data_file::kEarthOrientation);
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].satNum);
    ASSERT_EQ(byDefault[i].eph->size(), days.size());
    for (std::size_t j = 0; j < days.size(); ++j) {
      const auto& a = (*byDefault[i].eph)[j];
      if (std::isnan(a[1])) continue;
      EXPECT_EQ((*one[i].eph)[j], a) << j;
      EXPECT_EQ((*two[i].eph)[j], a) << j;
    }
  }
}

TEST(TlePrediction, SavedEphemerisFiles) {
  TempDir tmp("save");
  std::ostringstream console;
  std::vector<TYPE_TLE> records = catalogue(console);
  records.resize(1);  // 00005, epoch 2000-06-27 18:50:19.733568 UTC (day 179 of a leap year)
  console.str("");
  TleOptions o(console);
  o.outputDir = tmp.dir();
  const std::vector<double> days{0.0, 0.25};
  TLE_orbitPrediction(1, records, days, 2, true, true, o, quietSettings());
  EXPECT_FALSE(records[0].eph);  // released after saving
  const auto lines = linesOf(tmp.dir() + "ephTLE/Eph_00005.txt");
  ASSERT_EQ(lines.size(), 2u);
  // MJD 18.10, date, three positions 18.5 and three velocities 18.10, each after 2 blanks.
  EXPECT_EQ(lines[0].size(), 2u + 18 + 2 + 19 + 3 * 20 + 3 * 20);
  EXPECT_EQ(lines[0].substr(0, 41), "    51722.7849506200  2000-06-27 18:50:20");
  EXPECT_EQ(lines[1].substr(22, 19), "2000-06-28 00:50:20");

  // Missing folder: a clear error.
  o.outputDir = tmp.dir() + "nowhere/";
  EXPECT_THROW(TLE_orbitPrediction(1, records, days, 2, true, true, o, quietSettings()), OutputFileError);
  // A file that cannot be written (a folder stands in its place): the error
  // names it, on one thread and when a worker thread meets it.
  o.outputDir = tmp.dir();
  std::filesystem::create_directories(tmp.dir() + "ephTLE/Eph_08195.txt");
  for (const int threads : {1, 3}) {
    std::vector<TYPE_TLE> all = catalogue(console);
    TlePredictionSettings s = quietSettings();
    s.threads = threads;
    try {
      TLE_orbitPrediction(static_cast<std::int32_t>(all.size()), all, days, 2, true, true, o, s);
      ADD_FAILURE() << "no error on " << threads << " threads";
    } catch (const OutputFileError& e) {
      EXPECT_NE(std::string(e.what()).find("Eph_08195.txt"), std::string::npos) << e.what();
    }
  }
  console.str("");
  // No ephemeris: the warning.
  TYPE_TLE empty;
  TLE_saveEph(empty, tmp.dir() + "x.txt", o);
  EXPECT_EQ(console.str(), " WARNING: no data in TLE%eph. @subroutine TLE_saveEph\n");
}

// Seconds are rounded before they are split, so 59.6 s past a minute is the
// next minute and the last half second of a day is 00:00:00 of the next.
TEST(TlePrediction, EphemerisTimeRounding) {
  struct Case {
    double mjd;
    const char* stamp;
  };
  for (const Case c : {Case{58000.0 + 59.6 / 86400.0, "2017-09-04 00:01:00"},
                       Case{58000.0 + 86399.6 / 86400.0, "2017-09-05 00:00:00"},
                       Case{51544.5, "2000-01-01 12:00:00"}}) {
    EXPECT_EQ(tleEphemerisHead(c.mjd).substr(22), c.stamp) << c.mjd;
  }
}

TEST(TlePrediction, StatesAndElementsAtEpoch) {
  TempDir tmp("pv0");
  std::ostringstream console;
  std::vector<TYPE_TLE> records = catalogue(console);
  records.resize(3);
  TleOptions o(console);
  o.outputDir = tmp.dir();
  console.str("");
  EXPECT_EQ(TLE_PV0(3, records, 2, o, quietSettings()), 0);
  EXPECT_EQ(console.str(), " PV0s of TLEs are saved into 'files/output/TLEPV0.txt'. \n");
  auto lines = linesOf(tmp.dir() + "TLEPV0.txt");
  ASSERT_EQ(lines.size(), 4u);
  // The first line names the frame of the states.
  EXPECT_EQ(lines[0].rfind("# states at epoch in TEME: ", 0), 0u) << lines[0];
  lines.erase(lines.begin());
  EXPECT_EQ(lines[0].substr(0, 7), "  00005");
  // B* at the end, 18 wide with 14 decimals.
  EXPECT_EQ(lines[0].substr(lines[0].size() - 20), "    0.00002809800000");
  // The TEME state at epoch of 00005 from the published verification output (WGS-72 there,
  // so within 30 m).
  EXPECT_NEAR((*records[0].eph)[0][1] * kKm, 7022.46529266, 0.03);

  // An element set the model refuses at initialisation is skipped with a
  // warning: the records after it keep their states and lines, and the
  // closing line is left out.
  records[1].line2 = "2 04632  11.4628 273.1101 1.00000 207.6000 143.9350  1.20231981 44145";
  console.str("");
  EXPECT_EQ(TLE_PV0(3, records, 2, o, quietSettings()), 1101);
  EXPECT_EQ(console.str().find("PV0s of TLEs are saved"), std::string::npos);
  EXPECT_NE(console.str().find("WARNING"), std::string::npos);
  EXPECT_NE(console.str().find(" WARNING: object 4632: "), std::string::npos) << console.str();
  EXPECT_FALSE(records[1].eph);
  ASSERT_TRUE(records[2].eph);
  EXPECT_EQ(records[2].ephValidColumns, 1);
  const auto afterFailure = linesOf(tmp.dir() + "TLEPV0.txt");
  ASSERT_EQ(afterFailure.size(), 3u);
  EXPECT_EQ(afterFailure[1].substr(0, 7), "  00005");
  EXPECT_EQ(afterFailure[2].substr(0, 7), "  06251");

  // Elements at epoch: the conversion of the J2000 state, written when asked.
  std::vector<TYPE_TLE> good = catalogue(console);
  good.resize(2);
  TlePredictionSettings s = quietSettings();
  s.rotation = [] {
    struct Identity : TemeToJ2000 {
      Mat3 rotation(double) override { return Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
    };
    return std::make_unique<Identity>();
  };
  std::vector<TYPE_TLE> states = good;
  TLE_PV0(2, states, 1, o, s);
  EXPECT_EQ(TLE_kpl0(2, good, true, o, s), 0);
  const auto& c = (*states[0].eph)[0];
  const State6 expected = cartesianToClassical({c[1], c[2], c[3], c[4], c[5], c[6]});
  for (int k = 0; k < 6; ++k) EXPECT_EQ((*good[0].eph)[0][k + 1], expected[k]);
  EXPECT_NEAR((*good[0].eph)[0][2], 0.1859667, 0.01);  // osculating e near the mean e
  EXPECT_EQ(linesOf(tmp.dir() + "TLEkpl0.txt").size(), 2u);
}

}  // namespace
}  // namespace kesta::tle
