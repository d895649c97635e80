/*
 * Sets up the recorder's byte slots, logs the changes in them and steps timer counts along by
 * their notes. clearWatchedBytes must come before the first watchByte; after that
 * sampleWatchedBytes compares eight packed slots at once and calls noteChanges only for a group
 * that differs.
 */
#include "exec/waveform.h"

#include "console/state.h"
#include "target/target.h"

WaveformRecorder waveform;

namespace {

// What the slots not in use watch: a byte nothing writes.
const uint8_t kUnwatched = 0;

}  // namespace

void clearWatchedBytes() {
  waveform.on = false;
  waveform.watchesLines = false;
  waveform.count = 0;
  waveform.changeCount = 0;
  waveform.frameCount = 0;
  waveform.framesLost = false;
  // packedGroup dereferences all eight pointers of a group whatever count says, so free slots need
  // a valid target too.
  for (const uint8_t*& watched : waveform.watched) watched = &kUnwatched;
  for (uint64_t& last : waveform.last) last = 0;
  waveform.watchesCounts = false;
  for (int8_t& slot : waveform.countSlot) slot = -1;
  for (uint64_t& mask : waveform.countMask) mask = 0;
  waveformRunEnds();
  clearCountNotes();
}

void clearCountNotes() {
  waveform.countNoteCount = 0;
  waveform.countNotesLost = false;
  // These are indexes into countNotes, so they cannot outlive the reset of its count.
  for (int32_t& note : waveform.runningNote) note = -1;
}

int watchByte(const uint8_t* byte) {
  for (int slot = 0; slot < waveform.count; ++slot)
    if (waveform.watched[slot] == byte) return slot;
  // Tested after the search, so a byte already watched still gets its slot when all are taken.
  if (waveform.count == kMaxWatchedBytes) return -1;
  const int slot = waveform.count++;
  waveform.watched[slot] = byte;
  // The OR needs the slot's bits to be zero beforehand; slot 10 lands in bits 16-23 of last[1].
  waveform.last[slot / 8] |= static_cast<uint64_t>(*byte) << (8 * (slot % 8));
  for (int i = 0; i < 6; ++i) {
    if (byte != &target.directSpace[kCountBytes[i]]) continue;
    waveform.watchesCounts = true;
    waveform.countSlot[i] = static_cast<int8_t>(slot);
    waveform.countMask[slot / 8] |= uint64_t{0xFF} << (8 * (slot % 8));
    waveform.notedCount[i] = *byte;
  }
  return slot;
}

void waveform_detail::noteChanges(int group, uint64_t packed, unsigned cyclesOfRun) {
  const uint64_t cycle = target.machineCycles + cyclesOfRun;
  const uint64_t changed = (packed ^ waveform.last[group]) & ~waveform.leftToTimers[group];
  // Stored whole, masked bytes included, or the next look would find the same difference again.
  waveform.last[group] = packed;
  for (int i = 0; i < 8; ++i) {
    if ((changed >> (8 * i) & 0xFF) == 0) continue;
    waveform.changes[waveform.changeCount++] = {cycle, static_cast<uint8_t>(8 * group + i),
                                                static_cast<uint8_t>(packed >> (8 * i))};
  }
}

void stepCount(const CountNote& note, uint8_t& low, uint8_t& high) {
  for (unsigned count = 0; count < note.rate; ++count) {
    switch (note.rule) {
      case CountRule::k13Bit: {
        // With TH 01h and TL FFh, 3Fh becomes 40h: TH 02h, TL E0h.
        const unsigned value = ((high << 5 | (low & 0x1Fu)) + 1) & 0x1FFF;
        high = static_cast<uint8_t>(value >> 5);
        low = static_cast<uint8_t>((low & 0xE0) | (value & 0x1F));
        break;
      }
      case CountRule::k16Bit: {
        const unsigned value = ((high << 8 | low) + 1) & 0xFFFF;
        high = static_cast<uint8_t>(value >> 8);
        low = static_cast<uint8_t>(value);
        break;
      }
      case CountRule::k8BitReload:
        low = low == 0xFF ? high : static_cast<uint8_t>(low + 1);
        break;
      case CountRule::k8Bit:
        ++low;
        break;
      case CountRule::k16BitReload: {
        // The reload takes a count of its own: FFFFh goes straight to reload, not through 0000h.
        const unsigned value = (high << 8 | low) == 0xFFFF ? note.reload : (high << 8 | low) + 1;
        high = static_cast<uint8_t>(value >> 8);
        low = static_cast<uint8_t>(value);
        break;
      }
    }
  }
}
