// Seeded random programs for comparing our simulator with s51: what
// the programs keep to, how they are made, and how each side runs them.
//
// The programs keep to what both sides model alike: no timers, serial port,
// ports or interrupts; indirect addresses and SP below 80h; RS0 and RS1 only
// written as part of the PSW byte (s51 keeps the old bank after a bit write
// to them); no POP SP (where our rules differ from s51 on purpose); MOVC
// sums below FFFFh; every jump lands inside the program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/s51_driver.h"

namespace korvel_test {

constexpr uint16_t kXramWindow = 0x0100;  // MOVX stays in 0100h-011Fh
constexpr int kXramSize = 0x20;
constexpr uint8_t kStartSp = 0x50;

struct StartState {
  uint8_t iram[128];
  uint8_t acc, b, psw, dpl, dph;
  uint8_t xram[kXramSize];
};

struct Program {
  std::vector<uint8_t> image;  // from address 0
  std::vector<uint16_t> stops; // the first address of every case, and the end
  uint16_t endAddress;         // SJMP $ where both stop
  StartState start;
};

struct Outcome {
  std::vector<CpuStop> stops;
  uint8_t iram[128] = {};
  uint8_t xram[kXramSize] = {};
};

// The program of a seed: every opcode at least once, each in a case of its
// own. All cases, or only the first caseLimit of them (to narrow down a
// difference).
Program randomProgram(uint32_t seed, size_t caseLimit = SIZE_MAX);

// The program in the model, in its start state, the rest of the code
// memory cleared.
void loadOnKorvel(const Program& program);
// Runs the program on the model from stop to stop; executed gathers the
// opcodes that ran.
Outcome runOnKorvel(const Program& program, std::set<uint8_t>& executed);
// Runs the program in s51, its files in directory.
Outcome runOnS51(const Program& program, const std::string& directory);
// The first stop where the two differ, and the memories at the end (empty
// when they agree).
std::string describeDifferences(const Outcome& ours, const Outcome& theirs);
// The bytes of the first case after which the two differ: the programs of
// the same seed cut after 1, 2, 3 ... cases are run until one differs.
std::string firstDifferingCase(uint32_t seed, const std::string& directory);

}  // namespace korvel_test
