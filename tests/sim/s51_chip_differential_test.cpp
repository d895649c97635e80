// The chip models against s51 (sdcc-ucsim) in `-t 8051` and `-t 8052`:
// seeded random programs that set up the timers (every mode), the serial
// port and interrupt handlers ending in RETI, compared at every case
// boundary: registers, TL/TH, TCON, TMOD, SCON, IE, IP (and timer 2 on the
// 8052), the cycle count, and internal RAM with the 8052's upper bytes.
//
// The programs keep off the points where s51 departs from the chip's data
// sheet (each is tested against the data sheet in tests/chip):
//  - s51 enters an interrupt in 1 cycle, the chip in 2: the cycles are
//    compared with one added per interrupt KORVEL entered, and the timers
//    stand still while interrupts can be taken;
//  - s51 takes an interrupt right after the instruction that set its flag,
//    the chip one instruction later (the flag is polled in the cycle after
//    it is set): every flag is set by a SETB followed by a NOP, so both take
//    it with the same state, and the return addresses left above SP (which
//    differ) are not compared; a second NOP follows, so that the
//    instruction after RETI is a NOP on both sides: s51 takes a request
//    that waited behind a higher-level handler at that handler's RETI,
//    without the one more instruction the chip runs first (seen: the
//    instruction after RETI set the flag again, and s51 took the handler
//    twice); every write to IE that enables is followed by a NOP for each
//    request that may wait behind it, for the same reason;
//  - SETB EA and writes to IP do not hold an interrupt off in s51: EA is
//    only set by MOV IE, and IP is written while EA is 0;
//  - with timer 0 in mode 3 s51 stops timer 1 when TR1 is 0: timer 1 is in
//    its own mode 3 (held on both sides) whenever timer 0 is in mode 3 and
//    TR1 is 0;
//  - with timer 0 in mode 3 s51 lets timer 1's overflow set TF1, which is
//    TH0's then: timer 1 does not overflow while timer 0 is in mode 3;
//  - s51 clears TL's upper three bits in mode 0: they start at 0 and stay;
//  - s51 applies the write of some 2-cycle instructions (MOV TCON,#data,
//    ORL TCON,#data, MOV TL0,#data) to a running timer after their first
//    cycle, where the chip writes at the instruction's end: a running
//    timer's SFRs are written by 1-cycle instructions only (SETB, CLR and
//    CPL of a bit, MOV direct,A), and the timers are started by SETB TRn;
//    likewise s51 reads a running count in a 2-cycle instruction (MOV
//    Rn,direct) after its first cycle: the counts are read by MOV A,direct;
//  - s51 runs mode 2 of the serial port at twice the data sheet's rate
//    (osc/32 and osc/16 for SMOD 0 and 1): no case uses mode 2;
//  - in -t 8052 s51 ended timer-1-paced frames well before the data sheet
//    does (seen at about 70 % of the frame): serial cases run in the 8051
//    model only;
//  - what a frame under way does when its baud timer stops or the mode
//    changes differs: every serial case waits past its frame and clears TI;
//  - s51 sets TI ten bit times after the write to SBUF, the chip at the
//    10th (11th) rollover of its divide-by-16 counter, up to a bit later:
//    a serial case is compared a few bit times before or after the frame
//    ends, never near it;
//  - idle mode with nothing pending does not halt s51: no case uses PCON's
//    idle or power-down bits;
//  - handlers that raise other sources' flags: each handler of a chain
//    ends in a RETI after which the chip runs one more instruction and
//    s51 none, so a chain of n handlers needs n NOPs after the SETB (with
//    two, 136 of 2,000 programs differed; with six, 3). The 3 are one more
//    departure: at the RETI of a high-level handler that had waited behind
//    another, s51 takes a waiting low-level request while a high-level one
//    the handler raised is pending, and lets the high one nest in the low
//    handler; the chip takes the high one first. No handler raises a flag.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "exec/chip.h"
#include "exec/simulator.h"
#include "support/s51_driver.h"
#include "support/session.h"
#include "support/shell.h"
#include "target/target.h"

namespace {

constexpr uint16_t kMain = 0x0200;
constexpr uint16_t kHandlers = 0x0100;

// The SFRs compared at every stop.
constexpr uint8_t kComparedSfrs[] = {0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x98, 0xA8, 0xB8};
constexpr uint8_t kTimer2Sfrs[] = {0xC8, 0xCA, 0xCB, 0xCC, 0xCD};

// The cycles since the stop before are, on KORVEL's side, less one per
// interrupt entered.
struct Stop : korvel_test::CpuStop {
  uint8_t sfr[256] = {};
};

struct Outcome {
  std::vector<Stop> stops;
  uint8_t iram[256] = {};
};

struct Program {
  std::vector<uint8_t> image;
  std::vector<uint16_t> stops;
  uint8_t iram[256];
  uint8_t startSp;
  bool is8052;
};

class Generator {
 public:
  Generator(uint32_t seed, bool is8052) : random_(seed), is8052_(is8052) {}

  Program generate() {
    Program program{};
    program.is8052 = is8052_;
    for (uint8_t& byte : program.iram) byte = static_cast<uint8_t>(below(256));
    // The 8052's stack runs into its upper RAM.
    program.startSp = is8052_ ? 0x7C : 0x60;
    image_.assign(0x0800, 0x00);
    emitAt(0x0000, {0x02, kMain >> 8, kMain & 0xFF});
    // The vectors, each to a handler of its own at 0100h + 10h * n.
    for (int n = 0; n < 6; ++n) {
      const uint16_t handler = static_cast<uint16_t>(kHandlers + 0x10 * n);
      emitAt(static_cast<uint16_t>(0x03 + 8 * n), {0x02, static_cast<uint8_t>(handler >> 8), static_cast<uint8_t>(handler)});
    }
    // INT0, INT1 and the timers count; the serial port's handler clears TI
    // and RI; timer 2's clears TF2 and EXF2. No handler raises another's
    // flag (the departure at RETI above made such chains differ); nesting
    // and priorities are tested against the data sheet in tests/chip.
    emitAt(kHandlers + 0x00, {0x05, 0x40, 0x32});
    emitAt(kHandlers + 0x10, {0x05, 0x41, 0x32});
    emitAt(kHandlers + 0x20, {0x05, 0x42, 0x32});
    emitAt(kHandlers + 0x30, {0x05, 0x43, 0x32});
    emitAt(kHandlers + 0x40, {0xC2, 0x99, 0xC2, 0x98, 0x05, 0x44, 0x32});
    emitAt(kHandlers + 0x50, {0x53, 0xC8, 0x3F, 0x05, 0x45, 0x32});

    at_ = kMain;
    emit({0x75, 0x81, program.startSp});
    const int cases = 4 + static_cast<int>(below(6));
    for (int c = 0; c < cases; ++c) {
      program.stops.push_back(at_);
      switch (below(3)) {
        case 0: timerCase(); break;
        case 1: interruptCase(); break;
        default:
          if (is8052_) {
            timerCase();
          } else {
            serialCase(program.stops);
          }
          break;
      }
    }
    program.stops.push_back(at_);
    emit({0x80, 0xFE});
    program.image = image_;
    return program;
  }

 private:
  uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); }
  uint8_t byte() { return static_cast<uint8_t>(below(256)); }

  void emitAt(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) image_[address++] = b;
  }
  void emit(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) image_[at_++] = b;
  }

  // Every case begins with the timers stopped, each by a 1-cycle CLR, and
  // timer 1 put in mode 3 first, where both sides hold it.
  void stopTimers() {
    emit({0x74, 0x33, 0xF5, 0x89, 0xC2, 0x8C, 0xC2, 0x8E});
    if (is8052_) emit({0xC2, 0xCA});
  }

  // Timers with interrupts off: the counts and flags of every mode.
  void timerCase() {
    stopTimers();
    emit({0x75, 0xA8, 0x00, 0x75, 0x88, 0x00});  // IE = 0, TCON = 0
    const unsigned mode0 = below(4);
    const bool split = mode0 == 3;
    // s51 lets timer 1 set TF1 while timer 0 is in mode 3, where TF1 is
    // TH0's: then timer 1 counts in mode 0 or 1 from below F000h and does
    // not overflow within the case.
    const unsigned mode1 = split ? below(2) : below(3);
    // With timer 0 in mode 3, timer 1 is held in its own mode 3 until TR1
    // is set (see the note at the top).
    emit({0x75, 0x89, static_cast<uint8_t>((split ? 3 : mode1) << 4 | mode0)});
    auto low = [&](unsigned mode) { return mode == 0 ? static_cast<uint8_t>(below(32)) : byte(); };
    emit({0x75, 0x8A, low(split ? 1 : mode0), 0x75, 0x8C, byte(), 0x75, 0x8B, low(mode1), 0x75, 0x8D,
          split ? static_cast<uint8_t>(below(0xF0)) : byte()});
    const bool run0 = below(4) != 0, run1 = split || below(2) != 0;
    if (is8052_) {
      // Timer 2 as a 16-bit timer with reload or capture (no T2EX).
      emit({0x75, 0xCA, byte(), 0x75, 0xCB, byte(), 0x75, 0xCC, byte(), 0x75, 0xCD,
            static_cast<uint8_t>(0xF0 | below(16))});
      emit({0x75, 0xC8, static_cast<uint8_t>(below(2))});
      if (below(2)) emit({0xD2, 0xCA});  // SETB TR2
    }
    if (run0) emit({0xD2, 0x8C});
    if (run1) emit({0xD2, 0x8E});
    if (split) emit({0x74, static_cast<uint8_t>(mode1 << 4 | mode0), 0xF5, 0x89});  // MOV A,#; MOV TMOD,A
    const int steps = 4 + static_cast<int>(below(30));
    for (int i = 0; i < steps; ++i) {
      switch (below(12)) {
        case 0: emit({0xE5, 0x8A}); break;           // MOV A,TL0
        case 1: emit({0xE5, 0x8C, 0xFA}); break;     // MOV A,TH0; MOV R2,A
        case 2: emit({0xE5, 0x8B, 0xFB}); break;     // MOV A,TL1; MOV R3,A
        case 3: emit({0xA4}); break;                 // MUL AB
        case 4: emit({0x75, 0x30, byte()}); break;   // MOV 30h,#data
        case 5: emit({0xE5, 0x88, 0xFC}); break;     // MOV A,TCON; MOV R4,A
        case 6: emit({0xB2, 0x8C}); break;           // CPL TR0
        case 7: emit({0xC2, 0x8D}); break;           // CLR TF0
        case 8: emit({0xC2, 0x8F}); break;           // CLR TF1
        case 9:
          // MOV A,#data; MOV TL0,A (five bits in mode 0)
          emit({0x74, low(split ? 1 : mode0), 0xF5, 0x8A});
          break;
        case 10:
          if (is8052_) {
            emit({0xE5, 0xCC, 0xFD});  // MOV A,TL2; MOV R5,A
          } else {
            emit({0x84});  // DIV AB
          }
          break;
        default:
          for (int n = static_cast<int>(below(4)); n >= 0; --n) emit({0x00});
          break;
      }
      if (is8052_ && below(6) == 0) {
        // The upper RAM through @R0 and back.
        emit({0x78, static_cast<uint8_t>(0x90 + below(0x60)), 0xF6, 0xE6});
      }
    }
  }

  // MOV IE with EA and random enables, then a NOP for every request that
  // may wait: the requests it lets through run one after another, and the
  // instruction after each of their RETIs is a NOP (see the note at top).
  void enables(unsigned sources) {
    emit({0x75, 0xA8, static_cast<uint8_t>(0x80 | below(1u << sources))});
    for (unsigned n = 0; n <= sources; ++n) emit({0x00});
  }

  // Handlers taken one after another, the timers stopped.
  void interruptCase() {
    // IE = 0 while IP is written; TCON: edge-triggered INT0 and INT1, the
    // timers off; SCON: mode 0 with its flags clear.
    const unsigned sources = is8052_ ? 6 : 5;
    stopTimers();
    emit({0x75, 0xA8, 0x00, 0x75, 0x88, 0x05, 0x75, 0x98, 0x00});
    if (is8052_) emit({0x75, 0xC8, 0x00});
    emit({0x75, 0xB8, static_cast<uint8_t>(below(1u << sources))});
    enables(sources);
    const uint8_t flags[] = {0x89, 0x8D, 0x8B, 0x8F, 0x99, 0x98, 0xCF, 0xCE};
    const int triggers = 1 + static_cast<int>(below(6));
    for (int i = 0; i < triggers; ++i) {
      if (below(4) == 0) {
        enables(sources);
      }
      const uint8_t flag = flags[below(is8052_ ? 8 : 6)];
      // Two NOPs: whichever instruction the two sides return to after
      // the handler, the one after RETI is a NOP.
      emit({0xD2, flag, 0x00, 0x00});
      for (int n = static_cast<int>(below(3)); n > 0; --n) emit({0x04});  // INC A
    }
    emit({0x75, 0xA8, 0x00, 0x00});
  }

  // A delay of about cycles: two countdowns of R5 and R6, 2 + 2n each.
  void delay(double cycles) {
    if (cycles < 8) return;
    for (unsigned left = static_cast<unsigned>(cycles / 2); left != 0;) {
      const unsigned count = std::min(left, 255u);
      emit({0x7D, static_cast<uint8_t>(count), 0xDD, 0xFE});
      left -= count;
    }
  }

  // A byte sent in mode 0, 1 or 3; a stop comes well before or well after
  // TI, then the case waits well past the frame and clears TI, so that no
  // frame is under way when the next case changes the port or its timer.
  void serialCase(std::vector<uint16_t>& stops) {
    stopTimers();
    emit({0x75, 0xA8, 0x00});
    const unsigned modes[] = {0, 1, 3};
    const unsigned mode = modes[below(3)];
    const bool smod = below(2);
    double bitCycles = 1;
    if (mode == 1 || mode == 3) {
      const uint8_t reload = static_cast<uint8_t>(0xFD + below(3));
      emit({0x75, 0x89, 0x20, 0x75, 0x8D, reload, 0x75, 0x8B, reload, 0xD2, 0x8E});
      bitCycles = (256 - reload) * (smod ? 16 : 32);
    } else if (mode == 2) {
      bitCycles = smod ? 32.0 / 12 : 64.0 / 12;
    }
    emit({0x75, 0x87, static_cast<uint8_t>(smod ? 0x80 : 0x00)});
    emit({0x75, 0x98, static_cast<uint8_t>(mode << 6)});
    emit({0x75, 0x99, byte()});
    const double frame = bitCycles * (mode == 0 ? 9 : mode == 1 ? 10 : 11);
    const bool after = below(2);
    // s51's frames of mode 3 were seen to run later than the chip's by more
    // than a bit: after means half a frame after.
    const double wanted = after ? frame * 1.5 + 3 * bitCycles + below(40) : frame - 3 * bitCycles - below(40);
    delay(wanted);
    stops.push_back(at_);
    if (!after) delay(frame * 1.5 + 3 * bitCycles - wanted + 16);
    emit({0xC2, 0x99});  // CLR TI
  }

  std::mt19937 random_;
  bool is8052_;
  std::vector<uint8_t> image_;
  uint16_t at_ = 0;
};

Outcome runOnS51(const Program& program, const std::string& directory) {
  const std::string hexPath = directory + "/prog.ihx";
  korvel_test::writeHexFile(hexPath, program.image);
  std::string commands = "load \"" + hexPath + "\"\n";
  commands += korvel_test::setMemoryCommands("iram", 0, program.iram, program.is8052 ? 256 : 128);
  char item[32];
  for (uint16_t stop : program.stops) {
    std::snprintf(item, sizeof item, "break 0x%x\n", stop);
    commands += item;
  }
  const std::string dumps = program.is8052 ? "dump sfr 0x88 0x8d\ndump sfr 0x98 0x98\ndump sfr 0xa8 0xa8\n"
                                             "dump sfr 0xb8 0xb8\ndump sfr 0xc8 0xcd\n"
                                           : "dump sfr 0x88 0x8d\ndump sfr 0x98 0x98\ndump sfr 0xa8 0xa8\n"
                                             "dump sfr 0xb8 0xb8\n";
  for (size_t i = 0; i < program.stops.size(); ++i) commands += "run\n" + dumps;
  commands += program.is8052 ? "dump iram 0 0xff 16\nquit\n" : "dump iram 0 0x7f 16\nquit\n";
  const std::string text = korvel_test::runS51(commands, directory, program.is8052 ? "8052" : "8051", 10);

  Outcome outcome;
  std::istringstream in(text);
  std::string row;
  std::vector<std::string> iramRows;
  Stop* stop = nullptr;
  korvel_test::S51StopReader reader;
  bool iramDump = false;
  uint16_t pc;
  static const std::regex sfrRow("^0x([0-9a-f]{2}) +[A-Z0-9]+: +0b[01]{8} 0x([0-9a-f]{2})");
  std::smatch match;
  while (std::getline(in, row)) {
    if (korvel_test::S51StopReader::beginsStop(row, pc)) {
      outcome.stops.emplace_back();
      stop = &outcome.stops.back();
      stop->pc = pc;
    } else if (stop && reader.read(row, *stop) != korvel_test::S51StopReader::Row::Other) {
      // a row of the stop's registers, read
    } else if (stop && std::regex_search(row, match, sfrRow)) {
      stop->sfr[std::stoul(match[1], nullptr, 16)] = static_cast<uint8_t>(std::stoul(match[2], nullptr, 16));
    } else if (row.rfind("dump iram", 0) == 0) {
      iramDump = true;
      stop = nullptr;
    } else if (iramDump && row.rfind("0x", 0) == 0) {
      iramRows.push_back(row);
    }
  }
  korvel_test::readDump(iramRows, 0, outcome.iram, program.is8052 ? 256 : 128);
  return outcome;
}

Stop stopOnKorvel(uint64_t& cyclesBefore, uint32_t& interruptsBefore) {
  Stop stop;
  static_cast<korvel_test::CpuStop&>(stop) = korvel_test::cpuStopOnKorvel();
  std::copy(target.directSpace, target.directSpace + 256, stop.sfr);
  // The chip's interrupt entry takes a cycle more than s51's.
  stop.cycles = target.machineCycles - cyclesBefore - (chip.interruptsTaken - interruptsBefore);
  cyclesBefore = target.machineCycles;
  interruptsBefore = chip.interruptsTaken;
  return stop;
}

Outcome runOnKorvel(const Program& program) {
  korvel_test::resetSystem();
  selectChipModel(program.is8052 ? "8052" : "8051");
  std::copy(program.image.begin(), program.image.end(), target.codeMemory);
  std::fill(target.codeMemory + program.image.size(), target.codeMemory + 0x10000, 0);
  std::copy(program.iram, program.iram + 128, target.directSpace);
  std::copy(program.iram + 128, program.iram + 256, chip.upperRam);
  Outcome outcome;
  uint64_t cycles = 0;
  uint32_t interrupts = 0;
  for (uint16_t address : program.stops) {
    for (int pieces = 0; target.pc != address && pieces < 100; ++pieces) runDemoInstructions(address, 4096);
    outcome.stops.push_back(stopOnKorvel(cycles, interrupts));
    if (target.pc != address) break;
  }
  std::copy(target.directSpace, target.directSpace + 128, outcome.iram);
  std::copy(chip.upperRam, chip.upperRam + 128, outcome.iram + 128);
  return outcome;
}

std::string describeDifferences(const Program& program, const Outcome& ours, const Outcome& theirs) {
  std::ostringstream out;
  out << std::hex;
  auto item = [&](const std::string& name, unsigned a, unsigned b) {
    if (a != b) out << " " << name << " ours " << a << " s51 " << b << ";";
  };
  if (ours.stops.size() != theirs.stops.size())
    out << " stops ours " << ours.stops.size() << " s51 " << theirs.stops.size() << ";";
  for (size_t i = 0; i < std::min(ours.stops.size(), theirs.stops.size()) && out.str().empty(); ++i) {
    const Stop& a = ours.stops[i];
    const Stop& b = theirs.stops[i];
    item("pc", a.pc, b.pc);
    for (int r = 0; r < 8; ++r) item("R" + std::to_string(r), a.registers[r], b.registers[r]);
    item("ACC", a.acc, b.acc);
    item("B", a.b, b.b);
    item("PSW", a.psw, b.psw);
    item("SP", a.sp, b.sp);
    item("DPTR", a.dptr, b.dptr);
    for (uint8_t s : kComparedSfrs) item("SFR " + std::to_string(s), a.sfr[s], b.sfr[s]);
    if (program.is8052)
      for (uint8_t s : kTimer2Sfrs) item("SFR " + std::to_string(s), a.sfr[s], b.sfr[s]);
    item("cycles", static_cast<unsigned>(a.cycles), static_cast<unsigned>(b.cycles));
    if (!out.str().empty()) out << " (at stop " << std::dec << i << std::hex << ")";
  }
  if (out.str().empty()) {
    // The bytes above the start SP hold return addresses the two sides
    // push at different instructions (see the note at the top).
    const int end = program.is8052 ? 256 : 128;
    for (int address = 0; address < end; ++address) {
      if (address > program.startSp && address <= program.startSp + 0x20) continue;
      if (address == 0x30) continue;  // the generator's scratch byte
      item("iram " + std::to_string(address), ours.iram[address], theirs.iram[address]);
    }
  }
  return out.str();
}

TEST(S51ChipDifferential, TimersSerialPortAndInterruptsAgree) {
  KORVEL_REQUIRE_S51();
  // 400 programs by default, half in each model; more by hand with
  // KORVEL_S51_CHIP_PROGRAMS.
  const char* asked = std::getenv("KORVEL_S51_CHIP_PROGRAMS");
  const int programs = asked ? std::atoi(asked) : 400;
  const std::string directory = korvel_test::scratchDirectory("s51chip");
  ASSERT_FALSE(directory.empty());
  int differing = 0;
  // KORVEL_S51_CHIP_ONLY=n runs program n alone and keeps its files.
  const char* only = std::getenv("KORVEL_S51_CHIP_ONLY");
  for (int n = only ? std::atoi(only) : 0; n < (only ? std::atoi(only) + 1 : programs); ++n) {
    const bool is8052 = n % 2 == 1;
    const Program program = Generator(static_cast<uint32_t>(n) * 2654435761u + 17, is8052).generate();
    const Outcome ours = runOnKorvel(program);
    const Outcome theirs = runOnS51(program, directory);
    const std::string differences = describeDifferences(program, ours, theirs);
    if (!differences.empty()) {
      ++differing;
      if (differing <= 5) {
        std::ostringstream code;
        code << std::hex;
        for (size_t i = 1; i < program.stops.size(); ++i) {
          code << "\n  case at " << program.stops[i - 1] << ":";
          for (uint16_t a = program.stops[i - 1]; a < program.stops[i]; ++a) code << " " << unsigned(program.image[a]);
        }
        ADD_FAILURE() << "program " << n << (is8052 ? " (8052):" : " (8051):") << differences << code.str();
      }
    }
  }
  EXPECT_EQ(differing, 0) << "of " << programs << " programs";
  if (only) {
    std::printf("files in %s\n", directory.c_str());
  } else {
    korvel_test::runCommand("rm -rf " + korvel_test::shellQuote(directory));
  }
}

}  // namespace
