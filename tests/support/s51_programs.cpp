/*
 * Makes random 8051 programs from a seed, runs them in s51 and in the simulator under test, and
 * describes where the two part. Generator lays the cases out one after another, and the address
 * where each begins becomes a stop at which both runs record their registers and cycles. Both runs
 * start from the same StartState and end in an Outcome, which describeDifferences compares. This
 * works only while control passes through the stops in order, so jumps, calls and returns are
 * built to land at known addresses and the stack pointer is tracked during generation.
 * firstDifferingCase regenerates ever longer beginnings of one program to find the case at fault.
 */
#include "support/s51_programs.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>

#include "exec/opcodes.h"
#include "exec/simulator.h"
#include "support/session.h"
#include "target/access.h"
#include "target/target.h"

namespace korvel_test {
namespace {

// Appends machine code to code_ case by case; here() is both its size and the address of the next
// byte, so targets can be computed before they are emitted. caseStarts is not cleared, so each
// program needs a new Generator.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  // All cases, or only the first caseLimit of them (to narrow down a
  // difference by hand).
  Program generate(size_t caseLimit = SIZE_MAX) {
    Program program;
    for (uint8_t& byte : program.start.iram) byte = byteValue();
    program.start.acc = byteValue();
    program.start.b = byteValue();
    program.start.psw = byteValue();
    program.start.dpl = byteValue();
    program.start.dph = byteValue();
    for (uint8_t& byte : program.start.xram) byte = byteValue();

    // A base from 0100h to B000h leaves at least 20 KB above it for the cases. Varying it also
    // varies the page bits in AJMP and ACALL: a target in 03xxh makes AJMP 61h.
    base_ = static_cast<uint16_t>(0x0100 * (1 + below(0xB0)));
    code_.assign(base_, 0);
    // The first stop is the base itself, so only this jump has run when the start state is
    // compared there.
    code_[0] = 0x02;  // LJMP to the program
    code_[1] = static_cast<uint8_t>(base_ >> 8);
    code_[2] = static_cast<uint8_t>(base_);
    sp_ = kStartSp;

    // Every opcode at least once, AJMP and ACALL (whose variant follows the
    // target's page) many times, in random order.
    std::vector<int> order;
    for (int opcode = 0; opcode < 256; ++opcode) order.push_back(opcode);
    for (int extra = 0; extra < 96; ++extra) order.push_back(extra % 2 ? 0x01 : 0x11);
    for (int extra = 0; extra < 64; ++extra) order.push_back(static_cast<int>(below(256)));
    std::shuffle(order.begin(), order.end(), random_);
    // Cutting after the shuffle keeps the random draws the same for any limit, so a shorter
    // program has the same first cases as the full one.
    if (order.size() > caseLimit) order.resize(caseLimit);
    for (int opcode : order) {
      caseStarts.push_back(here());
      emitCase(static_cast<uint8_t>(opcode));
    }

    program.endAddress = here();
    program.stops = caseStarts;
    program.stops.push_back(here());
    // SJMP to itself holds the CPU at the last stop instead of letting it run into the random
    // bytes behind.
    emit({0x80, 0xFE});
    for (int i = 0; i < 256; ++i) emit({byteValue()});  // MOVC reads past the end
    program.image = code_;
    return program;
  }

 // Read by firstDifferingCase to find the last case; the program's stops are these and the end
 // address.
 std::vector<uint16_t> caseStarts;

 private:
  std::mt19937 random_;
  std::vector<uint8_t> code_;
  uint16_t base_ = 0;
  // The value SP will have when execution reaches here(). Whatever moves SP for good must change
  // this too; calls and returns leave it as it was.
  int sp_ = kStartSp;

  // n must be at least 1, as n - 1 would wrap at 0. The distribution's algorithm is left to the
  // standard library, so a seed repeats a program only with the same library.
  uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); }
  uint8_t byteValue() { return static_cast<uint8_t>(below(256)); }
  bool chance(int percent) { return below(100) < static_cast<uint32_t>(percent); }
  uint16_t here() const { return static_cast<uint16_t>(code_.size()); }
  void emit(std::initializer_list<uint8_t> bytes) { code_.insert(code_.end(), bytes); }

  uint8_t direct() {
    // ACC, B, PSW, DPL and DPH. SP is left out because a random write would upset sp_, and P2
    // because it holds the page for MOVX @Ri.
    static const uint8_t kSfrs[] = {0xE0, 0xF0, 0xD0, 0x82, 0x83};
    if (chance(80)) return static_cast<uint8_t>(below(0x80));
    return kSfrs[below(sizeof kSfrs)];
  }
  uint8_t bit() {
    // PSW bits without P (D0h) and the bank bits (D3h, D4h); banks are changed by writing the
    // whole byte.
    static const uint8_t kSfrBits[] = {0xD1, 0xD2, 0xD5, 0xD6, 0xD7};
    switch (below(4)) {
      case 0: return static_cast<uint8_t>(0xE0 + below(8));
      case 1: return static_cast<uint8_t>(0xF0 + below(8));
      case 2: return kSfrBits[below(sizeof kSfrBits)];
      default: return static_cast<uint8_t>(below(0x80));
    }
  }

  // One-byte instructions that change A, C or a register, so that taking
  // or not taking a jump over them shows in the end state.
  void filler(int count) {
    // None of these jumps, uses the stack or writes above the register banks, so a filler inside a
    // subroutine cannot harm the return address.
    static const uint8_t kFillers[] = {0x04, 0x14, 0xB3, 0x23, 0xF4, 0x08, 0x0B, 0x0F};
    for (int i = 0; i < count; ++i) emit({kFillers[below(sizeof kFillers)]});
  }

  // A known bank (by a PSW byte write, which s51 follows) and Ri below 80h.
  void setIndirect(uint8_t opcode, uint8_t limit) {
    const uint8_t psw = byteValue();
    emit({0x75, 0xD0, psw});
    refreshParity();
    // Writes Ri by its direct address: with PSW 5Ah and an odd opcode, 18h + 1 is R1 of bank 3.
    emit({0x75, static_cast<uint8_t>((psw & 0x18) + (opcode & 1)), static_cast<uint8_t>(below(limit))});
  }

  void keepStackRoom(int pushes) {
    // Keeps the stack within 30h-7Ch, clear of the register banks and the bit area, with room for
    // two pops. At 7Bh two pushes would reach 7Dh, so SP is set anew to 40h-5Fh.
    if (sp_ + pushes > 0x7C || sp_ - 2 < 0x30) {
      sp_ = 0x40 + static_cast<int>(below(0x20));
      emit({0x75, 0x81, static_cast<uint8_t>(sp_)});
    }
  }

  // Operand bytes for the generic forms, from the text pattern.
  void emitGeneric(uint8_t opcode) {
    const OpcodeInfo& info = opcodeTable[opcode];
    std::vector<uint8_t> bytes{opcode};
    for (const char* p = info.text; *p; ++p) {
      if (*p != '%') continue;
      switch (*++p) {
        case 'd': case 'D': bytes.push_back(direct()); break;
        case 'b': bytes.push_back(bit()); break;
        case 'i': case 'I': bytes.push_back(byteValue()); break;
        case 'w':
          bytes.push_back(byteValue());
          bytes.push_back(byteValue());
          break;
      }
    }
    code_.insert(code_.end(), bytes.begin(), bytes.end());
    // An immediate byte of D0h also matches, which only adds two harmless instructions. The search
    // starts after the opcode, since POP has that value itself.
    if (std::find(bytes.begin() + 1, bytes.end(), 0xD0) != bytes.end()) refreshParity();
  }

  // s51 recomputes P only when ACC is written, so after a direct write to
  // PSW it shows the written P until then. INC A and DEC A leave A and the
  // flags as they were and bring s51's P in step again.
  void refreshParity() { emit({0x04, 0x14}); }

  // A conditional jump over a filler, forwards or by a backward hop:
  //   forwards:  Jcc E; filler; E:
  //   backwards: SJMP T; P: SJMP E; T: Jcc P; filler; E:
  void emitJump(std::vector<uint8_t> head) {
    // The length of the whole jump, with the offset byte still to be added to head.
    const int length = static_cast<int>(head.size()) + 1;
    const int fill = static_cast<int>(below(5));
    if (chance(50)) {
      head.push_back(static_cast<uint8_t>(fill));
      code_.insert(code_.end(), head.begin(), head.end());
      filler(fill);
      return;
    }
    emit({0x80, 0x02});
    const uint16_t pad = here();
    emit({0x80, static_cast<uint8_t>(length + fill)});
    const uint16_t jump = here();
    // The offset counts from the end of the jump: a three-byte jump stands two bytes after P, so
    // it gets -5 (FBh). P leads on to E, so the backward hop never repeats the jump.
    head.push_back(static_cast<uint8_t>(pad - (jump + length)));
    code_.insert(code_.end(), head.begin(), head.end());
    filler(fill);
  }

  void emitCall(uint8_t opcode) {
    keepStackRoom(2);
    // ACALL where the subroutine lies in the page of the next instruction,
    // else LCALL.
    const uint16_t shortNext = static_cast<uint16_t>(here() + 2);
    // The subroutine starts behind the two-byte SJMP on which the call returns. For 0B24h the page
    // bits are 3, giving ACALL 71h 24h. A call at 07FCh would need 0800h, in another page than
    // 07FEh, and becomes LCALL.
    const uint16_t shortSubroutine = static_cast<uint16_t>(shortNext + 2);
    if ((opcode & 0x1F) == 0x11 && (shortSubroutine & 0xF800) == (shortNext & 0xF800)) {
      emit({static_cast<uint8_t>(((shortSubroutine >> 8) & 7) << 5 | 0x11), static_cast<uint8_t>(shortSubroutine)});
    } else {
      const uint16_t subroutine = static_cast<uint16_t>(here() + 3 + 2);
      emit({0x12, static_cast<uint8_t>(subroutine >> 8), static_cast<uint8_t>(subroutine)});
    }
    const int fill = static_cast<int>(below(4));
    // The extra 1 is the return instruction at the end of the subroutine.
    emit({0x80, static_cast<uint8_t>(fill + 1)});  // SJMP over the subroutine
    filler(fill);
    emit({chance(50) ? uint8_t{0x22} : uint8_t{0x32}});
  }

  void emitReturn(uint8_t opcode) {
    // Has to come before here() is used, as it may emit a three-byte MOV that shifts the target.
    keepStackRoom(2);
    const int fill = static_cast<int>(below(4));
    // The size of what follows up to the filler: three MOVs and the return.
    const uint16_t target = static_cast<uint16_t>(here() + 3 + 3 + 3 + 1 + fill);
    // Builds by hand what a call would have pushed, low byte first. From 1234h with a filler of 2
    // the target is 1240h: 40h goes to sp_ + 1 and 12h to sp_ + 2. The return pops both, so sp_
    // stays right.
    emit({0x75, static_cast<uint8_t>(sp_ + 1), static_cast<uint8_t>(target)});
    emit({0x75, static_cast<uint8_t>(sp_ + 2), static_cast<uint8_t>(target >> 8)});
    emit({0x75, 0x81, static_cast<uint8_t>(sp_ + 2)});
    emit({opcode});
    filler(fill);
  }

  void emitCase(uint8_t opcode) {
    const uint8_t low = opcode & 0x0F;
    const bool indirect = low == 6 || low == 7;
    if ((opcode & 0x1F) == 0x01) {
      const int fill = static_cast<int>(below(4));
      const uint16_t next = static_cast<uint16_t>(here() + 2);
      const uint16_t target = static_cast<uint16_t>(next + fill);
      // With the next instruction at 07FEh and a filler of 3, the target 0801h lies in another
      // page, which AJMP cannot reach.
      if ((target & 0xF800) == (next & 0xF800)) {
        emit({static_cast<uint8_t>(((target >> 8) & 7) << 5 | 0x01), static_cast<uint8_t>(target)});
      } else {
        const uint16_t far = static_cast<uint16_t>(target + 1);  // after the longer LJMP
        emit({0x02, static_cast<uint8_t>(far >> 8), static_cast<uint8_t>(far)});
      }
      filler(fill);
      return;
    }
    if ((opcode & 0x1F) == 0x11 || opcode == 0x12) return emitCall(opcode);
    if (opcode == 0x22 || opcode == 0x32) return emitReturn(opcode);
    // Covers the opcodes that reach internal memory through @Ri; MOVX @Ri has its own limit
    // further down.
    if (indirect) setIndirect(opcode, 0x80);

    switch (opcode) {
      case 0x02: {  // LJMP over a filler
        const int fill = static_cast<int>(below(4));
        const uint16_t target = static_cast<uint16_t>(here() + 3 + fill);
        emit({0x02, static_cast<uint8_t>(target >> 8), static_cast<uint8_t>(target)});
        filler(fill);
        return;
      }
      case 0x10: case 0x20: case 0x30:
        return emitJump({opcode, bit()});
      case 0x40: case 0x50: case 0x80:
        return emitJump({opcode});
      case 0x60: case 0x70:
        // A random A is seldom zero, so without this JZ would hardly be taken and JNZ hardly ever
        // fall through.
        if (chance(40)) emit({0xE4});  // CLR A
        return emitJump({opcode});
      case 0x73: {  // JMP @A+DPTR over a filler
        const int fill = static_cast<int>(below(4));
        const uint8_t offset = byteValue();
        const uint16_t target = static_cast<uint16_t>(here() + 3 + 2 + 1 + fill);
        // A and DPTR add up to the target again: 2010h with an offset of 20h needs a table at
        // 1FF0h.
        const uint16_t table = static_cast<uint16_t>(target - offset);
        emit({0x90, static_cast<uint8_t>(table >> 8), static_cast<uint8_t>(table), 0x74, offset, 0x73});
        filler(fill);
        return;
      }
      case 0x83:
        emit({0x74, byteValue(), 0x83});
        return;
      case 0x93: {  // MOVC A,@A+DPTR inside the code already laid out
        const uint16_t address = static_cast<uint16_t>(below(here()));
        // The offset is never above the address, so the table does not fall below 0: address 5
        // allows offsets 0 to 5.
        const uint8_t offset = static_cast<uint8_t>(below(std::min<uint32_t>(256, address + 1u)));
        const uint16_t table = static_cast<uint16_t>(address - offset);
        emit({0x90, static_cast<uint8_t>(table >> 8), static_cast<uint8_t>(table), 0x74, offset, 0x93});
        return;
      }
      case 0xD4:  // DA A with any flags, often on values whose low nibble carries
        // FCh, for one, has a low nibble above 9, and adding 6 gives 102h, a carry out of the
        // whole byte. PSW is written after A so that its flags are the ones DA sees.
        emit({0x74, chance(50) ? static_cast<uint8_t>(0xF0 | below(16)) : byteValue()});
        emit({0x75, 0xD0, byteValue()});
        refreshParity();
        emit({0xD4});
        return;
      case 0x84:
        // Division by zero takes its own path and sets OV, but a random B would be 0 only once in
        // 256 times.
        if (chance(20)) emit({0x75, 0xF0, 0x00});
        emit({0x84});
        return;
      case 0xB4: {
        const uint8_t value = byteValue();
        if (chance(40)) emit({0x74, value});
        return emitJump({0xB4, value});
      }
      case 0xB5: {
        const uint8_t address = direct();
        if (chance(40)) emit({0xE5, address});
        return emitJump({0xB5, address});
      }
      case 0xC0:
        keepStackRoom(1);
        ++sp_;
        emitGeneric(opcode);
        return;
      case 0xD0: {
        keepStackRoom(0);
        // POP takes one byte off, so sp_ goes down by one whatever the destination.
        --sp_;
        uint8_t destination = direct();
        emit({0xD0, destination});
        if (destination == 0xD0) refreshParity();
        return;
      }
      case 0xD5: {
        uint8_t address = direct();
        while (address == 0xD0) address = direct();  // no room to refresh P before the jump
        // A counter of 1 drops to 0, so the jump is not taken; a random counter nearly always
        // takes it.
        if (chance(40)) emit({0x75, address, 0x01});
        return emitJump({0xD5, address});
      }
      case 0xE0: case 0xF0:
        // Only the window's high byte is used, so it must begin on a page boundary and span at
        // most 256 bytes.
        emit({0x90, static_cast<uint8_t>(kXramWindow >> 8), static_cast<uint8_t>(below(kXramSize))});
        emit({opcode});
        return;
      case 0xE2: case 0xE3: case 0xF2: case 0xF3:
        // P2 supplies the high address byte here; both runs start with it set to the window's
        // page.
        setIndirect(opcode, kXramSize);
        emit({opcode});
        return;
    }
    if (opcode >= 0xB6 && opcode <= 0xBF) {  // CJNE Rn/@Ri,#data
      const uint8_t value = byteValue();
      // Equal operands, needed for the jump not to be taken, would be rare by chance.
      if (chance(40)) {
        if (indirect)
          emit({static_cast<uint8_t>(0x76 + (opcode & 1)), value});
        else
          emit({static_cast<uint8_t>(0x78 + (opcode & 7)), value});
      }
      return emitJump({opcode, value});
    }
    if (opcode >= 0xD8 && opcode <= 0xDF) {  // DJNZ Rn: sometimes a short loop back
      if (chance(30)) {
        emit({static_cast<uint8_t>(0x78 + (opcode & 7)), static_cast<uint8_t>(1 + below(5))});
        emit({0x04});  // INC A: a body that leaves the counter alone
        // FDh is -3, back to the INC A. Setting the counter to 1-5 first bounds the loop: with 3,
        // INC A runs three times.
        emit({opcode, 0xFD});
        return;
      }
      if (chance(30)) emit({static_cast<uint8_t>(0x78 + (opcode & 7)), 0x01});
      return emitJump({opcode});
    }
    emitGeneric(opcode);
  }
};

// Turns the running total into the cycles since the last stop by keeping the total in
// cyclesBefore; a microsecond of elapsed time counts as one cycle.
CpuStop stopOnKorvel(uint64_t& cyclesBefore) {
  CpuStop stop = cpuStopOnKorvel();
  const ElapsedTime& t = target.elapsedTime;
  const uint64_t cycles = t.seconds * 1000000ull + t.milliseconds * 1000ull + t.microseconds;
  stop.cycles = cycles - cyclesBefore;
  cyclesBefore = cycles;
  return stop;
}

}  // namespace

Program randomProgram(uint32_t seed, size_t caseLimit) { return Generator(seed).generate(caseLimit); }

Outcome runOnS51(const Program& program, const std::string& directory) {
  const std::string hexPath = directory + "/prog.ihx";
  writeHexFile(hexPath, program.image);
  const StartState& s = program.start;
  std::string commands = "load \"" + hexPath + "\"\n";
  commands += setMemoryCommands("iram", 0, s.iram, 128);
  // SP and P2 are fixed instead of random, because the generated code relies on both.
  const uint8_t sfrs[][2] = {{0xE0, s.acc}, {0xF0, s.b},          {0xD0, s.psw}, {0x82, s.dpl},
                             {0x83, s.dph}, {0x81, kStartSp}, {0xA0, kXramWindow >> 8}};
  for (const auto& sfr : sfrs) commands += setMemoryCommands("sfr", sfr[0], &sfr[1], 1);
  commands += setMemoryCommands("xram", kXramWindow, s.xram, kXramSize);
  char line[64];
  for (uint16_t stop : program.stops) {
    std::snprintf(line, sizeof line, "break 0x%x\n", stop);
    commands += line;
  }
  // One run for each breakpoint, as each ends at the next stop. The dumps after them show memory
  // at the end of the program.
  for (size_t i = 0; i < program.stops.size(); ++i) commands += "run\n";
  commands += "dump iram 0 0x7f 16\n";
  std::snprintf(line, sizeof line, "dump xram 0x%x 0x%x 16\nquit\n", kXramWindow, kXramWindow + kXramSize - 1);
  commands += line;
  // A generous limit: it only ends an s51 that never stops, and a busy CI
  // machine may take seconds for a run that takes a fraction of one alone.
  const std::string text = runS51(commands, directory, "8051", 60);

  Outcome outcome;
  std::istringstream in(text);
  std::string row;
  std::vector<std::string> iramRows, xramRows;
  std::vector<std::string>* dump = nullptr;
  CpuStop* stop = nullptr;
  S51StopReader reader;
  uint16_t pc;
  while (std::getline(in, row)) {
    if (S51StopReader::beginsStop(row, pc)) {
      outcome.stops.emplace_back();
      // Adding a stop may move the vector's elements, so the pointer is taken anew each time.
      stop = &outcome.stops.back();
      stop->pc = pc;
      continue;
    }
    if (stop) {
      const S51StopReader::Row read = reader.read(row, *stop);
      // The row of ticks closes the stop; clearing the pointer keeps later rows, such as the
      // dumps, from being read as registers.
      if (read == S51StopReader::Row::Ticks) stop = nullptr;
      if (read != S51StopReader::Row::Other) continue;
    }
    // The row that names the dump command tells which memory the address rows after it belong to.
    if (row.rfind("dump iram", 0) == 0) {
      dump = &iramRows;
    } else if (row.rfind("dump xram", 0) == 0) {
      dump = &xramRows;
    } else if (dump && row.rfind("0x", 0) == 0) {
      dump->push_back(row);
    }
  }
  readDump(iramRows, 0, outcome.iram, 128);
  readDump(xramRows, kXramWindow, outcome.xram, kXramSize);
  return outcome;
}

void loadOnKorvel(const Program& program) {
  korvel_test::resetSystem();
  std::copy(program.image.begin(), program.image.end(), target.codeMemory);
  // Clears what a longer program before this one may have left behind.
  std::fill(target.codeMemory + program.image.size(), target.codeMemory + 0x10000, 0);
  const StartState& s = program.start;
  uint8_t* d = target.directSpace;
  // The start values go in after the reset, so they replace whatever it left in these places.
  std::copy(s.iram, s.iram + 128, d);
  d[sfr::ACC] = s.acc;
  d[sfr::B] = s.b;
  d[sfr::PSW] = s.psw;
  d[sfr::DPL] = s.dpl;
  d[sfr::DPH] = s.dph;
  d[sfr::SP] = kStartSp;
  d[sfr::P2] = kXramWindow >> 8;
  std::copy(s.xram, s.xram + kXramSize, target.dataMemory + kXramWindow);
}

Outcome runOnKorvel(const Program& program, std::set<uint8_t>& executed) {
  loadOnKorvel(program);
  const uint8_t* d = target.directSpace;
  Outcome outcome;
  uint64_t cycles = 0;
  int steps = 0;
  for (uint16_t address : program.stops) {
    // The step limit is for the whole program, not for each stop, and ends a run that has gone
    // astray.
    while (target.pc != address && ++steps < 1000000) {
      const uint8_t opcode = readCodeAt(target.pc);
      executed.insert(opcode);
      executeInstruction(opcode);
    }
    outcome.stops.push_back(stopOnKorvel(cycles));
    // A missed stop is still recorded with the PC reached, then the run ends, so the difference
    // shows up in the comparison.
    if (target.pc != address) break;
  }
  std::copy(d, d + 128, outcome.iram);
  std::copy(target.dataMemory + kXramWindow, target.dataMemory + kXramWindow + kXramSize, outcome.xram);
  return outcome;
}

std::string describeDifferences(const Outcome& ours, const Outcome& theirs) {
  std::ostringstream out;
  out << std::hex;
  auto item = [&](const char* name, unsigned a, unsigned b) {
    if (a != b) out << " " << name << " ours " << a << " s51 " << b << ";";
  };
  item("stops", static_cast<unsigned>(ours.stops.size()), static_cast<unsigned>(theirs.stops.size()));
  // Stops after the first stop that differs, since later ones mostly inherit its error. Nothing
  // written means no difference, and callers test for the empty string.
  for (size_t i = 0; i < std::min(ours.stops.size(), theirs.stops.size()) && out.tellp() == 0; ++i) {
    const CpuStop& a = ours.stops[i];
    const CpuStop& b = theirs.stops[i];
    item("PC", a.pc, b.pc);
    for (int r = 0; r < 8; ++r) item("R", a.registers[r], b.registers[r]);
    item("ACC", a.acc, b.acc);
    item("B", a.b, b.b);
    item("PSW", a.psw, b.psw);
    item("SP", a.sp, b.sp);
    item("DPTR", a.dptr, b.dptr);
    item("cycles", static_cast<unsigned>(a.cycles), static_cast<unsigned>(b.cycles));
    if (out.tellp() != 0) out << " at stop " << std::dec << i << std::hex << ";";
  }
  for (int i = 0; i < 128; ++i) item("iram", ours.iram[i], theirs.iram[i]);
  for (int i = 0; i < kXramSize; ++i) item("xram", ours.xram[i], theirs.xram[i]);
  return out.str();
}

std::string firstDifferingCase(uint32_t seed, const std::string& directory) {
  std::set<uint8_t> executed;
  // Adds one case at a time from the same seed. The shorter program before agreed, so the first
  // difference is put down to the last case, whose bytes are listed up to the end address.
  for (size_t cases = 1; cases < 1000; ++cases) {
    Generator generator(seed);
    const Program program = generator.generate(cases);
    if (describeDifferences(runOnKorvel(program, executed), runOnS51(program, directory)).empty()) continue;
    std::ostringstream bytes;
    bytes << "first differing case at " << std::hex << generator.caseStarts.back() << ":";
    for (size_t a = generator.caseStarts.back(); a < program.endAddress; ++a)
      bytes << " " << unsigned{program.image[a]};
    return bytes.str();
  }
  return "no single case differs";
}

}  // namespace korvel_test
