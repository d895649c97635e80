// One 8051 instruction on the target model. Registers live only as their
// bytes in directSpace; lengths and cycles come from the opcode table.
// In the core model timers, the serial port and interrupts are not
// modelled, and indirect addresses 80h-FFh reach the SFR bytes; the 8051
// and 8052 models get bodies of their own (exec/chip.h) that add them.
#include "exec/simulator.h"

#include <array>
#include <utility>

#include "console/state.h"
#include "exec/chip.h"
#include "exec/opcodes.h"
#include "target/access.h"
#include "target/target.h"

uint8_t branchTaken = 0;

void resetSimulator() { branchTaken = 0; }

namespace {

constexpr uint8_t kCarry = 0x80, kAuxCarry = 0x40, kOverflow = 0x04, kParity = 0x01;

// The helpers are forced inline: each opcode's body is meant to be one
// straight piece of code, and the compiler would otherwise share them
// between the 256 bodies as calls.

// The operand bytes of the instruction at pc. In work mode they come through
// the access operations, so that user code on the pod is read from the pod.
// In demo mode every such read is a load from code memory, and the routing
// state the reads would leave (the cursor after the last byte, the pod
// pointer unknown unless that byte's block is marked the user's, blocks 0
// and 1 unmarked) is set once.
//
// Each opcode has a body for either mode, picked by the mode at the start of
// the instruction: the demo bodies then fetch their operands without a test
// or a call, and most need no saved registers.
[[gnu::noinline, gnu::cold]] uint16_t operandsThroughAccess(uint16_t pc, int length) {
  const uint8_t o1 = readCodeAt(static_cast<uint16_t>(pc + 1));
  const uint8_t o2 = length == 3 ? readCodeAt(static_cast<uint16_t>(pc + 2)) : 0;
  return static_cast<uint16_t>(o2 << 8 | o1);
}

template <bool workMode>
[[gnu::always_inline]] inline void fetchOperands(uint16_t pc, int length, uint8_t& o1, uint8_t& o2) {
  if (length == 1) return;
  if constexpr (workMode) {
    const uint16_t both = operandsThroughAccess(pc, length);
    o1 = static_cast<uint8_t>(both);
    o2 = static_cast<uint8_t>(both >> 8);
  } else {
    o1 = target.codeMemory[static_cast<uint16_t>(pc + 1)];
    if (length == 3) o2 = target.codeMemory[static_cast<uint16_t>(pc + 2)];
    noteModelCodeRead(static_cast<uint16_t>(pc + length - 1));
  }
}

// MOVC and MOVX. In work mode they go through the access operations; in
// demo mode they reach the model's byte, leaving the routing state those
// operations would.
template <bool workMode>
[[gnu::always_inline]] inline uint8_t readCodeByte(uint16_t address) {
  if constexpr (workMode) return readCodeAt(address);
  noteModelCodeRead(address);
  return target.codeMemory[address];
}

// MOVX A,@DPTR reads here, MOVX A,@Ri reads and advances.
template <bool workMode>
[[gnu::always_inline]] inline uint8_t readExternal(uint16_t address, bool advance) {
  if constexpr (workMode) {
    setAccessAddress(address);
    return advance ? readDataNext() : readDataHere();
  }
  noteModelDataAccess(address, advance);
  return target.dataMemory[address];
}

// value receives the byte the pod holds afterwards.
template <bool workMode>
[[gnu::always_inline]] inline void writeExternal(uint16_t address, uint8_t& value) {
  if constexpr (workMode) {
    setAccessAddress(address);
    writeDataHere(value);
    return;
  }
  noteModelDataAccess(address, false);
  target.dataMemory[address] = value;
}

[[gnu::always_inline]] inline uint8_t bitByteAddress(uint8_t bit) {
  return bit < 0x80 ? static_cast<uint8_t>(0x20 + (bit >> 3)) : static_cast<uint8_t>(bit & 0xF8);
}
[[gnu::always_inline]] inline bool readBit(uint8_t bit) {
  return (target.directSpace[bitByteAddress(bit)] >> (bit & 7)) & 1;
}
[[gnu::always_inline]] inline void writeBit(uint8_t bit, bool value) {
  uint8_t& byte = target.directSpace[bitByteAddress(bit)];
  const uint8_t mask = static_cast<uint8_t>(1 << (bit & 7));
  byte = value ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

[[gnu::always_inline]] inline bool carry() { return target.directSpace[sfr::PSW] & kCarry; }
[[gnu::always_inline]] inline void setCarry(bool value) { writeBit(0xD7, value); }

// CY, AC and OV of an addition or subtraction, from its result taken wide:
// bit n of a ^ operand ^ result is the carry (or borrow) into bit n, bit 8
// the one out of bit 7. AC is the carry into bit 4, and OV is set when the
// carries into and out of bit 7 differ.
[[gnu::always_inline]] inline void setArithmeticFlags(uint8_t a, uint8_t operand, int result) {
  const unsigned carries = static_cast<unsigned>(a ^ operand ^ result);
  const unsigned flags =
      (carries >> 1 & kCarry) | (carries << 2 & kAuxCarry) | ((carries ^ carries >> 1) >> 5 & kOverflow);
  uint8_t& psw = target.directSpace[sfr::PSW];
  psw = static_cast<uint8_t>((psw & ~(kCarry | kAuxCarry | kOverflow)) | flags);
}

[[gnu::always_inline]] inline void add(uint8_t operand, int carryIn) {
  uint8_t& a = target.directSpace[sfr::ACC];
  const int sum = a + operand + carryIn;
  setArithmeticFlags(a, operand, sum);
  a = static_cast<uint8_t>(sum);
}

[[gnu::always_inline]] inline void subtractWithBorrow(uint8_t operand) {
  uint8_t& a = target.directSpace[sfr::ACC];
  const int difference = a - operand - (carry() ? 1 : 0);
  setArithmeticFlags(a, operand, difference);
  a = static_cast<uint8_t>(difference);
}

// The byte an indirect address or the stack pointer reaches: the SFR
// bytes above 7Fh in the core model, the chip's memory in the others.
template <bool chipModel>
[[gnu::always_inline]] inline uint8_t& indirect(uint8_t address) {
  if constexpr (chipModel) return chipIndirect(address);
  return target.directSpace[address];
}

template <bool chipModel>
[[gnu::always_inline]] inline void push(uint8_t value) {
  uint8_t& sp = target.directSpace[sfr::SP];
  ++sp;
  indirect<chipModel>(sp) = value;
}

template <bool chipModel>
[[gnu::always_inline]] inline uint8_t pop() {
  uint8_t& sp = target.directSpace[sfr::SP];
  return indirect<chipModel>(sp--);
}

[[gnu::always_inline]] inline uint16_t dptr() {
  return static_cast<uint16_t>(target.directSpace[sfr::DPH] << 8 | target.directSpace[sfr::DPL]);
}

// Where the instruction leaves the PC: the next instruction unless it jumps.
template <bool chipModel>
struct Flow {
  uint16_t next;
  uint16_t pc;
  bool jumped;
  [[gnu::always_inline]] void jumpTo(uint16_t address) {
    pc = address;
    jumped = true;
  }
  // Relative to the next instruction, when the condition holds.
  [[gnu::always_inline]] void jumpRelativeIf(bool condition, uint8_t offset) {
    if (condition) jumpTo(static_cast<uint16_t>(next + static_cast<int8_t>(offset)));
  }
  [[gnu::always_inline]] void compareAndJump(uint8_t first, uint8_t second, uint8_t offset) {
    setCarry(first < second);
    jumpRelativeIf(first != second, offset);
  }
  [[gnu::always_inline]] void call(uint16_t address) {
    push<chipModel>(static_cast<uint8_t>(next));
    push<chipModel>(static_cast<uint8_t>(next >> 8));
    jumpTo(address);
  }
};

// Carries whole milliseconds and seconds out of the microseconds. Rare: once
// in some hundreds of instructions. Counted wide, because TIME may have set
// a part near 65535, and a carry that wrapped in 16 bits would lose time.
[[gnu::noinline, gnu::cold]] void carryTime(unsigned microseconds) {
  ElapsedTime& time = target.elapsedTime;
  const unsigned milliseconds = time.milliseconds + microseconds / 1000;
  time.microseconds = static_cast<uint16_t>(microseconds % 1000);
  time.milliseconds = static_cast<uint16_t>(milliseconds % 1000);
  time.seconds = static_cast<uint16_t>(time.seconds + milliseconds / 1000);
}

// One machine cycle counts one microsecond.
[[gnu::always_inline]] inline void advanceTime(int cycles) {
  target.machineCycles += static_cast<unsigned>(cycles);
  const unsigned microseconds = target.elapsedTime.microseconds + static_cast<unsigned>(cycles);
  if (microseconds >= 1000 || target.elapsedTime.milliseconds >= 1000) [[unlikely]] {
    carryTime(microseconds);
    return;
  }
  target.elapsedTime.microseconds = static_cast<uint16_t>(microseconds);
}

// The opcodes whose destination is A: after them the parity flag is stored
// afresh. After any other opcode the flag is out of step with A only when
// ACC or PSW was written as a direct byte or set from outside, and it is
// tested first; the flag ends the same either way.
constexpr bool writesAccumulator(uint8_t opcode) {
  const int column = opcode & 0x0F;
  switch (opcode >> 4) {
    case 0x2: case 0x3: case 0x4: case 0x5: case 0x6: case 0x9:  // ADD, ADDC, ORL, ANL, XRL, SUBB
      if (column >= 4) return true;
      break;
    case 0xC: return column >= 4;                                 // SWAP, XCH
    case 0xD: return column == 4 || column == 6 || column == 7;   // DA, XCHD
    case 0xE: return column != 1;                                 // MOVX A, CLR A, MOV A
    default: break;
  }
  switch (opcode) {
    case 0x03: case 0x13: case 0x23: case 0x33:  // RR, RRC, RL, RLC
    case 0x04: case 0x14: case 0x74: case 0xF4:  // INC, DEC, MOV A,#data, CPL
    case 0x83: case 0x93: case 0x84: case 0xA4:  // MOVC, DIV, MUL
      return true;
    default:
      return false;
  }
}

// The direct byte an opcode's first operand names, and what it does there:
// the chip models tell the peripherals about such accesses to their SFRs.
enum class DirectUse : uint8_t { kNone, kRead, kWrite };
constexpr DirectUse firstOperandUse(uint8_t opcode) {
  switch (opcode) {
    case 0x05: case 0x15: case 0x42: case 0x43: case 0x52: case 0x53: case 0x62: case 0x63:
    case 0x75: case 0x86 ... 0x8F: case 0xC5: case 0xD0: case 0xD5: case 0xF5:
    case 0x10: case 0x92: case 0xB2: case 0xC2: case 0xD2:  // bits
      return DirectUse::kWrite;
    case 0x25: case 0x35: case 0x45: case 0x55: case 0x65: case 0x95: case 0xA6 ... 0xAF:
    case 0xB5: case 0xC0: case 0xE5: case 0x85:
    case 0x20: case 0x30: case 0x72: case 0x82: case 0xA0: case 0xA2: case 0xB0:  // bits
      return DirectUse::kRead;
    default:
      return DirectUse::kNone;
  }
}
constexpr bool firstOperandIsBit(uint8_t opcode) {
  switch (opcode) {
    case 0x10: case 0x20: case 0x30: case 0x72: case 0x82: case 0x92: case 0xA0: case 0xA2:
    case 0xB0: case 0xB2: case 0xC2: case 0xD2:
      return true;
    default:
      return false;
  }
}

// One instruction with its opcode known at compile time: the switch below
// folds to the one case, and length and register operand become constants,
// so each opcode gets a straight-line body of its own. It takes the PC and
// returns the new one, and leaves the time to its caller: a run of many
// instructions then keeps both in registers.
//
// In the chip models (chipModel) the body also takes the cycle it starts
// at: the peripherals see its accesses to their SFRs at that cycle.
//
// hooks: the calls that tell the peripherals about the instruction's access
// to their SFRs. A run leaves them out where they have nothing to do (see
// executeChipInRun), so that the plain body calls nothing.
template <uint8_t opcode, bool workMode, bool chipModel = false, bool hooks = chipModel>
[[gnu::always_inline]] inline uint16_t instructionBody(uint16_t pc, uint64_t now = 0) {
  uint8_t* const d = target.directSpace;
  uint8_t& a = d[sfr::ACC];
  constexpr OpcodeInfo info = opcodeTable[opcode];
  uint8_t o1 = 0, o2 = 0;
  fetchOperands<workMode>(pc, info.length, o1, o2);
  const uint16_t next = static_cast<uint16_t>(pc + info.length);
  Flow<chipModel> flow{next, next, false};

  // The peripheral SFR the instruction reaches by its direct or bit
  // operand (MOV direct,direct: the source here, the destination below).
  // The peripherals see the access at the instruction's end: its own
  // cycles count under the state it found.
  constexpr DirectUse firstUse = firstOperandUse(opcode);
  [[maybe_unused]] uint8_t peripheralByte = 0;
  [[maybe_unused]] bool touchesPeripheral = false;
  if constexpr (hooks && firstUse != DirectUse::kNone) {
    peripheralByte = firstOperandIsBit(opcode) ? bitByteAddress(o1) : o1;
    touchesPeripheral = kPeripheralSfr(peripheralByte);
    if (touchesPeripheral) [[unlikely]] {
      if constexpr (firstUse == DirectUse::kWrite) {
        chipBeforeAccess(peripheralByte, now + info.cycles, true);
      } else {
        chipBeforeRead(peripheralByte, now + info.cycles);
      }
    }
  }
  if constexpr (hooks && opcode == 0x85) {
    if (kPeripheralSfr(o2)) [[unlikely]] chipBeforeAccess(o2, now + info.cycles, true);
  }
  // An instruction that only reads a port reads its pins (latch AND the
  // outside drive); the read-modify-write ones read the latch.
  [[maybe_unused]] int pinsRead = -1;
  if constexpr (hooks && firstUse == DirectUse::kRead) {
    if (touchesPeripheral && chipPortRead(peripheralByte)) [[unlikely]] pinsRead = peripheralByte;
  }

  // The register operand of the columns 8h-Fh is Rn; that of 6h and 7h the
  // byte Ri points at. ri() is the address of the R0 or R1 the opcode names.
  const auto ri = [&] { return (d[sfr::PSW] & 0x18) + (opcode & 0x01); };
  const auto reg = [&]() -> uint8_t& {
    if constexpr ((opcode & 0x08) != 0) return d[(d[sfr::PSW] & 0x18) + (opcode & 0x07)];
    return indirect<chipModel>(d[ri()]);
  };

  switch (opcode) {
    // Absolute jumps and calls inside the 2-KB page of the next instruction.
    case 0x01: case 0x21: case 0x41: case 0x61: case 0x81: case 0xA1: case 0xC1: case 0xE1:
      flow.jumpTo(static_cast<uint16_t>((next & 0xF800) | (opcode >> 5) << 8 | o1));
      break;
    case 0x11: case 0x31: case 0x51: case 0x71: case 0x91: case 0xB1: case 0xD1: case 0xF1:
      flow.call(static_cast<uint16_t>((next & 0xF800) | (opcode >> 5) << 8 | o1));
      break;

    // The register and indirect columns.
    case 0x06 ... 0x0F: ++reg(); break;
    case 0x16 ... 0x1F: --reg(); break;
    case 0x26 ... 0x2F: add(reg(), 0); break;
    case 0x36 ... 0x3F: add(reg(), carry()); break;
    case 0x46 ... 0x4F: a |= reg(); break;
    case 0x56 ... 0x5F: a &= reg(); break;
    case 0x66 ... 0x6F: a ^= reg(); break;
    case 0x76 ... 0x7F: reg() = o1; break;
    case 0x86 ... 0x8F: d[o1] = reg(); break;
    case 0x96 ... 0x9F: subtractWithBorrow(reg()); break;
    case 0xA6 ... 0xAF: reg() = d[o1]; break;
    case 0xB6 ... 0xBF: flow.compareAndJump(reg(), o1, o2); break;
    case 0xC6 ... 0xCF: { uint8_t& r = reg(); const uint8_t t = r; r = a; a = t; } break;
    case 0xD6: case 0xD7: {
      uint8_t& r = reg();
      const uint8_t t = r;
      r = static_cast<uint8_t>((r & 0xF0) | (a & 0x0F));
      a = static_cast<uint8_t>((a & 0xF0) | (t & 0x0F));
    } break;
    case 0xD8 ... 0xDF: { uint8_t& r = reg(); --r; flow.jumpRelativeIf(r != 0, o1); } break;
    case 0xE6 ... 0xEF: a = reg(); break;
    case 0xF6 ... 0xFF: reg() = a; break;

    // Single opcodes, in the order of the opcode map.
    case 0x00: break;
    case 0x02: flow.jumpTo(static_cast<uint16_t>(o1 << 8 | o2)); break;
    case 0x03: a = static_cast<uint8_t>(a >> 1 | a << 7); break;
    case 0x04: ++a; break;
    case 0x05: ++d[o1]; break;
    case 0x10:
      if (readBit(o1)) {
        writeBit(o1, false);
        flow.jumpRelativeIf(true, o2);
      }
      break;
    case 0x12: flow.call(static_cast<uint16_t>(o1 << 8 | o2)); break;
    case 0x13: {
      const bool out = a & 1;
      a = static_cast<uint8_t>(a >> 1 | (carry() ? 0x80 : 0));
      setCarry(out);
    } break;
    case 0x14: --a; break;
    case 0x15: --d[o1]; break;
    case 0x20: flow.jumpRelativeIf(readBit(o1), o2); break;
    case 0x22:
    case 0x32: {  // in the core model RETI acts as RET: no interrupt is ever in service
      const uint8_t high = pop<chipModel>();
      const uint8_t low = pop<chipModel>();
      flow.jumpTo(static_cast<uint16_t>(high << 8 | low));
      if constexpr (chipModel && opcode == 0x32) chipReturnFromInterrupt(now + info.cycles);
    } break;
    case 0x23: a = static_cast<uint8_t>(a << 1 | a >> 7); break;
    case 0x24: add(o1, 0); break;
    case 0x25: add(d[o1], 0); break;
    case 0x30: flow.jumpRelativeIf(!readBit(o1), o2); break;
    case 0x33: {
      const bool out = a & 0x80;
      a = static_cast<uint8_t>(a << 1 | (carry() ? 1 : 0));
      setCarry(out);
    } break;
    case 0x34: add(o1, carry()); break;
    case 0x35: add(d[o1], carry()); break;
    case 0x40: flow.jumpRelativeIf(carry(), o1); break;
    case 0x42: d[o1] |= a; break;
    case 0x43: d[o1] |= o2; break;
    case 0x44: a |= o1; break;
    case 0x45: a |= d[o1]; break;
    case 0x50: flow.jumpRelativeIf(!carry(), o1); break;
    case 0x52: d[o1] &= a; break;
    case 0x53: d[o1] &= o2; break;
    case 0x54: a &= o1; break;
    case 0x55: a &= d[o1]; break;
    case 0x60: flow.jumpRelativeIf(a == 0, o1); break;
    case 0x62: d[o1] ^= a; break;
    case 0x63: d[o1] ^= o2; break;
    case 0x64: a ^= o1; break;
    case 0x65: a ^= d[o1]; break;
    case 0x70: flow.jumpRelativeIf(a != 0, o1); break;
    case 0x72: if (readBit(o1)) setCarry(true); break;
    case 0x73: flow.jumpTo(static_cast<uint16_t>(a + dptr())); break;
    case 0x74: a = o1; break;
    case 0x75: d[o1] = o2; break;
    case 0x80: flow.jumpRelativeIf(true, o1); break;
    case 0x82: if (!readBit(o1)) setCarry(false); break;
    case 0x83: a = readCodeByte<workMode>(static_cast<uint16_t>(a + next)); break;
    case 0x84: {
      uint8_t& b = d[sfr::B];
      uint8_t& psw = d[sfr::PSW];
      psw = static_cast<uint8_t>(psw & ~(kCarry | kOverflow));
      if (b == 0) {
        psw |= kOverflow;
      } else {
        const uint8_t quotient = static_cast<uint8_t>(a / b);
        b = static_cast<uint8_t>(a % b);
        a = quotient;
      }
    } break;
    case 0x85: d[o2] = d[o1]; break;  // source first, destination second
    case 0x90:
      d[sfr::DPH] = o1;
      d[sfr::DPL] = o2;
      break;
    case 0x92: writeBit(o1, carry()); break;
    case 0x93: a = readCodeByte<workMode>(static_cast<uint16_t>(a + dptr())); break;
    case 0x94: subtractWithBorrow(o1); break;
    case 0x95: subtractWithBorrow(d[o1]); break;
    case 0xA0: if (!readBit(o1)) setCarry(true); break;
    case 0xA2: setCarry(readBit(o1)); break;
    case 0xA3:
      if (++d[sfr::DPL] == 0) ++d[sfr::DPH];
      break;
    case 0xA4: {
      uint8_t& b = d[sfr::B];
      uint8_t& psw = d[sfr::PSW];
      const unsigned product = static_cast<unsigned>(a) * b;
      a = static_cast<uint8_t>(product);
      b = static_cast<uint8_t>(product >> 8);
      psw = static_cast<uint8_t>(psw & ~(kCarry | kOverflow));
      if (b != 0) psw |= kOverflow;
    } break;
    case 0xA5: break;  // undefined: one byte, one cycle, no effect
    case 0xB0: if (readBit(o1)) setCarry(false); break;
    case 0xB2: d[bitByteAddress(o1)] ^= static_cast<uint8_t>(1 << (o1 & 7)); break;
    case 0xB3: setCarry(!carry()); break;
    case 0xB4: flow.compareAndJump(a, o1, o2); break;
    case 0xB5: flow.compareAndJump(a, d[o1], o2); break;
    case 0xC0: {
      uint8_t& sp = d[sfr::SP];
      ++sp;
      indirect<chipModel>(sp) = d[o1];
    } break;
    case 0xC2: writeBit(o1, false); break;
    case 0xC3: setCarry(false); break;
    case 0xC4: a = static_cast<uint8_t>(a << 4 | a >> 4); break;
    case 0xC5: { const uint8_t t = d[o1]; d[o1] = a; a = t; } break;
    case 0xD0: {
      // The popped byte is stored before SP goes down, so POP SP ends one
      // below the byte popped.
      uint8_t& sp = d[sfr::SP];
      d[o1] = indirect<chipModel>(sp);
      --sp;
    } break;
    case 0xD2: writeBit(o1, true); break;
    case 0xD3: setCarry(true); break;
    case 0xD4: {
      uint8_t& psw = d[sfr::PSW];
      if ((a & 0x0F) > 9 || (psw & kAuxCarry)) {
        if (a + 0x06 > 0xFF) psw |= kCarry;
        a = static_cast<uint8_t>(a + 0x06);
      }
      if ((a & 0xF0) > 0x90 || (psw & kCarry)) {
        if (a + 0x60 > 0xFF) psw |= kCarry;
        a = static_cast<uint8_t>(a + 0x60);
      }
    } break;
    case 0xD5: --d[o1]; flow.jumpRelativeIf(d[o1] != 0, o2); break;
    case 0xE0: a = readExternal<workMode>(dptr(), false); break;
    case 0xE2: case 0xE3: a = readExternal<workMode>(static_cast<uint16_t>(d[sfr::P2] << 8 | d[ri()]), true); break;
    case 0xE4: a = 0; break;
    case 0xE5: a = d[o1]; break;
    case 0xF0: writeExternal<workMode>(dptr(), a); break;
    case 0xF2: case 0xF3: writeExternal<workMode>(static_cast<uint16_t>(d[sfr::P2] << 8 | d[ri()]), a); break;
    case 0xF4: a = static_cast<uint8_t>(~a); break;
    case 0xF5: d[o1] = a; break;
  }

  // The parity flag follows the accumulator in every cycle, as on the chip:
  // 1 when A holds an odd number of 1 bits. Where the flag is seldom out of
  // step, a test that holds spares the next instruction the wait for a PSW
  // store.
  const uint8_t parity = static_cast<uint8_t>(__builtin_parity(a));
  if constexpr (writesAccumulator(opcode)) {
    d[sfr::PSW] = static_cast<uint8_t>((d[sfr::PSW] & ~kParity) | parity);
  } else if ((d[sfr::PSW] & kParity) != parity) [[unlikely]] {
    d[sfr::PSW] ^= kParity;
  }
  if constexpr (hooks && firstUse == DirectUse::kRead) {
    if (pinsRead >= 0 && !(opcode == 0x85 && o2 == o1)) [[unlikely]] chipPortReadDone(peripheralByte);
  }
  if constexpr (hooks && firstUse == DirectUse::kWrite) {
    if (touchesPeripheral) [[unlikely]] chipAfterWrite(peripheralByte, now + info.cycles);
  }
  if constexpr (hooks && opcode == 0x85) {
    if (kPeripheralSfr(o2)) [[unlikely]] chipAfterWrite(o2, now + info.cycles);
  }
  branchTaken = flow.jumped;
  return flow.pc;
}

// One instruction on its own, with the PC and the time in the target state.
template <uint8_t opcode, bool workMode>
void executeOpcode() {
  target.pc = instructionBody<opcode, workMode>(target.pc);
  advanceTime(opcodeTable[opcode].cycles);
}

// The same in a chip model: the peripherals are brought in around it, and
// an event that falls due in it is served at its end.
template <uint8_t opcode, bool workMode>
void executeChipOpcode() {
  chipEnterRun(target.machineCycles);
  if (chipHalted()) {
    const ChipStep step = simulator_detail::chipHaltedStep(target.pc, target.machineCycles);
    target.pc = step.pc;
    advanceTime(static_cast<int>(step.cycles));
  } else {
    target.pc = instructionBody<opcode, workMode, true>(target.pc, target.machineCycles);
    advanceTime(opcodeTable[opcode].cycles);
    if (target.machineCycles >= chipNextEvent) {
      const ChipStep step = chipService(target.pc, target.machineCycles);
      target.pc = step.pc;
      advanceTime(static_cast<int>(step.cycles));
    }
  }
  chipLeaveRun(target.machineCycles);
}

using simulator_detail::RunStep;

template <uint8_t opcode>
RunStep executeInRun(uint16_t pc) {
  return {instructionBody<opcode, false>(pc), opcodeTable[opcode].cycles};
}

template <uint8_t opcode>
[[gnu::noinline]] RunStep executeChipInRunWithHooks(uint16_t pc, uint64_t now) {
  return {instructionBody<opcode, false, true, true>(pc, now), opcodeTable[opcode].cycles};
}

// Most instructions of a run reach no peripheral SFR, or only read one that
// nothing needs to bring up: they run a body without the hooks, which calls
// nothing and so saves no registers. The rest take the body with them.
template <uint8_t opcode>
RunStep executeChipInRun(uint16_t pc, uint64_t now) {
  constexpr DirectUse use = firstOperandUse(opcode);
  constexpr uint8_t cycles = opcodeTable[opcode].cycles;
  if constexpr (use != DirectUse::kNone) {
    const uint8_t o1 = target.codeMemory[static_cast<uint16_t>(pc + 1)];
    const uint8_t address = firstOperandIsBit(opcode) ? bitByteAddress(o1) : o1;
    bool withHooks = kPeripheralSfr(address) && (use == DirectUse::kWrite || chipReadNeedsHook(address, now + cycles));
    if constexpr (opcode == 0x85) withHooks = withHooks || kPeripheralSfr(target.codeMemory[static_cast<uint16_t>(pc + 2)]);
    if (withHooks) [[unlikely]] return executeChipInRunWithHooks<opcode>(pc, now);
  }
  return {instructionBody<opcode, false, true, false>(pc, now), cycles};
}

using simulator_detail::Executor;
using simulator_detail::RunExecutor;
using simulator_detail::ChipRunExecutor;

template <bool workMode, size_t... opcodes>
constexpr std::array<Executor, 256> buildExecutors(std::index_sequence<opcodes...>) {
  return {&executeOpcode<static_cast<uint8_t>(opcodes), workMode>...};
}

template <bool workMode, size_t... opcodes>
constexpr std::array<Executor, 256> buildChipExecutors(std::index_sequence<opcodes...>) {
  return {&executeChipOpcode<static_cast<uint8_t>(opcodes), workMode>...};
}

template <size_t... opcodes>
constexpr std::array<RunExecutor, 256> buildRunExecutors(std::index_sequence<opcodes...>) {
  return {&executeInRun<static_cast<uint8_t>(opcodes)>...};
}

template <size_t... opcodes>
constexpr std::array<ChipRunExecutor, 256> buildChipRunExecutors(std::index_sequence<opcodes...>) {
  return {&executeChipInRun<static_cast<uint8_t>(opcodes)>...};
}

}  // namespace

constinit const std::array<Executor, 256> simulator_detail::demoExecutors =
    buildExecutors<false>(std::make_index_sequence<256>());
constinit const std::array<Executor, 256> simulator_detail::workExecutors =
    buildExecutors<true>(std::make_index_sequence<256>());

constinit const std::array<RunExecutor, 256> simulator_detail::runExecutors =
    buildRunExecutors(std::make_index_sequence<256>());

constinit const std::array<Executor, 256> simulator_detail::chipDemoExecutors =
    buildChipExecutors<false>(std::make_index_sequence<256>());
constinit const std::array<Executor, 256> simulator_detail::chipWorkExecutors =
    buildChipExecutors<true>(std::make_index_sequence<256>());
constinit const std::array<ChipRunExecutor, 256> simulator_detail::chipRunExecutors =
    buildChipRunExecutors(std::make_index_sequence<256>());

void addMachineCycles(unsigned cycles) { advanceTime(static_cast<int>(cycles)); }

// The cycles are summed and carried into the time once at the end, which
// gives the same time as carrying after every instruction.
DemoRun runDemoInstructions(uint16_t stopAddress, uint32_t limit) {
  return runDemoInstructions(stopAddress, limit, [](uint16_t, uint16_t) { return false; });
}
