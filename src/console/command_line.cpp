/*
 * Describes the options to CLI11, which parses the arguments, runs the check functions on their
 * text and fills a CommandLine. Nothing is started here: a request for help or a usage error only
 * sets exitNow, which the caller must look at before using the options.
 */
#include "console/command_line.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>

#include "exec/chip.h"

#ifndef KORVEL_VERSION
// Must be a string literal, because it is joined to its neighbours at compile time.
#define KORVEL_VERSION "unknown"
#endif

namespace {

constexpr char kFooter[] =
    "With no argument the session starts as always: the title, then korvel.ini\n"
    "from the current directory. Standard input that is no terminal is read as\n"
    "a script (batch mode), as --script reads its file.\n"
    "\n"
    "Exit status:\n"
    "  0  the session ended (EXIT or the end of its input)\n"
    "  1  with --fail-on-error: an ERROR line was reported\n"
    "  2  the command line could not be used\n"
    "  3  with --max-cycles: a GO or STEP stopped at the run limit (before 1)";

// A chip model name is one that the chip models take; the models are made
// ready for the session only later, so the trial selection changes nothing
// that lasts.
std::string checkChipName(const std::string& name) {
  // For a CLI11 validator an empty string means accepted; other text is the error message.
  if (selectChipModel(name)) return "";
  return "no chip model " + name + " (CORE, 8051 or 8052)";
}

// The digit test comes first because strtoull would also take blanks and a sign, turning -1 into a
// huge count. An overflowing number returns a nonzero maximum and shows only in errno, which
// strtoull does not clear on success, hence the reset before the call.
std::string checkCycleCount(const std::string& text) {
  bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  errno = 0;
  if (digits && std::strtoull(text.c_str(), nullptr, 10) != 0 && errno == 0) return "";
  return "N is a whole number of machine cycles, 1 or more (not " + text + ")";
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  StartOptions& options = result.options;
  CLI::App app("KORVEL " KORVEL_VERSION ": an interactive debugger for 8051 (MCS-51) programs.", "korvel");
  app.set_version_flag("--version", "korvel " KORVEL_VERSION, "Print the version and exit");
  // The validators' own names would stand after each type name in the
  // usage lines ("FILE:FILE"): they go.
  const CLI::Validator existingFile = CLI::Validator(CLI::ExistingFile).description("");
  // A name without dashes makes this the positional argument.
  app.add_option("file", options.programFile, "Load FILE after korvel.ini (Intel HEX or OMF-51, its .cdb too)")
      ->check(existingFile)
      ->type_name("FILE");
  app.add_option("--chip", options.chip, "Select the chip model: CORE, 8051 or 8052")
      ->check(CLI::Validator(checkChipName, ""))
      ->type_name("NAME");
  app.add_option("--script", result.scriptFile, "Run the lines of FILE in batch mode, as piped input is run")
      ->check(existingFile)
      ->type_name("FILE");
  app.add_flag("--fail-on-error", options.failOnError, "Exit with status 1 when an ERROR line was reported");
  app.add_option("--max-cycles", options.maxCycles, "Stop a GO or STEP after N machine cycles, exit status 3")
      ->check(CLI::Validator(checkCycleCount, ""))
      ->type_name("N");
  app.footer(kFooter);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 throws for --help and --version too. exit prints the text and returns 0 for those two;
    // its various nonzero codes are all folded into kExitUsage, keeping to the statuses listed in
    // the footer.
    int status = app.exit(error);
    result.exitNow = status == 0 ? kExitDone : kExitUsage;
  }
  return result;
}
