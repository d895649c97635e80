// Seeded random programs run on our simulator and on s51 (sdcc-ucsim), an
// independent 8051 simulator; the states they end in must agree.
//
// The programs keep to what both sides model alike: no timers, serial port,
// ports or interrupts; indirect addresses and SP below 80h; RS0 and RS1 only
// written as part of the PSW byte (s51 keeps the old bank after a bit write
// to them); no POP SP (where our rules differ from s51 on purpose); MOVC
// sums below FFFFh; every jump lands inside the program.
// Seeded random programs (support/s51_programs.h) run on our simulator
// and on s51 (sdcc-ucsim), an independent 8051 simulator; the states they
// end in must agree. The same programs also check GO's plain run and work
// mode against single instructions on the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exec/simulator.h"
#include "support/pod_standin.h"
#include "support/s51_driver.h"
#include "support/s51_programs.h"
#include "support/session.h"
#include "target/access.h"
#include "target/target.h"

namespace {

using korvel_test::kXramSize;
using korvel_test::kXramWindow;
using korvel_test::loadOnKorvel;
using korvel_test::Program;
using korvel_test::randomProgram;

TEST(S51Differential, RandomProgramsEndInTheSameState) {
  KORVEL_REQUIRE_S51();
  const std::string directory = korvel_test::scratchDirectory("s51");
  const int programs = std::getenv("KORVEL_S51_PROGRAMS") ? std::atoi(std::getenv("KORVEL_S51_PROGRAMS")) : 40;
  std::set<uint8_t> executed;
  int failures = 0;
  for (int n = 0; n < programs; ++n) {
    const uint32_t seed = 0x5E1D0000u + static_cast<uint32_t>(n);
    const Program program = randomProgram(seed);
    const korvel_test::Outcome ours = korvel_test::runOnKorvel(program, executed);
    const korvel_test::Outcome theirs = korvel_test::runOnS51(program, directory);
    const std::string differences = korvel_test::describeDifferences(ours, theirs);
    if (differences.empty()) continue;
    // Narrowed down for the first program that differs only: it takes a run
    // of s51 per case.
    ADD_FAILURE() << "program " << n << " (seed " << std::hex << seed << "):" << differences << "\n"
                  << (failures++ == 0 ? korvel_test::firstDifferingCase(seed, directory) : "");
  }
  std::system(("rm -rf '" + directory + "'").c_str());
  for (int opcode = 0; opcode < 256; ++opcode)
    EXPECT_TRUE(executed.count(static_cast<uint8_t>(opcode))) << "opcode " << std::hex << opcode << " never ran";
}

// GO's plain run goes through runDemoInstructions, a few thousand
// instructions at a time; stepping the same programs one executeInstruction
// at a time must leave every byte of the state alike. The runs are cut into
// short pieces, the parity flag starts out of step with A, and the time
// starts near its carries.
struct ModelState {
  uint8_t direct[256];
  uint8_t xram[kXramSize];
  uint16_t pc, accessAddress;
  bool podAddressKnown;
  uint8_t branch;
  ElapsedTime time;
};

ModelState modelState() {
  ModelState state{};
  std::copy(target.directSpace, target.directSpace + 256, state.direct);
  std::copy(target.dataMemory + kXramWindow, target.dataMemory + kXramWindow + kXramSize, state.xram);
  state.pc = target.pc;
  state.accessAddress = target.accessAddress;
  state.podAddressKnown = target.podAddressKnown;
  state.branch = branchTaken;
  state.time = target.elapsedTime;
  return state;
}

void expectSameState(const ModelState& stepped, const ModelState& run, const std::string& where) {
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(stepped.direct[i], run.direct[i]) << where << ", direct byte " << std::hex << i;
  for (int i = 0; i < kXramSize; ++i) EXPECT_EQ(stepped.xram[i], run.xram[i]) << where << ", xram " << i;
  EXPECT_EQ(stepped.pc, run.pc) << where;
  EXPECT_EQ(stepped.accessAddress, run.accessAddress) << where;
  EXPECT_EQ(stepped.podAddressKnown, run.podAddressKnown) << where;
  EXPECT_EQ(stepped.branch, run.branch) << where;
  EXPECT_EQ(stepped.time.microseconds, run.time.microseconds) << where;
  EXPECT_EQ(stepped.time.milliseconds, run.time.milliseconds) << where;
  EXPECT_EQ(stepped.time.seconds, run.time.seconds) << where;
}

void startOutOfStep(const Program& program) {
  loadOnKorvel(program);
  uint8_t* d = target.directSpace;
  d[sfr::PSW] = static_cast<uint8_t>((d[sfr::PSW] & ~1) | (std::popcount(d[sfr::ACC]) & 1 ? 0 : 1));
  target.elapsedTime = {995, 999, 0xFFFF};
}

TEST(DemoRun, LeavesTheStateThatSingleInstructionsLeave) {
  for (int n = 0; n < 40; ++n) {
    const Program program = randomProgram(0xD3300000u + static_cast<uint32_t>(n));
    const uint32_t piece = 1 + n % 7;
    std::vector<ModelState> stepped;
    std::vector<uint32_t> counts;
    std::vector<int> lastPcs;  // -1: none executed
    startOutOfStep(program);
    for (uint16_t address : program.stops) {
      uint32_t count = 0;
      int lastPc = -1;
      while (target.pc != address && count < 1000000) {
        lastPc = target.pc;
        executeInstruction(target.codeMemory[target.pc]);
        ++count;
      }
      stepped.push_back(modelState());
      counts.push_back(count);
      lastPcs.push_back(lastPc);
    }
    startOutOfStep(program);
    for (size_t i = 0; i < program.stops.size(); ++i) {
      uint32_t count = 0;
      int lastPc = -1;
      // Bounded like the stepped run: a run that never meets its stop ends
      // in a failure below, not in a hang.
      while (count < 1000000) {
        const DemoRun run = runDemoInstructions(program.stops[i], piece);
        count += run.executed;
        if (run.executed != 0) lastPc = run.lastPc;
        if (run.executed < piece) break;
      }
      const std::string where = "program " + std::to_string(n) + ", stop " + std::to_string(i);
      EXPECT_EQ(counts[i], count) << where;
      EXPECT_EQ(lastPcs[i], lastPc) << where;
      expectSameState(stepped[i], modelState(), where);
    }
  }
}

// In work mode code, MOVC and MOVX go to the pod wherever the block is
// the user's (code below 1000h always stays the model's). With the program
// and its data held by the pod alone, the model's copies spoilt, the same
// programs must end in the state they end in on the model.
TEST(WorkRun, CodeAndDataOnThePodGiveTheModelsResults) {
  constexpr uint16_t kUsersCode = 0x1000;
  int programs = 0;
  for (uint32_t seed = 0x90D00000u; programs < 10; ++seed) {
    const Program program = randomProgram(seed);
    if (program.stops.front() < kUsersCode) continue;  // a program in the model's own code blocks
    ++programs;
    std::vector<ModelState> onModel;
    loadOnKorvel(program);
    for (uint16_t address : program.stops) {
      for (int steps = 0; target.pc != address && steps < 1000000; ++steps)
        executeInstruction(target.codeMemory[target.pc]);
      onModel.push_back(modelState());
    }

    loadOnKorvel(program);
    korvel_test::attachPod();
    std::copy(target.codeMemory, target.codeMemory + 0x10000, korvel_test::standIn.code);
    std::copy(target.dataMemory, target.dataMemory + 0x10000, korvel_test::standIn.data);
    std::fill(target.codeMemory + kUsersCode, target.codeMemory + 0x10000, 0xA5);
    std::fill(target.dataMemory, target.dataMemory + 0x10000, 0x5A);
    std::fill(std::begin(target.codeBlockMap), std::end(target.codeBlockMap), true);
    std::fill(std::begin(target.dataBlockMap), std::end(target.dataBlockMap), true);
    target.workMode = true;
    for (size_t i = 0; i < program.stops.size(); ++i) {
      for (int steps = 0; target.pc != program.stops[i] && steps < 1000000; ++steps)
        executeInstruction(readCodeAt(target.pc));
      ModelState onPod = modelState();
      std::copy(korvel_test::standIn.data + kXramWindow, korvel_test::standIn.data + kXramWindow + kXramSize,
                onPod.xram);
      // Where the access cursor and the pod's pointer stand differs by mode.
      onPod.accessAddress = onModel[i].accessAddress;
      onPod.podAddressKnown = onModel[i].podAddressKnown;
      const std::string where = "seed " + std::to_string(seed) + ", stop " + std::to_string(i);
      EXPECT_TRUE(target.workMode) << where;  // the link held
      expectSameState(onModel[i], onPod, where);
      if (::testing::Test::HasFailure()) break;
    }
    korvel_test::detachPod();
  }
}


}  // namespace
