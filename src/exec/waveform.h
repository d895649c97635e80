// The waveform recorder: while a recording runs, GO and STEP look at the
// watched bytes after every instruction and note each change with the
// machine cycle it happened at. Plain data: the VCD command chooses the
// bytes and writes the changes to its file between stretches of a run.
#pragma once
#include <cstdint>

#include "exec/chip.h"

// Distinct bytes a recording watches; its signals may share them (the bits
// of a port, say).
constexpr int kMaxWatchedBytes = 16;
// A run hands the changes over every few thousand instructions, and an
// instruction changes each byte at most once: room for all of them.
constexpr uint32_t kChangeCapacity = 4096 * kMaxWatchedBytes + kMaxWatchedBytes;

struct ByteChange {
  uint64_t cycle;  // target.machineCycles when the byte had its new value
  uint8_t slot;    // which watched byte
  uint8_t value;
};

// The watched bytes are looked at eight at a time, packed into one word:
// after most instructions none of them has changed, and one comparison of
// each group of eight says so. Slots not in use watch a byte that never
// changes.
constexpr int kWatchGroups = kMaxWatchedBytes / 8;

// A frame of the serial port on its line, TXD or RXD, as the recording
// draws it: the cycle each bit begins at and its level, the start bit
// first and the stop bit last; the line is idle (1) after it.
constexpr int kMaxFrameBits = 11;
struct LineFrame {
  bool transmit;  // on TXD; false: on RXD
  uint8_t bits;
  uint16_t levels;  // bit i: the level of the frame's bit i
  uint64_t at[kMaxFrameBits];
};
// A run notes a frame at most every few machine cycles: room for the
// frames of one stretch of a run and then some.
constexpr uint32_t kFrameCapacity = 1024;

// The count bytes of the chip models' timers (TL0, TH0, TL1, TH1, TL2,
// TH2) stand in their SFR bytes only when the timers are brought up to
// date, at an event or a read. While a recording watches one, the timer
// model notes what its count did in between instead (timers.cpp), and the
// file spells it out, one value for every machine cycle that changes it.
// A note: the unit's bytes stood at low and high at cycle from, then
// counted rate counts a machine cycle by its rule up to cycle to (from ==
// to: they were set at from and stood).
enum class CountRule : uint8_t {
  k13Bit,        // TH and the low five bits of TL; TL's upper three stay
  k16Bit,        // TH:TL, from FFFFh to 0000h
  k8BitReload,   // TL, from FFh to TH
  k8Bit,         // low alone, from FFh to 00h (timer 0 in mode 3)
  k16BitReload,  // TH:TL, from FFFFh to reload (timer 2)
};
struct CountNote {
  uint64_t from, to;
  uint16_t reload;
  uint8_t low, high;
  int8_t lowSlot, highSlot;  // the watched slots of the bytes; -1: not watched
  CountRule rule;
  uint8_t rate;
  uint8_t unit;  // the notes of one unit follow each other in time
};
// Timer 0 (TL0 alone in mode 3), TH0 in timer 0's mode 3, timer 1, timer 2.
constexpr int kCountUnits = 4;
// The count bytes by address, in the order of countSlot.
constexpr uint8_t kCountBytes[6] = {sfr::TL0, sfr::TH0, sfr::TL1, sfr::TH1, chip_sfr::TL2, chip_sfr::TH2};
// A unit's note is new only where its count was set, started, stopped or
// changed its rule, which instructions and the outside drive do: room for
// every unit doing so at every instruction of a stretch and every drive
// change.
constexpr uint32_t kCountNoteCapacity = kCountUnits * (4096 + 4096);

struct WaveformRecorder {
  bool on;
  bool watchesLines;  // the serial port notes its frames
  uint32_t frameCount;
  bool framesLost;  // more frames than room in one stretch
  LineFrame frames[kFrameCapacity];
  uint8_t count;
  const uint8_t* watched[kMaxWatchedBytes];
  uint64_t last[kWatchGroups];  // the bytes of each group as last seen, slot 8g + i in byte i
  uint32_t changeCount;
  ByteChange changes[kChangeCapacity];
  // The timers' count bytes: the slot of each (kCountBytes), -1 when not
  // watched; the slots' bytes in their groups; during a run in a chip
  // model, the bytes the look after each instruction leaves to the notes.
  bool watchesCounts;
  int8_t countSlot[6];
  uint64_t countMask[kWatchGroups];
  uint64_t leftToTimers[kWatchGroups];
  // What the notes say the count bytes are at the timers' last bringing up,
  // and each unit's last note of a running count in this stretch (-1:
  // none), which the next one goes on when nothing changed between.
  uint8_t notedCount[6];
  int32_t runningNote[kCountUnits];
  uint32_t countNoteCount;
  bool countNotesLost;  // more notes than room in one stretch
  CountNote countNotes[kCountNoteCapacity];
};

extern WaveformRecorder waveform;

namespace waveform_detail {
[[gnu::always_inline]] inline uint64_t packedGroup(int group) {
  const uint8_t* const* w = &waveform.watched[8 * group];
  const auto at = [w](int i) { return static_cast<uint64_t>(*w[i]) << (8 * i); };
  return ((at(0) | at(1)) | (at(2) | at(3))) | ((at(4) | at(5)) | (at(6) | at(7)));
}
// Notes the bytes of the group that changed, at target.machineCycles plus
// cyclesOfRun.
void noteChanges(int group, uint64_t packed, unsigned cyclesOfRun);
}  // namespace waveform_detail

// Notes the watched bytes that differ from their last values, as changes
// at target.machineCycles plus cyclesOfRun (the cycles a run has not yet
// added to the time). Inline: the recording loops call it after every
// instruction.
[[gnu::always_inline]] inline void sampleWatchedBytes(unsigned cyclesOfRun = 0) {
  using namespace waveform_detail;
  const uint64_t first = packedGroup(0);
  if (first != waveform.last[0]) [[unlikely]] noteChanges(0, first, cyclesOfRun);
  if (waveform.count > 8) {
    const uint64_t second = packedGroup(1);
    if (second != waveform.last[1]) [[unlikely]] noteChanges(1, second, cyclesOfRun);
  }
}

// A run in a chip model begins or ends: during it the count bytes are the
// timer model's to note.
inline void waveformRunBegins(bool chipModel) {
  for (int g = 0; g < kWatchGroups; ++g) waveform.leftToTimers[g] = chipModel ? waveform.countMask[g] : 0;
}
inline void waveformRunEnds() {
  for (uint64_t& mask : waveform.leftToTimers) mask = 0;
}
// A note of the timer model, or false when there is no room left.
inline bool noteCount(const CountNote& note) {
  if (waveform.countNoteCount == kCountNoteCapacity) {
    waveform.countNotesLost = true;
    return false;
  }
  waveform.countNotes[waveform.countNoteCount++] = note;
  return true;
}
// The notes have been written: the next ones begin afresh.
void clearCountNotes();
// The bytes of a note one machine cycle on (rate counts by its rule).
void stepCount(const CountNote& rule, uint8_t& low, uint8_t& high);

// A step of a halted CPU that did not wake it is no instruction, yet the
// peripherals ran: a recording looks after it as STEP does.
inline void sampleAfterHaltedStep(unsigned cyclesOfRun) {
  if (waveform.on) [[unlikely]] sampleWatchedBytes(cyclesOfRun);
}

// Called by the serial port for each frame it puts on a line while
// watchesLines is set.
inline void noteLineFrame(const LineFrame& frame) {
  if (waveform.frameCount == kFrameCapacity) {
    waveform.framesLost = true;
    return;
  }
  waveform.frames[waveform.frameCount++] = frame;
}

// Watches no byte and no line.
void clearWatchedBytes();
// The slot of a byte to watch, added when it is new; -1 when every slot is
// taken. Its last value is the one it has now.
int watchByte(const uint8_t* byte);
// The value a slot was last seen with.
inline uint8_t lastWatchedValue(int slot) { return static_cast<uint8_t>(waveform.last[slot / 8] >> (8 * (slot % 8))); }
