// GO's fast loops against STEP. Random code over all 64 KB, random memory
// and registers (SP, R0 and R1 anywhere, so the cases the fast handlers hand
// on to the simulator's bodies come up too), random trace columns and
// breakpoints. Each fast loop is stopped after a random number of
// instructions, as an ESC ends a run after the instructions run so far;
// the same number of single steps must leave every byte of the state, the
// trace buffer and the breakpoint stops alike.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "exec/breakpoints.h"
#include "exec/chip.h"
#include "exec/simulator.h"
#include "exec/threaded_core.h"
#include "exec/trace.h"
#include "support/session.h"
#include "target/target.h"

namespace {

struct Variant {
  const char* name;
  bool trace;
  bool breakpoints;
  bool value;
  const char* chipModel;
};

constexpr Variant kVariants[] = {
    {"plain", false, false, false, "CORE"},
    {"breakpoints", false, true, false, "CORE"},
    {"value breakpoint", false, true, true, "CORE"},
    {"trace", true, false, false, "CORE"},
    {"trace and breakpoints", true, true, true, "CORE"},
    {"8051", false, false, false, "8051"},
    {"8052", false, false, false, "8052"},
    {"8051, trace and breakpoints", true, true, true, "8051"},
    {"8052, trace and breakpoints", true, true, true, "8052"},
};

// Everything an instruction may leave behind.
struct Snapshot {
  TargetState target;
  TraceBuffer trace;
  uint8_t branch;
  ChipState chip;
  uint64_t nextEvent;
};

Snapshot snapshot() { return {target, trace, branchTaken, chip, chipNextEvent}; }

void restore(const Snapshot& state) {
  target = state.target;
  trace = state.trace;
  branchTaken = state.branch;
  chip = state.chip;
  chipNextEvent = state.nextEvent;
}

// withNextEvent: also the cycle of the chip's next event, which a single
// step works out afresh each time and may put earlier than a run does (the
// chip then merely looks once more).
std::string firstDifference(const Snapshot& stepped, const Snapshot& fast, bool withNextEvent = true) {
  const TargetState& s = stepped.target;
  const TargetState& f = fast.target;
  for (int i = 0; i < 256; ++i)
    if (s.directSpace[i] != f.directSpace[i]) return "direct byte " + std::to_string(i);
  if (s.pc != f.pc) return "PC";
  if (std::memcmp(s.dataMemory, f.dataMemory, sizeof s.dataMemory) != 0) return "external data";
  if (s.machineCycles != f.machineCycles) return "machine cycles";
  if (s.elapsedTime.microseconds != f.elapsedTime.microseconds || s.elapsedTime.milliseconds != f.elapsedTime.milliseconds ||
      s.elapsedTime.seconds != f.elapsedTime.seconds)
    return "time";
  if (s.accessAddress != f.accessAddress || s.podAddressKnown != f.podAddressKnown) return "routing state";
  if (std::memcmp(s.codeBlockMap, f.codeBlockMap, sizeof s.codeBlockMap) != 0) return "code block map";
  if (stepped.branch != fast.branch) return "branchTaken";
  const TraceBuffer& st = stepped.trace;
  const TraceBuffer& ft = fast.trace;
  if (st.traceIndex != ft.traceIndex || st.traceCount != ft.traceCount) return "trace index or count";
  if (std::memcmp(st.tracePc, ft.tracePc, sizeof st.tracePc) != 0) return "trace PCs";
  if (std::memcmp(st.traceValues, ft.traceValues, sizeof st.traceValues) != 0) return "trace values";
  if (std::memcmp(&stepped.chip, &fast.chip, sizeof stepped.chip) != 0) return "chip state";
  if (withNextEvent && stepped.nextEvent != fast.nextEvent) return "next chip event";
  return "";
}

class FastRun : public ::testing::Test {
 protected:
  void SetUp() override { korvel_test::resetSystem(); }

  std::mt19937 random{0};
  uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); }
  uint8_t byteValue() { return static_cast<uint8_t>(below(256)); }

  // The registers the fast loops read after each instruction (the byte at
  // SP they leave to the simulator's run: serves). In the chip models the
  // ports' pins and IE, which a peripheral keeps, are live after a single
  // step but brought up to date only when the program reads them during a
  // run: those are left out there.
  uint8_t registerCode() {
    static const uint8_t kNamed[] = {regcode::kAcc, regcode::kB, regcode::kSp, regcode::kPsw, regcode::kIe};
    const bool chipModel = chipModelActive();
    switch (below(4)) {
      case 0: return static_cast<uint8_t>(regcode::kR0 + below(8));
      case 1: return kNamed[below(sizeof kNamed - (chipModel ? 1 : 0))];
      case 2:
        if (!chipModel) return static_cast<uint8_t>(regcode::kPort0 + below(4));
        [[fallthrough]];
      default:
        // A direct byte; in the core model the SFRs' too (DPL, DPH, B,
        // SP by address), which no peripheral changes behind the run.
        return static_cast<uint8_t>(below(chipModel ? 0x80 : 0xC0));
    }
  }

  void randomTarget() {
    for (uint8_t& byte : target.codeMemory) byte = byteValue();
    for (uint8_t& byte : target.dataMemory) byte = byteValue();
    randomRegisters();
  }

  // The direct space, the PC, the time and the routing state.
  void randomRegisters() {
    for (uint8_t& byte : target.directSpace) byte = byteValue();
    for (bool& mark : target.codeBlockMap) mark = below(2) != 0;
    for (bool& mark : target.dataBlockMap) mark = below(2) != 0;
    target.pc = static_cast<uint16_t>(below(0x10000));
    target.elapsedTime = {static_cast<uint16_t>(below(1000)), static_cast<uint16_t>(below(1000)),
                          static_cast<uint16_t>(below(0x10000))};
    target.machineCycles = below(1u << 30);
    target.accessAddress = static_cast<uint16_t>(below(0x10000));
    target.podAddressKnown = below(2) != 0;
    branchTaken = static_cast<uint8_t>(below(2));
  }

  void randomWatches(const Variant& variant) {
    trace.traceIndex = byteValue();
    trace.traceCount = static_cast<uint8_t>(below(2) ? 255 : below(250));
    for (uint8_t& code : trace.traceColumns) code = registerCode();
    trace_detail::columnPlan = {};
    // The trace's column plan is made by TRACE=; here the columns are read
    // in full (the plan's direct flag off), which gives the same values.
    trace_detail::columnPlan.direct = false;
    breakpoints.breakFlags = 0;
    if (!variant.breakpoints) return;
    // Address breakpoints and a range somewhere in the 64 KB: random code
    // jumps about enough to meet one now and then.
    for (int n = 0; n < 4; ++n) {
      breakpoints.breakAddress[n] = static_cast<uint16_t>(below(0x10000));
      breakpoints.breakFlags |= static_cast<uint16_t>(breakflag::kAddress0 << n);
    }
    breakpoints.rangeStart = static_cast<uint16_t>(below(0x10000));
    breakpoints.rangeEnd = static_cast<uint16_t>(breakpoints.rangeStart + below(64));
    breakpoints.breakFlags |= breakflag::kRange;
    if (variant.value) {
      // Half the time the register holds the value from the start, and
      // runs after a stop at it begin with it met: the first instruction
      // must stop whatever it writes.
      breakpoints.watchRegister = registerCode();
      breakpoints.watchValue = below(2) ? registerValue(breakpoints.watchRegister) : byteValue();
      breakpoints.breakFlags |= breakflag::kValue | breakflag::kEqual;
    }
  }
};

// STEP for one piece: as the fast loop, until limit instructions have run,
// the PC is at stop, or a breakpoint holds after an instruction. In the
// chip models a step also serves the chip's events; while the CPU sleeps
// (idle, power-down) a step lets time run in steps of its own measure, not
// the run's, so the comparison by steps ends there (halted).
DemoRun stepPiece(uint16_t stop, uint32_t limit, const Variant& variant, const BreakPlan& plan, bool& halted) {
  DemoRun run{0, target.pc, false};
  while (run.executed < limit && target.pc != stop) {
    if (chipHalted()) {
      halted = true;
      return run;
    }
    run.lastPc = target.pc;
    executeInstruction(target.codeMemory[target.pc]);
    ++run.executed;
    if (variant.trace) recordTrace(run.lastPc);
    if (variant.breakpoints && breakpointMet(plan, target.pc)) {
      run.ended = true;
      break;
    }
  }
  return run;
}

// The simulator's own run of GO for one piece, the loop the fast loops
// stand in for.
DemoRun simulatorPiece(uint16_t stop, uint32_t limit, const Variant& variant, const BreakPlan& plan) {
  return runDemoInstructions(stop, limit, [&](uint16_t lastPc, uint16_t pc) {
    if (variant.trace) recordTrace(lastPc);
    return variant.breakpoints && breakpointMet(plan, pc);
  });
}

TEST_F(FastRun, EveryVariantStoppedAnywhereLeavesWhatStepsLeave) {
  for (const Variant& variant : kVariants) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      random.seed(seed * 7919 + static_cast<uint32_t>(&variant - kVariants));
      ASSERT_TRUE(selectChipModel(variant.chipModel));
      randomTarget();
      resetChip();
      randomWatches(variant);
      const BreakPlan& plan = currentBreakPlan();
      ASSERT_TRUE(threaded_core::serves(variant.breakpoints ? &plan : nullptr, variant.trace));
      const threaded_core::Watch watch{variant.trace, variant.breakpoints ? &plan : nullptr};
      const uint16_t stop = static_cast<uint16_t>(below(0x10000));
      const Snapshot start = snapshot();
      // The pieces: mostly short, some as long as a whole poll interval.
      std::vector<uint32_t> limits;
      for (uint32_t total = 0; total < 20000;) {
        limits.push_back(below(4) == 0 ? 1 + below(4096) : 1 + below(40));
        total += limits.back();
      }
      std::vector<DemoRun> fastRuns, steppedRuns;
      std::vector<Snapshot> fastStates;
      for (uint32_t limit : limits) {
        fastRuns.push_back(threaded_core::run(stop, limit, watch));
        fastStates.push_back(snapshot());
      }
      // The same pieces by single steps, and in the chip models by the
      // simulator's own run too.
      const bool chipModel = chipModelActive();
      for (const bool bySteps : {true, false}) {
        if (!bySteps && !chipModel) break;
        restore(start);
        bool halted = false;
        for (size_t i = 0; i < limits.size(); ++i) {
          const DemoRun stepped = bySteps ? stepPiece(stop, limits[i], variant, plan, halted)
                                          : simulatorPiece(stop, limits[i], variant, plan);
          if (halted) break;
          const std::string where = std::string(variant.name) + (bySteps ? " by steps" : " by the simulator's run") +
                                    ", seed " + std::to_string(seed) + ", piece " + std::to_string(i);
          ASSERT_EQ(stepped.executed, fastRuns[i].executed) << where;
          ASSERT_EQ(stepped.lastPc, fastRuns[i].lastPc) << where;
          ASSERT_EQ(stepped.ended, fastRuns[i].ended) << where;
          ASSERT_EQ(firstDifference(snapshot(), fastStates[i], !(bySteps && chipModel)), "") << where;
        }
      }
    }
  }
}

// The value breakpoint is looked at only after an instruction that could
// have written its register: set to "not what it holds now" before each
// run, it must stop right after the first instruction that changes it, in
// each model, with and without the trace.
TEST_F(FastRun, AValueBreakpointStopsAfterTheFirstChangeOfItsRegister) {
  for (const Variant& variant : kVariants) {
    if (!variant.value) continue;
    random.seed(static_cast<uint32_t>(&variant - kVariants) + 5);
    ASSERT_TRUE(selectChipModel(variant.chipModel));
    randomTarget();
    resetChip();
    randomWatches(variant);
    breakpoints.breakFlags = breakflag::kValue | breakflag::kMore | breakflag::kLess;
    int stops = 0, rounds = 0;
    for (; rounds < 300; ++rounds) {
      const int round = rounds;
      // Random code soon falls into a small loop: each round starts afresh.
      target.pc = static_cast<uint16_t>(below(0x10000));
      breakpoints.watchRegister = registerCode();
      breakpoints.watchValue = registerValue(breakpoints.watchRegister);
      const BreakPlan& plan = currentBreakPlan();
      const threaded_core::Watch watch{variant.trace, &plan};
      const uint16_t stop = static_cast<uint16_t>(target.pc + 0x8000);
      const Snapshot start = snapshot();
      const DemoRun fast = threaded_core::run(stop, 4096, watch);
      const Snapshot fastState = snapshot();
      restore(start);
      bool halted = false;
      const DemoRun stepped = stepPiece(stop, 4096, variant, plan, halted);
      if (halted) break;
      const std::string where = std::string(variant.name) + ", round " + std::to_string(round);
      ASSERT_EQ(stepped.executed, fast.executed) << where;
      ASSERT_EQ(stepped.ended, fast.ended) << where;
      ASSERT_EQ(firstDifference(snapshot(), fastState, !chipModelActive()), "") << where;
      stops += fast.ended;
    }
    // Random code leaves many a register alone for 4096 instructions, and
    // may put the CPU to sleep (where the comparison by steps ends).
    EXPECT_GT(stops, rounds / 4) << variant.name << ", " << rounds << " rounds";
  }
}

// A poll of the serial port's TI, JNB TI,$, which the fast loop hands to
// the chip's body again and again, with timer 0 interrupting meanwhile:
// the same pieces end alike in the fast loop and in the simulator's run.
TEST_F(FastRun, APollOfAPeripheralFlagInTheChipModel) {
  const uint8_t program[] = {
      0x75, 0x89, 0x22,        // MOV TMOD,#22h: timers 0 and 1 in mode 2
      0x75, 0x8D, 0xFD,        // MOV TH1,#FDh
      0x75, 0x8C, 0x38,        // MOV TH0,#38h
      0x75, 0x98, 0x40,        // MOV SCON,#40h
      0x75, 0x88, 0x50,        // MOV TCON,#50h: TR0, TR1
      0x75, 0xA8, 0x82,        // MOV IE,#82h: EA, ET0
      0xF5, 0x99,              // MOV SBUF,A
      0x30, 0x99, 0xFD,        // JNB TI,$
      0xC2, 0x99,              // CLR TI
      0x04,                    // INC A
      0x80, 0xF6,              // SJMP to MOV SBUF,A
  };
  const uint8_t handler[] = {0x05, 0x30, 0x32};  // INC 30h; RETI
  for (const char* model : {"8051", "8052"}) {
    korvel_test::resetSystem();
    ASSERT_TRUE(selectChipModel(model));
    const uint8_t start[] = {0x02, 0x00, 0x30};  // LJMP to the program, past the vectors
    std::copy(std::begin(start), std::end(start), target.codeMemory);
    std::copy(std::begin(program), std::end(program), target.codeMemory + 0x30);
    std::copy(std::begin(handler), std::end(handler), target.codeMemory + 0x0B);
    const Snapshot before = snapshot();
    const threaded_core::Watch watch{false, nullptr};
    std::vector<Snapshot> fastStates;
    for (uint32_t limit : {1u, 7u, 300u, 4096u, 5u, 4096u})
      fastStates.push_back((threaded_core::run(0xFFF0, limit, watch), snapshot()));
    restore(before);
    size_t i = 0;
    for (uint32_t limit : {1u, 7u, 300u, 4096u, 5u, 4096u}) {
      simulatorPiece(0xFFF0, limit, kVariants[5], currentBreakPlan());
      ASSERT_EQ(firstDifference(snapshot(), fastStates[i]), "") << model << ", piece " << i;
      ++i;
    }
    EXPECT_GT(target.directSpace[0x30], 0) << model << ": the timer interrupted";
    EXPECT_GT(target.directSpace[sfr::ACC], 0) << model << ": bytes went out";
  }
}

// The byte at SP as a trace column or as the value breakpoint's register,
// and a branch breakpoint, are left to the simulator's run.
TEST_F(FastRun, LeavesTheByteAtSpAndBranchBreakpointsToTheSimulator) {
  breakpoints.breakFlags = breakflag::kValue | breakflag::kEqual;
  breakpoints.watchRegister = regcode::kIsp;
  EXPECT_FALSE(threaded_core::serves(&currentBreakPlan(), false));
  breakpoints.watchRegister = regcode::kSp;
  EXPECT_TRUE(threaded_core::serves(&currentBreakPlan(), false));
  breakpoints.breakFlags = breakflag::kBranch;
  EXPECT_FALSE(threaded_core::serves(&currentBreakPlan(), false));
  trace.traceColumns[2] = regcode::kIsp;
  EXPECT_FALSE(threaded_core::serves(nullptr, true));
  EXPECT_TRUE(threaded_core::serves(nullptr, false));
}

// Each opcode once, from many random states: the one instruction the fast
// loop runs leaves what the single step leaves.
TEST_F(FastRun, EveryOpcodeFromRandomStates) {
  const Variant plain = kVariants[0];
  const threaded_core::Watch watch{false, nullptr};
  randomTarget();
  for (int opcode = 0; opcode < 256; ++opcode) {
    for (int round = 0; round < 40; ++round) {
      random.seed(static_cast<uint32_t>(opcode * 1000 + round));
      randomRegisters();
      for (int i = 0; i < 3; ++i) target.codeMemory[static_cast<uint16_t>(target.pc + i)] = byteValue();
      target.codeMemory[target.pc] = static_cast<uint8_t>(opcode);
      // Now and then the operand names ACC, PSW, SP or B, or Ri and SP
      // stand at the top of the RAM, where the fast handlers step aside.
      static const uint8_t kSpecial[] = {0xE0, 0xD0, 0x81, 0xF0, 0xE7, 0xD7, 0xD3, 0x7F, 0x80, 0xFF};
      if (round % 2) target.codeMemory[static_cast<uint16_t>(target.pc + 1)] = kSpecial[below(sizeof kSpecial)];
      if (round % 3 == 0) target.codeMemory[static_cast<uint16_t>(target.pc + 2)] = kSpecial[below(sizeof kSpecial)];
      if (round % 5 == 0) target.codeMemory[static_cast<uint16_t>(target.pc + 2)] = 0;  // a jump to the next instruction
      const Snapshot start = snapshot();
      const uint16_t stop = static_cast<uint16_t>(target.pc + 0x8000);
      const DemoRun fast = threaded_core::run(stop, 1, watch);
      const Snapshot fastState = snapshot();
      restore(start);
      bool halted = false;
      const DemoRun stepped = stepPiece(stop, 1, plain, currentBreakPlan(), halted);
      ASSERT_EQ(stepped.executed, fast.executed);
      ASSERT_EQ(firstDifference(snapshot(), fastState), "")
          << "opcode " << std::hex << opcode << ", round " << std::dec << round;
    }
  }
}

}  // namespace
