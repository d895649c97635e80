// The run loops of GO, STEP and the stepping commands (NEXT, FINISH, UNTIL,
// STEP COUNT): they execute the program until a stop condition holds and
// say which one ended the run. They print nothing.
#pragma once
#include <cstdint>

// What a run has to do besides executing; zero on the plain fast path. The
// loop variant is chosen once from these bits, before the run: the plain
// demo loops test nothing, and every per-instruction hook below kGeneral
// sends the run through the general loop.
namespace runflag {
constexpr unsigned kTrace = 1, kBreakpoints = 2, kSingleStep = 4, kPodCode = 8, kProfile = 16;
constexpr unsigned kGoal = 32;  // a stepping command's end condition (RunGoal)
constexpr unsigned kWaveform = 64;  // a waveform recording samples its bytes
constexpr unsigned kWatch = 256;    // watchpoints: each instruction's accesses are looked at first
// The hooks that the demo loops take in loops of their own.
constexpr unsigned kHooks = kProfile | kWaveform;
// Chip models: the value breakpoint watches a timer's count, which only the
// general loop brings up to date after every instruction.
constexpr unsigned kTimerWatch = 128;
// Any of these needs the general loop, one instruction at a time.
constexpr unsigned kGeneral = kSingleStep | kPodCode | kGoal | kTimerWatch;
// Each flag a bit of its own.
static_assert(((kTrace | kBreakpoints | kSingleStep | kPodCode | kProfile | kGoal | kWaveform | kTimerWatch) & kWatch) ==
                  0 &&
              (kTrace ^ kBreakpoints ^ kSingleStep ^ kPodCode ^ kProfile ^ kGoal ^ kWaveform ^ kTimerWatch ^ kWatch) ==
                  (kTrace | kBreakpoints | kSingleStep | kPodCode | kProfile | kGoal | kWaveform | kTimerWatch | kWatch));
}  // namespace runflag

constexpr uint16_t kNoStopAddress = 0xFFFF;

// The end condition of a stepping command, tested after every instruction.
struct RunGoal {
  enum Kind : uint8_t {
    kNone,
    kCount,        // count instructions have run
    kReturnTo,     // the PC is address with SP at stackPointer (NEXT over a call)
    kReturnBelow,  // a RET or RETI left SP below stackPointer (FINISH)
    kReach,        // the PC is address after at least one instruction (UNTIL)
    kSourceLine,   // the PC starts a C line other than sourceFile:sourceLine
                   // (with overCalls: and SP is not above stackPointer)
  };
  Kind kind = kNone;
  uint32_t count = 0;
  uint16_t address = 0;
  uint8_t stackPointer = 0;
  uint16_t sourceFile = 0;
  uint32_t sourceLine = 0;  // 0: the run began in no C line
  bool overCalls = false;
};

struct RunResult {
  uint16_t lastPc = 0;
  bool executed = false;
  bool hit = false;          // a breakpoint condition held
  bool aborted = false;      // ESC, or the run limit (--max-cycles)
  bool limitReached = false; // the run limit stopped it
  bool goalReached = false;  // the RunGoal held
  bool watchHit = false;     // a watchpoint stopped it (lastWatchHit says which)
  uint32_t instructions = 0; // executed in the general loop (saturating)
  bool interruptEntered = false;  // chip models: the run entered an interrupt
};

// Runs from target.pc. The stop address is not executed (kNoStopAddress:
// none); with kSingleStep the run ends after one instruction.
RunResult runProgram(uint16_t stopAddress, unsigned flags, const RunGoal& goal = {});

// The flags of today's settings: tracing, breakpoints, the pod's code, the
// profile (which then counts as touched), the waveform recording.
unsigned currentRunFlags();
