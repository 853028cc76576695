#pragma once
// The command-line interface that the four programs share:
//   --help     prints the program's usage text on standard output, status 0
//   --version  prints "<program> <version>" on standard output, status 0
//   an option the program does not know is refused with one line naming it,
//   the usage line and a pointer to --help on standard error, status 2
// orbit_prediction and tle_prediction read their positional arguments
// themselves and take only --help and --version from here; the programs
// that take options alone (scenario_prediction, orbit_determination) list
// their options and get them back parsed.

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

// The package version, "MAJOR.MINOR.PATCH".
std::string_view packageVersion();

struct ProgramOption {
  std::string_view name;    // "--oem"
  bool takesValue = false;  // "--name VALUE"
};

struct ProgramInterface {
  std::string_view name;        // the program's name, as in "orbit_determination"
  std::string_view usageLine;   // " Usage: ..." lines, each ending in '\n'
  std::string_view description; // what --help prints after the usage line(s)
  std::vector<ProgramOption> options;  // options besides --help and --version
};

struct ParsedOptions {
  // Set when the program is to end at once with this status (after --help,
  // --version or a refused argument, whose lines are printed).
  std::optional<int> exitStatus;
  // The options given, by name; a flag maps to "".
  std::map<std::string, std::string, std::less<>> given;

  bool has(std::string_view option) const { return given.find(option) != given.end(); }
};

// For programs that read their own positional arguments: when one of
// argv[1..] is --help or --version, prints the help (through `printHelp`)
// or the version line on `out` and returns 0; otherwise returns nothing and
// the program goes on.
std::optional<int> handleHelpAndVersion(std::string_view program, void (*printHelp)(std::ostream&), int argc,
                                        const char* const* argv, std::ostream& out);

// For programs that take only options: parses argv[1..] against
// `interface.options`; --help and --version as above, anything else
// refused (status 2, message on `err`).
ParsedOptions parseProgramOptions(const ProgramInterface& interface, int argc, const char* const* argv,
                                  std::ostream& out, std::ostream& err);

// The whole --help text of `interface`: usage line(s), then the description.
void printProgramHelp(const ProgramInterface& interface, std::ostream& out);

}  // namespace kesta
