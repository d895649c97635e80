#include "console/session.h"

#include "asm/asm_command.h"
#include "console/dispatch.h"
#include "console/editor.h"
#include "console/errors.h"
#include "console/execute.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/scripts.h"
#include "console/state.h"
#include "console/symbols.h"
#include "exec/breakpoints.h"
#include "exec/chip.h"
#include "exec/profile.h"
#include "exec/run_limit.h"
#include "exec/simulator.h"
#include "exec/trace.h"
#include "exec/history.h"
#include "exec/watchpoints.h"
#include "exec/uart.h"
#include "files/loader.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/safe_files.h"
#include "platform/screen.h"
#include "pod/link.h"
#include "program/program_symbols.h"
#include "program/source_text.h"
#include "report/waveform_file.h"
#include "target/target.h"

// Every subsystem back to its start state, by name: the target model and
// the chip first, then what runs on them, then the console's own stores,
// and the writers last (their reset closes the log).
void resetDefaults() {
  resetHistory();
  resetTargetState();
  resetChipState();
  resetUart();
  resetSimulator();
  resetBreakpoints();
  resetWatchpoints();
  resetTrace();
  resetProfile();
  resetWaveformRecording();
  resetRunLimit();
  clearProgramSymbols();
  resetSourceView();
  resetAsm();
  clearLinkFailure();
  resetErrorCount();
  resetParameters();
  resetConsoleState();
  recordOutcome(Status::Done);
  clearMacros();
  clearSymbols();
  clearHistory();
  resetOutput();
  showAboutScreen();
  screenOutput = true;
}

void runStartupScript() {
  platform::screenClear();
  setColour(kLabelColour);
  platform::screenWrite("Please, wait. Execute KORVEL.INI");
  platform::screenNewLine();
  history.index = 0;
  for (uint8_t& port : target.portWritten) port = 0xFF;
  commandLine.clear();
  {
    // The script runs unseen; its errors still show.
    ScreenOutputScope unseen(false);
    // A directory without a start-up script is no error of the session's:
    // the file test's ERROR line does not count for --fail-on-error.
    uint32_t errorsBefore = errorsReported;
    if (!fileExists("korvel.ini")) {
      errorsReported = errorsBefore;
    } else {
      // The script comes with the directory, not from the user: whoever
      // made the directory must not reach the user's other files through it.
      platform::WriteConfinement confined;
      setColour(kNormalColour);
      commandLine = "INCLUDE KORVEL.INI";
      dispatchCommand();
      commandLine = ":KORVEL";
      runMacro();
    }
  }
  platform::screenClearToEndOfLine();
}

namespace {

// Batch mode and line-mode tests: the next input line is the command line as
// it stands. The prompt and the line are shown as if typed.
bool readScriptLine(std::string& line) {
  // Like the editor, the prompt takes its row from column 1.
  platform::screenGotoXY(1, platform::screenRow());
  setColour(kPromptColour);
  platform::screenWrite(prompt);
  if (!platform::readInputLine(line, kLineLimit, &commandLineCut)) {
    // The input has ended: take the prompt back.
    platform::screenGotoXY(1, platform::screenRow());
    platform::screenClearToEndOfLine();
    return false;
  }
  setColour(kTypedColour);
  platform::screenWrite(line);
  // Whatever stood on the row before (a progress notice) does not stay
  // behind the line.
  platform::screenClearToEndOfLine();
  platform::screenNewLine();
  return true;
}

}  // namespace

void runMainLoop() {
  for (;;) {
    prompt = target.workMode ? "work> " : "demo> ";
    if (platform::lineInput()) {
      // Nobody reads the output any more: the session ends as at the end
      // of its input, its log closed complete.
      if (platform::plainViewReaderGone()) return;
      if (!readScriptLine(commandLine)) return;
    } else {
      readCommandLine(commandLine);
      commandLineCut = false;  // the editor takes no key past the limit
      if (platform::inputEnded()) return;
    }
    echoLine = prompt + commandLine;
    cutToLine(echoLine);
    writeLogLine(echoLine);
    if (!commandLine.empty() && commandLine[0] == ':') {
      normaliseLine(commandLine);
      runMacro();
      continue;
    }
    if (commandLine.compare(0, 4, "EXIT") == 0 || commandLine.compare(0, 4, "exit") == 0) return;
    if (!commandLine.empty()) {
      setColour(kNormalColour);
      normaliseLine(commandLine);
      expandAliases();
      executeLine();
    }
  }
}

void shutDown() {
  closeLog();
  platform::plainViewEmitAll();
  showExitBanner();
}

namespace {

// After korvel.ini, so that the command line has the last word: the chip
// model, then the program (the name is the host's, used as given).
void applyStartOptions(const StartOptions& options) {
  if (!options.chip.empty()) selectChipModel(options.chip);
  runLimit.maxCycles = options.maxCycles;
  if (!options.programFile.empty()) {
    setColour(kNormalColour);
    loadFile(options.programFile, LoadTarget::Code);
  }
}

int exitStatus(const StartOptions& options) {
  if (options.maxCycles != 0 && runLimit.reached) return kExitRunLimit;
  if (options.failOnError && errorsReported != 0) return kExitErrorReported;
  return kExitDone;
}

}  // namespace

int runKorvel(const StartOptions& options) {
  resetDefaults();
  runStartupScript();
  applyStartOptions(options);
  runMainLoop();
  shutDown();
  return exitStatus(options);
}

Status handleNothing(const CommandRow&) { return Status::Done; }

Status handleCls(const CommandRow&) {
  platform::screenClear();
  return Status::Done;
}

Status handleUnknownForm(const CommandRow&) { return fail(Error::Syntax); }
