#include "exec/watchpoints.h"

#include <array>
#include <cstring>
#include <utility>

#include "console/output.h"
#include "exec/chip.h"
#include "exec/opcodes.h"
#include "target/target.h"

WatchList watchList;
watch_detail::WatchPlan watch_detail::plan;

namespace {

using watch_detail::plan;

WatchHit hit;

// The byte that stopped the run, to read its new value after the
// instruction.
AccessSpace hitSpace;
uint16_t hitByte;
uint8_t hitMask;

// How an access's address is found: fixed by the opcode (ACC, B, PSW, SP,
// DPL, DPH, P2), a register of the active bank, or from an operand or a
// pointer (the byte of an operand, @Ri, the stack, @DPTR, @A+PC...).
enum class AddressKind : uint8_t { kFixed, kRegister, kBit, kVariable };

struct Access {
  AccessSpace space;
  AddressKind kind;
  uint16_t address;
  uint8_t mask;  // the bits of the byte (FFh: the whole byte)
  bool read;
  bool write;
};

constexpr int kMaxAccesses = 8;

struct AccessList {
  Access items[kMaxAccesses];
  int count = 0;
  void add(const Access& access) {
    if (count < kMaxAccesses) items[count++] = access;
  }
};

constexpr uint8_t kCarryMask = 0x80;
constexpr uint8_t kArithmeticFlags = 0xC4;  // CY, AC, OV
constexpr uint8_t kMulDivFlags = 0x84;      // CY, OV

uint8_t bitByte(uint8_t bit) {
  return bit < 0x80 ? static_cast<uint8_t>(0x20 + (bit >> 3)) : static_cast<uint8_t>(bit & 0xF8);
}

// Every access of the instruction at pc, worked out from the state before
// it runs. Parity follows A by itself and the bank bits of PSW are read by
// every register operand: neither counts as an access of PSW here.
// probing: for the plan, every indirect access counts as one of the direct
// space, whatever the pointer holds now.
// Inline: with the opcode a constant, the per-opcode checkers below fold it
// to the few accesses of that opcode.
// visit(Access) is called for each access, in the order listed.
template <typename Visit>
[[gnu::always_inline]] inline void visitAccesses(uint16_t pc, uint8_t opcode, uint8_t o1, uint8_t o2, Visit&& visit,
                                                 bool probing = false) {
  const uint8_t* d = target.directSpace;
  auto add = [&](AccessSpace space, AddressKind kind, uint16_t address, uint8_t mask, bool read, bool write) {
    visit(Access{space, kind, address, mask, read, write});
  };
  const uint8_t bank = d[sfr::PSW] & 0x18;
  using S = AccessSpace;
  using K = AddressKind;

  auto direct = [&](uint8_t address, bool read, bool write) {
    add(S::kDirect, K::kVariable, address, 0xFF, read, write);
  };
  auto fixed = [&](uint8_t address, bool read, bool write, uint8_t mask = 0xFF) {
    add(S::kDirect, K::kFixed, address, mask, read, write);
  };
  auto acc = [&](bool read, bool write) { fixed(sfr::ACC, read, write); };
  auto carry = [&](bool read, bool write) { fixed(sfr::PSW, read, write, kCarryMask); };
  auto bit = [&](uint8_t b, bool read, bool write) {
    add(S::kDirect, K::kBit, bitByte(b), static_cast<uint8_t>(1 << (b & 7)), read, write);
  };
  auto reg = [&](int n, bool read, bool write) {
    add(S::kDirect, K::kRegister, static_cast<uint16_t>(bank + n), 0xFF, read, write);
  };
  // The byte an indirect address reaches: RAM below 80h; above, the SFR
  // bytes in the core model, the upper RAM of the 8052, nothing on the 8051.
  auto indirect = [&](uint8_t address, bool read, bool write) {
    if (probing || address < 0x80 || chip.model == ChipModel::kCore)
      add(S::kDirect, K::kVariable, address, 0xFF, read, write);
    else if (chip.model == ChipModel::k8052)
      add(S::kUpper, K::kVariable, address & 0x7F, 0xFF, read, write);
  };
  // @Ri: R0 or R1 is read, then the byte it points at.
  auto atRi = [&](bool read, bool write) {
    const int i = opcode & 1;
    reg(i, true, false);
    indirect(d[bank + i], read, write);
  };
  // The register and indirect columns (x6h-xFh): the operand.
  auto columnOperand = [&](bool read, bool write) {
    if (opcode & 0x08)
      reg(opcode & 7, read, write);
    else
      atRi(read, write);
  };
  const uint8_t sp = d[sfr::SP];
  auto pushes = [&](int bytes) {
    fixed(sfr::SP, true, true);
    for (int k = 1; k <= bytes; ++k) indirect(static_cast<uint8_t>(sp + k), false, true);
  };
  auto pops = [&](int bytes) {
    fixed(sfr::SP, true, true);
    for (int k = 0; k < bytes; ++k) indirect(static_cast<uint8_t>(sp - k), true, false);
  };
  auto dptr = [&](bool write) {
    fixed(sfr::DPL, true, write);
    fixed(sfr::DPH, true, write);
  };
  const uint16_t dptrValue = static_cast<uint16_t>(d[sfr::DPH] << 8 | d[sfr::DPL]);
  const int column = opcode & 0x0F;
  const int row = opcode >> 4;

  if ((opcode & 0x1F) == 0x01) return;  // AJMP
  if ((opcode & 0x1F) == 0x11) {        // ACALL
    pushes(2);
    return;
  }
  // The arithmetic and logic rows share their columns: 4 #data, 5 direct,
  // 6-F the register and indirect operands, all with A as destination.
  if (column >= 4 && (row == 0x2 || row == 0x3 || row == 0x4 || row == 0x5 || row == 0x6 || row == 0x9)) {
    acc(true, true);
    if (row == 0x2 || row == 0x3 || row == 0x9) fixed(sfr::PSW, row != 0x2, true, kArithmeticFlags);
    if (column == 5) direct(o1, true, false);
    if (column >= 6) columnOperand(true, false);
    return;
  }
  if (column >= 6) {
    switch (row) {
      case 0x0: case 0x1: columnOperand(true, true); return;          // INC, DEC
      case 0x7: columnOperand(false, true); return;                   // MOV op,#data
      case 0x8: columnOperand(true, false); direct(o1, false, true); return;  // MOV dir,op
      case 0xA: direct(o1, true, false); columnOperand(false, true); return;  // MOV op,dir
      case 0xB: columnOperand(true, false); carry(false, true); return;        // CJNE op,#,rel
      case 0xC: acc(true, true); columnOperand(true, true); return;           // XCH
      case 0xD:
        if (column < 8) {  // XCHD
          acc(true, true);
          columnOperand(true, true);
        } else {           // DJNZ Rn
          columnOperand(true, true);
        }
        return;
      case 0xE: columnOperand(true, false); acc(false, true); return;  // MOV A,op
      case 0xF: acc(true, false); columnOperand(false, true); return;  // MOV op,A
      default: break;
    }
  }
  switch (opcode) {
    case 0x02: case 0x80: case 0x00: case 0xA5: return;  // LJMP, SJMP, NOP, reserved
    case 0x12: pushes(2); return;
    case 0x22: case 0x32: pops(2); return;
    case 0x03: case 0x23: case 0x04: case 0x14: case 0xC4: case 0xF4: acc(true, true); return;
    case 0x13: case 0x33: acc(true, true); carry(true, true); return;
    case 0xD4: acc(true, true); fixed(sfr::PSW, true, true, kCarryMask | 0x40); return;  // DA
    case 0xE4: case 0x74: acc(false, true); return;
    case 0x05: case 0x15: direct(o1, true, true); return;
    case 0x10: bit(o1, true, true); return;
    case 0x20: case 0x30: bit(o1, true, false); return;
    case 0x40: case 0x50: carry(true, false); return;
    case 0x60: case 0x70: acc(true, false); return;
    case 0x42: case 0x52: case 0x62: direct(o1, true, true); acc(true, false); return;
    case 0x43: case 0x53: case 0x63: direct(o1, true, true); return;
    case 0x72: case 0x82: case 0xA0: case 0xB0: bit(o1, true, false); carry(true, true); return;
    case 0x73: acc(true, false); dptr(false); return;
    case 0x75: direct(o1, false, true); return;
    case 0x83:
      acc(true, true);
      add(S::kCode, K::kVariable, static_cast<uint16_t>(d[sfr::ACC] + pc + 1), 0xFF, true, false);
      return;
    case 0x93:
      acc(true, true);
      dptr(false);
      add(S::kCode, K::kVariable, static_cast<uint16_t>(d[sfr::ACC] + dptrValue), 0xFF, true, false);
      return;
    case 0x84: case 0xA4: acc(true, true); fixed(sfr::B, true, true); fixed(sfr::PSW, false, true, kMulDivFlags); return;
    case 0x85: direct(o1, true, false); direct(o2, false, true); return;
    case 0x90: dptr(true); return;
    case 0x92: carry(true, false); bit(o1, false, true); return;
    case 0xA2: bit(o1, true, false); carry(false, true); return;
    case 0xA3: dptr(true); return;
    case 0xB2: bit(o1, true, true); return;
    case 0xB3: carry(true, true); return;
    case 0xC2: case 0xD2: bit(o1, false, true); return;
    case 0xC3: case 0xD3: carry(false, true); return;
    case 0xB4: acc(true, false); carry(false, true); return;
    case 0xB5: acc(true, false); direct(o1, true, false); carry(false, true); return;
    case 0xC0: direct(o1, true, false); pushes(1); return;
    case 0xD0: pops(1); direct(o1, false, true); return;
    case 0xC5: acc(true, true); direct(o1, true, true); return;
    case 0xD5: direct(o1, true, true); return;
    case 0xE0:
      dptr(false);
      add(S::kXdata, K::kVariable, dptrValue, 0xFF, true, false);
      acc(false, true);
      return;
    case 0xE2: case 0xE3:
      reg(opcode & 1, true, false);
      fixed(sfr::P2, true, false);
      add(S::kXdata, K::kVariable, static_cast<uint16_t>(d[sfr::P2] << 8 | d[bank + (opcode & 1)]), 0xFF, true,
               false);
      acc(false, true);
      return;
    case 0xE5: direct(o1, true, false); acc(false, true); return;
    case 0xF0:
      dptr(false);
      acc(true, false);
      add(S::kXdata, K::kVariable, dptrValue, 0xFF, false, true);
      return;
    case 0xF2: case 0xF3:
      reg(opcode & 1, true, false);
      fixed(sfr::P2, true, false);
      acc(true, false);
      add(S::kXdata, K::kVariable, static_cast<uint16_t>(d[sfr::P2] << 8 | d[bank + (opcode & 1)]), 0xFF, false,
               true);
      return;
    case 0xF5: acc(true, false); direct(o1, false, true); return;
    default: return;
  }
}

[[gnu::always_inline]] inline uint8_t watchedBits(const Access& a, bool forWrite) {
  switch (a.space) {
    case AccessSpace::kDirect: return forWrite ? plan.directWrite[a.address] : plan.directRead[a.address];
    case AccessSpace::kUpper: return forWrite ? plan.upperWrite[a.address] : plan.upperRead[a.address];
    case AccessSpace::kXdata:
      return (forWrite ? plan.xdataWrite[a.address] : plan.xdataRead[a.address]) ? 0xFF : 0;
    case AccessSpace::kCode: return forWrite ? 0 : (plan.codeRead[a.address] ? 0xFF : 0);
  }
  return 0;
}

uint8_t byteAt(AccessSpace space, uint16_t address) {
  switch (space) {
    case AccessSpace::kDirect: return target.directSpace[address & 0xFF];
    case AccessSpace::kUpper: return chip.upperRam[address & 0x7F];
    case AccessSpace::kXdata: return target.dataMemory[address];
    case AccessSpace::kCode: return target.codeMemory[address];
  }
  return 0;
}

// The watch of the list that covers the byte and bits of an access.
int watchIndexFor(const Access& a, bool write, uint8_t bits, uint16_t& shownAddress, bool& isBit) {
  for (int i = 0; i < watchList.count; ++i) {
    const Watchpoint& w = watchList.entries[i];
    if (!(w.access & (write ? watchaccess::kWrite : watchaccess::kRead))) continue;
    isBit = false;
    shownAddress = a.address;
    switch (w.space) {
      case WatchSpace::kIram:
        if (a.space == AccessSpace::kDirect && a.address < 0x80 && a.address >= w.first && a.address <= w.last)
          return i;
        if (a.space == AccessSpace::kUpper && a.address + 0x80 >= w.first && a.address + 0x80 <= w.last) {
          shownAddress = static_cast<uint16_t>(a.address + 0x80);
          return i;
        }
        break;
      case WatchSpace::kSfr:
        if (a.space == AccessSpace::kDirect && a.address >= 0x80 && a.address >= w.first && a.address <= w.last)
          return i;
        break;
      case WatchSpace::kBit:
        if (a.space != AccessSpace::kDirect) break;
        for (uint16_t b = w.first; b <= w.last; ++b) {
          if (bitByte(static_cast<uint8_t>(b)) == a.address && (bits & (1 << (b & 7)))) {
            isBit = true;
            shownAddress = b;
            return i;
          }
        }
        break;
      case WatchSpace::kXram:
        if (a.space == AccessSpace::kXdata && a.address >= w.first && a.address <= w.last) return i;
        break;
      case WatchSpace::kCode:
        if (a.space == AccessSpace::kCode && a.address >= w.first && a.address <= w.last) return i;
        break;
    }
  }
  return -1;
}

// Whether the access can reach a watched byte whatever the state: fixed
// addresses are looked up, a register in any bank, a variable one by any
// watch in its space.
bool mayReachWatch(const Access& a, const bool spaceWatched[4], const bool registersWatched,
                   const bool bitBytesWatched) {
  switch (a.kind) {
    case AddressKind::kFixed:
      return (a.read && (plan.directRead[a.address] & a.mask)) || (a.write && (plan.directWrite[a.address] & a.mask));
    case AddressKind::kRegister: return registersWatched;
    case AddressKind::kBit: return bitBytesWatched;
    case AddressKind::kVariable:
      // An indirect access may land in the upper RAM as well.
      return spaceWatched[static_cast<int>(a.space)] ||
             (a.space == AccessSpace::kDirect && spaceWatched[static_cast<int>(AccessSpace::kUpper)]);
  }
  return false;
}

// The first look, one function per opcode: does any access of the
// instruction reach a watched bit? Only then is the hit worked out.
template <uint8_t opcode>
bool touchesWatch(uint16_t pc) {
  const uint8_t* code = target.codeMemory;
  bool touched = false;
  visitAccesses(pc, opcode, code[static_cast<uint16_t>(pc + 1)], code[static_cast<uint16_t>(pc + 2)],
                [&touched](const Access& a) {
                  touched |= (a.read && (watchedBits(a, false) & a.mask)) || (a.write && (watchedBits(a, true) & a.mask));
                });
  return touched && watch_detail::instructionTouchesWatch(pc);
}

template <size_t... opcodes>
constexpr std::array<bool (*)(uint16_t), 256> buildCheckers(std::index_sequence<opcodes...>) {
  return {&touchesWatch<static_cast<uint8_t>(opcodes)>...};
}

}  // namespace

constinit const std::array<bool (*)(uint16_t), 256> watch_detail::checkers =
    buildCheckers(std::make_index_sequence<256>());

bool watch_detail::instructionTouchesWatch(uint16_t pc) {
  AccessList list;
  const uint8_t* code = target.codeMemory;
  visitAccesses(pc, code[pc], code[static_cast<uint16_t>(pc + 1)], code[static_cast<uint16_t>(pc + 2)],
                [&list](const Access& a) { list.add(a); });
  for (int k = 0; k < list.count; ++k) {
    const Access& a = list.items[k];
    // A write is reported before a read of the same instruction.
    for (bool write : {true, false}) {
      if (!(write ? a.write : a.read)) continue;
      const uint8_t bits = watchedBits(a, write) & a.mask;
      if (!bits) continue;
      uint16_t shown = 0;
      bool isBit = false;
      const int index = watchIndexFor(a, write, bits, shown, isBit);
      if (index < 0) continue;
      hit.index = index;
      hit.pc = pc;
      hit.write = write;
      hit.bit = isBit;
      hit.space = watchList.entries[index].space;
      hit.address = shown;
      hitSpace = a.space;
      hitByte = a.address;
      hitMask = isBit ? static_cast<uint8_t>(1 << (shown & 7)) : 0xFF;
      const uint8_t value = byteAt(hitSpace, hitByte);
      hit.oldValue = isBit ? ((value & hitMask) ? 1 : 0) : value;
      hit.newValue = hit.oldValue;
      return true;
    }
  }
  return false;
}

void watchRereadOldValue() {
  const uint8_t value = byteAt(hitSpace, hitByte);
  hit.oldValue = hit.bit ? ((value & hitMask) ? 1 : 0) : value;
  hit.newValue = hit.oldValue;
}

void watchAfter() {
  const uint8_t value = byteAt(hitSpace, hitByte);
  hit.newValue = hit.bit ? ((value & hitMask) ? 1 : 0) : value;
}

const WatchHit& lastWatchHit() { return hit; }

namespace {

const char* spaceName(WatchSpace space) {
  switch (space) {
    case WatchSpace::kIram: return "IRAM";
    case WatchSpace::kSfr: return "SFR";
    case WatchSpace::kBit: return "BIT";
    case WatchSpace::kXram: return "XRAM";
    case WatchSpace::kCode: return "CODE";
  }
  return "";
}

std::string addressText(WatchSpace space, uint16_t address) {
  const bool wide = space == WatchSpace::kXram || space == WatchSpace::kCode;
  return (wide ? hexWordText(address) : hexByteText(static_cast<uint8_t>(address))) + "H";
}

std::string valueText(const WatchHit& h, uint8_t value) {
  return h.bit ? std::string(1, static_cast<char>('0' + value)) : hexByteText(value) + "H";
}

}  // namespace

std::string watchHitText(const WatchHit& h) {
  std::string text = "Watch " + std::to_string(h.index + 1) + ": " + hexWordText(h.pc) + "H " +
                     (h.write ? "writes " : "reads ") + spaceName(h.space) + " " + addressText(h.space, h.address) +
                     ": " + valueText(h, h.oldValue);
  if (h.write) text += " -> " + valueText(h, h.newValue);
  return text;
}

std::string watchpointText(const Watchpoint& w) {
  std::string text = std::string(spaceName(w.space)) + " " + addressText(w.space, w.first);
  if (w.last != w.first) text += " TO " + addressText(w.space, w.last);
  switch (w.access) {
    case watchaccess::kRead: text += " read"; break;
    case watchaccess::kWrite: text += " write"; break;
    default: text += " read/write"; break;
  }
  return text;
}

void rebuildWatchPlan() {
  std::memset(&plan, 0, sizeof plan);
  plan.any = watchList.count > 0;
  if (!plan.any) return;
  for (int i = 0; i < watchList.count; ++i) {
    const Watchpoint& w = watchList.entries[i];
    const bool read = w.access & watchaccess::kRead, write = w.access & watchaccess::kWrite;
    auto mark = [&](uint8_t* reads, uint8_t* writes, unsigned index, uint8_t bits) {
      if (read) reads[index] |= bits;
      if (write) writes[index] |= bits;
    };
    for (unsigned a = w.first; a <= w.last; ++a) {
      switch (w.space) {
        case WatchSpace::kIram:
          if (a < 0x80)
            mark(plan.directRead, plan.directWrite, a, 0xFF);
          else
            mark(plan.upperRead, plan.upperWrite, a & 0x7F, 0xFF);
          break;
        case WatchSpace::kSfr: mark(plan.directRead, plan.directWrite, a, 0xFF); break;
        case WatchSpace::kBit:
          mark(plan.directRead, plan.directWrite, bitByte(static_cast<uint8_t>(a)), static_cast<uint8_t>(1 << (a & 7)));
          break;
        case WatchSpace::kXram:
          if (read) plan.xdataRead[a] = true;
          if (write) plan.xdataWrite[a] = true;
          break;
        case WatchSpace::kCode: plan.codeRead[a] = true; break;
      }
    }
  }
  bool spaceWatched[4] = {};
  for (int a = 0; a < 256; ++a)
    if (plan.directRead[a] || plan.directWrite[a]) spaceWatched[0] = true;
  for (int a = 0; a < 128; ++a)
    if (plan.upperRead[a] || plan.upperWrite[a]) spaceWatched[1] = true;
  for (const Watchpoint& w : watchList.entries) {
    if (&w - watchList.entries >= watchList.count) break;
    if (w.space == WatchSpace::kXram) spaceWatched[2] = true;
    if (w.space == WatchSpace::kCode) spaceWatched[3] = true;
  }
  bool registersWatched = false, bitBytesWatched = false;
  for (int a = 0; a < 0x20; ++a)
    if (plan.directRead[a] || plan.directWrite[a]) registersWatched = true;
  // The bytes that hold bits: 20h-2Fh and the SFRs at multiples of 8.
  for (int a = 0; a < 256; ++a)
    if ((a >= 0x20 && a < 0x30) || (a >= 0x80 && (a & 7) == 0))
      if (plan.directRead[a] || plan.directWrite[a]) bitBytesWatched = true;
  // The kinds and spaces of an opcode's accesses do not depend on the
  // state, only their variable addresses do.
  for (int opcode = 0; opcode < 256; ++opcode) {
    AccessList list;
    visitAccesses(0, static_cast<uint8_t>(opcode), 0, 0, [&list](const Access& a) { list.add(a); }, true);
    for (int k = 0; k < list.count; ++k)
      if (mayReachWatch(list.items[k], spaceWatched, registersWatched, bitBytesWatched))
        plan.needsCheck[opcode] = true;
  }
}

void resetWatchpoints() {
  watchList = {};
  rebuildWatchPlan();
}
