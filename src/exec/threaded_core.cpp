// The fast loops of GO. One function, instantiated once for each choice of
// watching (plain, address breakpoints, value breakpoint, trace, and the
// chip models' event check with each), holds the whole instruction set:
// each opcode's handler ends by jumping straight to the handler of the next
// opcode through a table of label addresses (computed goto, a GCC and Clang
// extension; the build requires one of them). With the trace on, each
// handler records its entry as one packed word (heldTrace) before it jumps.
//
// What lives in host registers for the length of a run:
//   pc               the PC (the address of the instruction just run,
//                    lastPc, is set only where the interpreter leaves)
//   cycles           machine cycles since the run began
//   remaining        instructions left before the run must return
//   a                the accumulator
//   cy               the carry flag, 0 or 1
//   bank             the address of R0 of the register bank in use
// AC and OV live in the run's state as `carries`, the carries of the last
// addition or subtraction, with the routing note (`route`, the code byte
// whose read the access operations would note last, see applyRoute) and
// the last condition of a conditional jump (`taken`): values written often
// and read rarely. The direct space then holds stale ACC and stale CY, AC,
// OV and P in PSW; its F0, RS1, RS0 and F1 stay true, since whatever else
// writes PSW goes through the simulator's own body. WRITE_BACK() puts A and
// the flags (with P, the parity of A, as after every instruction) into
// their bytes; RELOAD() takes them back. Both happen around every
// instruction that reaches PSW as a byte or a bit or ACC in a
// read-modify-write (direct operands, bit addresses, computed ones tested
// at run time), before a breakpoint or the value breakpoint reads the
// registers, and at the end of a run; the trace records A and the flags
// apart and makes its ACC and PSW columns of them on the way out.
//
// An instruction whose operands fall outside the plain cases (PSW as a
// direct byte or bit, ACC in a read-modify-write or a store in a watching
// variant, an indirect or stack address above 7Fh) goes to `general`, which
// runs the simulator's own body for the opcode. So the handlers need only be right for the common cases, and the
// rest is exact by construction.
//
// Every opcode has exactly one handler: the table lists the labels op_00 to
// op_FF in order, and the compiler refuses a label that is missing or
// defined twice.
#include "exec/threaded_core.h"

#include <algorithm>
#include <array>

#include "exec/interrupts.h"
#include "exec/opcodes.h"
#include "exec/trace.h"
#include "exec/waveform.h"
#include "target/access.h"
#include "target/target.h"

namespace threaded_core {

namespace {

using simulator_detail::runExecutors;
using simulator_detail::chipHaltedStep;
using simulator_detail::chipRunExecutors;
using simulator_detail::RunStep;

constexpr unsigned kCarry = 0x80, kAuxCarry = 0x40, kOverflow = 0x04;
// The code byte whose read is noted last, kept without its wrap at FFFFh
// (the note takes the low 16 bits); kNoRoute: none since the last note.
constexpr unsigned kNoRoute = 0xFFFFFFFF;

// Direct bytes the handlers may not touch in the direct space: those held
// in host registers.
constexpr std::array<bool, 256> kHeldBytes = [] {
  std::array<bool, 256> held{};
  held[sfr::ACC] = held[sfr::PSW] = true;
  return held;
}();

constexpr uint8_t bitByteAddress(unsigned bit) {
  return bit < 0x80 ? static_cast<uint8_t>(0x20 + (bit >> 3)) : static_cast<uint8_t>(bit & 0xF8);
}
// The same as one load, for the handlers.
constexpr std::array<uint8_t, 256> kBitByte = [] {
  std::array<uint8_t, 256> bytes{};
  for (unsigned bit = 0; bit < 256; ++bit) bytes[bit] = bitByteAddress(bit);
  return bytes;
}();

constexpr std::array<bool, 256> bitsOf(const std::array<bool, 256>& bytes) {
  std::array<bool, 256> bits{};
  for (unsigned bit = 0; bit < 256; ++bit) bits[bit] = bytes[bitByteAddress(bit)];
  return bits;
}
constexpr std::array<bool, 256> kHeldBits = bitsOf(kHeldBytes);

// In the chip models the SFRs of the peripherals go to the simulator's
// chip bodies, which tell the peripherals of the access.
constexpr std::array<bool, 256> kPeripheralBytes = [] {
  std::array<bool, 256> bytes{};
  for (unsigned address = 0; address < 256; ++address) bytes[address] = kPeripheralSfr(address);
  return bytes;
}();
constexpr std::array<bool, 256> kPeripheralBits = bitsOf(kPeripheralBytes);
// What a handler that reads and writes its direct byte or bit leaves to
// the simulator's body.
constexpr std::array<bool, 256> kChipOffLimitBytes = [] {
  std::array<bool, 256> bytes = kHeldBytes;
  for (unsigned address = 0; address < 256; ++address) bytes[address] |= kPeripheralBytes[address];
  return bytes;
}();
constexpr std::array<bool, 256> kChipOffLimitBits = bitsOf(kChipOffLimitBytes);
// What a handler that only reads its direct byte or bit leaves to the
// simulator's body in the chip models (ACC it reads from A).
constexpr std::array<bool, 256> kChipUnreadableBytes = [] {
  std::array<bool, 256> bytes = kPeripheralBytes;
  bytes[sfr::PSW] = true;
  return bytes;
}();
constexpr std::array<bool, 256> kChipUnreadableBits = bitsOf(kChipUnreadableBytes);

// branchTaken after the instruction at lastPc: 1 for the jumps, calls and
// returns, the condition for the conditional jumps (which the handlers keep
// in `taken`), 0 for every other opcode.
constexpr bool alwaysJumps(uint8_t opcode) {
  switch (opcode) {
    case 0x02: case 0x12: case 0x22: case 0x32: case 0x73: case 0x80: return true;
    default: return (opcode & 0x0F) == 0x01;  // AJMP, ACALL
  }
}

constexpr bool conditionalJump(uint8_t opcode) {
  switch (opcode) {
    case 0x10: case 0x20: case 0x30: case 0x40: case 0x50: case 0x60: case 0x70: case 0xB4: case 0xB5:
    case 0xD5:
      return true;
    default:
      return (opcode >= 0xB6 && opcode <= 0xBF) || (opcode >= 0xD8 && opcode <= 0xDF);
  }
}

uint8_t branchTakenAfter(uint16_t lastPc, bool taken) {
  const uint8_t opcode = target.codeMemory[lastPc];
  if (alwaysJumps(opcode)) return 1;
  return conditionalJump(opcode) && taken;
}

// What an opcode's handler may write besides ACC and PSW, for a waveform
// recording, which looks at its bytes only after an instruction that could
// have written one of them (or after any, when it watches ACC or PSW).
// Every instruction the simulator's body runs is followed by a look.
enum class Writes : uint8_t {
  kNothing,   // A, the flags and the PC only
  kRegister,  // Rn of the bank in use: a byte of 00h-1Fh
  kIndirect,  // @Ri below 80h (higher ones go to the simulator's body)
  kStack,     // SP and the stack bytes below 80h (ACALL, LCALL, RET)
  kDirect1,   // the direct byte of the first operand
  kDirect2,   // the direct byte of the second operand (MOV direct,direct)
  kBit,       // the byte of the bit of the first operand
  kExternal,  // a byte of external data
  kAnything,  // anything else: look after every one
};
constexpr Writes writesOf(uint8_t opcode) {
  const unsigned low = opcode & 0x0F, high = opcode >> 4;
  if (low == 0x01) return (high & 1) == 0 ? Writes::kNothing : Writes::kStack;  // AJMP, ACALL
  if (low >= 0x04) {
    switch (high) {
      case 0x2: case 0x3: case 0x4: case 0x5: case 0x6: case 0x9: case 0xB: case 0xE:
        return Writes::kNothing;  // ADD, ADDC, ORL A, ANL A, XRL A, SUBB, CJNE, CLR A, MOV A
      case 0x0: case 0x1: case 0x7: case 0xA: case 0xC: case 0xD: case 0xF:
        if (low >= 0x08) return Writes::kRegister;  // INC, DEC, MOV Rn,..., XCH, DJNZ, MOV Rn,A
        if (low >= 0x06) return Writes::kIndirect;  // the same with @Ri, and XCHD
        break;
      case 0x8:
        if (low >= 0x06) return Writes::kDirect1;  // MOV direct,@Ri and MOV direct,Rn
        break;
      default:
        break;
    }
  }
  switch (opcode) {
    case 0x00: case 0x02: case 0x03: case 0x04: case 0x13: case 0x14: case 0x20: case 0x23: case 0x30:
    case 0x33: case 0x40: case 0x50: case 0x60: case 0x70: case 0x72: case 0x73: case 0x74: case 0x80:
    case 0x82: case 0x83: case 0x93: case 0xA0: case 0xA2: case 0xA5: case 0xB0: case 0xB3: case 0xC3:
    case 0xC4: case 0xD3: case 0xD4: case 0xE0: case 0xE2: case 0xE3: case 0xF4:
      return Writes::kNothing;
    case 0x12: case 0x22:
      return Writes::kStack;
    case 0x05: case 0x15: case 0x42: case 0x43: case 0x52: case 0x53: case 0x62: case 0x63: case 0x75:
    case 0xC5: case 0xD5: case 0xF5:
      return Writes::kDirect1;
    case 0x85:
      return Writes::kDirect2;
    case 0x10: case 0x92: case 0xB2: case 0xC2: case 0xD2:
      return Writes::kBit;
    case 0xF0: case 0xF2: case 0xF3:
      return Writes::kExternal;
    default:
      return Writes::kAnything;
  }
}
constexpr std::array<Writes, 256> kWrites = [] {
  std::array<Writes, 256> writes{};
  for (unsigned opcode = 0; opcode < 256; ++opcode) writes[opcode] = writesOf(static_cast<uint8_t>(opcode));
  return writes;
}();

// The direct bytes a waveform recording watches, for the run.
std::array<bool, 256> waveDirect{};
// The direct bytes of the trace's columns, for the run.
std::array<bool, 256> traceColumnAt{};

// Where the trace and the value breakpoint read a register: the address of
// a byte of the direct space, worked out at the start of a run and again
// whenever the bank may have changed. In demo mode a port's pins are its
// latch byte. While the value breakpoint or a waveform reads ACC or PSW the
// run writes A and the flags to their bytes after each instruction
// (needsAcc, needsPsw); the trace keeps them apart (heldTrace). The byte at SP
// has no fixed place, and codes no command sets have none: the fast loops
// leave a run that reads them to the simulator's (serves).
bool servedRegister(uint8_t code) {
  uint8_t base = 0, mask = 0;
  return (code >= regcode::kPort0 && code <= regcode::kPort0 + 3) || directRegister(code, base, mask);
}

uint8_t registerAddress(uint8_t code, bool& needsAcc, bool& needsPsw) {
  uint8_t base = 0, mask = 0;
  if (code >= regcode::kPort0 && code <= regcode::kPort0 + 3) {
    base = portLatchAddress(code & 3);
  } else {
    directRegister(code, base, mask);
  }
  const uint8_t address = static_cast<uint8_t>(base | (target.directSpace[sfr::PSW] & mask));
  needsAcc = needsAcc || address == sfr::ACC;
  needsPsw = needsPsw || address == sfr::PSW;
  return address;
}

// What a waveform recording's looks follow (the kWave parameter of the
// loops): no recording; only the instructions that write a direct byte or
// bit, or that the handlers leave to the simulator's body (a recording of
// SFRs and ports alone, the common case, which then tests nothing after the
// other instructions); or every class of writes.
constexpr unsigned kNoWave = 0, kWaveOperands = 1, kWaveAll = 2;

// Whether the recording watches nothing but SFR bytes other than ACC, PSW
// and SP, and the pins' outside drive (see pointWaveSources).
bool waveOperandsOnly() {
  for (int slot = 0; slot < waveform.count; ++slot) {
    const uint8_t* const byte = waveform.watched[slot];
    if (byte >= chip.pinDrive && byte < chip.pinDrive + 4) continue;
    if (byte < target.directSpace || byte >= target.directSpace + 256) return false;
    const unsigned address = static_cast<unsigned>(byte - target.directSpace);
    if (address < 0x80 || address == sfr::SP || address == sfr::ACC || address == sfr::PSW) return false;
  }
  return true;
}

// A run's state between the interpreter and its driver. The interpreter
// holds it in registers and calls nothing: whatever needs a call (the
// simulator's body, the chip's service and sleep) it leaves to the driver,
// with the held registers written back, and the driver enters it again. A
// function without calls can keep its values in any register. (The one
// exception, a waveform recording's note of a change, is rare: leaving for
// the driver for it cost more than the call.)
// In the chip models: how many cycles into a run that began at base the
// next event falls due, the run being `cycles` in. An event already due
// counts as due now, and one more than 2^30 cycles off as 2^30 away: the
// interpreter counts up to it in 32 bits (modulo 2^32, as the run's cycles
// are kept), and a service before anything is due changes nothing.
uint32_t eventInto(uint64_t base, uint32_t cycles) {
  const uint64_t next = chipNextEvent > base ? chipNextEvent - base : 0;
  if (next <= cycles) return cycles;
  return cycles + static_cast<uint32_t>(std::min<uint64_t>(next - cycles, 1u << 30));
}
// Whether the run, `cycles` in, has reached the event eventIn cycles in.
bool eventDue(uint32_t cycles, uint32_t eventIn) { return static_cast<int32_t>(cycles - eventIn) >= 0; }

struct RunState {
  uint32_t pc, lastPc, cycles, remaining, route;
  bool taken;  // the condition of the last conditional jump
  unsigned carries;  // the interpreter's AC and OV (see interpret)
  uint8_t traceIndex;
  uint32_t eventIn;  // cycles into the run the chip's next event falls due
  uint16_t stopAddress;
  const BreakPlan* plan;
  uint8_t columnAddress[4];   // the trace columns' byte addresses
  uint8_t accColumns, pswColumns;  // the columns of ACC and of PSW, a bit each
  // A waveform recording watches a byte of the register banks (00h-1Fh),
  // of internal RAM below 80h, SP or a byte of RAM below 80h, external
  // data.
  bool waveRegisters, waveLowRam, waveStack, waveExternal;
  bool wavePointed;  // the above worked out for the run (the watched bytes stay)
  uint8_t watched;   // the value breakpoint's byte address
  bool needsAcc, needsPsw;
};

// What a waveform recording watches, once a run: the chip models enter the
// interpreter afresh after every event.
void pointWaveSources(RunState& s) {
  s.wavePointed = true;
  waveDirect.fill(false);
  s.waveRegisters = s.waveLowRam = s.waveExternal = false;
  const uint8_t* const direct = target.directSpace;
  const uint8_t* const external = target.dataMemory;
  for (int slot = 0; slot < waveform.count; ++slot) {
    const uint8_t* const byte = waveform.watched[slot];
    if (byte >= direct && byte < direct + 256) {
      const unsigned address = static_cast<unsigned>(byte - direct);
      waveDirect[address] = true;
      s.waveRegisters = s.waveRegisters || address < 0x20;
      s.waveLowRam = s.waveLowRam || address < 0x80;
    } else if (byte >= external && byte < external + 0x10000) {
      s.waveExternal = true;
    } else if (byte >= chip.pinDrive && byte < chip.pinDrive + 4) {
      // The outside drive of a port's pins changes at the chip's events
      // and in the simulator's bodies, after which every run looks.
    } else {
      // A byte of neither: looked at after every instruction.
      s.waveRegisters = s.waveLowRam = s.waveExternal = true;
    }
  }
  s.waveStack = s.waveLowRam || waveDirect[sfr::SP];
}

// The trace entries as the interpreter records them, by slot, one store
// each: the four column bytes (column j in bits 8j to 8j+7), then A (bits
// 32-39), CY (bit 40), bits 4-8 of the carries word, which hold AC and OV
// (bits 41-45), and the instruction's address (bits 46-61). When the
// interpreter returns they go to the trace buffer, the columns of ACC and
// PSW made of A and the flags: the run writes neither byte after every
// instruction.
constexpr unsigned kHeldAShift = 32, kHeldCyShift = 40, kHeldCarriesShift = 41, kHeldPcShift = 46;
uint64_t heldTrace[256];

template <bool kTrace, bool kValue, bool kWave>
void pointSources(RunState& s) {
  s.needsAcc = s.needsPsw = false;
  if constexpr (kTrace) {
    s.accColumns = s.pswColumns = 0;
    traceColumnAt.fill(false);
    for (int column = 0; column < 4; ++column) {
      bool acc = false, psw = false;
      s.columnAddress[column] = registerAddress(trace.traceColumns[column], acc, psw);
      traceColumnAt[s.columnAddress[column]] = true;
      s.accColumns |= static_cast<uint8_t>(acc << column);
      s.pswColumns |= static_cast<uint8_t>(psw << column);
    }
  }
  if constexpr (kValue) s.watched = registerAddress(s.plan->watchRegister, s.needsAcc, s.needsPsw);
  if constexpr (kWave) {
    if (!s.wavePointed) pointWaveSources(s);
    s.needsAcc = s.needsAcc || waveDirect[sfr::ACC];
    s.needsPsw = s.needsPsw || waveDirect[sfr::PSW];
  }
}

// Where the interpreter begins: the first instruction of a run (or of a
// wake from sleep), or after the driver has run an instruction or the
// chip's service.
enum class Entry : uint8_t { kStart, kAfterStep, kAfterService, kAfterWake };
// Why it returns.
enum class Exit : uint8_t { kFinish, kBreakpoint, kGeneral, kService, kHalted };

template <bool kBreakpoints, bool kValue, bool kTrace, bool kChip, unsigned kWave = kNoWave>
[[gnu::noinline]] Exit interpret(RunState& s, Entry entry) {
  uint8_t* const d = target.directSpace;
  const uint8_t* const code = target.codeMemory;

  unsigned pc = s.pc;
  unsigned lastPc = s.lastPc;
  // In the chip models the cycles are counted from the next event, below
  // zero until it falls due: the check after each instruction is then the
  // sign of the sum, and the event's cycle needs no register of its own.
  uint32_t eventIn = kChip ? s.eventIn : 0;
  unsigned cycles = s.cycles - eventIn;
  uint32_t remaining = s.remaining;
  // Written often and read only at the end of a run or by a rare handler,
  // these live in the run's state rather than in host registers, which
  // the busy values need.
  unsigned& route = s.route;
  bool& taken = s.taken;
  const unsigned stopAddress = s.stopAddress;
  [[maybe_unused]] const BreakPlan* const plan = s.plan;
  Exit exit = Exit::kFinish;

  // The flags apart: CY as 0 or 1; AC and OV in `carries`, the carries of
  // the last addition or subtraction (AC in bit 4, OV bit 7 ^ bit 8), so
  // that an addition keeps the word as it comes. F0, RS1, RS0 and F1 stay
  // true in the PSW byte: only the simulator's body or a PSW store changes
  // them.
  unsigned a = 0, cy = 0;
  unsigned& carries = s.carries;
  uint8_t* bank = d;
  // The helpers are macros, not lambdas: in a function this large the
  // compiler would leave some calls of a lambda out of line, and everything
  // it captures would then live in memory.
#define TAKE_FLAGS(psw)                                             \
  do {                                                              \
    cy = (psw) >> 7;                                                \
    carries = ((psw) & kAuxCarry) >> 2 | ((psw) & kOverflow) << 5;  \
  } while (0)
#define RELOAD()                                         \
  do {                                                   \
    a = d[sfr::ACC];                                     \
    TAKE_FLAGS(d[sfr::PSW]);                             \
    bank = d + (d[sfr::PSW] & 0x18);                     \
  } while (0)
#define PSW_BYTE()                                                                         \
  static_cast<uint8_t>((d[sfr::PSW] & 0x3A) | cy << 7 | (carries & 0x10) << 2 |            \
                       ((carries ^ carries >> 1) >> 5 & kOverflow) | (__builtin_parity(a) ? 1 : 0))
#define WRITE_BACK()                        \
  do {                                      \
    d[sfr::ACC] = static_cast<uint8_t>(a);  \
    d[sfr::PSW] = PSW_BYTE();               \
  } while (0)
  // A direct byte or bit as the program reads it, once READABLE or
  // BIT_READABLE has passed it: ACC is A; PSW, and in the chip models the
  // peripherals' SFRs, go to the simulator's body.
#define READABLE(address) GENERAL_IF(kChip ? kChipUnreadableBytes[address] : (address) == sfr::PSW)
#define BIT_READABLE(bit) GENERAL_IF(kChip ? kChipUnreadableBits[bit] : ((bit) & 0xF8) == sfr::PSW)
#define READ_DIRECT(address) ((address) == sfr::ACC ? a : static_cast<unsigned>(d[address]))
#define READ_BIT(bit) \
  (((((bit) & 0xF8) == sfr::ACC ? a : static_cast<unsigned>(d[kBitByte[bit]])) >> ((bit) & 7)) & 1)
  // The routing state is set only when some access operation reads it: the
  // code reads of operand fetches and MOVC are noted once, for the last one.
#define APPLY_ROUTE()                                                           \
  do {                                                                          \
    if (route != kNoRoute) noteModelCodeRead(static_cast<uint16_t>(route));     \
    route = kNoRoute;                                                           \
  } while (0)
  RELOAD();

  // The watches, in locals.
  [[maybe_unused]] const bool* const stopsAt = kBreakpoints ? plan->stopsAt : nullptr;
  [[maybe_unused]] const bool* const valueStops = kBreakpoints ? plan->valueStops : nullptr;
  // The trace's entries counted on from the slot last written; the slot is
  // its low byte.
  [[maybe_unused]] unsigned traceSerial = s.traceIndex;
  // The trace columns' bytes, as they are after the instruction just run:
  // read afresh only after an instruction that could have written one of
  // them (kWrites), since most write no byte but A, the flags and the PC.
  // Whatever else changes bytes (the simulator's body, the chip's service)
  // runs outside the interpreter, which reads them again when it enters.
  [[maybe_unused]] const unsigned column0 = s.columnAddress[0], column1 = s.columnAddress[1],
                                  column2 = s.columnAddress[2], column3 = s.columnAddress[3];
  // Whether the instruction just run could have written a column's byte;
  // the register a handler of Rn writes is Rn of its opcode's low bits. B
  // and the stack's bytes are told apart from the rest by opcode: MUL and
  // DIV write B; PUSH, POP, the calls and the returns SP and the bytes at
  // SP (after the instruction).
#define COLUMN_REACHED()                                                                           \
  (kOpcode == 0x84 || kOpcode == 0xA4   ? traceColumnAt[sfr::B]                                    \
   : kOpcode == 0xC0                    ? (traceColumnAt[sfr::SP] || traceColumnAt[d[sfr::SP]])    \
   : kOpcode == 0xD0                    ? (traceColumnAt[sfr::SP] || traceColumnAt[o1])            \
   : kOpcode == 0x22 || kOpcode == 0x32 ? traceColumnAt[sfr::SP]                                   \
   : kOpcode == 0x12 || (kOpcode & 0x1F) == 0x11                                                   \
       ? (traceColumnAt[sfr::SP] || traceColumnAt[d[sfr::SP]] ||                                   \
          traceColumnAt[static_cast<uint8_t>(d[sfr::SP] - 1)])                                     \
   : kWrites[kOpcode] == Writes::kNothing || kWrites[kOpcode] == Writes::kExternal ? false         \
   : kWrites[kOpcode] == Writes::kRegister ? traceColumnAt[static_cast<unsigned>(bank - d) + (kOpcode & 7)] \
   : kWrites[kOpcode] == Writes::kDirect1  ? traceColumnAt[o1]                                     \
   : kWrites[kOpcode] == Writes::kDirect2  ? traceColumnAt[o2]                                     \
   : kWrites[kOpcode] == Writes::kBit      ? traceColumnAt[kBitByte[o1]]                           \
                                           : true)
#define COLUMN_BYTES() \
  (d[column0] | d[column1] << 8 | d[column2] << 16 | static_cast<uint32_t>(d[column3]) << 24)
  [[maybe_unused]] uint32_t columnBytes = kTrace ? COLUMN_BYTES() : 0;
  [[maybe_unused]] const unsigned watched = s.watched;
  const bool needsAcc = s.needsAcc, needsPsw = s.needsPsw;
  // A waveform recording: its bytes are looked at after every instruction
  // that could write one (in the chip models after the service its end
  // brought due), and a change is noted at once at the cycles of the run so
  // far, this instruction's included: its end. (The one call the
  // interpreter makes, on a path it rarely takes.)
  // One word, a bit per class of writes (kWrites) that can reach a watched
  // byte; for the direct and bit classes the operand decides unless ACC or
  // PSW is watched, which sets every bit.
  const auto classBit = [](Writes writes) { return 1u << static_cast<unsigned>(writes); };
  [[maybe_unused]] const unsigned waveClasses =
      needsAcc || needsPsw ? ~0u
                           : (s.waveRegisters ? classBit(Writes::kRegister) : 0) |
                                 (s.waveLowRam ? classBit(Writes::kIndirect) : 0) |
                                 (s.waveStack ? classBit(Writes::kStack) : 0) |
                                 (s.waveExternal ? classBit(Writes::kExternal) : 0) | classBit(Writes::kAnything);
  // Whether the instruction just run could have written a watched byte.
#define WAVE_REACHED()                                                                         \
  (kWrites[kOpcode] == Writes::kDirect1 ? ((waveClasses & 1u << static_cast<unsigned>(Writes::kDirect1)) || \
                                           waveDirect[o1])                                     \
   : kWrites[kOpcode] == Writes::kDirect2                                                      \
       ? ((waveClasses & 1u << static_cast<unsigned>(Writes::kDirect2)) || waveDirect[o2])     \
   : kWrites[kOpcode] == Writes::kBit                                                          \
       ? ((waveClasses & 1u << static_cast<unsigned>(Writes::kBit)) || waveDirect[kBitByte[o1]]) \
       : kWave == kWaveOperands ? kWrites[kOpcode] == Writes::kAnything                          \
       : (waveClasses & 1u << static_cast<unsigned>(kWrites[kOpcode])) != 0)
  // The same for the value breakpoint's register. Whatever it could be is
  // looked at after every instruction, and ACC and PSW too; a run that
  // begins with the value already met has its first instruction run by
  // the simulator's body, so that the look after it is made (START).
  [[maybe_unused]] const bool valueAlways = needsAcc || needsPsw;
#define VALUE_REACHED()                                                                       \
  (kWrites[kOpcode] == Writes::kNothing    ? valueAlways                                      \
   : kWrites[kOpcode] == Writes::kRegister ? (valueAlways || watched < 0x20)                  \
   : kWrites[kOpcode] == Writes::kIndirect ? (valueAlways || watched < 0x80)                  \
   : kWrites[kOpcode] == Writes::kStack    ? (valueAlways || watched < 0x80 || watched == sfr::SP) \
   : kWrites[kOpcode] == Writes::kDirect1  ? (valueAlways || o1 == watched)                   \
   : kWrites[kOpcode] == Writes::kDirect2  ? (valueAlways || o2 == watched)                   \
   : kWrites[kOpcode] == Writes::kBit      ? (valueAlways || kBitByte[o1] == watched)         \
   : kWrites[kOpcode] == Writes::kExternal ? valueAlways                                      \
                                           : true)
#define WAVE_LOOK()                                                                              \
  do {                                                                                           \
    if constexpr (kWave != kNoWave) {                                                            \
      UPDATE_HELD();                                                                             \
      const uint64_t first = waveform_detail::packedGroup(0);                                    \
      if (first != waveform.last[0]) [[unlikely]]                                                \
        waveform_detail::noteChanges(0, first, cycles + eventIn);                                \
      if (waveform.count > 8) {                                                                  \
        const uint64_t second = waveform_detail::packedGroup(1);                                 \
        if (second != waveform.last[1]) [[unlikely]]                                             \
          waveform_detail::noteChanges(1, second, cycles + eventIn);                             \
      }                                                                                          \
    }                                                                                            \
  } while (0)
#define UPDATE_HELD()                                     \
  do {                                                    \
    if (needsAcc) d[sfr::ACC] = static_cast<uint8_t>(a);  \
    if (needsPsw) d[sfr::PSW] = PSW_BYTE();               \
  } while (0)

  // After each instruction: the chip's event when it is due, the trace,
  // the breakpoints, then the end of the run; then the next opcode's
  // handler. After the simulator's body or the chip's own code the CPU may
  // have gone to sleep (idle, power-down): AWAKE_DISPATCH looks. pc
  // becomes nextPc, and lastPc the address of the instruction just run,
  // only on the paths that leave: the hot path carries one PC.
#define DISPATCH(newPc)                                                                \
  do {                                                                                 \
    const unsigned nextPc = (newPc);                                                   \
    --remaining;                                                                       \
    if constexpr (kChip) {                                                             \
      if (static_cast<int32_t>(cycles) >= 0) [[unlikely]] LEAVE_AFTER(service);      \
    }                                                                                  \
    if constexpr (kWave != kNoWave) {                                                  \
      if (WAVE_REACHED()) WAVE_LOOK();                                                 \
    }                                                                                  \
    if constexpr (kTrace) {                                                            \
      if (COLUMN_REACHED()) columnBytes = COLUMN_BYTES();                              \
    }                                                                                  \
    WATCH(pc, nextPc, LEAVE_AFTER, VALUE_REACHED());                                   \
    if (remaining == 0 || nextPc == stopAddress) LEAVE_AFTER(finish);                  \
    pc = nextPc;                                                                       \
    goto* kHandlers[code[pc]];                                                         \
  } while (0)
#define LEAVE_AFTER(label)                                                             \
  do {                                                                                 \
    lastPc = pc;                                                                       \
    pc = nextPc;                                                                       \
    goto label;                                                                        \
  } while (0)
#define LEAVE_NOW(label) goto label
#define AWAKE_DISPATCH()                                                               \
  do {                                                                                 \
    WAVE_LOOK();                                                                       \
    WATCH(lastPc, pc, LEAVE_NOW, true);                                                \
    if (remaining == 0 || pc == stopAddress) goto finish;                              \
    if constexpr (kChip) {                                                             \
      if (chipHalted()) [[unlikely]] goto halted;                                      \
    }                                                                                  \
    goto* kHandlers[code[pc]];                                                         \
  } while (0)
  // The trace entry of the instruction at last, and the breakpoints at
  // now, the address of the next instruction; leave(label) leaves the
  // interpreter. The value breakpoint looks only where `reached` says the
  // instruction could have written its register.
#define WATCH(last, now, leave, reached)                                               \
  do {                                                                                 \
    if constexpr (kTrace) {                                                            \
      const unsigned slot = ++traceSerial & 0xFF;                                      \
      heldTrace[slot] = columnBytes |                                                  \
                        static_cast<uint64_t>(a | cy << 8 | (carries >> 4 & 0x1F) << 9) << kHeldAShift | \
                        static_cast<uint64_t>(last) << kHeldPcShift;                   \
    }                                                                                  \
    if constexpr (kBreakpoints) {                                                      \
      if (stopsAt[now]) leave(breakpoint);                                             \
      if constexpr (kValue) {                                                          \
        if (reached) {                                                                 \
          UPDATE_HELD();                                                               \
          if (valueStops[d[watched]]) leave(breakpoint);                               \
        }                                                                              \
      }                                                                                \
    }                                                                                  \
  } while (0)

  // The pieces of a handler. kLength and kCycles come from the opcode table.
#define HANDLER(hex)                                           \
  op_##hex : {                                                 \
    constexpr uint8_t kOpcode = 0x##hex;                       \
    constexpr unsigned kLength = opcodeTable[kOpcode].length;  \
    constexpr unsigned kCycles = opcodeTable[kOpcode].cycles;  \
    [[maybe_unused]] const unsigned o1 = kLength > 1 ? code[static_cast<uint16_t>(pc + 1)] : 0; \
    [[maybe_unused]] const unsigned o2 = kLength > 2 ? code[static_cast<uint16_t>(pc + 2)] : 0;
#define END_HANDLER }

  // Leaves for the next instruction, or for a jump target.
#define NEXT()                                               \
  do {                                                       \
    if constexpr (kLength > 1) route = pc + kLength - 1;     \
    cycles += kCycles;                                       \
    DISPATCH((pc + kLength) & 0xFFFF);                       \
  } while (0)
#define JUMP(address)                                        \
  do {                                                       \
    if constexpr (kLength > 1) route = pc + kLength - 1;     \
    cycles += kCycles;                                       \
    DISPATCH((address) & 0xFFFF);                            \
  } while (0)
  // A relative jump from the next instruction when the condition holds.
#define JUMP_IF(condition, offset)                                                           \
  do {                                                                                       \
    const unsigned next = (pc + kLength) & 0xFFFF;                                           \
    if (condition) {                                                                         \
      taken = true;                                                                          \
      JUMP(next + static_cast<unsigned>(static_cast<int8_t>(offset)));                       \
    } else {                                                                                 \
      taken = false;                                                                         \
      JUMP(next);                                                                            \
    }                                                                                        \
  } while (0)
  // The cases the handler leaves to the simulator's body.
#define GENERAL_IF(condition) \
  if (condition) [[unlikely]] goto general
#define PERIPHERAL(address) \
  if constexpr (kChip) GENERAL_IF(kPeripheralBytes[address])
  const std::array<bool, 256>& kOffLimitBytes = kChip ? kChipOffLimitBytes : kHeldBytes;
  const std::array<bool, 256>& kOffLimitBits = kChip ? kChipOffLimitBits : kHeldBits;

  // A byte stored at a direct address: ACC's goes to A; PSW's to its byte
  // and the held flags and bank (P follows A whatever is stored). Where a
  // watch reads the register bank through pointers, a PSW store goes to
  // the simulator's body, after which the driver points them afresh.
#define STORE_DIRECT(address, value)                       \
  do {                                                     \
    const unsigned to = (address);                         \
    PERIPHERAL(to);                                        \
    const uint8_t stored = static_cast<uint8_t>(value);    \
    if (kHeldBytes[to]) [[unlikely]] {                     \
      if (to == sfr::ACC) {                                \
        a = stored;                                        \
      } else {                                             \
        GENERAL_IF(kTrace || kValue);                      \
        d[sfr::PSW] = stored;                              \
        TAKE_FLAGS(stored);                                \
        bank = d + (stored & 0x18);                        \
      }                                                    \
    } else {                                               \
      d[to] = stored;                                      \
    }                                                      \
  } while (0)
#define CARRY() cy
#define SET_CARRY(value) (cy = (value) ? 1 : 0)
#define DPTR() (static_cast<unsigned>(d[sfr::DPH]) << 8 | d[sfr::DPL])
  // The flags of an addition or subtraction from its result taken wide:
  // bit n of a ^ operand ^ result is the carry (or borrow) into bit n.
#define ARITHMETIC(operand, result)       \
  do {                                    \
    carries = a ^ (operand) ^ (result);   \
    cy = carries >> 8 & 1;                \
    a = (result) & 0xFF;                  \
  } while (0)
#define ADD(operand, carryIn)                        \
  do {                                               \
    const unsigned value = (operand);                \
    const unsigned sum = a + value + (carryIn);      \
    ARITHMETIC(value, sum);                          \
  } while (0)
#define SUBB(operand)                                \
  do {                                               \
    const unsigned value = (operand);                \
    const unsigned difference = a - value - CARRY(); \
    ARITHMETIC(value, difference);                   \
  } while (0)
#define WRITE_BIT(bit, value)                                                 \
  do {                                                                        \
    uint8_t& byte = d[kBitByte[bit]];                                         \
    const uint8_t mask = static_cast<uint8_t>(1 << ((bit) & 7));              \
    byte = (value) ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask); \
  } while (0)

  // The register columns 6h-Fh of a row: X names the operand, @R0, @R1 or
  // R0-R7. An indirect address above 7Fh goes to the simulator's body.
#define INDIRECT(hex, i, ...)                   \
  HANDLER(hex) {                                 \
    const unsigned at = bank[i];                 \
    GENERAL_IF(at >= 0x80);                      \
    uint8_t& X = d[at];                          \
    __VA_ARGS__;                                 \
  }                                              \
  END_HANDLER
#define REGISTER(hex, n, ...) \
  HANDLER(hex) {               \
    uint8_t& X = bank[n];      \
    __VA_ARGS__;               \
  }                            \
  END_HANDLER
#define REGISTER_COLUMNS(row, ...)                                                         \
  INDIRECT(row##6, 0, __VA_ARGS__) INDIRECT(row##7, 1, __VA_ARGS__)                        \
  REGISTER(row##8, 0, __VA_ARGS__) REGISTER(row##9, 1, __VA_ARGS__)                        \
  REGISTER(row##A, 2, __VA_ARGS__) REGISTER(row##B, 3, __VA_ARGS__)                        \
  REGISTER(row##C, 4, __VA_ARGS__) REGISTER(row##D, 5, __VA_ARGS__)                        \
  REGISTER(row##E, 6, __VA_ARGS__) REGISTER(row##F, 7, __VA_ARGS__)

#define ROW_LABELS(row)                                                                    \
  &&op_##row##0, &&op_##row##1, &&op_##row##2, &&op_##row##3, &&op_##row##4, &&op_##row##5, \
  &&op_##row##6, &&op_##row##7, &&op_##row##8, &&op_##row##9, &&op_##row##A, &&op_##row##B, \
  &&op_##row##C, &&op_##row##D, &&op_##row##E, &&op_##row##F
  static const void* const kHandlers[256] = {
      ROW_LABELS(0), ROW_LABELS(1), ROW_LABELS(2), ROW_LABELS(3), ROW_LABELS(4), ROW_LABELS(5),
      ROW_LABELS(6), ROW_LABELS(7), ROW_LABELS(8), ROW_LABELS(9), ROW_LABELS(A), ROW_LABELS(B),
      ROW_LABELS(C), ROW_LABELS(D), ROW_LABELS(E), ROW_LABELS(F)};
  static_assert(sizeof kHandlers / sizeof kHandlers[0] == 256);

  // A parity flag out of step with A (set by a command) stays so until the
  // first instruction ends, and that instruction may read PSW as a byte:
  // the simulator's body runs it, on the bytes as they are. So does an
  // instruction after which the value breakpoint would stop whatever it
  // writes (see VALUE_REACHED).
#define START()                                                                     \
  do {                                                                              \
    if ((d[sfr::PSW] & 1) != (__builtin_parity(a) ? 1 : 0)) goto generalAsStored;   \
    if constexpr (kValue) {                                                         \
      if (valueStops[d[watched]]) goto generalAsStored;                             \
    }                                                                               \
    goto* kHandlers[code[pc]];                                                      \
  } while (0)
  switch (entry) {
    case Entry::kStart:
      START();
    case Entry::kAfterStep:
      if constexpr (kChip) {
        if (static_cast<int32_t>(cycles) >= 0) goto service;
      }
      AWAKE_DISPATCH();
    case Entry::kAfterService:
      AWAKE_DISPATCH();
    case Entry::kAfterWake:
      WATCH(lastPc, pc, LEAVE_NOW, true);
      if (remaining == 0 || pc == stopAddress) goto finish;
      if constexpr (kChip) {
        if (chipHalted()) goto halted;
      }
      START();
  }

  // ---- Row 0 ----
  HANDLER(00) /* NOP */ { NEXT(); } END_HANDLER
  HANDLER(01) /* AJMP page 0 */ { JUMP(((pc + kLength) & 0xF800) | 0x000 | o1); } END_HANDLER
  HANDLER(02) /* LJMP addr16 */ { JUMP(o1 << 8 | o2); } END_HANDLER
  HANDLER(03) /* RR A */ { a = (a >> 1 | a << 7) & 0xFF; NEXT(); } END_HANDLER
  HANDLER(04) /* INC A */ { a = (a + 1) & 0xFF; NEXT(); } END_HANDLER
  HANDLER(05) /* INC direct */ { GENERAL_IF(kOffLimitBytes[o1]); ++d[o1]; NEXT(); } END_HANDLER
  // 06-07 INC @Ri, 08-0F INC Rn
  REGISTER_COLUMNS(0, { ++X; NEXT(); })

  // ---- Row 1 ----
  HANDLER(10) /* JBC bit,rel */ {
    GENERAL_IF(kOffLimitBits[o1]);
    const bool set = READ_BIT(o1);
    if (set) WRITE_BIT(o1, false);
    JUMP_IF(set, o2);
  } END_HANDLER
#define CALL(address)                                         \
  do {                                                        \
    const unsigned sp = d[sfr::SP];                           \
    GENERAL_IF(sp >= 0x7E);                                   \
    const unsigned next = (pc + kLength) & 0xFFFF;            \
    d[sp + 1] = static_cast<uint8_t>(next);                   \
    d[sp + 2] = static_cast<uint8_t>(next >> 8);              \
    d[sfr::SP] = static_cast<uint8_t>(sp + 2);                \
    JUMP(address);                                            \
  } while (0)
  HANDLER(11) /* ACALL page 0 */ { CALL(((pc + kLength) & 0xF800) | 0x000 | o1); } END_HANDLER
  HANDLER(12) /* LCALL addr16 */ { CALL(o1 << 8 | o2); } END_HANDLER
  HANDLER(13) /* RRC A */ {
    const unsigned out = a & 1;
    a = a >> 1 | CARRY() << 7;
    SET_CARRY(out);
    NEXT();
  } END_HANDLER
  HANDLER(14) /* DEC A */ { a = (a - 1) & 0xFF; NEXT(); } END_HANDLER
  HANDLER(15) /* DEC direct */ { GENERAL_IF(kOffLimitBytes[o1]); --d[o1]; NEXT(); } END_HANDLER
  // 16-17 DEC @Ri, 18-1F DEC Rn
  REGISTER_COLUMNS(1, { --X; NEXT(); })

  // ---- Row 2 ----
  HANDLER(20) /* JB bit,rel */ { BIT_READABLE(o1); JUMP_IF(READ_BIT(o1), o2); } END_HANDLER
  HANDLER(21) /* AJMP page 1 */ { JUMP(((pc + kLength) & 0xF800) | 0x100 | o1); } END_HANDLER
#define RETURN()                                              \
  do {                                                        \
    const unsigned sp = d[sfr::SP];                           \
    GENERAL_IF(sp - 1 >= 0x7F);                               \
    const unsigned address = d[sp] << 8 | d[sp - 1];          \
    d[sfr::SP] = static_cast<uint8_t>(sp - 2);                \
    JUMP(address);                                            \
  } while (0)
  HANDLER(22) /* RET */ { RETURN(); } END_HANDLER
  HANDLER(23) /* RL A */ { a = (a << 1 | a >> 7) & 0xFF; NEXT(); } END_HANDLER
  HANDLER(24) /* ADD A,#data */ { ADD(o1, 0); NEXT(); } END_HANDLER
  HANDLER(25) /* ADD A,direct */ { READABLE(o1); ADD(READ_DIRECT(o1), 0); NEXT(); } END_HANDLER
  // 26-27 ADD A,@Ri, 28-2F ADD A,Rn
  REGISTER_COLUMNS(2, { ADD(X, 0); NEXT(); })

  // ---- Row 3 ----
  HANDLER(30) /* JNB bit,rel */ { BIT_READABLE(o1); JUMP_IF(!READ_BIT(o1), o2); } END_HANDLER
  HANDLER(31) /* ACALL page 1 */ { CALL(((pc + kLength) & 0xF800) | 0x100 | o1); } END_HANDLER
  HANDLER(32) /* RETI: in the core model as RET, no interrupt is ever in service */ {
    if constexpr (kChip) {
      // The level in progress ends with the instruction, which may bring
      // the next event forward: the count to it starts afresh.
      const uint64_t base = target.machineCycles;
      const uint32_t end = cycles + eventIn + kCycles;
      GENERAL_IF(d[sfr::SP] - 1u >= 0x7F);
      returnFromInterrupt(base + end);
      eventIn = eventInto(base, end);
      cycles = end - kCycles - eventIn;
    }
    RETURN();
  } END_HANDLER
  HANDLER(33) /* RLC A */ {
    const unsigned out = a >> 7;
    a = (a << 1 | CARRY()) & 0xFF;
    SET_CARRY(out);
    NEXT();
  } END_HANDLER
  HANDLER(34) /* ADDC A,#data */ { ADD(o1, CARRY()); NEXT(); } END_HANDLER
  HANDLER(35) /* ADDC A,direct */ { READABLE(o1); ADD(READ_DIRECT(o1), CARRY()); NEXT(); } END_HANDLER
  // 36-37 ADDC A,@Ri, 38-3F ADDC A,Rn
  REGISTER_COLUMNS(3, { ADD(X, CARRY()); NEXT(); })

  // ---- Row 4 ----
  HANDLER(40) /* JC rel */ { JUMP_IF(CARRY(), o1); } END_HANDLER
  HANDLER(41) /* AJMP page 2 */ { JUMP(((pc + kLength) & 0xF800) | 0x200 | o1); } END_HANDLER
  HANDLER(42) /* ORL direct,A */ { GENERAL_IF(kOffLimitBytes[o1]); d[o1] |= static_cast<uint8_t>(a); NEXT(); } END_HANDLER
  HANDLER(43) /* ORL direct,#data */ { GENERAL_IF(kOffLimitBytes[o1]); d[o1] |= static_cast<uint8_t>(o2); NEXT(); } END_HANDLER
  HANDLER(44) /* ORL A,#data */ { a |= o1; NEXT(); } END_HANDLER
  HANDLER(45) /* ORL A,direct */ { READABLE(o1); a |= READ_DIRECT(o1); NEXT(); } END_HANDLER
  // 46-47 ORL A,@Ri, 48-4F ORL A,Rn
  REGISTER_COLUMNS(4, { a |= X; NEXT(); })

  // ---- Row 5 ----
  HANDLER(50) /* JNC rel */ { JUMP_IF(!CARRY(), o1); } END_HANDLER
  HANDLER(51) /* ACALL page 2 */ { CALL(((pc + kLength) & 0xF800) | 0x200 | o1); } END_HANDLER
  HANDLER(52) /* ANL direct,A */ { GENERAL_IF(kOffLimitBytes[o1]); d[o1] &= static_cast<uint8_t>(a); NEXT(); } END_HANDLER
  HANDLER(53) /* ANL direct,#data */ { GENERAL_IF(kOffLimitBytes[o1]); d[o1] &= static_cast<uint8_t>(o2); NEXT(); } END_HANDLER
  HANDLER(54) /* ANL A,#data */ { a &= o1; NEXT(); } END_HANDLER
  HANDLER(55) /* ANL A,direct */ { READABLE(o1); a &= READ_DIRECT(o1); NEXT(); } END_HANDLER
  // 56-57 ANL A,@Ri, 58-5F ANL A,Rn
  REGISTER_COLUMNS(5, { a &= X; NEXT(); })

  // ---- Row 6 ----
  HANDLER(60) /* JZ rel */ { JUMP_IF(a == 0, o1); } END_HANDLER
  HANDLER(61) /* AJMP page 3 */ { JUMP(((pc + kLength) & 0xF800) | 0x300 | o1); } END_HANDLER
  HANDLER(62) /* XRL direct,A */ { GENERAL_IF(kOffLimitBytes[o1]); d[o1] ^= static_cast<uint8_t>(a); NEXT(); } END_HANDLER
  HANDLER(63) /* XRL direct,#data */ { GENERAL_IF(kOffLimitBytes[o1]); d[o1] ^= static_cast<uint8_t>(o2); NEXT(); } END_HANDLER
  HANDLER(64) /* XRL A,#data */ { a ^= o1; NEXT(); } END_HANDLER
  HANDLER(65) /* XRL A,direct */ { READABLE(o1); a ^= READ_DIRECT(o1); NEXT(); } END_HANDLER
  // 66-67 XRL A,@Ri, 68-6F XRL A,Rn
  REGISTER_COLUMNS(6, { a ^= X; NEXT(); })

  // ---- Row 7 ----
  HANDLER(70) /* JNZ rel */ { JUMP_IF(a != 0, o1); } END_HANDLER
  HANDLER(71) /* ACALL page 3 */ { CALL(((pc + kLength) & 0xF800) | 0x300 | o1); } END_HANDLER
  HANDLER(72) /* ORL C,bit */ { BIT_READABLE(o1); cy |= READ_BIT(o1); NEXT(); } END_HANDLER
  HANDLER(73) /* JMP @A+DPTR */ { JUMP(a + DPTR()); } END_HANDLER
  HANDLER(74) /* MOV A,#data */ { a = o1; NEXT(); } END_HANDLER
  HANDLER(75) /* MOV direct,#data */ { STORE_DIRECT(o1, o2); NEXT(); } END_HANDLER
  // 76-77 MOV @Ri,#data, 78-7F MOV Rn,#data
  REGISTER_COLUMNS(7, { X = static_cast<uint8_t>(o1); NEXT(); })

  // ---- Row 8 ----
  HANDLER(80) /* SJMP rel */ { JUMP(pc + kLength + static_cast<unsigned>(static_cast<int8_t>(o1))); } END_HANDLER
  HANDLER(81) /* AJMP page 4 */ { JUMP(((pc + kLength) & 0xF800) | 0x400 | o1); } END_HANDLER
  HANDLER(82) /* ANL C,bit */ { BIT_READABLE(o1); cy &= READ_BIT(o1); NEXT(); } END_HANDLER
  HANDLER(83) /* MOVC A,@A+PC */ {
    const unsigned address = (a + pc + kLength) & 0xFFFF;
    a = code[address];
    route = address;
    cycles += kCycles;
    DISPATCH((pc + kLength) & 0xFFFF);
  } END_HANDLER
  HANDLER(84) /* DIV AB */ {
    uint8_t& b = d[sfr::B];
    cy = 0;
    carries = (carries & 0x10) | (b == 0 ? 0x80 : 0);  // OV
    if (b != 0) {
      const unsigned quotient = a / b;
      b = static_cast<uint8_t>(a % b);
      a = quotient;
    }
    NEXT();
  } END_HANDLER
  HANDLER(85) /* MOV direct,direct: source first, destination second */ {
    READABLE(o1);
    STORE_DIRECT(o2, READ_DIRECT(o1));
    NEXT();
  } END_HANDLER
  // 86-87 MOV direct,@Ri, 88-8F MOV direct,Rn
  REGISTER_COLUMNS(8, { STORE_DIRECT(o1, X); NEXT(); })

  // ---- Row 9 ----
  HANDLER(90) /* MOV DPTR,#data16 */ {
    d[sfr::DPH] = static_cast<uint8_t>(o1);
    d[sfr::DPL] = static_cast<uint8_t>(o2);
    NEXT();
  } END_HANDLER
  HANDLER(91) /* ACALL page 4 */ { CALL(((pc + kLength) & 0xF800) | 0x400 | o1); } END_HANDLER
  HANDLER(92) /* MOV bit,C */ { GENERAL_IF(kOffLimitBits[o1]); WRITE_BIT(o1, cy); NEXT(); } END_HANDLER
  HANDLER(93) /* MOVC A,@A+DPTR */ {
    const unsigned address = (a + DPTR()) & 0xFFFF;
    a = code[address];
    route = address;
    cycles += kCycles;
    DISPATCH((pc + kLength) & 0xFFFF);
  } END_HANDLER
  HANDLER(94) /* SUBB A,#data */ { SUBB(o1); NEXT(); } END_HANDLER
  HANDLER(95) /* SUBB A,direct */ { READABLE(o1); SUBB(READ_DIRECT(o1)); NEXT(); } END_HANDLER
  // 96-97 SUBB A,@Ri, 98-9F SUBB A,Rn
  REGISTER_COLUMNS(9, { SUBB(X); NEXT(); })

  // ---- Row A ----
  HANDLER(A0) /* ORL C,/bit */ { BIT_READABLE(o1); cy |= READ_BIT(o1) ^ 1; NEXT(); } END_HANDLER
  HANDLER(A1) /* AJMP page 5 */ { JUMP(((pc + kLength) & 0xF800) | 0x500 | o1); } END_HANDLER
  HANDLER(A2) /* MOV C,bit */ { BIT_READABLE(o1); SET_CARRY(READ_BIT(o1)); NEXT(); } END_HANDLER
  HANDLER(A3) /* INC DPTR */ {
    if (++d[sfr::DPL] == 0) ++d[sfr::DPH];
    NEXT();
  } END_HANDLER
  HANDLER(A4) /* MUL AB */ {
    uint8_t& b = d[sfr::B];
    const unsigned product = a * b;
    a = product & 0xFF;
    b = static_cast<uint8_t>(product >> 8);
    cy = 0;
    carries = (carries & 0x10) | (product > 0xFF ? 0x80 : 0);  // OV
    NEXT();
  } END_HANDLER
  HANDLER(A5) /* undefined: one byte, one cycle, no effect */ { NEXT(); } END_HANDLER
  // A6-A7 MOV @Ri,direct, A8-AF MOV Rn,direct
  REGISTER_COLUMNS(A, { READABLE(o1); X = READ_DIRECT(o1); NEXT(); })

  // ---- Row B ----
  HANDLER(B0) /* ANL C,/bit */ { BIT_READABLE(o1); cy &= READ_BIT(o1) ^ 1; NEXT(); } END_HANDLER
  HANDLER(B1) /* ACALL page 5 */ { CALL(((pc + kLength) & 0xF800) | 0x500 | o1); } END_HANDLER
  HANDLER(B2) /* CPL bit */ {
    GENERAL_IF(kOffLimitBits[o1]);
    d[kBitByte[o1]] ^= static_cast<uint8_t>(1 << (o1 & 7));
    NEXT();
  } END_HANDLER
  HANDLER(B3) /* CPL C */ { cy ^= 1; NEXT(); } END_HANDLER
#define COMPARE_AND_JUMP(first, second, offset) \
  do {                                          \
    const unsigned left = (first), right = (second); \
    SET_CARRY(left < right);                    \
    JUMP_IF(left != right, offset);             \
  } while (0)
  HANDLER(B4) /* CJNE A,#data,rel */ { COMPARE_AND_JUMP(a, o1, o2); } END_HANDLER
  HANDLER(B5) /* CJNE A,direct,rel */ {
    READABLE(o1);
    COMPARE_AND_JUMP(a, READ_DIRECT(o1), o2);
  } END_HANDLER
  // B6-B7 CJNE @Ri,#data,rel, B8-BF CJNE Rn,#data,rel
  REGISTER_COLUMNS(B, { COMPARE_AND_JUMP(X, o1, o2); })

  // ---- Row C ----
  HANDLER(C0) /* PUSH direct */ {
    READABLE(o1);
    GENERAL_IF(d[sfr::SP] >= 0x7F);
    uint8_t& sp = d[sfr::SP];
    ++sp;
    d[sp] = READ_DIRECT(o1);  // o1 checked above
    NEXT();
  } END_HANDLER
  HANDLER(C1) /* AJMP page 6 */ { JUMP(((pc + kLength) & 0xF800) | 0x600 | o1); } END_HANDLER
  HANDLER(C2) /* CLR bit */ { GENERAL_IF(kOffLimitBits[o1]); WRITE_BIT(o1, false); NEXT(); } END_HANDLER
  HANDLER(C3) /* CLR C */ { cy = 0; NEXT(); } END_HANDLER
  HANDLER(C4) /* SWAP A */ { a = (a << 4 | a >> 4) & 0xFF; NEXT(); } END_HANDLER
  HANDLER(C5) /* XCH A,direct */ {
    GENERAL_IF(kOffLimitBytes[o1]);
    const unsigned kept = d[o1];
    d[o1] = static_cast<uint8_t>(a);
    a = kept;
    NEXT();
  } END_HANDLER
  // C6-C7 XCH A,@Ri, C8-CF XCH A,Rn
  REGISTER_COLUMNS(C, {
    const unsigned kept = X;
    X = static_cast<uint8_t>(a);
    a = kept;
    NEXT();
  })

  // ---- Row D ----
  HANDLER(D0) /* POP direct: the byte is stored before SP goes down */ {
    GENERAL_IF(d[sfr::SP] >= 0x80);
    uint8_t& sp = d[sfr::SP];
    STORE_DIRECT(o1, d[sp]);
    --sp;
    NEXT();
  } END_HANDLER
  HANDLER(D1) /* ACALL page 6 */ { CALL(((pc + kLength) & 0xF800) | 0x600 | o1); } END_HANDLER
  HANDLER(D2) /* SETB bit */ { GENERAL_IF(kOffLimitBits[o1]); WRITE_BIT(o1, true); NEXT(); } END_HANDLER
  HANDLER(D3) /* SETB C */ { cy = 1; NEXT(); } END_HANDLER
  HANDLER(D4) /* DA A */ {
    if ((a & 0x0F) > 9 || (carries & 0x10)) {
      if (a + 0x06 > 0xFF) cy = 1;
      a = (a + 0x06) & 0xFF;
    }
    if ((a & 0xF0) > 0x90 || cy) {
      if (a + 0x60 > 0xFF) cy = 1;
      a = (a + 0x60) & 0xFF;
    }
    NEXT();
  } END_HANDLER
  HANDLER(D5) /* DJNZ direct,rel */ {
    GENERAL_IF(kOffLimitBytes[o1]);
    const uint8_t value = --d[o1];
    JUMP_IF(value != 0, o2);
  } END_HANDLER
#define EXCHANGE_DIGIT(hex, i)                                  \
  HANDLER(hex) {                                                \
    const unsigned at = bank[i];                                \
    GENERAL_IF(at >= 0x80);                                     \
    const unsigned kept = d[at];                                \
    d[at] = static_cast<uint8_t>((kept & 0xF0) | (a & 0x0F));   \
    a = (a & 0xF0) | (kept & 0x0F);                             \
    NEXT();                                                     \
  }                                                             \
  END_HANDLER
  EXCHANGE_DIGIT(D6, 0) /* XCHD A,@R0 */
  EXCHANGE_DIGIT(D7, 1) /* XCHD A,@R1 */
#define DECREMENT_AND_JUMP(hex, n)                 \
  HANDLER(hex) {                                   \
    const uint8_t value = --bank[n];               \
    JUMP_IF(value != 0, o1);                       \
  }                                                \
  END_HANDLER
  DECREMENT_AND_JUMP(D8, 0) /* DJNZ R0,rel */
  DECREMENT_AND_JUMP(D9, 1) /* DJNZ R1,rel */
  DECREMENT_AND_JUMP(DA, 2) /* DJNZ R2,rel */
  DECREMENT_AND_JUMP(DB, 3) /* DJNZ R3,rel */
  DECREMENT_AND_JUMP(DC, 4) /* DJNZ R4,rel */
  DECREMENT_AND_JUMP(DD, 5) /* DJNZ R5,rel */
  DECREMENT_AND_JUMP(DE, 6) /* DJNZ R6,rel */
  DECREMENT_AND_JUMP(DF, 7) /* DJNZ R7,rel */

  // ---- Row E ----
  // MOVX: the data access notes its routing state at once; a code read
  // noted before it is settled first, so the two land in their order.
#define EXTERNAL_READ(address, advance)            \
  do {                                             \
    const unsigned at = (address);                 \
    APPLY_ROUTE();                                  \
    noteModelDataAccess(static_cast<uint16_t>(at), advance); \
    a = target.dataMemory[at];                                  \
    NEXT();                                        \
  } while (0)
#define EXTERNAL_WRITE(address)                    \
  do {                                             \
    const unsigned at = (address);                 \
    APPLY_ROUTE();                                  \
    noteModelDataAccess(static_cast<uint16_t>(at), false); \
    target.dataMemory[at] = static_cast<uint8_t>(a);            \
    NEXT();                                        \
  } while (0)
  HANDLER(E0) /* MOVX A,@DPTR */ { EXTERNAL_READ(DPTR(), false); } END_HANDLER
  HANDLER(E1) /* AJMP page 7 */ { JUMP(((pc + kLength) & 0xF800) | 0x700 | o1); } END_HANDLER
  HANDLER(E2) /* MOVX A,@R0 */ { EXTERNAL_READ(static_cast<unsigned>(d[sfr::P2]) << 8 | bank[0], true); } END_HANDLER
  HANDLER(E3) /* MOVX A,@R1 */ { EXTERNAL_READ(static_cast<unsigned>(d[sfr::P2]) << 8 | bank[1], true); } END_HANDLER
  HANDLER(E4) /* CLR A */ { a = 0; NEXT(); } END_HANDLER
  HANDLER(E5) /* MOV A,direct */ { READABLE(o1); a = READ_DIRECT(o1); NEXT(); } END_HANDLER
  // E6-E7 MOV A,@Ri, E8-EF MOV A,Rn
  REGISTER_COLUMNS(E, { a = X; NEXT(); })

  // ---- Row F ----
  HANDLER(F0) /* MOVX @DPTR,A */ { EXTERNAL_WRITE(DPTR()); } END_HANDLER
  HANDLER(F1) /* ACALL page 7 */ { CALL(((pc + kLength) & 0xF800) | 0x700 | o1); } END_HANDLER
  HANDLER(F2) /* MOVX @R0,A */ { EXTERNAL_WRITE(static_cast<unsigned>(d[sfr::P2]) << 8 | bank[0]); } END_HANDLER
  HANDLER(F3) /* MOVX @R1,A */ { EXTERNAL_WRITE(static_cast<unsigned>(d[sfr::P2]) << 8 | bank[1]); } END_HANDLER
  HANDLER(F4) /* CPL A */ { a ^= 0xFF; NEXT(); } END_HANDLER
  HANDLER(F5) /* MOV direct,A */ { STORE_DIRECT(o1, a); NEXT(); } END_HANDLER
  // F6-F7 MOV @Ri,A, F8-FF MOV Rn,A
  REGISTER_COLUMNS(F, { X = static_cast<uint8_t>(a); NEXT(); })

  // The exits: the held registers go back to their bytes, the rest of the
  // run's state to the driver.
general:
  exit = Exit::kGeneral;
  goto leave;
generalAsStored:
  exit = Exit::kGeneral;
  goto save;
service:
  __attribute__((unused));
  exit = Exit::kService;
  goto leave;
halted:
  __attribute__((unused));
  exit = Exit::kHalted;
  goto leave;
breakpoint:
  __attribute__((unused));
  exit = Exit::kBreakpoint;
  goto leave;
finish:
  exit = Exit::kFinish;
leave:
  WRITE_BACK();
save:
  s.pc = pc;
  s.lastPc = lastPc;
  s.cycles = cycles + eventIn;
  s.remaining = remaining;
  if constexpr (kTrace) {
    // The entries of this call to the trace buffer (F0, RS1, RS0 and F1
    // are as they were: a PSW store leaves the trace's interpreter).
    const unsigned recorded = std::min(256u, traceSerial - s.traceIndex);
    const unsigned rest = d[sfr::PSW] & 0x3A;
    for (unsigned n = 0; n < recorded; ++n) {
      const unsigned slot = (traceSerial - n) & 0xFF;
      const uint64_t held = heldTrace[slot];
      const unsigned heldA = held >> kHeldAShift & 0xFF, heldCarries = (held >> kHeldCarriesShift & 0x1F) << 4;
      trace.tracePc[slot] = static_cast<uint16_t>(held >> kHeldPcShift);
      const uint8_t psw = static_cast<uint8_t>(rest | (held >> kHeldCyShift & 1) << 7 | (heldCarries & 0x10) << 2 |
                                               ((heldCarries ^ heldCarries >> 1) >> 5 & kOverflow) |
                                               (__builtin_parity(heldA) ? 1 : 0));
      for (int column = 0; column < 4; ++column) {
        trace.traceValues[column][slot] = s.accColumns >> column & 1   ? static_cast<uint8_t>(heldA)
                                          : s.pswColumns >> column & 1 ? psw
                                                                       : static_cast<uint8_t>(held >> (8 * column));
      }
    }
    s.traceIndex = static_cast<uint8_t>(traceSerial);
  }
  return exit;

#undef START
#undef DISPATCH
#undef RELOAD
#undef PSW_BYTE
#undef WRITE_BACK
#undef READ_DIRECT
#undef APPLY_ROUTE
#undef POINT_SOURCES
#undef UPDATE_HELD
#undef TAKE_NEXT_EVENT
#undef AWAKE_DISPATCH
#undef WATCH
#undef COLUMN_BYTES
#undef COLUMN_REACHED
#undef LEAVE_AFTER
#undef LEAVE_NOW
#undef WAVE_LOOK
#undef WAVE_REACHED
#undef VALUE_REACHED
#undef HANDLER
#undef END_HANDLER
#undef NEXT
#undef JUMP
#undef JUMP_IF
#undef GENERAL_IF
#undef PERIPHERAL
#undef READABLE
#undef BIT_READABLE
#undef TAKE_FLAGS
#undef CARRY
#undef STORE_DIRECT
#undef SET_CARRY
#undef DPTR
#undef ARITHMETIC
#undef ADD
#undef SUBB
#undef READ_BIT
#undef WRITE_BIT
#undef INDIRECT
#undef REGISTER
#undef REGISTER_COLUMNS
#undef ROW_LABELS
#undef CALL
#undef RETURN
#undef COMPARE_AND_JUMP
#undef EXCHANGE_DIGIT
#undef DECREMENT_AND_JUMP
#undef EXTERNAL_READ
#undef EXTERNAL_WRITE
}

}  // namespace

bool serves(const BreakPlan* plan, bool tracing) {
  if (plan && (plan->branch || (plan->value && !servedRegister(plan->watchRegister)))) return false;
  if (tracing)
    for (uint8_t code : trace.traceColumns)
      if (!servedRegister(code)) return false;
  return true;
}

bool servesWaveform(const BreakPlan* plan, bool tracing) { return !plan && !tracing; }

// A JB or JNB on a flag of a peripheral SFR that jumps to itself (JNB TI,$)
// reads a byte that only an event changes: until the poll that ends at the
// next event, each poll finds what the last one found and changes nothing.
// How many of them may be counted without being run (at most remaining):
// those that end before the event, eventIn cycles away.
uint32_t quietPolls(uint16_t pc, uint8_t opcode, uint32_t cycles, uint64_t eventIn, uint32_t remaining) {
  if (opcode != 0x20 && opcode != 0x30) return 0;
  const uint8_t address = kBitByte[target.codeMemory[static_cast<uint16_t>(pc + 1)]];
  if (chip_detail::kSfrKinds.kind[address] != 1 || chipPortDriven(address) || eventIn <= cycles) return 0;
  const uint64_t polls = (eventIn - 1) / cycles;
  return polls < remaining ? static_cast<uint32_t>(polls) : remaining;
}

// The driver of a run: the interpreter, and what it hands back.
template <bool kBreakpoints, bool kValue, bool kTrace, bool kChip, unsigned kWave = kNoWave>
[[gnu::noinline]] DemoRun runLoop(uint16_t stopAddress, uint32_t limit, const BreakPlan* plan) {
  if (limit == 0 || target.pc == stopAddress) return {0, target.pc, false};
  RunState s{};
  s.pc = s.lastPc = target.pc;
  s.remaining = limit;
  s.route = kNoRoute;
  s.traceIndex = trace.traceIndex;
  s.stopAddress = stopAddress;
  s.plan = plan;
  // The chip models: the run's start cycle, and how many cycles into the
  // run the next event falls due (taken afresh whenever the chip's code has
  // run, the only code that moves it).
  const uint64_t base = target.machineCycles;
  const auto takeNextEvent = [&] { s.eventIn = eventInto(base, s.cycles); };
  const auto applyRoute = [&] {
    if (s.route != kNoRoute) noteModelCodeRead(static_cast<uint16_t>(s.route));
    s.route = kNoRoute;
  };
  uint32_t sleptSteps = 0, sleptUnrecorded = 0;  // halted steps; those that recorded no trace entry
  pointSources<kTrace, kValue, kWave != kNoWave>(s);
  Exit exit = Exit::kHalted;
  bool firstByBody = false;
  if constexpr (kChip) {
    const size_t drivesDue = chip.nextDrive;
    chipEnterRun(base);
    takeNextEvent();
    // Drive changes the time had passed, applied as the run begins: a
    // recording sees them after the first instruction, as STEP does, and
    // every instruction of the body is followed by a look.
    firstByBody = kWave != kNoWave && chip.nextDrive != drivesDue;
  }
  if (firstByBody && !chipHalted()) {
    exit = Exit::kGeneral;
  } else if (!kChip || !chipHalted()) {
    exit = interpret<kBreakpoints, kValue, kTrace, kChip, kWave>(s, Entry::kStart);
  }
  for (;;) {
    Entry entry = Entry::kAfterStep;
    switch (exit) {
      case Exit::kGeneral:
        // The simulator's own body for the opcode at pc, with the routing
        // state noted so far settled first, since the body notes its own.
        // An instruction that jumps to itself this way (a poll of a
        // peripheral's flag, JNB TI,$) runs again here while nothing is
        // due that the interpreter sees to after an instruction.
        for (;;) {
          applyRoute();
          const uint8_t opcode = target.codeMemory[s.pc];
          const RunStep step = kChip ? chipRunExecutors[opcode](static_cast<uint16_t>(s.pc), base + s.cycles)
                                     : runExecutors[opcode](static_cast<uint16_t>(s.pc));
          s.cycles += step.cycles;
          s.taken = branchTaken;
          s.lastPc = s.pc;
          s.pc = step.pc;
          --s.remaining;
          // A recording looks after every instruction the body runs, but a
          // poll (JB, JNB) writes nothing: what its read brings up is due
          // at an event, which ends the loop before the look.
          const bool looked = kWave != kNoWave && opcode != 0x20 && opcode != 0x30;
          if (kTrace || kValue || looked || s.pc != s.lastPc || s.remaining == 0 || s.pc == stopAddress) break;
          if constexpr (kBreakpoints) {
            if (plan->stopsAt[s.pc]) break;
          }
          if constexpr (kChip) {
            takeNextEvent();
            if (eventDue(s.cycles, s.eventIn) || chipHalted()) break;
            // The polls that end before the event run alike: counted, not run.
            const uint32_t quiet = quietPolls(static_cast<uint16_t>(s.pc), opcode, step.cycles, s.eventIn - s.cycles, s.remaining);
            s.cycles += quiet * step.cycles;
            s.remaining -= quiet;
            if (s.remaining == 0) break;
          }
        }
        if constexpr (kChip) {
          // An event the body brought due (RETI, a write to SBUF) is served
          // here, before the interpreter looks at the instruction's end.
          takeNextEvent();
          if (eventDue(s.cycles, s.eventIn)) {
            exit = Exit::kService;
            continue;
          }
        }
        entry = Entry::kAfterStep;
        break;
      case Exit::kService: {
        // Timers, the serial port and the interrupt requests brought up to
        // now, and an interrupt perhaps entered.
        applyRoute();
        const ChipStep step = chipService(static_cast<uint16_t>(s.pc), base + s.cycles);
        s.pc = step.pc;
        s.cycles += step.cycles;
        entry = Entry::kAfterService;
        break;
      }
      case Exit::kHalted: {
        // The CPU sleeps: time runs on in the chip's steps, each counted as
        // an instruction, until an interrupt wakes it (its vector is then
        // watched as an instruction's end is) or the run ends.
        bool over = false;
        for (;;) {
          --s.remaining;
          ++sleptSteps;
          const ChipStep step = chipHaltedStep(static_cast<uint16_t>(s.pc), base + s.cycles);
          s.cycles += step.cycles;
          if constexpr (kWave != kNoWave) sampleWatchedBytes(s.cycles);
          if (step.pc != s.pc) {
            s.pc = step.pc;
            entry = Entry::kAfterWake;
            break;
          }
          ++sleptUnrecorded;
          if (s.remaining == 0 || s.pc == stopAddress) {
            over = true;
            break;
          }
          if (!chipHalted()) {
            entry = Entry::kStart;
            break;
          }
        }
        if (over) {
          exit = Exit::kFinish;
          continue;
        }
        break;
      }
      case Exit::kBreakpoint:
      case Exit::kFinish: {
        applyRoute();
        if constexpr (kChip) chipLeaveRun(base + s.cycles);
        target.pc = static_cast<uint16_t>(s.pc);
        addMachineCycles(s.cycles);
        const uint32_t executed = limit - s.remaining;
        // Halted steps run no instruction: a run of them alone leaves
        // branchTaken as it was.
        if (executed != sleptSteps) branchTaken = branchTakenAfter(static_cast<uint16_t>(s.lastPc), s.taken);
        if constexpr (kTrace) {
          trace.traceIndex = s.traceIndex;
          const uint64_t recorded = executed - sleptUnrecorded;
          trace.traceCount = static_cast<uint8_t>(std::min<uint64_t>(255, trace.traceCount + recorded));
        }
        return {executed, static_cast<uint16_t>(s.lastPc), exit == Exit::kBreakpoint};
      }
    }
    pointSources<kTrace, kValue, kWave != kNoWave>(s);
    if constexpr (kChip) takeNextEvent();
    exit = interpret<kBreakpoints, kValue, kTrace, kChip, kWave>(s, entry);
  }
}

template <bool kChip>
DemoRun runModel(uint16_t stopAddress, uint32_t limit, const Watch& watch) {
  const BreakPlan* plan = watch.plan;
  if (plan && plan->value) {
    return watch.trace ? runLoop<true, true, true, kChip>(stopAddress, limit, plan)
                       : runLoop<true, true, false, kChip>(stopAddress, limit, plan);
  }
  if (plan) {
    return watch.trace ? runLoop<true, false, true, kChip>(stopAddress, limit, plan)
                       : runLoop<true, false, false, kChip>(stopAddress, limit, plan);
  }
  return watch.trace ? runLoop<false, false, true, kChip>(stopAddress, limit, nullptr)
                     : runLoop<false, false, false, kChip>(stopAddress, limit, nullptr);
}

DemoRun run(uint16_t stopAddress, uint32_t limit, const Watch& watch) {
  if (watch.waveform) {
    if (waveOperandsOnly()) {
      return chipModelActive() ? runLoop<false, false, false, true, kWaveOperands>(stopAddress, limit, nullptr)
                               : runLoop<false, false, false, false, kWaveOperands>(stopAddress, limit, nullptr);
    }
    return chipModelActive() ? runLoop<false, false, false, true, kWaveAll>(stopAddress, limit, nullptr)
                             : runLoop<false, false, false, false, kWaveAll>(stopAddress, limit, nullptr);
  }
  return chipModelActive() ? runModel<true>(stopAddress, limit, watch) : runModel<false>(stopAddress, limit, watch);
}

}  // namespace threaded_core
