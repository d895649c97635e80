// DEFINE, MACRO, PUT and REMOVE: macros typed at the keyboard, listed,
// written to script files and removed; PUT and REMOVE also act on symbols.
#include <algorithm>
#include <cstdio>

#include "console/editor.h"
#include "console/errors.h"
#include "console/execute.h"
#include "console/handlers.h"
#include "console/line_editor.h"
#include "console/output.h"
#include "console/params.h"
#include "console/scripts.h"
#include "console/state.h"
#include "console/symbols.h"
#include "console/tokens.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace {

bool macroNamed(const std::string& name) {
  for (int m = 0; m < macroStore.macroCount; ++m)
    if (macroStore.names[m] == name) return true;
  return false;
}

// Calls seen(text) after each character of the line, with the text
// accumulated since the last start character (nothing before the first).
template <typename Seen>
void forAccumulatedTexts(const std::string& line, char start, Seen seen) {
  std::string accumulated;
  bool started = false;
  for (char c : line) {
    if (c == start) {
      accumulated.clear();
      started = true;
    }
    if (!started) continue;
    accumulated += c;
    seen(accumulated);
  }
}

// Calls found(m) for every macro whose name equals the text accumulated
// from a ":" of the line; found returns the index to go on from.
template <typename Found>
void forNamedMacros(const std::string& line, Found found) {
  forAccumulatedTexts(line, ':', [&](const std::string& name) {
    for (int m = 0; m < macroStore.macroCount; ++m)
      if (macroStore.names[m] == name) m = found(m);
  });
}

// Calls found(entry) for every symbol entry that begins with the text
// accumulated from a "." of the line followed by "=".
template <typename Found>
void forNamedSymbols(const std::string& line, Found found) {
  forAccumulatedTexts(line, '.', [&](const std::string& name) {
    std::string key = name + "=";
    for (int entry = 0; entry < static_cast<int>(symbolTable.size()); ++entry)
      if (symbolTable[entry].compare(0, key.size(), key) == 0) entry = found(entry);
  });
}

void removeMacro(int m) {
  int first = macroStore.macroStart[m];
  int d = macroStore.macroStart[m + 1] - macroStore.macroStart[m];
  for (int line = first; line + d < macroStore.linesUsed; ++line) {
    macroStore.lines[line] = macroStore.lines[line + d];
    macroStore.lineCut[line] = macroStore.lineCut[line + d];
  }
  for (int line = macroStore.linesUsed - d; line < macroStore.linesUsed; ++line) {
    macroStore.lines[line].clear();
    macroStore.lineCut[line] = false;
  }
  for (int k = m; k + 1 < macroStore.macroCount; ++k) macroStore.names[k] = macroStore.names[k + 1];
  for (int k = m + 1; k < macroStore.macroCount; ++k)
    macroStore.macroStart[k] = static_cast<uint16_t>(macroStore.macroStart[k + 1] - d);
  macroStore.names[macroStore.macroCount - 1].clear();
  macroStore.macroStart[macroStore.macroCount] = 0;
  --macroStore.macroCount;
  int& running = macroStore.runningMacro;
  if (running == m)
    running = kNoMacro;
  else if (running > m)
    --running;
  macroStore.linesUsed = static_cast<uint16_t>(macroStore.linesUsed - d);
}

void removeSymbol(int entry) {
  symbolTable.erase(static_cast<size_t>(entry));
}

// Completion of a "MAC>" line: as at the prompt, without "DEFINE :" and
// without the length condition. The typed blank follows the new text.
bool completeMacroLine(std::string& line) {
  bool soleName = false;
  const char* name = completionName(line, 0, false, soleName);
  if (!name) return false;
  line = name;
  if (!soleName) line += ' ';
  return true;
}

// A "MAC>" line typed key by key. ESC (or F10) clears the line, and on an
// empty line ends the definition as EM; Backspace takes the last character
// back; characters above 60h lose 20h (a..z become A..Z); the first blank
// of a line of two characters or more tries completion.
KeyResult macroLineEscape(LineEdit& line) {
  if (line.text.empty()) {
    line.text = "EM";
    platform::screenWrite("EM");
    return KeyResult::Finish;
  }
  line.text.clear();
  line.completionTried = false;
  platform::screenGotoXY(5, platform::screenRow());
  platform::screenClearToEndOfLine();
  platform::screenWrite(" ");
  return KeyResult::More;
}

KeyResult macroLineBackspace(LineEdit& line) {
  platform::screenGotoXY(platform::screenColumn() - 1, platform::screenRow());
  platform::screenClearToEndOfLine();
  if (!line.text.empty()) line.text.pop_back();
  return KeyResult::More;
}

KeyResult macroLineExtended(LineEdit& line, int scanCode) {
  return scanCode == platform::kScanF10 ? macroLineEscape(line) : KeyResult::More;
}

KeyResult typeMacroCharacter(LineEdit& line, int key) {
  if (key >= 0x80) return KeyResult::More;
  if (key > 0x60) key -= 0x20;
  if (key == ' ' && !line.completionTried && line.text.size() >= 2) {
    line.completionTried = true;
    if (completeMacroLine(line.text)) {
      platform::screenGotoXY(5, platform::screenRow());
      platform::screenClearToEndOfLine();
      platform::screenWrite(" ");
      platform::screenWrite(line.text);
    }
  }
  char typed = static_cast<char>(key);
  if (appendCharacter(line, typed)) platform::screenWrite(std::string_view(&typed, 1));
  return KeyResult::More;
}

constexpr LinePolicy kMacroLinePolicy{finishLine, macroLineEscape, macroLineBackspace, macroLineExtended,
                                      typeMacroCharacter};

// One "MAC>" line, key by key (or the next input line in batch mode).
std::string readMacroLine() {
  std::string line;
  if (platform::lineInput()) {
    if (!platform::readInputLine(line, kLineLimit)) return "EM";
    if (screenOutput) platform::screenWrite(line);
    return line;
  }
  LineEdit edit{{}, kLineLimit};
  if (editLine(edit, kMacroLinePolicy) == LineEnd::InputEnded && edit.text.empty()) return "EM";
  return edit.text;
}

}  // namespace

Status handleDefine(const CommandRow&) {
  const std::string& name = commandParameters.extraWord;
  if (name.size() <= 1 || name[0] != ':' || name.compare(0, 2, "::") == 0) return fail(Error::Syntax);
  std::string macroName = headerName(commandLine);
  if (macroNamed(macroName)) return fail(Error::MacroDefined);
  // When the store is full the definition ends with the lines it has.
  MacroStoreFill fill(MacroStoreFill::FullSaid::WhileScreenOn);
  // The store must hold the header and at least one line; the header goes
  // where the last macro ends.
  if (!fill.roomFor(2) || !fill.pushMacro(macroName, macroStore.linesUsed)) return Status::Failed;
  fill.pushLine(commandLine);
  std::string line;
  do {
    if (!fill.roomFor(1)) return Status::Failed;
    if (screenOutput) {
      setColour(kLabelColour);
      platform::screenWrite("MAC>");
      setColour(kNormalColour);
      platform::screenWrite(" ");
    }
    line = readMacroLine();
    if (screenOutput) platform::screenNewLine();
    normaliseLine(line);
    writeLogLine("MAC> " + line);
    fill.pushLine(line);
  } while (line != "EM");
  return Status::Done;
}

Status handleMacro(const CommandRow&) {
  std::string extra = commandParameters.extraWord;
  bool listed = false;
  if (!extra.empty()) {
    forNamedMacros(commandLine, [&](int m) {
      for (int line = macroStore.macroStart[m]; line < macroStore.macroStart[m + 1]; ++line)
        writeLine(macroStore.lines[line]);
      listed = true;
      return m;
    });
  }
  bool allLines = extra == "ALL";
  if (!extra.empty() && extra != "DIR" && !allLines) {
    if (!listed) return fail(Error::Syntax);
    return Status::Done;
  }
  std::string savedLine = commandLine;
  // Inside a running macro the split is switched off; the listing needs it
  // for every stored line all the same.
  SplitSuppression splitOn(false);
  int shown = 0;
  for (int line = 0; line < macroStore.macroStart[macroStore.macroCount]; ++line) {
    const std::string& stored = macroStore.lines[line];
    commandLine = stored;
    // Stored lines are read for their words only: their syntax errors are
    // not this listing's.
    splitCommandLine(true);
    if (allLines) {
      writeText(stored);
      newLine();
      continue;
    }
    if (commandParameters.commandWord.compare(0, 3, "DEF") != 0) continue;
    std::string name = commandParameters.extraWord;
    if (name.size() <= 25) name.resize(26, ' ');
    writeText(name);
    if (++shown % 3 == 0) newLine();
  }
  if (shown % 3 != 0) newLine();
  commandLine = savedLine;
  return Status::Done;
}

Status handlePut(const CommandRow&) {
  // The name starts after the command word and its blanks, if any: a macro
  // line has lost its blanks, and PUTAB.MAC names AB.MAC as PUT AB.MAC does.
  size_t start = std::min(commandLine.find_first_not_of(' ', 3), commandLine.size());
  std::string name = commandLine.substr(start);
  name = name.substr(0, name.find_first_of(" ,"));
  if (!directoryOfNameExists(name)) return Status::Failed;
  platform::FileReplacement replacement;
  if (!beginFileWrite(replacement, name)) return Status::Failed;
  bool written = false;  // anything at all
  FILE* file = replacement.file();
  // An empty line (an Enter at a "MAC>" prompt) would end the script where
  // INCLUDE reads it back, dropping the rest; a lone blank runs the same,
  // since a macro line loses its blanks. Lines go out byte for byte: one
  // that holds a NUL byte is not cut there.
  auto put = [file](const std::string& line) {
    if (line.empty())
      fputc(' ', file);
    else
      fwrite(line.data(), 1, line.size(), file);
    fputc('\n', file);
  };
  if (endsWith(commandLine, "MACRO") || endsWith(commandLine, "macro")) {
    for (int line = 0; line < macroStore.linesUsed; ++line) put(macroStore.lines[line]);
    written = true;
  } else {
    forNamedMacros(commandLine, [&](int m) {
      for (int line = macroStore.macroStart[m]; line < macroStore.macroStart[m + 1]; ++line)
        put(macroStore.lines[line]);
      written = true;
      return m;
    });
    size_t colons = 0;
    for (char c : commandLine) colons += c == ':';
    if (colons < 2) {
      if (endsWith(commandLine, "SYMBOL")) {
        for (const std::string& entry : symbolTable) put(entry);
        if (!symbolTable.empty()) written = true;
      } else {
        forNamedSymbols(commandLine, [&](int entry) {
          put(symbolTable[entry]);
          written = true;
          return entry;
        });
      }
    }
  }
  // A script that could not be written in full would read back short: the
  // old file stays.
  if (!commitFileWrite(replacement)) return Status::Failed;
  if (!written) return fail(Error::Syntax);
  return Status::Done;
}

Status handleRemove(const CommandRow&) {
  forNamedSymbols(commandLine, [](int entry) {
    removeSymbol(entry);
    return entry - 1;
  });
  if (commandLine.size() > 8 && endsWith(commandLine, "SYMBOL")) clearSymbols();
  forNamedMacros(commandLine, [](int m) {
    removeMacro(m);
    return m - 1;
  });
  if (commandLine.size() > 5 && (endsWith(commandLine, "MACRO") || endsWith(commandLine, "macro"))) clearMacros();
  return Status::Done;
}
