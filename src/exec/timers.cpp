// The counts as arithmetic: a running timer's bytes at cycle S + n are its
// bytes at S advanced by n counts, and its next overflow is a subtraction
// away. Nothing here runs per instruction.
//
// Timing: an instruction acts on the timers as of the cycle it ends at; its
// own cycles are counted under the state it found. The count that overflows in machine
// cycle c sets the flag in that cycle: instructions from c + 1 on see it,
// and the request may be taken from c + 2 on (polled in the cycle after).
#include "exec/timers.h"

#include "exec/chip.h"
#include "exec/interrupts.h"
#include "exec/pins.h"
#include "exec/waveform.h"

namespace {

uint8_t& reg(uint8_t address) { return target.directSpace[address]; }

constexpr uint8_t kTr0 = 0x10, kTr1 = 0x40, kTf0 = 0x20, kTf1 = 0x80;
constexpr uint8_t kTr2 = 0x04, kTf2 = 0x80, kExf2 = 0x40, kRclk = 0x20, kTclk = 0x10, kExen2 = 0x08,
                  kCt2 = 0x02, kCpRl2 = 0x01;

// One counting unit: timer 0 or 1 in modes 0-2, or one half of timer 0 in
// mode 3.
enum class Width : uint8_t { k13, k16, k8Reload, k8 };
struct Unit {
  uint8_t low, high;  // the bytes it counts in (k8: low only)
  Width width;
};

[[gnu::always_inline]] inline unsigned timerMode(int timer) { return (reg(sfr::TMOD) >> (timer * 4)) & 3; }
bool counterMode(int timer) { return reg(sfr::TMOD) & (timer ? 0x40 : 0x04); }
bool gated(int timer) { return reg(sfr::TMOD) & (timer ? 0x80 : 0x08); }

[[gnu::always_inline]] inline Width widthOf(unsigned mode) {
  switch (mode) {
    case 0: return Width::k13;
    case 1: return Width::k16;
    default: return Width::k8Reload;
  }
}

[[gnu::always_inline]] inline uint32_t countOf(const Unit& u) {
  switch (u.width) {
    case Width::k13: return static_cast<uint32_t>(reg(u.high) << 5 | (reg(u.low) & 0x1F));
    case Width::k16: return static_cast<uint32_t>(reg(u.high) << 8 | reg(u.low));
    default: return reg(u.low);
  }
}

// Counts until the next overflow, 1 or more.
[[gnu::always_inline]] inline uint32_t countsToOverflow(const Unit& u) {
  switch (u.width) {
    case Width::k13: return 0x2000 - countOf(u);
    case Width::k16: return 0x10000 - countOf(u);
    default: return 0x100 - countOf(u);
  }
}

// Advances the unit by n counts; returns the overflows among them. The
// upper three bits of TL in mode 0 are left as they are.
[[gnu::always_inline]] inline uint64_t advance(const Unit& u, uint64_t n) {
  if (n == 0) return 0;
  const uint32_t first = countsToOverflow(u);
  switch (u.width) {
    case Width::k13: {
      const uint64_t v = countOf(u) + n;
      reg(u.high) = static_cast<uint8_t>(v >> 5);
      reg(u.low) = static_cast<uint8_t>((reg(u.low) & 0xE0) | (v & 0x1F));
      return v >> 13;
    }
    case Width::k16: {
      const uint64_t v = countOf(u) + n;
      reg(u.high) = static_cast<uint8_t>(v >> 8);
      reg(u.low) = static_cast<uint8_t>(v);
      return v >> 16;
    }
    case Width::k8: {
      const uint64_t v = countOf(u) + n;
      reg(u.low) = static_cast<uint8_t>(v);
      return v >> 8;
    }
    case Width::k8Reload: {
      if (n < first) {
        reg(u.low) = static_cast<uint8_t>(reg(u.low) + n);
        return 0;
      }
      const uint64_t period = 0x100u - reg(u.high);
      const uint64_t after = n - first;
      reg(u.low) = static_cast<uint8_t>(reg(u.high) + after % period);
      return 1 + after / period;
    }
  }
  return 0;
}

bool timer0Split() { return timerMode(0) == 3; }

// Whether each unit counts machine cycles now (pins: demo drive AND latch).
[[gnu::always_inline]] inline bool unit0Runs() {
  return (reg(sfr::TCON) & kTr0) && (!gated(0) || pinLevel(3, 2)) && !counterMode(0);
}
bool unit0HighRuns() { return timer0Split() && (reg(sfr::TCON) & kTr1); }
[[gnu::always_inline]] inline bool timer1Runs() {
  if (timerMode(1) == 3) return false;  // held
  // With timer 0 in mode 3, TR1 belongs to TH0 and timer 1 runs on.
  if (timer0Split()) return !counterMode(1);
  return (reg(sfr::TCON) & kTr1) && (!gated(1) || pinLevel(3, 3)) && !counterMode(1);
}

[[gnu::always_inline]] inline Unit unit0() {
  return timer0Split() ? Unit{sfr::TL0, sfr::TH0, Width::k8} : Unit{sfr::TL0, sfr::TH0, widthOf(timerMode(0))};
}
Unit unit0High() { return {sfr::TH0, sfr::TH0, Width::k8}; }
[[gnu::always_inline]] inline Unit unit1() { return {sfr::TL1, sfr::TH1, widthOf(timerMode(1))}; }

// Timer 2: a 16-bit count with reload or capture; as a baud-rate generator
// it counts every state, six to the machine cycle.
bool timer2Present() { return chip.model == ChipModel::k8052; }
bool timer2BaudMode() { return reg(chip_sfr::T2CON) & (kRclk | kTclk); }
bool timer2Runs() {
  const uint8_t t2con = reg(chip_sfr::T2CON);
  return timer2Present() && (t2con & kTr2) && !(t2con & kCt2);
}
unsigned timer2Rate() { return timer2BaudMode() ? 6 : 1; }
uint32_t timer2Count() { return static_cast<uint32_t>(reg(chip_sfr::TH2) << 8 | reg(chip_sfr::TL2)); }
bool timer2Reloads() { return timer2BaudMode() || !(reg(chip_sfr::T2CON) & kCpRl2); }
uint32_t timer2Reload() { return static_cast<uint32_t>(reg(chip_sfr::RCAP2H) << 8 | reg(chip_sfr::RCAP2L)); }

uint64_t advanceTimer2(uint64_t n) {
  if (n == 0) return 0;
  const uint32_t count = timer2Count();
  const uint64_t first = 0x10000u - count;
  uint32_t result;
  uint64_t overflows;
  if (n < first) {
    result = static_cast<uint32_t>(count + n);
    overflows = 0;
  } else if (timer2Reloads()) {
    const uint64_t period = 0x10000u - timer2Reload();
    const uint64_t after = n - first;
    result = static_cast<uint32_t>(timer2Reload() + after % period);
    overflows = 1 + after / period;
  } else {
    result = static_cast<uint32_t>((count + n) & 0xFFFF);
    overflows = (count + n) >> 16;
  }
  reg(chip_sfr::TL2) = static_cast<uint8_t>(result);
  reg(chip_sfr::TH2) = static_cast<uint8_t>(result >> 8);
  return overflows;
}

// The flag the overflow in cycle at - 1 sets, and its request.
void raiseFlag(uint8_t address, uint8_t mask, int source, uint64_t flaggedCycle) {
  if (!(reg(address) & mask)) {
    reg(address) |= mask;
    chip.requestReady[source] = flaggedCycle + 2;
  }
}

// Brings one unit that counts cycles from `from` up to `to`; `flag` is the
// TCON bit its overflow sets (0: none).
[[gnu::always_inline]] inline uint64_t syncUnit(const Unit& u, uint64_t from, uint64_t to, uint8_t flag, int source) {
  const uint64_t first = countsToOverflow(u);
  const uint64_t overflows = advance(u, to - from);
  if (overflows != 0 && flag != 0) raiseFlag(sfr::TCON, flag, source, from + first - 1);
  return overflows;
}

// A waveform recording watches count bytes: each unit whose bytes it
// watches notes what they do from `from` (where the counts stand) to now,
// before they are brought up (exec/waveform.h). A note that goes on the
// unit's last one, with nothing set or changed between, only lengthens it.
struct CountLayout {
  uint8_t low, high;  // high: 0 for none
  CountRule rule;
  bool runs;
  uint8_t rate = 1;
  uint16_t reload = 0;
};
CountRule ruleOf(Width width) {
  switch (width) {
    case Width::k13: return CountRule::k13Bit;
    case Width::k16: return CountRule::k16Bit;
    case Width::k8Reload: return CountRule::k8BitReload;
    default: return CountRule::k8Bit;
  }
}
CountLayout countLayout(int unit) {
  switch (unit) {
    case 0: {
      const Unit u = unit0();
      return {u.low, u.width == Width::k8 ? uint8_t{0} : u.high, ruleOf(u.width), unit0Runs()};
    }
    case 1: return {sfr::TH0, 0, CountRule::k8Bit, unit0HighRuns()};
    case 2: return {sfr::TL1, sfr::TH1, ruleOf(widthOf(timerMode(1))), timer1Runs()};
    default:
      return {chip_sfr::TL2, chip_sfr::TH2, timer2Reloads() ? CountRule::k16BitReload : CountRule::k16Bit,
              timer2Runs(), static_cast<uint8_t>(timer2Rate()), static_cast<uint16_t>(timer2Reload())};
  }
}
int countIndex(uint8_t address) {
  for (int i = 0; i < 6; ++i)
    if (kCountBytes[i] == address) return i;
  return -1;
}

void noteCounts(uint64_t from, uint64_t now) {
  for (int unit = 0; unit < kCountUnits; ++unit) {
    if (unit == 1 && !timer0Split()) continue;  // TH0 belongs to timer 0
    if (unit == 3 && !timer2Present()) continue;
    const CountLayout layout = countLayout(unit);
    const int low = countIndex(layout.low), high = layout.high ? countIndex(layout.high) : -1;
    const int8_t lowSlot = waveform.countSlot[low], highSlot = high >= 0 ? waveform.countSlot[high] : int8_t{-1};
    if (lowSlot < 0 && highSlot < 0) continue;
    const bool set = reg(layout.low) != waveform.notedCount[low] ||
                     (high >= 0 && reg(layout.high) != waveform.notedCount[high]);
    if (!layout.runs && !set) continue;
    const CountNote note{from,           layout.runs ? now : from, layout.reload, reg(layout.low),
                         layout.high ? reg(layout.high) : uint8_t{0}, lowSlot, highSlot, layout.rule,
                         layout.rate,    static_cast<uint8_t>(unit)};
    int32_t& running = waveform.runningNote[unit];
    if (layout.runs && !set && running >= 0) {
      CountNote& last = waveform.countNotes[running];
      if (last.to == from && last.rule == note.rule && last.rate == note.rate && last.reload == note.reload &&
          last.lowSlot == lowSlot && last.highSlot == highSlot) {
        last.to = now;
        continue;
      }
    }
    running = noteCount(note) && layout.runs ? static_cast<int32_t>(waveform.countNoteCount - 1) : -1;
  }
}

// The counts as they now stand, noted.
void countsNoted() {
  for (int i = 0; i < 6; ++i) waveform.notedCount[i] = reg(kCountBytes[i]);
}

}  // namespace

void startTimers(uint64_t now) { chip.timersSyncedTo = now; }

void syncTimers(uint64_t now) {
  const uint64_t from = chip.timersSyncedTo;
  if (now <= from) return;
  chip.timersSyncedTo = now;
  // In power-down the oscillator stands: the counts keep what they had
  // when PCON was written (the write brought them up to its cycle).
  if (!chipModelActive() || chip.powerDown) return;
  if (waveform.watchesCounts) [[unlikely]] noteCounts(from, now);
  if (unit0Runs()) syncUnit(unit0(), from, now, kTf0, kTimer0);
  if (unit0HighRuns()) syncUnit(unit0High(), from, now, kTf1, kTimer1);
  if (timer1Runs()) {
    chip.timer1Overflows += syncUnit(unit1(), from, now, timer0Split() ? 0 : kTf1, kTimer1);
  }
  if (timer2Runs()) {
    const uint64_t first = (0x10000u - timer2Count() + timer2Rate() - 1) / timer2Rate();
    const uint64_t overflows = advanceTimer2((now - from) * timer2Rate());
    if (overflows != 0) {
      if (timer2BaudMode()) {
        chip.timer2Overflows += overflows;
      } else {
        raiseFlag(chip_sfr::T2CON, kTf2, kTimer2, from + first - 1);
      }
    }
  }
  if (waveform.watchesCounts) [[unlikely]] countsNoted();
}

void timerSfrWritten(uint8_t, uint64_t) {
  // The bytes as written are the counts at the instruction's end, the
  // cycle they were brought up to before it: nothing to do but reschedule.
}

void countPinEdges(uint8_t fallen, uint64_t at) {
  if (chip.powerDown) return;  // no clock samples the pins
  // T0 (P3.4) and T1 (P3.5) count their 1-to-0 transitions in counter mode.
  const uint8_t tcon = reg(sfr::TCON);
  if ((fallen & 0x10) && counterMode(0) && (tcon & kTr0) && (!gated(0) || pinLevel(3, 2))) {
    if (advance(unit0(), 1) != 0) raiseFlag(sfr::TCON, kTf0, kTimer0, at);
  }
  if ((fallen & 0x20) && counterMode(1) && timerMode(1) != 3 &&
      (timer0Split() || ((tcon & kTr1) && (!gated(1) || pinLevel(3, 3))))) {
    if (advance(unit1(), 1) != 0) {
      ++chip.timer1Overflows;
      if (!timer0Split()) raiseFlag(sfr::TCON, kTf1, kTimer1, at);
    }
  }
}

void timer2PinsFell(uint8_t fallen, uint64_t at) {
  if (!timer2Present() || chip.powerDown) return;
  uint8_t& t2con = reg(chip_sfr::T2CON);
  // T2 (P1.0) in counter mode.
  if ((fallen & 0x01) && (t2con & kTr2) && (t2con & kCt2)) {
    if (advanceTimer2(1) != 0) {
      if (timer2BaudMode()) {
        ++chip.timer2Overflows;
      } else {
        raiseFlag(chip_sfr::T2CON, kTf2, kTimer2, at);
      }
    }
  }
  // T2EX (P1.1) with EXEN2: a capture or a reload, and EXF2.
  if ((fallen & 0x02) && (t2con & kExen2)) {
    if (!timer2BaudMode()) {
      if (t2con & kCpRl2) {
        reg(chip_sfr::RCAP2L) = reg(chip_sfr::TL2);
        reg(chip_sfr::RCAP2H) = reg(chip_sfr::TH2);
      } else {
        reg(chip_sfr::TL2) = reg(chip_sfr::RCAP2L);
        reg(chip_sfr::TH2) = reg(chip_sfr::RCAP2H);
      }
    }
    raiseFlag(chip_sfr::T2CON, kExf2, kTimer2, at);
  }
}

uint64_t nextTimerEvent(uint64_t now) {
  if (!chipModelActive()) return kNoChipEvent;
  // The counts stand at timersSyncedTo; an overflow whose flag is already
  // set changes nothing anyone sees before they look.
  const uint64_t at = chip.timersSyncedTo;
  uint64_t next = kNoChipEvent;
  auto consider = [&](uint64_t cycle) {
    if (cycle < next) next = cycle;
  };
  const uint8_t tcon = reg(sfr::TCON);
  if (unit0Runs() && !(tcon & kTf0)) consider(at + countsToOverflow(unit0()));
  if (unit0HighRuns() && !(tcon & kTf1)) consider(at + countsToOverflow(unit0High()));
  if (timer1Runs() && !timer0Split() && !(tcon & kTf1)) consider(at + countsToOverflow(unit1()));
  if (timer2Runs() && !timer2BaudMode() && !(reg(chip_sfr::T2CON) & kTf2))
    consider(at + (0x10000u - timer2Count()));
  return next < now ? now : next;
}

bool timerRuns(int timer) {
  switch (timer) {
    case 0: return unit0Runs();
    case 1: return timer1Runs();
    default: return timer2Runs();
  }
}

uint64_t timer1OverflowPeriod() {
  if (!timer1Runs() || timerMode(1) != 2) return 0;
  return 0x100u - reg(sfr::TH1);
}

uint64_t timer1OverflowCycle(uint64_t overflows) {
  if (!timer1Runs()) return kNoChipEvent;
  const Unit unit = unit1();
  // Modes 0 and 1 run through their whole range between overflows.
  const uint64_t period = unit.width == Width::k8Reload ? 0x100u - reg(sfr::TH1)
                          : unit.width == Width::k13    ? 0x2000
                                                        : 0x10000;
  return chip.timersSyncedTo + countsToOverflow(unit) + (overflows - 1) * period - 1;
}

uint64_t timer2OverflowPeriodStates() {
  if (!timer2Runs() || !timer2BaudMode()) return 0;
  return 0x10000u - timer2Reload();
}

uint64_t timer2StatesToOverflow() { return 0x10000u - timer2Count(); }
