#include "kesta/app/run_driver.h"

#include "kesta/context/run_context.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "kesta/core/constants.h"
#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"
#include "kesta/core/text.h"
#include "kesta/satellite/satellite.h"
#include "kesta/satellite/satellite_checks.h"

namespace kesta {

namespace {

constexpr int kParameterCount = 21;

constexpr const char* kUsageLines[] = {
    "Usage: orbit_prediction <start_time> <kepler_elements> <end_time> <step> <filename> "
    "<ephType> <Cd> <amrDrag> <F107> <Ap> <reflectivity> <amrSRP> <order> <K_tesseral> "
    "<K_lunar> <K_lunarTide> <K_solor> <K_solarTide> <K_SRP> <K_drag> <K_PN>",
    "",
    "Required parameters (21 total):",
    "  1.  start_time      - Start time in format 'YYYY MM DD HH MM SS.SSS'",
    "  2.  kepler_elements - Six Keplerian elements as space-separated values",
    "  3.  end_time        - End time in format 'YYYY MM DD HH MM SS.SSS'",
    "  4.  step            - Time step in seconds",
    "  5.  filename        - Output ephemeris filename",
    "  6.  ephType         - Ephemeris type (1: Keplerian elements, 2: position/velocity, "
    "typically use 2)",
    "  7.  Cd              - Drag coefficient (typically 2.2)",
    "  8.  amrDrag         - Area-to-mass ratio for drag (typically 0.02)",
    "  9.  F107            - Solar flux index (typically 130)",
    "  10. Ap              - Geomagnetic index (typically 15)",
    "  11. reflectivity    - Surface reflectivity (typically 0)",
    "  12. amrSRP          - Area-to-mass ratio for solar radiation pressure (typically 0.02)",
    "  13. order           - Gravity model order (typically 2)",
    "  14. K_tesseral      - Tesseral harmonics flag (typically 0)",
    "  15. K_lunar         - Lunar perturbation flag (typically 0)",
    "  16. K_lunarTide     - Lunar tide flag (typically 0)",
    "  17. K_solor         - Solar perturbation flag (typically 0)",
    "  18. K_solarTide     - Solar tide flag (typically 0)",
    "  19. K_SRP           - Solar radiation pressure flag (typically 0)",
    "  20. K_drag          - Atmospheric drag flag (typically 0)",
    "  21. K_PN            - Post-Newtonian flag (typically 0)",
    "",
    "Example:",
    "  orbit_prediction \"2023 01 01 12 00 00.000\" \"7000000 0.01 45 30 60 90\" "
    "\"2023 01 02 12 00 00.000\" 60 output.txt 2 2.2 0.02 130 15 0 0.02 2 0 0 0 0 0 0 0 0",
};

// Names of parameters 6 to 21 in command-line order, as their messages name them.
constexpr const char* kSettingNames[] = {
    "ephType",    "Cd",     "amrDrag", "F107",        "Ap",          "reflectivity",
    "amrSRP",     "order",  "K_tesseral", "K_lunar",  "K_lunarTide", "K_solor",
    "K_solarTide", "K_SRP", "K_drag",  "K_PN"};

// A finite real read as one free-format value, or nothing.
std::optional<double> readFiniteReal(std::string_view text) {
  try {
    const double value = fortran::readReal(text);
    if (std::isfinite(value)) return value;
  } catch (const fortran::ReadError&) {
  }
  return std::nullopt;
}

std::optional<int> readInteger(std::string_view text) {
  try {
    return fortran::readInt(text);
  } catch (const fortran::ReadError&) {
  }
  return std::nullopt;
}

// Prints "Error: Invalid <name> value" and the usage text, then stops.
[[noreturn]] void rejectParameter(std::string_view name, std::ostream& out) {
  out << " Error: Invalid " << name << " value\n";
  printUsage(out);
  throw ProgramStop{0, "runOrbitPrediction: invalid " + std::string(name) + " value"};
}

// True when the fixed-column layout of a date-time text holds numbers of the
// right kind in its six fields.
bool dateTimeLayoutReadable(std::string_view text) {
  static const fortran::Format kLayout("(I4,1X,I2,1X,I2,1X,I2,1X,I2,1X,F6.0)");
  const std::string_view record = text.substr(0, text.size() < 23 ? text.size() : 23);
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  double second = 0.0;
  try {
    fortran::formatRead(kLayout, record, {&year, &month, &day, &hour, &minute, &second});
  } catch (const fortran::ReadError&) {
    return false;
  }
  return std::isfinite(second);
}

// Fails at once, before anything is integrated, when the output file cannot
// be created or written. An existing file is opened for appending, so it
// keeps its contents until the ephemeris is saved; a file created here is
// removed again.
void checkOutputFileWritable(const std::string& path) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(path, ec);
  {
    std::ofstream probe(path, std::ios::out | std::ios::app);
    if (!probe) throw OutputFileError(path, "cannot be created or written");
  }
  if (!existed) std::filesystem::remove(path, ec);
}

}  // namespace

void printUsage(std::ostream& out) {
  for (const char* line : kUsageLines) out << ' ' << line << '\n';
}

void parseDateTime(std::string_view text, TYPE_T& epoch, std::ostream& out) {
  epoch = TYPE_T{};
  if (!dateTimeLayoutReadable(text)) {
    out << " Error parsing date-time: " << trimRight(text) << '\n';
    out << " Expected format: YYYY MM DD HH MM SS.SSS\n";
    throw ProgramStop{0, "parseDateTime: cannot read the date-time \"" + std::string(trimRight(text)) + "\""};
  }
  // A date in the ten days dropped in October 1582 has printed its line;
  // it gives no epoch to predict from.
  if (!epoch.create("date", text, out)) {
    throw ProgramStop{0, "parseDateTime: \"" + std::string(trimRight(text)) + "\" is not a calendar date"};
  }
}

void parseKeplerElements(std::string_view text, State6& elements, std::ostream& out) {
  std::array<std::string_view, 6> tokens;
  std::size_t start = 0;
  for (int k = 0; k < 5; ++k) {
    const std::size_t blank = text.find(' ', start);
    if (blank == std::string_view::npos) {
      out << " Error: Invalid Keplerian elements format. Expected 6 space-separated values.\n";
      out << " elements_str: " << text << '\n';
      throw ProgramStop{0, "parseKeplerElements: expected 6 space-separated values in \"" + std::string(text) +
                               "\""};
    }
    tokens[k] = text.substr(start, blank - start);
    start = blank + 1;
  }
  const std::size_t end = text.find(' ', start);
  tokens[5] = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  for (int k = 0; k < 6; ++k) {
    const std::optional<double> value = readFiniteReal(tokens[k]);
    if (!value) {
      out << " Error: Invalid value in Keplerian elements at position " << k + 1 << '\n';
      throw ProgramStop{0, "parseKeplerElements: element " + std::to_string(k + 1) + " is not a finite number"};
    }
    elements[k] = *value;
  }
}

int epochGridSize(const TYPE_T& start, const TYPE_T& end, double stepSeconds) noexcept {
  if (!std::isfinite(stepSeconds) || stepSeconds == 0.0) return -1;
  const double span = daysBetween(end, start);
  const double count = std::ceil(std::fabs(span * 86400.0 / stepSeconds));
  constexpr double kMaxCount = static_cast<double>(std::numeric_limits<std::int32_t>::max() - 1);
  if (!std::isfinite(count) || count > kMaxCount) return -1;
  if (!std::isfinite(count * stepSeconds + start.sec)) return -1;
  return static_cast<int>(count) + 1;
}

std::vector<TYPE_T> buildEpochGrid(const TYPE_T& start, double stepSeconds, int size) {
  std::vector<TYPE_T> grid(size > 0 ? static_cast<std::size_t>(size) : 0U, TYPE_T{});
  if (grid.empty()) return grid;
  grid[0] = start;
  for (int k = 2; k <= size; ++k) {
    TYPE_T& epoch = grid[static_cast<std::size_t>(k - 1)];
    epoch.day = start.day;
    epoch.sec = static_cast<double>(k - 1) * stepSeconds + start.sec;
    rollSecondsUp(epoch.day, epoch.sec);  // upwards only, whatever the sign of the step
    epoch.mjd = epoch.sec * kDaysPerSecond + epoch.day;
  }
  return grid;
}

int runOrbitPrediction(int argc, char** argv, std::ostream& out) {
  return runOrbitPrediction(argc, argv, out, defaultRunContext());
}

int runOrbitPrediction(int argc, char** argv, std::ostream& out, RunContext& context) {
  const int given = argc > 0 ? argc - 1 : 0;
  if (given != kParameterCount) {
    printUsage(out);
    out << " Error: Expected 21 parameters, got " << given << '\n';
    throw ProgramStop{0, "runOrbitPrediction: expected 21 parameters, got " + std::to_string(given)};
  }
  // Each argument is fetched into a 255-character field; longer ones are cut.
  std::array<std::string, kParameterCount> args;
  for (int k = 0; k < kParameterCount; ++k) {
    args[k] = std::string(std::string_view(argv[k + 1]).substr(0, kArgumentWidth));
  }

  TYPE_T startEpoch;
  parseDateTime(args[0], startEpoch, out);
  State6 elementsKmDeg{};
  parseKeplerElements(trimRight(args[1]), elementsKmDeg, out);
  if (const std::string problem = ellipseProblem(elementsKmDeg); !problem.empty()) {
    out << " Error: Invalid Keplerian elements " << trimRight(args[1])
        << ": not an ellipse above the Earth's surface, " << problem << '\n';
    throw ProgramStop{0, "runOrbitPrediction: Keplerian elements not an ellipse above the Earth's surface, " +
                             problem};
  }
  TYPE_T endEpoch;
  parseDateTime(args[2], endEpoch, out);

  const std::optional<double> step = readFiniteReal(args[3]);
  if (!step || *step == 0.0) rejectParameter("step", out);
  const int gridSize = epochGridSize(startEpoch, endEpoch, *step);
  if (gridSize < 0) {
    // Checked before anything is allocated: a step of 0 or a span that
    // needs more epochs than a 32-bit count holds gives no usable grid.
    out << " Error: Invalid step value: the grid from start to end time does not fit in "
           "2147483647 epochs of finite time\n";
    printUsage(out);
    throw ProgramStop{0, "runOrbitPrediction: invalid step value, the epoch grid does not fit in 2147483647 epochs"};
  }
  // A step far larger than the span still gives a valid count (two epochs
  // for a step of 1e300 s), but the integration to the last epoch would
  // never end: the grid may cover at most 1000 Julian years.
  if (std::fabs(static_cast<double>(gridSize - 1) * *step) > kMaxGridSpanSeconds) {
    out << " Error: Invalid step value: the grid from start to end time would span more than "
           "1000 years\n";
    printUsage(out);
    throw ProgramStop{0, "runOrbitPrediction: invalid step value, the epoch grid would span more than 1000 years"};
  }
  const std::string fileName(trimRight(args[4]));

  // Parameters 6 to 21: integers ephType, order and the eight switches,
  // finite reals otherwise.
  int ephType = 0;
  std::array<double, 6> reals{};  // Cd, amrDrag, F107, Ap, reflectivity, amrSRP
  int order = 0;
  std::array<int, 8> switches{};
  for (int k = 0; k < 16; ++k) {
    const std::string_view text = args[5 + k];
    const char* name = kSettingNames[k];
    if (k >= 1 && k <= 6) {
      const std::optional<double> value = readFiniteReal(text);
      if (!value) rejectParameter(name, out);
      reals[k - 1] = *value;
    } else {
      const std::optional<int> value = readInteger(text);
      if (!value) rejectParameter(name, out);
      if (k == 0) {
        ephType = *value;
      } else if (k == 7) {
        order = *value;
      } else {
        switches[k - 8] = *value;
      }
    }
  }

  // The command line's satellite holds non-singular elements (kind 3); a
  // layout that kind cannot be written in is rejected now, not after the
  // whole integration, and leaves an existing output file as it is.
  constexpr int kCommandLineElementKind = 3;
  if (ephemerisFileLayout(kCommandLineElementKind, ephType) == 0) {
    out << " Error: Invalid ephType value: " << ephType
        << " is not 1 (Keplerian elements), 2 (position/velocity) or 3 (non-singular elements)\n";
    printUsage(out);
    throw ProgramStop{0, "runOrbitPrediction: invalid ephType value " + std::to_string(ephType)};
  }
  checkOutputFileWritable(fileName);

  std::vector<TYPE_T> epochGrid;
  try {
    epochGrid = buildEpochGrid(startEpoch, *step, gridSize);
  } catch (const std::bad_alloc&) {
    out << " Error: Invalid step value: not enough memory for " << gridSize
        << " output epochs\n";
    printUsage(out);
    throw ProgramStop{0, "runOrbitPrediction: not enough memory for " + std::to_string(gridSize) +
                             " output epochs"};
  }

  TYPE_SATELLITE satellite;
  SatInitOptions options;
  options.satNumber = 1;
  options.name = "";
  options.eleType = kCommandLineElementKind;
  options.propagator = "numerical";
  options.Cd = reals[0];
  options.amrDrag = reals[1];
  options.F107 = reals[2];
  options.Ap = reals[3];
  options.reflectivity = reals[4];
  options.amrSRP = reals[5];
  options.order = order;
  options.forceSwitches = switches;
  out.flush();
  satellite.sat_init(startEpoch, elementsKmDeg, options, out);
  satellite.printSatellite(out);

  out << " Generating ephemeris...\n";
  out.flush();
  satellite.generateEphemeris(epochGrid, context);
  // A prediction that stopped early (decay, a state no longer finite) keeps
  // the entries computed before the stop; the run must not then claim success.
  const std::size_t entriesComputed = satellite.ephemeris ? satellite.ephemeris->size() : 0;
  out << " Saving ephemeris to file: " << fileName << '\n';
  out.flush();
  satellite.saveEphemeris(ephType, fileName, true, out);
  if (entriesComputed < epochGrid.size()) {
    out << " Orbit prediction stopped early: the ephemeris holds " << entriesComputed << " of "
        << epochGrid.size() << " epochs.\n";
  } else {
    out << " Orbit prediction completed successfully.\n";
  }
  return 0;
}

}  // namespace kesta
