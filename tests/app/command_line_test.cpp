// The orbit_prediction executable on rejected input: every message in the
// order of the checks, the usage text, exit status 0 and no output file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct RunResult {
  std::string out;
  int status;
};

std::string shellQuote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

RunResult runProgram(const std::vector<std::string>& args) {
  std::string command = shellQuote(ORBIT_PREDICTION_EXE);
  for (const std::string& arg : args) {
    command += ' ';
    command += shellQuote(arg);
  }
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {"popen failed", -1};
  std::string out;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  const int raw = pclose(pipe);
  return {out, WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

const std::string kUsage =
    " Usage: orbit_prediction <start_time> <kepler_elements> <end_time> <step> <filename> <ephType> "
    "<Cd> <amrDrag> <F107> <Ap> <reflectivity> <amrSRP> <order> <K_tesseral> <K_lunar> "
    "<K_lunarTide> <K_solor> <K_solarTide> <K_SRP> <K_drag> <K_PN>\n"
    " \n"
    " Required parameters (21 total):\n"
    "   1.  start_time      - Start time in format 'YYYY MM DD HH MM SS.SSS'\n"
    "   2.  kepler_elements - Six Keplerian elements as space-separated values\n"
    "   3.  end_time        - End time in format 'YYYY MM DD HH MM SS.SSS'\n"
    "   4.  step            - Time step in seconds\n"
    "   5.  filename        - Output ephemeris filename\n"
    "   6.  ephType         - Ephemeris type (1: Keplerian elements, 2: position/velocity, typically use 2)\n"
    "   7.  Cd              - Drag coefficient (typically 2.2)\n"
    "   8.  amrDrag         - Area-to-mass ratio for drag (typically 0.02)\n"
    "   9.  F107            - Solar flux index (typically 130)\n"
    "   10. Ap              - Geomagnetic index (typically 15)\n"
    "   11. reflectivity    - Surface reflectivity (typically 0)\n"
    "   12. amrSRP          - Area-to-mass ratio for solar radiation pressure (typically 0.02)\n"
    "   13. order           - Gravity model order (typically 2)\n"
    "   14. K_tesseral      - Tesseral harmonics flag (typically 0)\n"
    "   15. K_lunar         - Lunar perturbation flag (typically 0)\n"
    "   16. K_lunarTide     - Lunar tide flag (typically 0)\n"
    "   17. K_solor         - Solar perturbation flag (typically 0)\n"
    "   18. K_solarTide     - Solar tide flag (typically 0)\n"
    "   19. K_SRP           - Solar radiation pressure flag (typically 0)\n"
    "   20. K_drag          - Atmospheric drag flag (typically 0)\n"
    "   21. K_PN            - Post-Newtonian flag (typically 0)\n"
    " \n"
    " Example:\n"
    "   orbit_prediction \"2023 01 01 12 00 00.000\" \"7000000 0.01 45 30 60 90\" \"2023 01 02 12 00 "
    "00.000\" 60 output.txt 2 2.2 0.02 130 15 0 0.02 2 0 0 0 0 0 0 0 0\n";

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    outFile_ = (std::filesystem::path(::testing::TempDir()) /
                ("cli_rejected_" + std::to_string(::getpid()) + ".txt"))
                   .string();
    std::filesystem::remove(outFile_);
  }
  void TearDown() override { std::filesystem::remove(outFile_); }

  // A valid command line (one grid epoch, every force switch off).
  std::vector<std::string> validArgs() const {
    return {"2023 01 01 12 00 00.000", "7000 0.01 45 30 60 90", "2023 01 01 12 00 00.000", "60",
            outFile_, "2", "2.2", "0.02", "130", "15", "0", "0.02", "2",
            "0", "0", "0", "0", "0", "0", "0", "0"};
  }

  // Runs with the given replacements of 1-based arguments; expects status 0,
  // exactly `expected` on the console and no output file.
  void expectRejected(const std::vector<std::pair<int, std::string>>& changes,
                      const std::string& expected) {
    std::vector<std::string> args = validArgs();
    std::string label;
    for (const auto& [index, value] : changes) {
      args[static_cast<std::size_t>(index - 1)] = value;
      label += " #" + std::to_string(index) + "='" + value + "'";
    }
    const RunResult r = runProgram(args);
    EXPECT_EQ(r.status, 0) << label;
    EXPECT_EQ(r.out, expected) << label;
    EXPECT_FALSE(std::filesystem::exists(outFile_)) << label;
  }

  std::string outFile_;
};

TEST_F(CommandLine, WrongParameterCount) {
  for (const int count : {0, 1, 20, 22}) {
    std::vector<std::string> args = validArgs();
    args.resize(static_cast<std::size_t>(count), "0");
    const RunResult r = runProgram(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kUsage + " Error: Expected 21 parameters, got " + std::to_string(count) + "\n");
  }
}

TEST_F(CommandLine, DateTimeLayoutErrorsWithoutUsage) {
  const char* texts[] = {"2023 Jan 01 12 00 00.000", "2023 01 01 12 00 00.0x0", "20a3 01 01 12 00 00.000",
                         "2023 01 01 12 00    NaN", "2023 01 01 1.5 00 00.000"};
  for (const char* text : texts) {
    const std::string expected = std::string(" Error parsing date-time: ") + text +
                                 "\n Expected format: YYYY MM DD HH MM SS.SSS\n";
    expectRejected({{1, text}}, expected);
    expectRejected({{3, text}}, expected);
  }
  // Trailing blanks are not shown.
  expectRejected({{1, "2023 Jan 01 12 00 00.000   "}},
                 " Error parsing date-time: 2023 Jan 01 12 00 00.000\n"
                 " Expected format: YYYY MM DD HH MM SS.SSS\n");
}

TEST_F(CommandLine, DateTimeTextsThatPassTheLayoutButNotTheReading) {
  // Separators in skipped columns pass the layout check; the free-format
  // reading of six numbers then fails.
  for (const char* text : {"2023-01-01 12:00:00", "", "2023/01/01 12 00 00.000"}) {
    std::vector<std::string> args = validArgs();
    args[0] = text;
    const RunResult r = runProgram(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("input conversion error"), std::string::npos) << text << r.out;
    EXPECT_EQ(r.out.find("Usage"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(outFile_));
  }
  // A date in the ten days dropped in 1582 prints its line and stops.
  expectRejected({{1, "1582 10 10 00 00 00.000"}},
                 " Subroutine:date2JD, This is an invalid calendar date!!!!!\n");
}

TEST_F(CommandLine, KeplerElementErrors) {
  const std::string format =
      " Error: Invalid Keplerian elements format. Expected 6 space-separated values.\n elements_str: ";
  const std::string value = " Error: Invalid value in Keplerian elements at position ";
  const struct {
    const char* text;
    std::string expected;
  } cases[] = {
      {"7000 0.01 45 30 60", format + "7000 0.01 45 30 60\n"},
      {"", format + "\n"},
      {"7000\t0.01 45 30 60 90", format + "7000\t0.01 45 30 60 90\n"},  // a tab is no blank
      {"7000  0.01 45 30 60 90", value + "2\n"},                        // empty token
      {" 7000 0.01 45 30 60 90", value + "1\n"},                        // leading blank
      {"7000 0.01 45 30 sixty 90", value + "5\n"},
      {"7000 0.01 45 30 60 nan", value + "6\n"},
      {"7000 0.01 45 30 60 1e400", value + "6\n"},
      {"7000 0.01 inf 30 60 x", value + "3\n"},  // first bad token only
  };
  for (const auto& c : cases) expectRejected({{2, c.text}}, c.expected);
}

TEST_F(CommandLine, ArgumentsAreCutAt255Characters) {
  // Uncut, "90" followed by 233 zeros and "e-233" reads as 90; cut at 255
  // characters the token ends in "e" and cannot be read.
  const std::string token = "90" + std::string(233, '0') + "e-233";
  const std::string elements = "7000 0.01 45 30 60 " + token;
  ASSERT_GT(elements.size(), 255U);
  expectRejected({{2, elements}}, " Error: Invalid value in Keplerian elements at position 6\n");
}

TEST_F(CommandLine, FirstFailureInTheOrderOfTheRun) {
  const std::string dateError =
      " Error parsing date-time: bad\n Expected format: YYYY MM DD HH MM SS.SSS\n";
  expectRejected({{1, "bad"}, {2, "1 2"}, {4, "x"}}, dateError);
  expectRejected({{2, "1 2"}, {3, "bad"}},
                 " Error: Invalid Keplerian elements format. Expected 6 space-separated values.\n"
                 " elements_str: 1 2\n");
  expectRejected({{3, "bad"}, {4, "x"}}, dateError);
  expectRejected({{4, "x"}, {6, "x"}}, " Error: Invalid step value\n" + kUsage);
  expectRejected({{13, "2.0"}, {21, "x"}}, " Error: Invalid order value\n" + kUsage);
}

TEST_F(CommandLine, NumericParameterErrors) {
  const struct {
    int index;
    const char* value;
    const char* name;
  } cases[] = {
      {4, "abc", "step"},   {4, "", "step"},      {4, "0", "step"},    {4, "-0.0", "step"},
      {4, "nan", "step"},   {4, "inf", "step"},   {4, "1e400", "step"},
      {6, "2.5", "ephType"}, {6, "", "ephType"},
      {7, "x", "Cd"},       {7, "nan", "Cd"},
      {8, "", "amrDrag"},   {9, "1e400", "F107"}, {10, "-inf", "Ap"},
      {11, "r", "reflectivity"}, {12, "0.02.1", "amrSRP"},
      {13, "2.0", "order"}, {13, "0x1", "order"}, {13, "99999999999", "order"},
      {14, "1.0", "K_tesseral"}, {15, "yes", "K_lunar"}, {16, " ", "K_lunarTide"},
      {17, "1e0", "K_solor"}, {18, "0x1", "K_solarTide"}, {19, "one", "K_SRP"},
      {20, "1.", "K_drag"}, {21, "+-1", "K_PN"},
  };
  for (const auto& c : cases) {
    expectRejected({{c.index, c.value}}, std::string(" Error: Invalid ") + c.name + " value\n" + kUsage);
  }
}

TEST_F(CommandLine, GridsTooLargeForA32BitCount) {
  // 100 years at one microsecond, and an overflow of the count itself.
  for (const char* step : {"1e-6", "1e-300"}) {
    std::vector<std::string> args = validArgs();
    args[2] = "2123 01 01 12 00 00.000";
    args[3] = step;
    const RunResult r = runProgram(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind(" Error: Invalid step value", 0), 0U) << r.out;
    EXPECT_NE(r.out.find(kUsage), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(outFile_));
  }
}

TEST_F(CommandLine, GridsSpanningMoreThanAThousandYears) {
  // A step far beyond the span gives a valid count of two epochs, but the
  // last one would lie 1e300 s (or about 1268 years) after the start: the
  // integration to it would never end.
  for (const char* step : {"1e300", "-1e300", "4e10"}) {
    std::vector<std::string> args = validArgs();
    args[2] = "2023 01 02 12 00 00.000";
    args[3] = step;
    const RunResult r = runProgram(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind(" Error: Invalid step value: the grid from start to end time would span "
                          "more than 1000 years\n",
                          0),
              0U)
        << step << ": " << r.out;
    EXPECT_NE(r.out.find(kUsage), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(outFile_));
  }
}

TEST_F(CommandLine, AcceptedRunPrintsTheReport) {
  // A switch value other than 1 is accepted and means off.
  std::vector<std::string> args = validArgs();
  args[13] = "2";
  args[20] = "-1";
  const RunResult r = runProgram(args);
  EXPECT_EQ(r.status, 0);
  const std::string head = " " + std::string(62, '-') +
                           "\n satellite number: 1\n name: \n"
                           " initial epoch: 2023-01-01 12:00:00.000     \n"
                           " initial position(km, J2000): ";
  EXPECT_EQ(r.out.substr(0, head.size()), head) << r.out;
  const std::string model = " propagator: numerical\n ------dynamic model------\n gravity order = 2\n"
                            " exclude tesseral harmonics\n " + std::string(25, '-') + "\n " +
                            std::string(62, '-') + "\n";
  EXPECT_NE(r.out.find(model), std::string::npos) << r.out;
}

TEST_F(CommandLine, WholeRunStartsTheEphemerisAtTheReportedState) {
  // Two minutes at 60 s: three lines; the first holds the initial epoch and
  // the position and velocity of the report.
  std::vector<std::string> args = validArgs();
  args[2] = "2023 01 01 12 02 00.000";
  const RunResult r = runProgram(args);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(" Orbit prediction completed successfully.\n"), std::string::npos) << r.out;

  auto numbersAfter = [&](const std::string& label) {
    std::vector<double> v(3);
    const std::size_t at = r.out.find(label);
    if (at == std::string::npos) return v;
    std::istringstream(r.out.substr(at + label.size())) >> v[0] >> v[1] >> v[2];
    return v;
  };
  const std::vector<double> position = numbersAfter(" initial position(km, J2000): ");
  const std::vector<double> velocity = numbersAfter(" initial velocity(km/s, J2000): ");
  EXPECT_NEAR(std::hypot(position[0], position[1], position[2]), 7000 * (1 - 0.01 * std::cos(1.5808)), 0.05);

  std::ifstream file(outFile_);
  std::vector<std::vector<double>> lines;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::vector<double> values;
    double x = 0;
    while (fields >> x) values.push_back(x);
    lines.push_back(values);
  }
  ASSERT_EQ(lines.size(), 3U);
  ASSERT_EQ(lines[0].size(), 8U);
  EXPECT_EQ(lines[0][0], 59945.0);
  EXPECT_EQ(lines[0][1], 43200.0);
  EXPECT_EQ(lines[2][1], 43320.0);
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(lines[0][2 + j], position[j], 1e-6);
    EXPECT_NEAR(lines[0][5 + j], velocity[j], 1e-7);
  }
}

// Elements that are not an ellipse above the surface are named before
// anything is integrated, instead of the decay message of the integrator.
TEST_F(CommandLine, ElementsThatAreNotAnEllipseAboveTheSurface) {
  const std::string head = " Error: Invalid Keplerian elements ";
  const std::string tail = ": not an ellipse above the Earth's surface, ";
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"7000 1 45 30 60 90", "the eccentricity 1 is not below 1"},
      {"7000 1.5 45 30 60 90", "the eccentricity 1.5 is not below 1"},
      {"7000 -0.01 45 30 60 90", "the eccentricity -0.01 is negative"},
      {"0 0.01 45 30 60 90", "the semi-major axis 0 km is not positive"},
      {"-7000 0.01 45 30 60 90", "the semi-major axis -7000 km is not positive"},
      {"6000 0 45 30 60 90", "the perigee radius a(1 - e) = 6000 km is not above the Earth's radius of 6378.1363 km"},
      {"8000 0.25 45 30 60 90", "the perigee radius a(1 - e) = 6000 km is not above the Earth's radius of 6378.1363 km"},
  };
  for (const auto& c : cases) expectRejected({{2, c.text}}, head + c.text + tail + c.problem + "\n");
}

// An output layout that cannot be written is rejected before the run, and
// an existing output file keeps its contents.
TEST_F(CommandLine, UnknownOutputLayoutKeepsAnExistingFile) {
  for (const std::string layout : {"0", "4", "-5", "99", "5 6"}) {
    std::ofstream(outFile_) << "previous ephemeris\n";
    std::vector<std::string> args = validArgs();
    args[5] = layout;
    const RunResult r = runProgram(args);
    EXPECT_EQ(r.status, 0) << layout;
    const std::string number = layout == "5 6" ? "5" : layout;
    EXPECT_EQ(r.out, " Error: Invalid ephType value: " + number +
                         " is not 1 (Keplerian elements), 2 (position/velocity) or 3 (non-singular elements)\n" +
                         kUsage)
        << layout;
    std::ifstream kept(outFile_);
    std::string contents((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "previous ephemeris\n") << layout;
  }
}

// An output file that cannot be written fails before the integration, with
// a message that calls it the output file; a writable existing file is not
// truncated by the check, and a new one is not left behind by it.
TEST_F(CommandLine, OutputFileThatCannotBeWrittenFailsAtOnce) {
  const std::string missing = (std::filesystem::path(::testing::TempDir()) /
                               ("no_such_folder_" + std::to_string(::getpid())) / "out.txt")
                                  .string();
  std::vector<std::string> args = validArgs();
  args[2] = "2023 01 31 12 00 00.000";  // 30 days of every force
  args[4] = missing;
  for (int k = 13; k < 21; ++k) args[static_cast<std::size_t>(k)] = "1";
  args[12] = "50";
  const RunResult r = runProgram(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Error: output file \"" + missing + "\": cannot be created or written"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Generating ephemeris"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("data file"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(CommandLine, PredictionStoppedByDecayIsNotReportedAsSuccess) {
  // A circular orbit 72 km above the surface: an ellipse above the ground,
  // but below the 100 km at which the prediction stops at the first epoch
  // with nothing to write.
  std::vector<std::string> args = validArgs();
  args[1] = "6450 0 45 30 60 0";
  args[2] = "2023 01 01 12 10 00.000";
  const RunResult r = runProgram(args);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(" stop prediction at MJD "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Orbit prediction stopped early: the ephemeris holds 0 of 11 epochs.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("completed successfully"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(outFile_));
}

}  // namespace
