#include "console/params.h"

#include "console/errors.h"
#include "console/output.h"
#include "console/state.h"
#include "console/tokens.h"
#include "platform/screen.h"
#include "target/target.h"

CommandParameters commandParameters;

namespace {

struct Splitter {
  Splitter(const std::string& text, uint16_t pcValue) : line(text), pc(pcValue) {}
  const std::string& line;
  uint16_t pc;  // what the word PC stands for
  LineSplit result{};
  CommandParameters& p = result.parameters;
  size_t position = 0;
  bool toSeen = false, lengthSeen = false, equalsSeen = false, failed = false;
  std::string token;

  // The position stands on the separator that ended the last token, so a
  // separator that ends the line leaves no further operand: a blank, a
  // comma or an "=" there is nothing (TRACE= and COLOR= alone only show
  // their settings).
  bool moreText() const { return position + 1 < line.size(); }

  void take() {
    token = nextToken(line, position);
    if (token == "=") {
      if (equalsSeen) {
        failed = true;
      } else {
        p.commandWord += "=";
        equalsSeen = true;
      }
    }
  }

  void values() {
    int i = 0;
    while (position < line.size()) {
      take();
      bool lastRound = false;
      if (isNumber(token)) {
        p.numbers[i] = numberValue(token);
      } else {
        if (p.extraWord.empty())
          p.extraWord = token;
        else
          failed = true;
        lastRound = true;
      }
      ++i;
      if (lastRound || failed || i >= kMaxParameterValues) break;
    }
    p.valueCount = static_cast<uint8_t>(i);
  }

  void run() {
    p.commandWord = nextToken(line, position);
    if (!p.commandWord.empty() && p.commandWord[0] == ':') p.commandWord.erase(0, 1);
    if (!p.commandWord.empty() && p.commandWord.back() == '=') {
      values();
      finish();
      return;
    }
    if (!p.commandWord.empty() && p.commandWord.back() >= '0' && p.commandWord.back() <= '9') {
      p.registerDigit = static_cast<uint8_t>(p.commandWord.back() - '0');
      p.commandWord.pop_back();
    }
    if (addresses()) values();
    finish();
  }

  // Address part; true when a value part follows.
  bool addresses() {
    // First address.
    if (!moreText()) return false;
    for (;;) {
      take();
      if (equalsSeen) return true;
      if (isNumber(token)) {
        p.firstAddress = numberValue(token);
        p.firstGiven = true;
        break;
      }
      if (token == "FR" || token == "FRO" || token == "FROM") {
        if (!moreText()) break;
        continue;
      }
      p.extraWord = token;
      break;
    }
    if (token == "PC") {
      p.firstAddress = pc;
      p.firstGiven = true;
      p.extraWord.clear();
    }
    p.secondAddress = p.firstAddress;

    // Range keyword.
    if (!moreText()) return false;
    take();
    if (equalsSeen) return true;
    if (token == "T" || token == "TO") {
      toSeen = true;
    } else if (token == "L" || token == "LE" || token == "LEN" || token == "LENG" || token == "LENGT" ||
               token == "LENGTH") {
      lengthSeen = true;
    }

    // Second operand.
    if (!moreText()) return false;
    take();
    if ((toSeen || lengthSeen) && equalsSeen) {
      result.toWithoutSecond = true;
      failed = true;
      return false;
    }
    uint16_t n = 0;
    if (isNumber(token)) {
      n = numberValue(token);
      p.secondGiven = true;
    } else {
      p.extraWord = token;
    }
    if (token == "PC") {
      p.secondGiven = true;
      n = pc;
      p.extraWord.clear();
    }
    if (toSeen) p.secondAddress = n;
    if (lengthSeen) {
      p.lengthGiven = true;
      p.lengthCount = n;
      if (n == 0)
        p.secondAddress = p.firstAddress;
      else if (n > 0xFFFF - p.firstAddress)
        p.secondAddress = 0xFFFF;
      else
        p.secondAddress = static_cast<uint16_t>(p.firstAddress + n - 1);
    }
    if (p.secondAddress < p.firstAddress) p.secondAddress = 0xFFFF;
    if (equalsSeen) return true;
    if (!moreText()) return false;
    take();
    if (token == "=") return true;
    result.wordAfterOperands = true;
    failed = true;
    return false;
  }

  void finish() { p.splitFailed = failed; }
};

}  // namespace

LineSplit splitLine(const std::string& line, uint16_t pc) {
  Splitter splitter(line, pc);
  splitter.run();
  return splitter.result;
}

void showSplitErrors(const LineSplit& split) {
  if (split.toWithoutSecond) {
    // Straight to the screen, whether or not screen output is on.
    platform::screenWrite(" TO without ADR2 ");
    platform::screenNewLine();
  }
  if (split.wordAfterOperands) reportError(Error::WordAfterOperands);
  if (split.parameters.splitFailed) reportError(Error::MalformedOperands);
}

void splitCommandLine(bool quiet) {
  if (parseSuppressed) return;
  LineSplit split = splitLine(commandLine, target.pc);
  if (!quiet) showSplitErrors(split);
  commandParameters = split.parameters;
}

void resetParameters() { commandParameters = CommandParameters{}; }

bool refuseUnusableArguments() {
  const CommandParameters& p = commandParameters;
  if (p.splitFailed) return true;
  if (p.valueCount == 0) return false;
  // When every item is a number the value list holds one byte per item, so
  // a list of another length means items the split did not keep (past the
  // 33rd) or read otherwise (the words of a nested display that all look
  // like numbers, as in FILL 0 TO 3 = CD 100).
  bool wordAmongValues = !p.extraWord.empty();
  bool valuesChanged = valueList.size() != p.valueCount;
  if (!wordAmongValues && !valuesChanged) return false;
  reportError(Error::Syntax);
  return true;
}

std::string leadingWord(std::string_view head, size_t& position) {
  position = 0;
  std::string word = nextToken(commandLine, position);
  if (parseSuppressed && word.size() > head.size() && word.compare(0, head.size(), head) == 0) {
    word.resize(head.size());
    position = commandLine.find_first_not_of(" \t") + head.size();
  }
  return word;
}
