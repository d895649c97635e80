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

// The 256 slots of the opcode map, named by their opcode in hex. The body
// below switches over them without a default, and a slot left without a
// case stops the build ("enumeration value 'x..' not handled"); a slot given
// twice does so as a duplicate case.
#define SLOT_ROW(row)                                                                       \
  x##row##0, x##row##1, x##row##2, x##row##3, x##row##4, x##row##5, x##row##6, x##row##7, \
  x##row##8, x##row##9, x##row##A, x##row##B, x##row##C, x##row##D, x##row##E, x##row##F
enum class OpcodeSlot : uint8_t {
  SLOT_ROW(0), SLOT_ROW(1), SLOT_ROW(2), SLOT_ROW(3), SLOT_ROW(4), SLOT_ROW(5), SLOT_ROW(6), SLOT_ROW(7),
  SLOT_ROW(8), SLOT_ROW(9), SLOT_ROW(A), SLOT_ROW(B), SLOT_ROW(C), SLOT_ROW(D), SLOT_ROW(E), SLOT_ROW(F),
};
#undef SLOT_ROW
static_assert(static_cast<int>(OpcodeSlot::xFF) == 0xFF);

#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"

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

  using enum OpcodeSlot;
  switch (static_cast<OpcodeSlot>(opcode)) {
    // Absolute jumps and calls inside the 2-KB page of the next instruction.
    case x01: case x21: case x41: case x61: case x81: case xA1: case xC1: case xE1: /* AJMP addr11 */
      flow.jumpTo(static_cast<uint16_t>((next & 0xF800) | (opcode >> 5) << 8 | o1));
      break;
    case x11: case x31: case x51: case x71: case x91: case xB1: case xD1: case xF1: /* ACALL addr11 */
      flow.call(static_cast<uint16_t>((next & 0xF800) | (opcode >> 5) << 8 | o1));
      break;

    // The register and indirect columns.
    case x06 ... x0F: /* INC @Ri, INC Rn */ ++reg(); break;
    case x16 ... x1F: /* DEC @Ri, DEC Rn */ --reg(); break;
    case x26 ... x2F: /* ADD A,@Ri, ADD A,Rn */ add(reg(), 0); break;
    case x36 ... x3F: /* ADDC A,@Ri, ADDC A,Rn */ add(reg(), carry()); break;
    case x46 ... x4F: /* ORL A,@Ri, ORL A,Rn */ a |= reg(); break;
    case x56 ... x5F: /* ANL A,@Ri, ANL A,Rn */ a &= reg(); break;
    case x66 ... x6F: /* XRL A,@Ri, XRL A,Rn */ a ^= reg(); break;
    case x76 ... x7F: /* MOV @Ri,#data, MOV Rn,#data */ reg() = o1; break;
    case x86 ... x8F: /* MOV direct,@Ri, MOV direct,Rn */ d[o1] = reg(); break;
    case x96 ... x9F: /* SUBB A,@Ri, SUBB A,Rn */ subtractWithBorrow(reg()); break;
    case xA6 ... xAF: /* MOV @Ri,direct, MOV Rn,direct */ reg() = d[o1]; break;
    case xB6 ... xBF: /* CJNE @Ri,#data,rel, CJNE Rn,#data,rel */ flow.compareAndJump(reg(), o1, o2); break;
    case xC6 ... xCF: /* XCH A,@Ri, XCH A,Rn */ { uint8_t& r = reg(); const uint8_t t = r; r = a; a = t; } break;
    case xD6: case xD7: /* XCHD A,@Ri */ {
      uint8_t& r = reg();
      const uint8_t t = r;
      r = static_cast<uint8_t>((r & 0xF0) | (a & 0x0F));
      a = static_cast<uint8_t>((a & 0xF0) | (t & 0x0F));
    } break;
    case xD8 ... xDF: /* DJNZ Rn,rel */ { uint8_t& r = reg(); --r; flow.jumpRelativeIf(r != 0, o1); } break;
    case xE6 ... xEF: /* MOV A,@Ri, MOV A,Rn */ a = reg(); break;
    case xF6 ... xFF: /* MOV @Ri,A, MOV Rn,A */ reg() = a; break;

    // Single opcodes, in the order of the opcode map.
    case x00: /* NOP */ break;
    case x02: /* LJMP addr16 */ flow.jumpTo(static_cast<uint16_t>(o1 << 8 | o2)); break;
    case x03: /* RR A */ a = static_cast<uint8_t>(a >> 1 | a << 7); break;
    case x04: /* INC A */ ++a; break;
    case x05: /* INC direct */ ++d[o1]; break;
    case x10: /* JBC bit,rel */
      if (readBit(o1)) {
        writeBit(o1, false);
        flow.jumpRelativeIf(true, o2);
      }
      break;
    case x12: /* LCALL addr16 */ flow.call(static_cast<uint16_t>(o1 << 8 | o2)); break;
    case x13: /* RRC A */ {
      const bool out = a & 1;
      a = static_cast<uint8_t>(a >> 1 | (carry() ? 0x80 : 0));
      setCarry(out);
    } break;
    case x14: /* DEC A */ --a; break;
    case x15: /* DEC direct */ --d[o1]; break;
    case x20: /* JB bit,rel */ flow.jumpRelativeIf(readBit(o1), o2); break;
    case x22: /* RET */
    case x32: /* RETI */ {  // in the core model RETI acts as RET: no interrupt is ever in service
      const uint8_t high = pop<chipModel>();
      const uint8_t low = pop<chipModel>();
      flow.jumpTo(static_cast<uint16_t>(high << 8 | low));
      if constexpr (chipModel && opcode == 0x32) chipReturnFromInterrupt(now + info.cycles);
    } break;
    case x23: /* RL A */ a = static_cast<uint8_t>(a << 1 | a >> 7); break;
    case x24: /* ADD A,#data */ add(o1, 0); break;
    case x25: /* ADD A,direct */ add(d[o1], 0); break;
    case x30: /* JNB bit,rel */ flow.jumpRelativeIf(!readBit(o1), o2); break;
    case x33: /* RLC A */ {
      const bool out = a & 0x80;
      a = static_cast<uint8_t>(a << 1 | (carry() ? 1 : 0));
      setCarry(out);
    } break;
    case x34: /* ADDC A,#data */ add(o1, carry()); break;
    case x35: /* ADDC A,direct */ add(d[o1], carry()); break;
    case x40: /* JC rel */ flow.jumpRelativeIf(carry(), o1); break;
    case x42: /* ORL direct,A */ d[o1] |= a; break;
    case x43: /* ORL direct,#data */ d[o1] |= o2; break;
    case x44: /* ORL A,#data */ a |= o1; break;
    case x45: /* ORL A,direct */ a |= d[o1]; break;
    case x50: /* JNC rel */ flow.jumpRelativeIf(!carry(), o1); break;
    case x52: /* ANL direct,A */ d[o1] &= a; break;
    case x53: /* ANL direct,#data */ d[o1] &= o2; break;
    case x54: /* ANL A,#data */ a &= o1; break;
    case x55: /* ANL A,direct */ a &= d[o1]; break;
    case x60: /* JZ rel */ flow.jumpRelativeIf(a == 0, o1); break;
    case x62: /* XRL direct,A */ d[o1] ^= a; break;
    case x63: /* XRL direct,#data */ d[o1] ^= o2; break;
    case x64: /* XRL A,#data */ a ^= o1; break;
    case x65: /* XRL A,direct */ a ^= d[o1]; break;
    case x70: /* JNZ rel */ flow.jumpRelativeIf(a != 0, o1); break;
    case x72: /* ORL C,bit */ if (readBit(o1)) setCarry(true); break;
    case x73: /* JMP @A+DPTR */ flow.jumpTo(static_cast<uint16_t>(a + dptr())); break;
    case x74: /* MOV A,#data */ a = o1; break;
    case x75: /* MOV direct,#data */ d[o1] = o2; break;
    case x80: /* SJMP rel */ flow.jumpRelativeIf(true, o1); break;
    case x82: /* ANL C,bit */ if (!readBit(o1)) setCarry(false); break;
    case x83: /* MOVC A,@A+PC */ a = readCodeByte<workMode>(static_cast<uint16_t>(a + next)); break;
    case x84: /* DIV AB */ {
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
    case x85: /* MOV direct,direct */ d[o2] = d[o1]; break;  // source first, destination second
    case x90: /* MOV DPTR,#data16 */
      d[sfr::DPH] = o1;
      d[sfr::DPL] = o2;
      break;
    case x92: /* MOV bit,C */ writeBit(o1, carry()); break;
    case x93: /* MOVC A,@A+DPTR */ a = readCodeByte<workMode>(static_cast<uint16_t>(a + dptr())); break;
    case x94: /* SUBB A,#data */ subtractWithBorrow(o1); break;
    case x95: /* SUBB A,direct */ subtractWithBorrow(d[o1]); break;
    case xA0: /* ORL C,/bit */ if (!readBit(o1)) setCarry(true); break;
    case xA2: /* MOV C,bit */ setCarry(readBit(o1)); break;
    case xA3: /* INC DPTR */
      if (++d[sfr::DPL] == 0) ++d[sfr::DPH];
      break;
    case xA4: /* MUL AB */ {
      uint8_t& b = d[sfr::B];
      uint8_t& psw = d[sfr::PSW];
      const unsigned product = static_cast<unsigned>(a) * b;
      a = static_cast<uint8_t>(product);
      b = static_cast<uint8_t>(product >> 8);
      psw = static_cast<uint8_t>(psw & ~(kCarry | kOverflow));
      if (b != 0) psw |= kOverflow;
    } break;
    case xA5: /* undefined */ break;  // one byte, one cycle, no effect
    case xB0: /* ANL C,/bit */ if (readBit(o1)) setCarry(false); break;
    case xB2: /* CPL bit */ d[bitByteAddress(o1)] ^= static_cast<uint8_t>(1 << (o1 & 7)); break;
    case xB3: /* CPL C */ setCarry(!carry()); break;
    case xB4: /* CJNE A,#data,rel */ flow.compareAndJump(a, o1, o2); break;
    case xB5: /* CJNE A,direct,rel */ flow.compareAndJump(a, d[o1], o2); break;
    case xC0: /* PUSH direct */ {
      uint8_t& sp = d[sfr::SP];
      ++sp;
      indirect<chipModel>(sp) = d[o1];
    } break;
    case xC2: /* CLR bit */ writeBit(o1, false); break;
    case xC3: /* CLR C */ setCarry(false); break;
    case xC4: /* SWAP A */ a = static_cast<uint8_t>(a << 4 | a >> 4); break;
    case xC5: /* XCH A,direct */ { const uint8_t t = d[o1]; d[o1] = a; a = t; } break;
    case xD0: /* POP direct */ {
      // The popped byte is stored before SP goes down, so POP SP ends one
      // below the byte popped.
      uint8_t& sp = d[sfr::SP];
      d[o1] = indirect<chipModel>(sp);
      --sp;
    } break;
    case xD2: /* SETB bit */ writeBit(o1, true); break;
    case xD3: /* SETB C */ setCarry(true); break;
    case xD4: /* DA A */ {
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
    case xD5: /* DJNZ direct,rel */ --d[o1]; flow.jumpRelativeIf(d[o1] != 0, o2); break;
    case xE0: /* MOVX A,@DPTR */ a = readExternal<workMode>(dptr(), false); break;
    case xE2: case xE3: /* MOVX A,@Ri */
      a = readExternal<workMode>(static_cast<uint16_t>(d[sfr::P2] << 8 | d[ri()]), true); break;
    case xE4: /* CLR A */ a = 0; break;
    case xE5: /* MOV A,direct */ a = d[o1]; break;
    case xF0: /* MOVX @DPTR,A */ writeExternal<workMode>(dptr(), a); break;
    case xF2: case xF3: /* MOVX @Ri,A */
      writeExternal<workMode>(static_cast<uint16_t>(d[sfr::P2] << 8 | d[ri()]), a); break;
    case xF4: /* CPL A */ a = static_cast<uint8_t>(~a); break;
    case xF5: /* MOV direct,A */ d[o1] = a; break;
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

#pragma GCC diagnostic pop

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
