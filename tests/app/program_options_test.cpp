// The options the programs share: --help and --version before anything
// else, known options with and without a value, and the refusals (status 2,
// one line naming the argument, then the usage line).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/app/program_options.h"

namespace kesta {
namespace {

// The interface holds the program name, the usage line, the help text and the known options; the
// true on --take marks it as taking the next argument as its value.
const ProgramInterface kInterface{"demo", " Usage: demo [--flag] [--take VALUE]\n", "   Does nothing.\n",
                                  {{"--flag"}, {"--take", true}}};

struct Parsed {
  ParsedOptions parsed;
  std::string out, err;
};

// The program name is put first, as argv[0] would be. The two streams are kept apart so each test
// can check which stream a message went to.
Parsed parse(std::vector<const char*> args) {
  args.insert(args.begin(), "demo");
  std::ostringstream out, err;
  Parsed run;
  run.parsed = parseProgramOptions(kInterface, static_cast<int>(args.size()), args.data(), out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

TEST(ProgramOptions, KnownOptionsAreReturned) {
  const Parsed none = parse({});
  // An empty exitStatus means the caller goes on with the parsed options.
  EXPECT_FALSE(none.parsed.exitStatus);
  EXPECT_TRUE(none.parsed.given.empty());

  const Parsed both = parse({"--take", "3/4", "--flag"});
  EXPECT_FALSE(both.parsed.exitStatus);
  EXPECT_TRUE(both.parsed.has("--flag"));
  EXPECT_EQ(both.parsed.given.at("--take"), "3/4");
  EXPECT_EQ(both.out + both.err, "");
  // A value that looks like an option is still the value.
  EXPECT_EQ(parse({"--take", "--flag"}).parsed.given.at("--take"), "--flag");
}

TEST(ProgramOptions, HelpAndVersionWinWherever) {
  // Help wins even after an unknown option, and -h acts as --help. Help goes to out, never to err.
  for (const auto& args : {std::vector<const char*>{"--help"}, {"--flag", "-h"}, {"--bogus", "--help"}}) {
    const Parsed run = parse(args);
    EXPECT_EQ(run.parsed.exitStatus, 0);
    EXPECT_EQ(run.out, " Usage: demo [--flag] [--take VALUE]\n   Does nothing.\n");
    EXPECT_EQ(run.err, "");
  }
  const Parsed version = parse({"--flag", "--version"});
  EXPECT_EQ(version.parsed.exitStatus, 0);
  // The version line is the program name, a space and packageVersion().
  EXPECT_EQ(version.out, "demo " + std::string(packageVersion()) + "\n");
  // MAJOR.MINOR.PATCH
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '.'), 2);
}

TEST(ProgramOptions, RefusedArguments) {
  struct Case {
    std::vector<const char*> args;
    const char* firstLine;
  };
  const Case cases[] = {
      {{"--bogus"}, " demo: unknown option \"--bogus\""},
      {{"--flag", "input.txt"}, " demo: unexpected argument \"input.txt\""},
      {{"--take"}, " demo: option \"--take\" needs a value"},
      {{"--FLAG"}, " demo: unknown option \"--FLAG\""},
  };
  for (const Case& c : cases) {
    const Parsed run = parse(c.args);
    // Each refusal returns status 2 with no options kept. Nothing goes to out, and err gets the
    // reason, the usage line and a hint to run --help.
    EXPECT_EQ(run.parsed.exitStatus, 2) << c.firstLine;
    EXPECT_TRUE(run.parsed.given.empty());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string(c.firstLine) + "\n Usage: demo [--flag] [--take VALUE]\n Run 'demo --help' for more.\n");
  }
}

TEST(ProgramOptions, PositionalProgramsTakeOnlyHelpAndVersion) {
  // A static lets the capture-less lambda count its calls across both checks.
  static int helpCalls = 0;
  const auto help = [](std::ostream& out) {
    ++helpCalls;
    out << "help\n";
  };
  const char* positional[] = {"prog", "2021 03 01", "-5", "out.txt"};
  std::ostringstream out;
  // Positional arguments, including "-5", are not taken as options, so nothing is printed and the
  // caller goes on.
  EXPECT_FALSE(handleHelpAndVersion("prog", help, 4, positional, out));
  EXPECT_EQ(out.str(), "");
  const char* asked[] = {"prog", "--version", "--help"};
  // With both --version and --help given, only the help text is written, and help is called
  // exactly once.
  EXPECT_EQ(handleHelpAndVersion("prog", help, 3, asked, out), 0);
  EXPECT_EQ(out.str(), "help\n");
  EXPECT_EQ(helpCalls, 1);
}

}  // namespace
}  // namespace kesta
