/*
 * Command-line handling shared by the programs: detecting --help and --version for programs that
 * read their own positional arguments, and parsing declared options for the others. Both paths
 * scan all of argv for --help or -h first and then for --version, so help wins whatever the
 * argument order. Only when neither is present does parseProgramOptions match each argument
 * against interface.options, and a refusal prints its message, the usage line and a --help hint on
 * err.
 */
#include "kesta/app/program_options.h"

#include <ostream>

#include "kesta/core/exit_status.h"
#include "kesta_version.h"

namespace kesta {

namespace {

bool isHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }
bool isVersion(std::string_view arg) { return arg == "--version"; }

void printVersion(std::string_view program, std::ostream& out) {
  out << program << ' ' << packageVersion() << '\n';
}

}  // namespace

std::string_view packageVersion() { return KESTA_VERSION_STRING; }

void printProgramHelp(const ProgramInterface& interface, std::ostream& out) {
  out << interface.usageLine << interface.description;
}

std::optional<int> handleHelpAndVersion(std::string_view program, void (*printHelp)(std::ostream&), int argc,
                                        const char* const* argv, std::ostream& out) {
  // --help wins over --version when both are given, as the first is the
  // one a lost user types.
  for (int i = 1; i < argc; ++i) {
    if (isHelp(argv[i])) {
      printHelp(out);
      return exit_status::kSuccess;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (isVersion(argv[i])) {
      printVersion(program, out);
      return exit_status::kSuccess;
    }
  }
  return std::nullopt;
}

ParsedOptions parseProgramOptions(const ProgramInterface& interface, int argc, const char* const* argv,
                                  std::ostream& out, std::ostream& err) {
  ParsedOptions parsed;
  // Clears `given` so a refused command line never returns partly parsed options beside the exit
  // status.
  const auto refuse = [&](const std::string& message) {
    err << ' ' << interface.name << ": " << message << '\n'
        << interface.usageLine << " Run '" << interface.name << " --help' for more.\n";
    parsed.given.clear();
    parsed.exitStatus = exit_status::kBadDataOrInput;
    return parsed;
  };
  for (int i = 1; i < argc; ++i) {
    if (isHelp(argv[i])) {
      printProgramHelp(interface, out);
      parsed.exitStatus = exit_status::kSuccess;
      return parsed;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (isVersion(argv[i])) {
      printVersion(interface.name, out);
      parsed.exitStatus = exit_status::kSuccess;
      return parsed;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const ProgramOption* known = nullptr;
    // There is no break here, so if interface.options lists a name twice, the later entry decides
    // takesValue.
    for (const ProgramOption& option : interface.options) {
      if (option.name == arg) known = &option;
    }
    if (known == nullptr) {
      // "-x" is reported as an unknown option and "foo" as an unexpected argument; "-h" never gets
      // here because the help scan has already caught it.
      return refuse(arg.starts_with('-') ? "unknown option \"" + std::string(arg) + "\""
                                         : "unexpected argument \"" + std::string(arg) + "\"");
    }
    if (!known->takesValue) {
      // A repeated option overwrites its earlier entry: "--name a --name b" keeps "b".
      parsed.given[std::string(arg)] = "";
    } else if (i + 1 < argc) {
      // The next argument is taken verbatim as the value, even when it starts with '-'; "--name
      // --help" still prints help, because the help scan runs first.
      parsed.given[std::string(arg)] = argv[++i];
    } else {
      // Reached when an option that takes a value is the last argument.
      return refuse("option \"" + std::string(arg) + "\" needs a value");
    }
  }
  return parsed;
}

}  // namespace kesta
