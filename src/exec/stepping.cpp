// STEP COUNT n, NEXT, FINISH and UNTIL: runs that end on a condition of
// their own (a count, the return of a call, a return below the starting
// stack depth, an address reached) as well as on breakpoints and ESC.
#include "exec/stepping.h"

#include <string>
#include <string_view>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "console/tokens.h"
#include "exec/opcodes.h"
#include "exec/run_loop.h"
#include "exec/run_report.h"
#include "program/program_symbols.h"
#include "target/access.h"
#include "target/target.h"

namespace {

constexpr uint8_t kLcall = 0x12;

bool isCall(uint8_t opcode) { return opcode == kLcall || (opcode & 0x1F) == 0x11; }

// A run in GO's layout towards goal; goalText names the goal's end.
void runTowards(const RunGoal& goal, const std::string& goalText) {
  const uint16_t startPc = target.pc;
  writeRunStartLine(startPc);
  beginLongRun();
  RunResult run = runProgram(kNoStopAddress, currentRunFlags() | runflag::kGoal, goal);
  finishRunReport(startPc, true, run, goalText);
}

// The tokens of the command line, the word included. The split drops a
// word that stands where TO would, so stray words are counted here.
int tokenCount() {
  // A macro line reaches its handler without its blanks, and the split was
  // made from the line as typed: there the count means nothing.
  if (parseSuppressed) return 0;
  size_t position = 0;
  int count = 0;
  while (!nextToken(commandLine, position).empty()) ++count;
  return count;
}

// True when the line is the bare word: nothing after it but a comment.
bool noOperands() {
  const CommandParameters& p = commandParameters;
  return !p.firstGiven && !p.secondGiven && p.extraWord.empty() && p.valueCount == 0 &&
         p.registerDigit == 255 && !p.splitFailed && tokenCount() <= 1;
}

// STEP LINE and NEXT LINE: to the start of the next C line; NEXT LINE
// runs the calls of the line (and any interrupt routine) through.
Status stepSourceLine(bool overCalls) {
  if (programSymbols.lineStarts.none()) {
    writeText("No C lines are loaded (LOAD a program with its .cdb)");
    newLine();
    return fail(Error::Syntax);
  }
  RunGoal goal;
  goal.kind = RunGoal::kSourceLine;
  goal.overCalls = overCalls;
  goal.stackPointer = target.directSpace[sfr::SP];
  if (const SourceLine* line = sourceLineAt(target.pc)) {
    goal.sourceFile = line->file;
    goal.sourceLine = line->line;
  }
  const uint16_t startPc = target.pc;
  writeRunStartLine(startPc);
  beginLongRun();
  RunResult run = runProgram(kNoStopAddress, currentRunFlags() | runflag::kGoal, goal);
  std::string where;
  if (const SourceLine* line = sourceLineAt(target.pc))
    where = "C line " + sourceFileName(*line) + ":" + std::to_string(line->line);
  finishRunReport(startPc, true, run, where);
  return Status::Done;
}

// The line is the word and LINE alone (a comment may follow).
bool lineForm(const char* head) {
  std::string line = removeBlanks(commandLine);
  line = line.substr(0, line.find(';'));
  return line == std::string(head) + "LINE";
}

}  // namespace

Status stepLine() {
  if (!lineForm("STEP")) return fail(Error::Syntax);
  return stepSourceLine(false);
}

Status stepCount() {
  // STEP COUNT n: the split drops the number after the word, so it is read
  // from the line, with its blanks removed as a macro line has them.
  std::string line = removeBlanks(commandLine);
  line = line.substr(0, line.find(';'));
  constexpr std::string_view kHead = "STEPCOUNT";
  const std::string countText = line.size() > kHead.size() ? line.substr(kHead.size()) : "";
  uint16_t count = 0;
  if (countText.empty() || tokenCount() > 3) {
    return fail(Error::Syntax);
  }
  if (!parseNumberWord(countText, count)) return Status::Failed;  // 80h or 81h reported
  if (count == 0) {
    return fail(Error::Syntax);
  }
  RunGoal goal;
  goal.kind = RunGoal::kCount;
  goal.count = count;
  runTowards(goal, "Stepped " + std::to_string(count) + (count == 1 ? " instruction" : " instructions"));
  return Status::Done;
}

// NEXT [addr]: over an ACALL or LCALL, run until the call has returned to
// the next instruction at the same stack depth; any other instruction is
// one STEP.
Status handleNext(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  if (p.commandWord == "NEXT" && p.extraWord == "LINE" && !p.firstGiven && p.registerDigit == 255) {
    if (!lineForm("NEXT")) return fail(Error::Syntax);
    return stepSourceLine(true);
  }
  if (p.commandWord != "NEXT" || p.registerDigit != 255 || !p.extraWord.empty() || p.secondGiven ||
      p.valueCount != 0 || tokenCount() > 2) {
    return fail(Error::Syntax);
  }
  if (p.firstGiven) target.pc = p.firstAddress;
  const uint16_t pc = target.pc;
  const uint8_t opcode = readCodeAt(pc);
  if (!isCall(opcode)) {
    writeRunStartLine(pc);
    RunResult run = runProgram(kNoStopAddress, currentRunFlags() | runflag::kSingleStep);
    finishRunReport(pc, false, run);
    return Status::Done;
  }
  RunGoal goal;
  goal.kind = RunGoal::kReturnTo;
  goal.address = static_cast<uint16_t>(pc + opcodeTable[opcode].length);
  goal.stackPointer = target.directSpace[sfr::SP];
  runTowards(goal, "Stepped over");
  return Status::Done;
}

// FINISH: run until a RET or RETI leaves SP below its value at the start,
// that is until the routine the PC is in has returned.
Status handleFinish(const CommandRow&) {
  if (commandParameters.commandWord != "FINISH" || !noOperands()) {
    return fail(Error::Syntax);
  }
  RunGoal goal;
  goal.kind = RunGoal::kReturnBelow;
  goal.stackPointer = target.directSpace[sfr::SP];
  runTowards(goal, "Returned");
  return Status::Done;
}

// UNTIL addr: run from the PC until it reaches addr. At least one
// instruction runs, so UNTIL on the address of a loop's head goes round the
// loop once.
Status handleUntil(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  if (p.commandWord != "UNTIL" || p.registerDigit != 255 || !p.extraWord.empty() || !p.firstGiven ||
      p.secondGiven || p.valueCount != 0 || tokenCount() > 2) {
    return fail(Error::Syntax);
  }
  // The split keeps the low 16 bits of a number: an address above FFFFh
  // would be a goal the user did not name.
  if (!parseSuppressed) {
    size_t position = 0;
    nextToken(commandLine, position);
    const std::string operand = nextToken(commandLine, position);
    uint16_t address = 0;
    if (isNumber(operand) && !parseNumberWord(operand, address)) return Status::Failed;  // 81h reported
  }
  RunGoal goal;
  goal.kind = RunGoal::kReach;
  goal.address = p.firstAddress;
  runTowards(goal, "Reached " + hexWordText(p.firstAddress) + "H");
  return Status::Done;
}
