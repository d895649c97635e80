#include "console/scripts.h"

#include <cstdio>

#include "console/dispatch.h"
#include "console/errors.h"
#include "console/execute.h"
#include "console/handlers.h"
#include "console/line_editor.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "console/symbols.h"
#include "console/tokens.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/screen.h"

MacroStore macroStore;

void clearMacros() {
  for (std::string& line : macroStore.lines) line.clear();
  for (bool& cut : macroStore.lineCut) cut = false;
  for (std::string& name : macroStore.names) name.clear();
  for (uint16_t& start : macroStore.macroStart) start = 0;
  macroStore.linesUsed = 0;
  macroStore.macroCount = 0;
  macroStore.runningMacro = kNoMacro;
}

void storeMacroLine(int at, const std::string& text) {
  macroStore.lines[at] = text.substr(0, kMacroLineLength);
  macroStore.lineCut[at] = text.size() > kMacroLineLength;
}

bool MacroStoreFill::roomFor(int lines) {
  if (macroStore.linesUsed + lines <= kMacroStoreLines) return true;
  sayFull();
  return false;
}

bool MacroStoreFill::pushLine(const std::string& text) {
  if (!roomFor(1)) return false;
  storeMacroLine(macroStore.linesUsed++, text);
  macroStore.macroStart[macroStore.macroCount] = macroStore.linesUsed;
  return true;
}

bool MacroStoreFill::pushMacro(const std::string& name, int headerLine) {
  if (macroStore.macroCount == kMacroCapacity) {
    sayFull();
    return false;
  }
  macroStore.names[macroStore.macroCount] = name;
  macroStore.macroStart[macroStore.macroCount++] = static_cast<uint16_t>(headerLine);
  macroStore.macroStart[macroStore.macroCount] = macroStore.linesUsed;
  return true;
}

void MacroStoreFill::sayFull() {
  if (said_) return;
  said_ = true;
  if (policy_ == FullSaid::WhileScreenOn && !screenOutput) return;
  reportError(Error::MacroStoreFull);
}

void dropMacroLines(int first) {
  for (int line = first; line < macroStore.linesUsed; ++line) {
    macroStore.lines[line].clear();
    macroStore.lineCut[line] = false;
  }
  macroStore.linesUsed = static_cast<uint16_t>(first);
  macroStore.macroStart[macroStore.macroCount] = macroStore.linesUsed;
}

std::string headerName(const std::string& line) {
  size_t colon = line.find_last_of(':');
  std::string name = (colon != std::string::npos && colon >= 3) ? line.substr(colon) : line.substr(3);
  if (name.size() > kMacroNameLength) name.resize(kMacroNameLength);
  return name;
}

namespace {

// The last blank-separated word of text.
std::string lastWord(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  if (end == std::string::npos) return "";
  size_t start = text.find_last_of(' ', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The script's lines, up to its end or its first empty line, go into the
// store, each written out as it is stored; then its headers enter the table.
// The store has 200 lines and the table 20 macros: a longer script is
// loaded as far as it fits, and the user is told once that the rest was
// left out.
void includeScript(const std::string& name) {
  FILE* file = openTextFile(name);
  if (!file) return;
  MacroStoreFill fill(MacroStoreFill::FullSaid::Always);
  const int first = macroStore.linesUsed;
  std::string line;
  while (readTextLine(file, line) && !line.empty() && fill.pushLine(line))
    writeLine(macroStore.lines[macroStore.linesUsed - 1]);
  fclose(file);
  // Lines before any header extend the macro defined last, or, while there
  // is none, belong to no macro.
  for (int h = first; h < macroStore.linesUsed; ++h) {
    if (macroStore.lines[h].compare(0, 3, "DEF") != 0) continue;
    // The load ends before the first header that finds no room: its lines
    // and all after it are left out, so the last macro that fits does not
    // run another macro's lines as its own.
    if (!fill.pushMacro(headerName(macroStore.lines[h]), h)) {
      dropMacroLines(h);
      break;
    }
  }
}

}  // namespace

Status handleInclude(const CommandRow&) {
  if (endsWith(commandLine, "SYMBOL")) {
    std::string body = commandLine.substr(0, commandLine.size() - 6);
    while (!body.empty() && body.back() == ' ') body.pop_back();
    includeSymbolFile(lastWord(body.size() > 3 ? body.substr(3) : ""));
    return Status::Done;
  }
  includeScript(lastWord(commandLine.size() > 3 ? commandLine.substr(3) : ""));
  return Status::Done;
}

namespace {

// The ERR> reply typed key by key: a plain echo; Backspace (or DEL) takes
// the last character back, over the row end when the reply ran on into the
// next row; Enter (or a line feed) ends it; ESC and the extended keys are
// no text.
KeyResult replyBackspace(LineEdit& line) {
  if (line.text.empty()) return KeyResult::More;
  line.text.pop_back();
  if (platform::screenColumn() == 1 && platform::screenRow() > 1)
    platform::screenGotoXY(platform::kScreenColumns, platform::screenRow() - 1);
  else
    platform::screenGotoXY(platform::screenColumn() - 1, platform::screenRow());
  // Clearing rather than writing a blank: a blank in column 80 would move
  // the cursor on (and scroll on the last row).
  platform::screenClearToEndOfLine();
  return KeyResult::More;
}

KeyResult typeReplyCharacter(LineEdit& line, int key) {
  if (key == '\n') return KeyResult::Finish;
  if (key == 127) return replyBackspace(line);
  if (key < ' ') return KeyResult::More;
  char typed = static_cast<char>(key);
  if (appendCharacter(line, typed)) platform::screenWrite(std::string_view(&typed, 1));
  return KeyResult::More;
}

KeyResult ignoreKey(LineEdit&) { return KeyResult::More; }

constexpr LinePolicy kReplyPolicy{finishLine, ignoreKey, replyBackspace, ignoreScanCode, typeReplyCharacter};

// Runs the body of macro m, whose index follows the macro when a line
// removes an earlier one. False when the macro stops: a bad argument, a
// failing line, or a line that removed the macro itself.
bool runMacroBody(int& m, const std::array<uint16_t, kMaxParameterValues>& arguments, uint8_t argumentCount) {
  macroStore.runningMacro = m;
  // Lines are counted from the macro's header, which may move down.
  for (int offset = 1; macroStore.macroStart[m] + offset < macroStore.macroStart[m + 1]; ++offset) {
    std::string line = macroStore.lines[macroStore.macroStart[m] + offset];
    commandLineCut = macroStore.lineCut[macroStore.macroStart[m] + offset];
    for (size_t k = line.size() >= 2 ? line.size() - 1 : 0; k-- > 0;) {
      if (line[k] != '%') continue;
      char digit = line[k + 1];
      if (digit < '1' || digit > '9') {
        reportError(Error::MacroArgumentNotDigit);
        recordOutcome(Status::Failed);
        return false;
      }
      int n = digit - '0';
      if (n > argumentCount) {
        reportError(Error::MacroArgumentMissing);
        recordOutcome(Status::Failed);
        return false;
      }
      line.replace(k, 2, hexWordText(arguments[n - 1]));
    }
    commandLine = line;
    cutCommandLine();
    // Quiet for the same commands as at the prompt: those that read their
    // operands from the line itself.
    std::string dispatched = removeBlanks(line);
    normaliseLine(dispatched);
    splitForCommand(dispatched);
    commandLine = removeBlanks(line);
    normaliseLine(commandLine);
    expandAliases();
    Status status;
    {
      SplitSuppression macroLine(true);
      status = executeLine();
    }
    m = macroStore.runningMacro;
    if (m == kNoMacro) return false;
    if (status == Status::Failed) {
      std::string reply = line;
      if (screenOutput) {
        platform::screenWrite(commandLine);
        platform::screenNewLine();
        setColour(kLabelColour);
        platform::screenWrite("ERR>");
        setColour(kNormalColour);
        platform::screenWrite(" ");
        if (platform::lineInput()) {
          platform::readInputLine(reply, kLineLimit);
          // A script's reply is shown as if it had been typed.
          platform::screenWrite(reply);
        } else {
          LineEdit typed{{}, kLineLimit};
          editLine(typed, kReplyPolicy);
          reply = typed.text;
        }
        normaliseLine(reply);
        platform::screenNewLine();
      }
      writeLogLine(commandLine);
      writeLogLine("ERR> " + reply);
      if (!reply.empty()) {
        storeMacroLine(macroStore.macroStart[m] + offset, reply);
      }
      return false;
    }
  }
  return true;
}

}  // namespace

void runMacro() {
  splitCommandLine();
  uint8_t argumentCount = commandParameters.valueCount;
  const std::array<uint16_t, kMaxParameterValues> arguments = commandParameters.numbers;

  // Names are kept to 32 characters, so a longer call names the macro that
  // DEFINE or INCLUDE stored under the same name cut to that length.
  std::string name = commandLine.substr(0, commandLine.find_first_of(",="));
  if (name.size() > kMacroNameLength) name.resize(kMacroNameLength);

  for (int m = 0; m < macroStore.macroCount; ++m)
    if (macroStore.names[m] == name && !runMacroBody(m, arguments, argumentCount)) break;
  macroStore.runningMacro = kNoMacro;
}

Status handleList(const CommandRow&) {
  size_t blank = commandLine.find(' ');
  // Only an open log fails the command: a LIST line of a macro,
  // which has lost its blank, reports 80h and the macro goes on.
  if (blank == std::string::npos) {
    reportError(Error::Syntax);
    return Status::Done;
  }
  std::string name = commandLine.substr(blank + 1);
  cutToLine(name);
  if (name == "END" || name == "end") {
    if (logging) closeLog();
    return Status::Done;
  }
  if (logging) return fail(Error::LogAlreadyOpen);
  if (!directoryOfNameExists(name)) return Status::Done;
  if (name.empty()) return fail(Error::FileNotFound);
  platform::FileReplacement file;
  if (!beginFileWrite(file, name)) return Status::Failed;
  if (!startLog(file)) return fail(Error::FileNotFound);
  return Status::Done;
}
