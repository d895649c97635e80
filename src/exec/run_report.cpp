#include "exec/run_report.h"

#include "console/output.h"
#include "dasm/disassembler.h"
#include "exec/chip.h"
#include "exec/interrupts.h"
#include "exec/run_limit.h"
#include "exec/trace.h"
#include "report/waveform_file.h"
#include "platform/screen.h"
#include "program/source_text.h"
#include "exec/watchpoints.h"
#include "target/target.h"

namespace {

// The line of the instruction at address; unlike instructionLineAt, the
// caller's address does not move past it.
std::string lineAt(uint16_t address) { return instructionLineAt(address); }

void writeIndentedInstruction(const std::string& line) {
  writeSpaces(15);
  writeInstructionLine(line);
}

// Screen only: the notice stands on the line under the start line until the
// run ends; the cursor waits at its start so the report overwrites it.
void showRunningNotice() {
  if (!screenOutput) return;
  setColour(kLabelColour);
  int row = platform::screenRow();
  platform::screenWrite("press ESC to stop");
  platform::screenClearToEndOfLine();
  platform::screenGotoXY(1, row);
  setColour(kNormalColour);
  platform::screenFlush();
}

// A run that ends where it began writes nothing over the notice; it must
// not stay behind claiming that the program still runs.
void eraseRunningNotice() {
  if (screenOutput && platform::screenColumn() == 1) platform::screenClearToEndOfLine();
}

// afterLine: the line before it is still open (the start line, the last
// instruction) and is ended first.
void writeStatusLine(bool afterLine = true) {
  // Read before anything of the line is written: link errors while the pod
  // is read then stand above the status line instead of tearing it apart.
  std::string line = lineAt(target.pc);
  if (afterLine) newLine();
  writeLabel("Next command:  ");
  writeInstructionLine(line);
  if (line.size() < 32) writeSpaces(static_cast<int>(32 - line.size()));
  writeLabel("Time=");
  writeText(elapsedTimeText());
  newLine();
}

// After STEP in a chip model: the interrupt the step entered (it stops at
// the vector), or the CPU's halt.
void writeChipStepNote(bool interruptEntered) {
  std::string note;
  if (interruptEntered) {
    note = std::string("Interrupt ") + interruptNameAt(chip.lastVector) + ": vector " +
           hexWordText(chip.lastVector) + "H";
  } else if (chip.powerDown) {
    note = "Power-down: only a reset wakes the CPU";
  } else if (chip.idle) {
    note = "Idle: the CPU waits for an interrupt";
  }
  if (note.empty()) return;
  newLine();
  writeLabel(note);
}

}  // namespace

void writeRunStatusLine() { writeStatusLine(false); }

void writeRunStartLine(uint16_t address) { writeIndentedInstruction(lineAt(address)); }

void beginLongRun() {
  newLine();
  showRunningNotice();
  // A run may only end by a kill (batch input holds no ESC): what the
  // session showed up to here must already be in the transcript then.
  platform::plainViewCommitAbove();
}

void finishRunReport(uint16_t startPc, bool longRun, const RunResult& run, const std::string& goalText) {
  if (longRun) eraseRunningNotice();
  bool movedOn = longRun && run.executed && run.lastPc != startPc;
  if (movedOn) {
    writeSpaces(15);
    writeText("...");
    newLine();
    writeIndentedInstruction(lineAt(run.lastPc));
  }
  const bool goalShown = run.goalReached && !goalText.empty();
  if (run.hit || run.aborted || run.watchHit || goalShown) {
    if (movedOn || !longRun) newLine();
    setColour(kLabelColour);
    if (screenOutput) platform::screenClearToEndOfLine();
    writeText(run.limitReached ? "Stop at the run limit of " + std::to_string(runLimit.maxCycles) +
                                     " machine cycles (--max-cycles)"
              : run.aborted  ? "Abort with Escape"
              : run.watchHit ? watchHitText(lastWatchHit())
              : run.hit      ? "Meet Break"
                            : goalText);
    setColour(kNormalColour);
  }
  if (!longRun && chipModelActive()) writeChipStepNote(run.interruptEntered);
  if (echoMode & echobit::kOn) writeEchoBlock();
  writeStatusLine();
  if (sourceAfterRun) writeSourceLineAt(target.pc);
  // A waveform file that could not be written is told after the run, which
  // went on; the recording has stopped.
  reportWaveformProblem();
}
