// The satellite scenario: its input files (including hostile ones), the
// prediction of several satellites in one run, and the sample scenario run
// by the scenario_prediction program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kesta/core/constants.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"
#include "kesta/observation/satellite_scenario.h"
#include "kesta/satellite/oem.h"
#include "support/console_capture.h"
#include "support/text_files.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;

using test_support::fileLines;

// A scratch working directory holding files/input/ and a link to the
// repository's KESTA/ data; the process works inside it while the object
// lives. One directory per process: other builds may run these tests at
// the same time.
class ScenarioDirectory {
 public:
  // Creates work/files/input under a per-process root, links the repository's KESTA data folder
  // into work, then makes work the current directory. The relative paths the library uses, files/…
  // and KESTA/…, then resolve inside the root.
  explicit ScenarioDirectory(const std::string& name)
      : root_(fs::temp_directory_path() /
              ("kesta_scenario_" + name + "_" + std::to_string(::getpid()))),
        previous_(fs::current_path()) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "work" / "files" / "input");
    fs::create_directory_symlink(fs::path(KESTA_REPO_DIR) / "KESTA", root_ / "work" / "KESTA");
    fs::current_path(root_ / "work");
  }
  // Restores the earlier directory before removing the root, so the process is never left in a
  // deleted directory. Copying is deleted because two copies would both restore the directory and
  // both remove the root.
  ~ScenarioDirectory() {
    fs::current_path(previous_);
    fs::remove_all(root_);
  }
  ScenarioDirectory(const ScenarioDirectory&) = delete;
  ScenarioDirectory& operator=(const ScenarioDirectory&) = delete;

  const fs::path& root() const { return root_; }
  // Writes relative to the root, not the current directory, so it works wherever a test has moved.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(root_ / "work" / "files" / "input" / name) << text;
  }
  // Copies every sample input file. The input folder is empty here, so copy_file, which by default
  // refuses an existing target, does not throw.
  void copySample() const {
    for (const auto& entry :
         fs::directory_iterator(fs::path(KESTA_REPO_DIR) / "examples/scenario/files/input")) {
      fs::copy_file(entry.path(), root_ / "work" / "files" / "input" / entry.path().filename());
    }
  }
  // Every regular file under the scratch root, relative to it.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(
             root_, fs::directory_options::skip_permission_denied)) {
      // Skips links: the KESTA link and links to /dev/full are not files a run wrote, and the
      // iterator does not descend into the linked data folder.
      if (entry.is_symlink()) continue;
      if (entry.is_regular_file()) out.push_back(fs::relative(entry.path(), root_).string());
    }
    return out;
  }

 private:
  fs::path root_;
  fs::path previous_;
};

// Scenario file lines: start day and seconds, step in seconds, number of steps, element kind and a
// free name. Ten steps of 60 s give 11 epochs.
const char* kScenario10 = "59731.0 0.0\n60.0\n10\n3\nten minutes\n";

// A satellite block of the satellites file.
std::string satelliteBlock(int number, const std::string& name, const std::string& epoch,
                           const std::string& elements, const std::string& parameters,
                           const std::string& switches) {
  // Satellite block: number, quoted name, epoch keyword and value, element keyword and values, six
  // parameters, then the switches line. The epoch and elements arguments each carry their own
  // inner newline.
  return std::to_string(number) + "\n'" + name + "'\n" + epoch + "\n" + elements + "\n" +
         parameters + "\n" + switches + "\n";
}

// Stations file with one station numbered 1: its name, then longitude, latitude and altitude.
const std::string kStation1 = "1\n1\nBeijing\n116.3 39.9 50.0\n";

// The folders of a run: the defaults are the command line's paths, and a
// folder without its '/' gets one.
TEST(ScenarioFile, FolderNames) {
  // Default folders map to files/input/ and files/output/. Empty folders give bare names, and
  // "/tmp/a" gains its trailing slash.
  struct Case {
    RunFolders folders;
    const char* input;
    const char* output;
  } cases[] = {
      {RunFolders{}, "files/input/object_satellites.txt", "files/output/obsData/"},
      {RunFolders{"/tmp/a", "/tmp/b/"}, "/tmp/a/object_satellites.txt", "/tmp/b/obsData/"},
      {RunFolders{"", ""}, "object_satellites.txt", "obsData/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.folders.inputFile(kSatellitesFileName), c.input);
    EXPECT_EQ(c.folders.outputFile(kObservationFolder), c.output);
  }
}

TEST(ScenarioFile, EpochsAndNormalisedStart) {
  ScenarioDirectory dir("scenario_file");
  // The start line tolerates a comma and trailing text, and a 250-character name is accepted. 1440
  // steps of 60 s give 1441 epochs.
  dir.write("s.txt", "59731.25, 0.0   extra text\n60\n1440\n1\n" + std::string(250, 'x') + "\n");
  std::ostringstream out;
  RunContext context(out);
  TYPE_SATELLITESCENARIO s(context);
  s.createScenario("files/input/s.txt");
  ASSERT_EQ(s.epochs.epochs.size(), 1441u);
  EXPECT_EQ(s.eleType, 1);
  // The fraction of the start day moves into the seconds.
  EXPECT_EQ(s.epochs.epochs[0].day, 59731.0);
  // For example, 0.25 of day 59731 becomes 21600 s, and the next epoch is 60 s later at 21660 s.
  EXPECT_EQ(s.epochs.epochs[0].sec, 21600.0);
  EXPECT_EQ(s.epochs.epochs[1].sec, 21660.0);
  EXPECT_EQ(out.str(), "\n o_o created a satellite scenario\n"
                       " start time(utc): 2022-06-01 06:00:00.000     \n"
                       " interval: 60\n epoch number: 1440\n\n");
}

// Hostile scenario, satellites, stations and accesses files: the message on
// the error stream (none on the console), a stop with status 2, before
// anything is integrated; never a crash, nothing written, and an
// observation file of an earlier run kept as it was.
TEST(ScenarioFile, HostileInputStops) {
  // Builds a satellites file holding one satellite 'A' with fixed parameters and the given epoch,
  // elements and switches.
  const auto oneSat = [](const std::string& epoch, const std::string& elements, const std::string& switches) {
    return "1\n" + satelliteBlock(1, "A", epoch, elements, "0 0.02 2.2 0.02 15 130", switches);
  };
  const std::string goodSat = oneSat("MJD\n59731.0", "Kepler\n7000 0.001 50 0 0 0", "2 0 0 0 0 0 0 0 0");
  const std::string kepler = "Kepler\n7000 0.001 50 0 0 0";
  // Switch lines give the gravity order, then eight force switches. drag sets the seventh switch
  // and sun the fourth; the cases about the planetary ephemeris use these two.
  const std::string noForces = "2 0 0 0 0 0 0 0 0";
  const std::string drag = "2 0 0 0 0 0 0 1 0";
  const std::string sun = "2 0 0 0 1 0 0 0 0";
  const std::string kNoFile = "<no file>";
  struct Case {
    const char* what;
    std::string scenario, satellites, stations, accesses;
    std::string message;
  } cases[] = {
      {"step 0", "59731 0\n0\n10\n3\nx\n", "", "", "", "the step between epochs must be a positive"},
      {"negative step", "59731 0\n-60\n10\n3\nx\n", "", "", "", "positive number of seconds"},
      {"negative count", "59731 0\n60\n-1\n3\nx\n", "", "", "", "n = -1"},
      {"huge count", "59731 0\n60\n2147483647\n3\nx\n", "", "", "", "n = 2147483647"},
      {"span beyond 1000 years", "59731 0\n1e12\n5\n3\nx\n", "", "", "", "1000 years"},
      {"element kind 2", "59731 0\n60\n10\n2\nx\n", "", "", "", "eleType = 2"},
      {"time keyword", kScenario10, oneSat("mjd\n59731.0", "Kepler\n7000 0 50 0 0 0", noForces), "", "",
       "time keyword: mjd"},
      {"element keyword", kScenario10, oneSat("MJD\n59731.0", "KEPLER\n7000 0 50 0 0 0", noForces), "", "",
       "Error: wrong data in 'sat_infor.txt'\n t0_type: KEPLER"},
      {"satellite count", kScenario10, "100001\n", "", "", "Invalid input, n = 100001"},
      {"negative satellite count", kScenario10, "-2\n", "", "", "Invalid input, n = -2"},
      // Each satellite is checked as orbit_prediction checks its arguments.
      {"negative semi-major axis", kScenario10, oneSat("MJD\n59731", "Kepler\n-7000 0.001 50 0 0 0", noForces),
       "", "", "satellite 1 of the file ('A') in files/input/object_satellites.txt: the Keplerian elements are "
               "not an ellipse above the Earth's surface, the semi-major axis -7000 km is not positive"},
      {"eccentricity 1.5", kScenario10, oneSat("MJD\n59731", "Kepler\n7000 1.5 50 0 0 0", noForces), "", "",
       "the eccentricity 1.5 is not below 1"},
      {"perigee below the surface", kScenario10, oneSat("MJD\n59731", "Kepler\n3000 0 50 0 0 0", noForces), "",
       "", "the perigee radius a(1 - e) = 3000 km is not above the Earth's radius"},
      {"hyperbolic Cartesian state", kScenario10, oneSat("MJD\n59731", "Cartesian\n7000 0 0 0 12 0", noForces),
       "", "", "the Cartesian state is not an ellipse above the Earth's surface, the semi-major axis -"},
      {"gravity order 99", kScenario10, oneSat("MJD\n59731", kepler, "99 0 0 0 0 0 0 0 0"), "", "",
       "('A') in files/input/object_satellites.txt: the gravity order 99 is outside 0 to 50"},
      {"month 13", kScenario10, oneSat("YMD\n2022 13 1 0 0 0", kepler, noForces), "", "",
       "the date 2022 13 1 0 0 0 has a month outside 1 to 12"},
      {"February 29 of a common year", kScenario10, oneSat("YMD\n2022 2 29 0 0 0", kepler, noForces), "", "",
       "has a day outside 1 to 28 of its month"},
      {"minute 60", kScenario10, oneSat("YMD\n2022 6 1 0 60 0", kepler, noForces), "", "",
       "has a minute outside 0 to 59"},
      {"fractional month", kScenario10, oneSat("YMD\n2022 6.5 1 0 0 0", kepler, noForces), "", "",
       "is not a whole number"},
      // Stations.
      {"latitude beyond 90", kScenario10, goodSat, "1\n1\nX\n10.0 90.5 0\n", "", "latitude = 90.5"},
      {"missing stations file", kScenario10, goodSat, kNoFile, "",
       " Error: File files/input/object_stations.txt does not exist.\n"},
      // Accesses: positions and object types, then the ends the type needs.
      {"satellite position", kScenario10, goodSat, kStation1, "1\n1 12 102 101 2 1\n",
       "from satellite position is outside 1 to 1"},
      {"station position", kScenario10, goodSat, kStation1, "1\n1 12 102 101 1 0\n",
       "to station position is outside 1 to 1"},
      {"object type", kScenario10, goodSat, kStation1, "1\n1 12 103 101 1 1\n", "invalid from object type"},
      {"observation type", kScenario10, goodSat, kStation1, "1\n1 18 102 101 1 1\n", "invalid observation type"},
      {"huge access count", kScenario10, goodSat, kStation1, "2000000000\n", "Invalid input, n = 2000000000"},
      {"station observing a station", kScenario10, goodSat, kStation1, "1\n1 12 101 101 1 1\n",
       " Error: the observed (from) object is not a satellite, and only satellites are observed in access 1 of "
       "the file of files/input/object_accesses.txt\n access: 1 12 101 101 1 1\n"},
      {"satellite observed by nothing", kScenario10, goodSat, kStation1, "1\n1 11 0 102 0 1\n",
       "the observed (from) object is not a satellite"},
      {"range without an observer", kScenario10, goodSat, kStation1, "1\n7 13 102 0 1 0\n",
       "observation type 13 needs an observer (to object); only types 14, 15 have none in access 1"},
      {"azimuth and elevation between satellites", kScenario10, goodSat, kStation1, "1\n1 16 102 102 1 1\n",
       "observation type 16 cannot be observed by a satellite; only types 11, 12, 13, 14, 15, 17 can"},
      {"a satellite observing itself", kScenario10, goodSat, kStation1, "1\n1 17 102 102 1 1\n",
       "the satellite observes itself in access 1"},
      // Epochs outside the planetary file, for forces that read it: refused
      // before anything is integrated (a start in 1900 with the satellite in
      // 2022 would integrate for minutes first).
      {"start in 1900", "15020 0\n60\n10\n3\nx\n", oneSat("MJD\n59731", kepler, drag), kStation1,
       "1\n1 15 102 0 1 0\n",
       " Error @predictOrbits: the scenario's first epoch of satellite 'A', 1900-01-01 00:01 TDB, lies outside "
       "the span of the planetary ephemeris\n span: 1959-12-10 00:00 to 2060-01-30 00:00 TDB (JED 2436912.5 to "
       "2473488.5), file KESTA/files/JPLEPH_DE440"},
      {"start in 2061", "73825 0\n60\n10\n3\nx\n", oneSat("MJD\n73825", kepler, sun), kStation1, "0\n",
       "the epoch of satellite 'A', 2061-01-01 00:01 TDB, lies outside"},
      {"end beyond the span", "73487 0\n86400\n2\n3\nx\n", oneSat("MJD\n73487", kepler, sun), kStation1, "0\n",
       "the scenario's last epoch of satellite 'A', 2060-01-31 00:01 TDB, lies outside"},
      {"satellite epoch 1000 years away", kScenario10, oneSat("MJD\n1e9", kepler, noForces), kStation1, "0\n",
       " Error @predictOrbits: the epoch of satellite 'A', MJD 1e+09 (UTC), lies more than 1000 years from "
       "the scenario's epochs\n"},
      {"satellite epoch in 1950", kScenario10, oneSat("MJD\n33282", kepler, drag), kStation1, "0\n",
       "the epoch of satellite 'A', 1950-01-01 00:01 TDB, lies outside"},
  };
  // An observation file from an earlier run, which a refused run must leave exactly as it was.
  const std::string oldObservations = "files/output/obsData/access_A_Beijing.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory per case. The satellites and accesses files are written only when given;
    // the stations file is absent for kNoFile and holds a zero count when empty.
    ScenarioDirectory dir("hostile");
    dir.write("object_satelliteScenario.txt", c.scenario);
    if (!c.satellites.empty()) dir.write("object_satellites.txt", c.satellites);
    if (c.stations != kNoFile) dir.write("object_stations.txt", c.stations.empty() ? "0\n" : c.stations);
    if (!c.accesses.empty()) dir.write("object_accesses.txt", c.accesses);
    fs::create_directories("files/output/obsData");
    std::ofstream(oldObservations) << "an earlier run\n";
    std::ostringstream out;
    std::ostringstream errors;
    RunContext context(out);
    try {
      // Every case must end in a stop with status 2 rather than return normally. The message goes
      // to the error stream and begins " Error", while the console shows neither an error nor the
      // start of any orbit prediction.
      runObservationSimulation(context, RunFolders{}, false, errors);
      ADD_FAILURE() << "not refused";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.exitStatus(), 2);
    }
    EXPECT_NE(errors.str().find(c.message), std::string::npos) << errors.str();
    EXPECT_TRUE(errors.str().starts_with(" Error")) << errors.str();
    EXPECT_EQ(out.str().find("Error"), std::string::npos) << out.str();
    // Refused before any satellite is integrated.
    EXPECT_EQ(out.str().find("orbit prediction for"), std::string::npos) << out.str();
    // Only input files and the earlier observation file may exist afterwards; no other regular
    // file was written.
    EXPECT_EQ(fileLines(oldObservations), std::vector<std::string>{"an earlier run"});
    for (const std::string& f : dir.files()) {
      EXPECT_TRUE(f.starts_with("work/files/input/") || f == "work/" + oldObservations) << f;
    }
  }
}

// An output that cannot be written ends the run with status 2 and the file
// named on the error stream: no success line for it. An output folder that
// is a regular file is found before anything is integrated.
TEST(ScenarioRun, UnwritableOutputStops) {
  // Four ways writing fails: files/output is a regular file; the observation or OEM file is a link
  // to /dev/full, which fails writes for lack of space; or the observation file's name is taken by
  // a folder.
  enum class Fault { kOutputIsAFile, kObservationOnFullDisk, kObservationIsAFolder, kOemOnFullDisk };
  struct Case {
    const char* what;
    Fault fault;
    std::string named;       // the file or folder the error names
    std::string noSuccess;   // a console line that must not appear
  } cases[] = {
      {"files/output a regular file", Fault::kOutputIsAFile, "Error: output file \"files/output/obsData/\": "
       "the folder cannot be created", " orbit prediction for"},
      {"observation file on a full disk", Fault::kObservationOnFullDisk,
       " Error: observation data could not be written into files/output/obsData/access_A_none.txt\n",
       " observation data is saved into files/output/obsData/access_A_none.txt"},
      {"observation file a folder", Fault::kObservationIsAFolder,
       " Error: observation data could not be written into files/output/obsData/access_A_none.txt\n",
       " observation data is saved into files/output/obsData/access_A_none.txt"},
      {"OEM on a full disk", Fault::kOemOnFullDisk,
       "Error: output file \"files/output/oem/A.oem\": could not be written", " OEM ephemeris is saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScenarioDirectory dir("unwritable");
    dir.write("object_satelliteScenario.txt", kScenario10);
    dir.write("object_satellites.txt", "1\n" + satelliteBlock(1, "A", "MJD\n59731", "Kepler\n7000 0.001 50 0 0 0",
                                                            "0 0.02 2.2 0.02 15 130", "2 0 0 0 0 0 0 0 0"));
    dir.write("object_stations.txt", kStation1);
    dir.write("object_accesses.txt", "1\n1 15 102 0 1 0\n");
    // Each fault is set up in the working directory after the inputs are written and before the
    // run.
    switch (c.fault) {
      case Fault::kOutputIsAFile:
        std::ofstream("files/output") << "not a folder\n";
        break;
      case Fault::kObservationOnFullDisk:
        fs::create_directories("files/output/obsData");
        fs::create_symlink("/dev/full", "files/output/obsData/access_A_none.txt");
        break;
      case Fault::kObservationIsAFolder:
        fs::create_directories("files/output/obsData/access_A_none.txt");
        break;
      case Fault::kOemOnFullDisk:
        fs::create_directories("files/output/oem");
        fs::create_symlink("/dev/full", "files/output/oem/A.oem");
        break;
    }
    std::ostringstream out;
    std::ostringstream errors;
    RunContext context(out);
    // OEM files are written only in the OEM case, so the other cases fail on the folder or on the
    // observation output.
    const bool oem = c.fault == Fault::kOemOnFullDisk;
    // Either failure form is accepted. One is a stop with status 2 whose message is on the error
    // stream; the other is an OutputFileError carrying its own message, with the error stream left
    // empty.
    std::string reported;
    try {
      runObservationSimulation(context, RunFolders{}, oem, errors);
      ADD_FAILURE() << "no error";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.exitStatus(), 2);
      reported = errors.str();
    } catch (const OutputFileError& error) {
      EXPECT_EQ(errors.str(), "");
      reported = error.what();
    }
    // The failure must name the file or folder, and the console must lack the success line for it.
    EXPECT_NE(reported.find(c.named), std::string::npos) << reported;
    EXPECT_EQ(out.str().find(c.noSuccess), std::string::npos) << out.str();
  }
}

TEST(ScenarioFile, UnreadableAndMissingFiles) {
  ScenarioDirectory dir("missing");
  std::ostringstream out;
  RunContext context(out);
  TYPE_SATELLITESCENARIO s(context);
  // A missing scenario file is an error naming it, and is not created.
  EXPECT_THROW(s.createScenario("files/input/object_satelliteScenario.txt"), DataFileError);
  EXPECT_FALSE(fs::exists("files/input/object_satelliteScenario.txt"));
  // A step that is not a number: the error must name both the file and the step.
  dir.write("s.txt", "59731 0\nsixty\n10\n3\n");
  try {
    s.createScenario("files/input/s.txt");
    ADD_FAILURE() << "no error";
  } catch (const DataFileError& e) {
    EXPECT_NE(std::string(e.what()).find("files/input/s.txt"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("step"), std::string::npos);
  }
  dir.write("s.txt", kScenario10);
  s.createScenario("files/input/s.txt");

  out.str("");
  // Missing satellites and accesses files only warn on the console. A missing stations file stops
  // the run, with its message on that same console.
  s.addSatFromFile("files/input/none.txt");
  EXPECT_EQ(out.str(), " WARNING: file does not exist.\n file name: files/input/none.txt\n");
  out.str("");
  s.addAccessesFromFile("files/input/none.txt");
  EXPECT_EQ(out.str(), " Warning: no access file.\n filename: files/input/none.txt\n");
  out.str("");
  EXPECT_THROW(s.addStationsFromFile("files/input/none.txt"), ProgramStop);
  EXPECT_EQ(out.str(), " Error: File files/input/none.txt does not exist.\n");
  EXPECT_FALSE(fs::exists("files/input/none.txt"));
  // An accesses file with a count of 0 warns that it holds no access.
  dir.write("a.txt", "0\n");
  out.str("");
  s.addAccessesFromFile("files/input/a.txt");
  EXPECT_EQ(out.str(), " Warning: no access in file.\n");
  // A count of two whose first block ends after its epoch keyword throws DataFileError rather than
  // reading on.
  dir.write("truncated.txt", "2\n1\n'A'\nMJD\n");
  EXPECT_THROW(s.addSatFromFile("files/input/truncated.txt"), DataFileError);
}

TEST(SatellitesFile, EpochKeywordsAndElementForms) {
  ScenarioDirectory dir("satellites");
  dir.write("s.txt", kScenario10);
  const std::string params = "0.1 0.03 2.1 0.025 12 140";
  const std::string switches = "4 1 0 0 0 0 0 1 0";
  // Five epoch forms and both element forms. The keywords "kepler" and "cartesian" in lower case
  // are read here, while "mjd" and "KEPLER" are refused among the hostile cases.
  dir.write("sats.txt",
            "5\n" +
                satelliteBlock(11, "by MJD", "MJD\n60000.5", "Kepler\n7000 0.01 50 10 20 30", params, switches) +
                satelliteBlock(12, "by YMD", "YMD\n2023 1 1 12 0 0", "kepler\n7000 0.01 50 10 20 30", params, switches) +
                satelliteBlock(13, "by daysec", "daysec\n59945 43200", "Kepler\n7000 0.01 50 10 20 30", params, switches) +
                satelliteBlock(14, "equatorial cartesian", "JD\n2459945.5",
                               "Cartesian\n7000 0 0 0 7.546049108166282 0", params, switches) +
                satelliteBlock(15, "inclined cartesian", "JD\n2459945.5",
                               "cartesian\n-2000 6000 3000 -6.4 -3.3 2.2", params, switches));
  std::ostringstream out;
  RunContext context(out);
  TYPE_SATELLITESCENARIO s(context);
  s.createScenario("files/input/s.txt");
  s.addSatFromFile("files/input/sats.txt");
  ASSERT_EQ(s.nSat, 5);
  // MJD 60000.5 becomes day 60000 at 43200 s. The YMD date 2023-01-01 12:00 and daysec 59945 43200
  // give the same epoch, and JD 2459945.5 gives day 59945 at 0 s.
  EXPECT_EQ(s.satellite(1).initialEpoch.day, 60000.0);
  EXPECT_EQ(s.satellite(1).initialEpoch.sec, 43200.0);
  EXPECT_EQ(s.satellite(2).initialEpoch.day, s.satellite(3).initialEpoch.day);
  EXPECT_EQ(s.satellite(2).initialEpoch.sec, s.satellite(3).initialEpoch.sec);
  EXPECT_EQ(s.satellite(3).initialEpoch.day, 59945.0);
  EXPECT_EQ(s.satellite(4).initialEpoch.sec, 0.0);
  EXPECT_EQ(s.satellite(4).initialEpoch.day, 59945.0);

  // Parameters are read as reflectivity, SRP area to mass, Cd, drag area to mass, Ap and F10.7.
  // The switches line gives the gravity order, then the eight force switches. The state is stored
  // in the scenario's element kind 3, and its first value equals the 7000 km given, in Earth
  // radii.
  const TYPE_SATELLITE& a = s.satellite(1);
  EXPECT_EQ(a.satNumber, 11);
  EXPECT_EQ(std::string(trimRight(a.satName)), "by MJD");
  EXPECT_EQ(a.reflectivity, 0.1);
  EXPECT_EQ(a.amrSRP, 0.03);
  EXPECT_EQ(a.Cd, 2.1);
  EXPECT_EQ(a.amrDrag, 0.025);
  EXPECT_EQ(a.Ap, 12.0);  // Ap before F10.7 in the file
  EXPECT_EQ(a.F107, 140.0);
  EXPECT_EQ(a.order, 4);
  EXPECT_EQ(a.forceSwitches, (std::array<int, 8>{1, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(a.eleType, 3);
  EXPECT_NEAR(a.initialState[0] * kKmPerEarthRadius, 7000.0, 1e-9);

  // The Cartesian satellites give back their state, the equatorial one too
  // (no NaN, no rotated orbit).
  const State6 given[2] = {{7000, 0, 0, 0, 7.546049108166282, 0}, {-2000, 6000, 3000, -6.4, -3.3, 2.2}};
  for (int k = 0; k < 2; ++k) {
    // The stored state is converted back to km and km/s. The equatorial orbit, with inclination 0,
    // must come back too, to 1e-8 km and 1e-11 km/s.
    const State6 back = cartesianToKmKms(nonsingularToCartesian(s.satellite(4 + k).initialState));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], given[k][c], 1e-8) << k << c;
    for (int c = 3; c < 6; ++c) EXPECT_NEAR(back[c], given[k][c], 1e-11) << k << c;
  }
}

// An element kind the scenario file cannot give (set by a caller): each
// satellite is read with its state left unset, and says so.
TEST(SatellitesFile, UnsupportedElementKindLeavesStateUnset) {
  ScenarioDirectory dir("kind");
  const std::string params = "0 0.02 2.2 0.02 15 130";
  const std::string switches = "2 0 0 0 0 0 0 0 0";
  dir.write("sats.txt", "2\n" +
                            satelliteBlock(1, "a", "MJD\n59731", "Kepler\n7000 0 50 0 0 0", params, switches) +
                            satelliteBlock(2, "b", "MJD\n59731", "Kepler\n7100 0 50 0 0 0", params, switches));
  std::ostringstream out;
  RunContext context(out);
  TYPE_SATELLITESCENARIO s(context);
  // Element kind 2 is set directly, with no scenario file read. Each satellite still gets its
  // number while its state stays zero, and the warning appears once per satellite, so it must be
  // found twice.
  s.eleType = 2;
  s.addSatFromFile("files/input/sats.txt");
  ASSERT_EQ(s.nSat, 2);
  EXPECT_EQ(s.satellite(2).initialState, State6{});
  EXPECT_EQ(s.satellite(2).satNumber, 2);
  const std::string text = out.str();
  const std::string line = " unfinished part! @addSatFromFile\n ss%eleType = 2\n";
  ASSERT_NE(text.find(line), std::string::npos);
  EXPECT_NE(text.find(line, text.find(line) + 1), std::string::npos);
}

TEST(AccessesFile, NamesAndReport) {
  ScenarioDirectory dir("accesses");
  dir.write("s.txt", kScenario10);
  const std::string params = "0 0.02 2.2 0.02 15 130";
  const std::string switches = "2 0 0 0 0 0 0 0 0";
  dir.write("sats.txt", "2\n" +
                            satelliteBlock(1, "first", "MJD\n59731", "Kepler\n7000 0 50 0 0 0", params, switches) +
                            satelliteBlock(2, "second one", "MJD\n59731", "Kepler\n7100 0 50 0 0 10", params, switches));
  dir.write("st.txt", "1\n7\n'Station Alpha'\n10 20 30\n");
  // Access lines: number, observation type, from-object type, to-object type, from position and to
  // position. 102 is a satellite, 101 a station and 0 none; positions count within the objects
  // read.
  dir.write("acc.txt", "3\n4 11 102 101 2 1\n5 15 102 0 1 0\n6 13 102 102 1 2\n");
  std::ostringstream out;
  RunContext context(out);
  TYPE_SATELLITESCENARIO s(context);
  s.createScenario("files/input/s.txt");
  s.addSatFromFile("files/input/sats.txt");
  s.addStationsFromFile("files/input/st.txt");
  out.str("");
  s.addAccessesFromFile("files/input/acc.txt");
  ASSERT_EQ(s.nAccess, 3);
  // Names join the observed satellite and the observer. The first access is satellite 2 seen from
  // station 1, the second has no observer ("none"), and the third is satellite 1 seen from
  // satellite 2.
  EXPECT_EQ(std::string(trimRight(s.accesses[0].accessName)), "access_second one_Station Alpha");
  EXPECT_EQ(std::string(trimRight(s.accesses[1].accessName)), "access_first_none");
  EXPECT_EQ(std::string(trimRight(s.accesses[2].accessName)), "access_first_second one");
  // Type 11 carries two values per epoch and type 15 three.
  EXPECT_EQ(s.accesses[0].Npe, 2);
  EXPECT_EQ(s.accesses[1].Npe, 3);
  EXPECT_NE(out.str().find("\n added an access.\n"), std::string::npos);

  out.str("");
  s.printAccessTable();
  const auto text = out.str();
  // The count is printed three characters wide.
  EXPECT_NE(text.find("There are   3 accesses:\n"), std::string::npos);
  // Names cut or padded to 20 characters; a type without a name reads
  // "unKnown" under the type word "unknown".
  EXPECT_NE(text.find("\n   4  second one            Station Alpha                    satellite"
                      "               station                 0.000"),
            std::string::npos)
      << text;
  // Access 5 has no observer, so its name column reads "unKnown" and its type column "unknown".
  EXPECT_NE(text.find("\n   5  first" + std::string(30, ' ') + "unKnown" + std::string(13, ' ') +
                      "satellite" + std::string(15, ' ') + "unknown"),
            std::string::npos)
      << text;
}

// Two accesses between the same pair get two files; names from the input
// files never lead outside files/output/; "saved into" follows a write.
TEST(ScenarioRun, UniqueSafeFileNames) {
  ScenarioDirectory dir("names");
  dir.write("object_satelliteScenario.txt", kScenario10);
  dir.write("object_satellites.txt",
            "1\n" + satelliteBlock(1, "../../escape", "MJD\n59731", "Kepler\n7000 0.001 50 0 0 0",
                                   "0 0.02 2.2 0.02 15 130", "2 0 0 0 0 0 0 0 0"));
  dir.write("object_stations.txt", "1\n1\n'..\\up/down'\n116.3 39.9 50\n");
  // Two type-15 accesses for the same satellite with no observer: the second file gets "_2"
  // appended rather than overwriting the first.
  dir.write("object_accesses.txt", "3\n1 15 102 0 1 0\n2 15 102 0 1 0\n3 13 102 101 1 1\n");
  std::ostringstream out;
  RunContext context(out);
  TYPE_SATELLITESCENARIO s(context);
  readScenarioFiles(s, RunFolders{});
  const int all[] = {1};
  // The second argument keeps the ephemeris after prediction, because simulateObservations reads
  // it afterwards.
  s.predictOrbits(all, true);
  ASSERT_TRUE(s.satellite(1).ephemeris.has_value());  // kept for the observations
  s.simulateObservations();
  s.saveObservations();
  const std::string text = out.str();
  EXPECT_NE(text.find(" satellite ephemeris is saved into file : files/output/eph/"
                      "sat_cartesian_______escape.txt\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" observation data is saved into files/output/obsData/access_______escape_none.txt\n"
                      " observation data is saved into files/output/obsData/access_______escape_none_2.txt\n"
                      " observation data is saved into files/output/obsData/access_______escape____up_down.txt\n"),
            std::string::npos)
      << text;
  // Ten steps give 11 epochs of data for the second access.
  EXPECT_EQ(s.accesses[1].nData, 11);
  for (const std::string& f : dir.files()) {
    EXPECT_TRUE(f.starts_with("work/files/input/") || f.starts_with("work/files/output/")) << f;
  }
  EXPECT_TRUE(fs::exists("files/output/obsData/access_______escape_none_2.txt"));
}

// Satellite-to-satellite links: the same satellite at both ends gives no
// observation; type 16 has none between satellites; a decayed satellite
// gives observations up to its end, with one warning.
TEST(ScenarioRun, DegenerateLinksAndDecay) {
  ScenarioDirectory dir("decay");
  // Thirty steps of 600 s, 31 epochs over five hours.
  dir.write("s.txt", "59731 0\n600\n30\n3\nfive hours\n");
  const std::string switches = "2 0 0 0 0 0 0 1 0";
  // Satellite 1 starts 222 km above the 6378 km radius with drag on, an area to mass of 0.2 and
  // F10.7 of 240, so it decays within the span. Satellite 2 at 7500 km has no force switch on.
  dir.write("sats.txt", "2\n" +
                            satelliteBlock(1, "decaying", "MJD\n59731", "Kepler\n6600 0.0 50 0 0 0",
                                           "0 0.02 2.2 0.2 15 240", switches) +
                            satelliteBlock(2, "high", "MJD\n59731", "Kepler\n7500 0.0 50 0 0 0",
                                           "0 0.02 2.2 0.02 15 130", "2 0 0 0 0 0 0 0 0"));
  dir.write("acc.txt", "1\n3 15 102 0 1 0\n");
  std::ostringstream out;
  RunContext context(out);
  TYPE_SATELLITESCENARIO s(context);
  s.createScenario("files/input/s.txt");
  s.addSatFromFile("files/input/sats.txt");
  s.addAccessesFromFile("files/input/acc.txt");
  // The two links the accesses file refuses, built by a caller: range and
  // range rate from a satellite to itself, azimuth and elevation between
  // satellites.
  TYPE_ACCESS itself = s.accesses[0];
  // Copies of the read access are turned into the links the accesses file refuses: type 17 from
  // satellite 2 to itself, and type 16 from satellite 1 to satellite 2. Both are inserted in
  // front, so the read type-15 access becomes accesses[2], and nAccess is set by hand.
  itself.obsType = 17;
  itself.getNpe(out);
  itself.toType = kObjectSatellite;
  itself.fromIndex = itself.toIndex = 2;
  TYPE_ACCESS azEl = itself;
  azEl.obsType = 16;
  azEl.fromIndex = 1;
  s.accesses.insert(s.accesses.begin(), {itself, azEl});
  s.nAccess = 3;
  const int all[] = {1, 2};
  s.predictOrbits(all);
  // Ephemeris length of the decaying satellite, between 4 and 30 epochs; its type-15 access must
  // get exactly this many epochs of data.
  const std::size_t kept = s.satellite(1).ephemeris->size();
  ASSERT_LT(kept, 31u);  // the low satellite decays within the span
  ASSERT_GT(kept, 3u);
  out.str("");
  s.simulateObservations();
  // Neither refused link gets data, and the type-16 link warns about Ah-type data between
  // satellites.
  EXPECT_EQ(s.accesses[0].nData, 0);
  EXPECT_EQ(s.accesses[1].nData, 0);
  EXPECT_NE(out.str().find(" warning @calObsData2\n the Ah-type data is invalid in sat-sat access!\n"),
            std::string::npos);
  EXPECT_EQ(static_cast<std::size_t>(s.accesses[2].nData), kept);

  // An access built by a caller with a position outside the arrays is
  // refused, not read past the end.
  TYPE_ACCESS wrong = s.accesses[2];
  // Satellite position 3 when there are two satellites, and a station when none were read, both
  // throw std::out_of_range.
  wrong.fromIndex = 3;
  EXPECT_THROW(simulateAccess(wrong, s, false), std::out_of_range);
  wrong.fromIndex = 1;
  wrong.toType = kObjectStation;
  wrong.toIndex = 1;
  EXPECT_THROW(simulateAccess(wrong, s, false), std::out_of_range);
  // A type code that is no type is refused before any epoch, whatever the
  // observer, and the access keeps its data.
  for (int toType : {kObjectNone, kObjectSatellite}) {
    // Type 99 throws before any epoch, with no observer and with a satellite observer alike, and
    // the copy keeps the data it was copied with.
    TYPE_ACCESS unknown = s.accesses[2];
    unknown.obsType = 99;
    unknown.toType = toType;
    unknown.toIndex = toType == kObjectNone ? 0 : 2;
    EXPECT_THROW(simulateAccess(unknown, s, false), UnknownObservationType) << toType;
    EXPECT_EQ(unknown.obsData, s.accesses[2].obsData) << toType;
  }
  // Counts simulateAccess warnings since the console was cleared; exactly one must appear.
  std::size_t warnings = 0;
  for (std::size_t k = out.str().find("warning @simulateAccess"); k != std::string::npos;
       k = out.str().find("warning @simulateAccess", k + 1)) {
    ++warnings;
  }
  EXPECT_EQ(warnings, 1u);
}

// A satellite predicted after others (drag on, different F10.7 and order)
// gets the ephemeris and observations it gets alone, bit for bit.
TEST(ScenarioRun, SatellitesDoNotDisturbEachOther) {
  ScenarioDirectory dir("independent");
  // Twenty-four steps of 300 s, 25 epochs.
  dir.write("s.txt", "59731 0\n300\n24\n3\ntwo hours\n");
  // The target has gravity order 8 and drag. The other satellite, listed first in after.txt, has
  // order 20 and every force switch on, so the target sits at position 2 in that file.
  const std::string target =
      satelliteBlock(9, "target", "MJD\n59731", "Kepler\n7078 0.001 98 20 30 40", "0 0.02 2.2 0.02 15 70",
                     "8 1 0 0 0 0 0 1 0");
  const std::string other =
      satelliteBlock(1, "other", "MJD\n59731", "Kepler\n6678 0.002 51.6 200 10 10", "0 0.02 2.2 0.04 30 200",
                     "20 1 1 1 1 1 1 1 1");
  dir.write("alone.txt", "1\n" + target);
  dir.write("after.txt", "2\n" + other + target);
  dir.write("st.txt", kStation1);
  // One context for every run: neither the context nor an earlier
  // satellite may carry anything over.
  std::ostringstream out;
  RunContext context(out);
  // Each run builds a fresh scenario in the shared context and predicts every satellite. It then
  // fills a type-14 access from the chosen satellite's own states and returns its ephemeris and
  // values.
  const auto run = [&context](const char* satellites, int position) {
    TYPE_SATELLITESCENARIO s(context);
    s.createScenario("files/input/s.txt");
    s.addSatFromFile(satellites);
    s.addStationsFromFile("files/input/st.txt");
    std::vector<int> all;
    for (int k = 1; k <= s.nSat; ++k) all.push_back(k);
    s.predictOrbits(all);
    TYPE_ACCESS a;
    a.obsType = 14;
    a.getNpe(std::cout);
    a.fromType = kObjectSatellite;
    a.fromIndex = position;
    calObsDataSelf(s, position, a);
    return std::make_pair(*s.satellite(position).ephemeris, a.obsData);
  };
  const auto alone = run("files/input/alone.txt", 1);
  const auto after = run("files/input/after.txt", 2);
  const auto again = run("files/input/alone.txt", 1);
  // A lone run made after the mixed one must give identical values. The target's ephemeris states
  // and values must also match bit for bit with and without the other satellite.
  EXPECT_EQ(alone.second, again.second);
  ASSERT_EQ(alone.first.size(), after.first.size());
  for (std::size_t k = 0; k < alone.first.size(); ++k) {
    EXPECT_EQ(alone.first[k].state, after.first[k].state) << k;
  }
  EXPECT_EQ(alone.second, after.second);
}

// The run with OEM output: one message per satellite under files/output/oem/,
// reading back to the satellite's ephemeris to the printed precision
// (1e-6 km, 1e-9 km/s, 1e-6 s).
TEST(ScenarioRun, OemPerSatelliteReadsBack) {
  ScenarioDirectory dir("oem");
  dir.write("object_satelliteScenario.txt", "59731 0\n300\n24\n3\ntwo hours\n");
  dir.write("object_satellites.txt",
            "1\n" + satelliteBlock(9, "target/one", "MJD\n59731", "Kepler\n7078 0.001 98 20 30 40",
                                   "0 0.02 2.2 0.02 15 70", "8 1 0 0 0 0 0 1 0"));
  dir.write("object_stations.txt", kStation1);
  dir.write("object_accesses.txt", "0\n");
  std::ostringstream out;
  RunContext context(out);
  // Runs with OEM output and the default folders.
  runObservationSimulation(context, true);
  // The OEM file is named by the safe form of the name, so "target/one" becomes "target_one",
  // while the metadata keeps the name unchanged.
  const fs::path oemPath = "files/output/oem/" + safeFileNamePart("target/one") + ".oem";
  std::ifstream oemFile(oemPath);
  ASSERT_TRUE(oemFile) << out.str();
  EXPECT_NE(out.str().find(" OEM ephemeris is saved into file : " + oemPath.string()), std::string::npos);
  const OemMessage oem = readOem(oemFile, oemPath.string());
  EXPECT_EQ(oem.metadata.at("REF_FRAME"), "EME2000");
  EXPECT_EQ(oem.metadata.at("OBJECT_NAME"), "target/one");

  // The same satellite predicted again in the same context.
  TYPE_SATELLITESCENARIO s(context);
  s.createScenario(RunFolders{}.inputFile(kScenarioFileName));
  s.addSatFromFile(RunFolders{}.inputFile(kSatellitesFileName));
  const int first[] = {1};
  s.predictOrbits(first);
  // The same satellite predicted again in the shared context, in km and km/s. Twenty-four steps
  // give 25 states.
  const std::vector<OemState> expected = ephemerisStatesKm(s.satellite(1));
  ASSERT_EQ(oem.states.size(), 25u);
  ASSERT_EQ(expected.size(), oem.states.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const OemState& got = oem.states[i];
    const OemState& want = expected[i];
    // Epochs are compared in seconds across days. The tolerances sit just above half the printed
    // precision: 1e-6 s, 1e-6 km and 1e-9 km/s.
    EXPECT_NEAR((got.epoch.day - want.epoch.day) * 86400.0 + got.epoch.sec - want.epoch.sec, 0.0, 0.6e-6);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(got.rKm[k], want.rKm[k], 0.6e-6) << i;
      EXPECT_NEAR(got.vKmS[k], want.vKmS[k], 0.6e-9) << i;
    }
  }
}

// Names that would make a hidden file or carry control characters: the
// files get safe names, and neither the OEM nor the console sees a control
// character. The run ends with its summary line.
TEST(ScenarioRun, HostileNamesAndSummaryLine) {
  ScenarioDirectory dir("hostile_names");
  dir.write("object_satelliteScenario.txt", "59731 0\n600\n4\n3\nhalf an hour\n");
  const std::string params = "0 0.02 2.2 0.02 15 70";
  const std::string switches = "2 0 0 0 0 0 0 0 0";
  // Satellite "." would otherwise become a hidden file, and satellite 2's name carries ESC and
  // BEL. The single access is type 15 on satellite 2.
  dir.write("object_satellites.txt",
            "2\n" + satelliteBlock(1, ".", "MJD\n59731", "Kepler\n7078 0.001 98 20 30 40", params, switches) +
                satelliteBlock(2, "ctl\x1b[2J\x07 two", "MJD\n59731", "Kepler\n7178 0.001 98 20 30 40", params,
                               switches));
  dir.write("object_stations.txt", kStation1);
  dir.write("object_accesses.txt", "1\n1 15 102 0 2 0\n");
  std::ostringstream out;
  RunContext context(out);
  runObservationSimulation(context, true);
  const std::string text = out.str();
  // No control character except newline, and no DEL, may reach the console.
  for (const char c : text) {
    EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f) << static_cast<int>(c);
  }
  // "." becomes "_". In satellite 2's file name, ESC, BEL and the blank all become '_', while
  // OBJECT_NAME keeps the blank and replaces only the control characters.
  EXPECT_TRUE(fs::exists("files/output/oem/_.oem")) << text;
  const fs::path second = "files/output/oem/ctl_[2J__two.oem";
  ASSERT_TRUE(fs::exists(second)) << text;
  std::ifstream oemFile(second);
  EXPECT_EQ(readOem(oemFile, second.string()).metadata.at("OBJECT_NAME"), "ctl_[2J_ two");
  EXPECT_TRUE(fs::exists("files/output/obsData/access_ctl_[2J__two_none.txt")) << text;
  // No file or folder under files/output may start with a dot.
  for (const auto& entry : fs::recursive_directory_iterator("files/output")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with('.')) << entry.path();
  }
  // The summary counts two satellites, one access and three files: two OEM files and one
  // observation file. On failure only the last 300 characters are shown.
  EXPECT_TRUE(text.ends_with(" ^_^ 2 satellites predicted, 1 access, 3 files written under files/output/, 0 "
                             "warnings.\n"))
      << text.substr(text.size() > 300 ? text.size() - 300 : 0);
}

// With a context of its own, every line of reading and predicting reaches
// the context's console, those of the epoch and satellite routines included,
// and nothing reaches std::cout.
TEST(ScenarioRun, LibraryLinesGoToTheContextConsole) {
  ScenarioDirectory dir("console");
  dir.write("s.txt", kScenario10);
  const std::string params = "0 0.02 2.2 0.02 15 130";
  const std::string switches = "2 0 0 0 0 0 0 0 0";
  // Satellite 1's date is one the date routine rejects, as the expected line below shows. Its
  // message must still go to the context console.
  dir.write("sats.txt", "2\n" +
                            satelliteBlock(1, "dropped", "YMD\n1582 10 10 0 0 0", "Kepler\n7000 0 50 0 0 0",
                                           params, switches) +
                            satelliteBlock(2, "other", "MJD\n59731", "Kepler\n7100 0 50 0 0 0", params, switches));
  // Captures std::cout for the whole run; it must stay empty.
  test_support::ConsoleCapture standardOutput;
  std::ostringstream console;
  RunContext context(console);
  TYPE_SATELLITESCENARIO s(context);
  s.createScenario("files/input/s.txt");
  s.addSatFromFile("files/input/sats.txt");
  ASSERT_EQ(s.nSat, 2);
  // A propagator without an implementation: its line, then the warning of
  // the empty ephemeris when it is saved.
  s.satellite(1).propagator = "SGP4      ";
  s.satellite(2).propagator = "SGP4      ";
  const int all[] = {1, 2};
  s.predictOrbits(all, true);
  const std::string text = console.str();
  for (const char* line : {" Subroutine:date2JD, This is an invalid calendar date!!!!!\n",
                           " unfinished part! @generateEphemerisSGP4\n",
                           " WARNIG:: failed to save ephemeris as this%nEph_ = 0.\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  EXPECT_EQ(standardOutput.text(), "");
}

#ifdef SCENARIO_PREDICTION_EXE
// The sample scenario of the repository, run by the program from a clean
// working directory: console lines in order, one file per access.
TEST(ScenarioProgram, SampleScenario) {
  ScenarioDirectory dir("sample");
  dir.copySample();
  // The program path is quoted against blanks, and stdout and stderr both go to console.txt in the
  // working directory. The program must exit with status 0.
  const std::string command = std::string("'") + SCENARIO_PREDICTION_EXE + "' > console.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto console = fileLines("console.txt");
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console[0], " simulating observational data...");
  // Key lines in the run's order.
  const char* order[] = {" o_o created a satellite scenario", " o_o Read satellites' information",
                         " o_o added a satellite.", " added a station.", " added an access.",
                         " orbit prediction for : LEO drag", " simulate observation.",
                         " access: access_LEO drag_Beijing",
                         " observation data is saved into files/output/obsData/access_LEO_drag_Beijing.txt"};
  // at only moves forward, so each key line must appear at or after the line found for the
  // previous key.
  std::size_t at = 0;
  for (const char* line : order) {
    while (at < console.size() && !console[at].starts_with(line)) ++at;
    EXPECT_LT(at, console.size()) << "missing or out of order: " << line;
  }
  std::size_t saved = 0;
  for (const auto& line : console) saved += line.starts_with(" observation data is saved into ");
  // One saved line per access; the sample has eight accesses.
  EXPECT_EQ(saved, 8u);
  EXPECT_EQ(console.back(), " ^_^ 3 satellites predicted, 8 accesses, 8 files written under files/output/, 0 warnings.");

  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator("files/output/obsData")) {
    ++files;
    const auto lines = fileLines(entry.path());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Simulated observation data by MIRO.");
    // No line may hold NaN or a field filled with asterisks.
    for (const auto& line : lines) {
      EXPECT_EQ(line.find("NaN"), std::string::npos) << entry.path();
      EXPECT_EQ(line.find('*'), std::string::npos) << entry.path();
    }
  }
  EXPECT_EQ(files, 8u);
  // The LEO passes over Beijing: elevations above the 10-degree mask.
  const auto radar = fileLines("files/output/obsData/access_LEO_drag_Beijing.txt");
  ASSERT_GT(radar.size(), 5u);
  // Data start after the title and the four header lines. The elevation field starts at column 31,
  // and every value must be at least the 10-degree mask.
  for (std::size_t k = 5; k < radar.size(); ++k) {
    EXPECT_GE(std::stod(radar[k].substr(31, 10)), 10.0) << radar[k];
  }
}
#endif

}  // namespace
}  // namespace kesta
