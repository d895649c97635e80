// The waveform recorder: while a recording runs, GO and STEP look at the
// watched bytes after every instruction and note each change with the
// machine cycle it happened at. Plain data: the VCD command chooses the
// bytes and writes the changes to its file between stretches of a run.
#pragma once
#include <cstdint>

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
