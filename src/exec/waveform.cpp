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
  for (const uint8_t*& watched : waveform.watched) watched = &kUnwatched;
  for (uint64_t& last : waveform.last) last = 0;
}

int watchByte(const uint8_t* byte) {
  for (int slot = 0; slot < waveform.count; ++slot)
    if (waveform.watched[slot] == byte) return slot;
  if (waveform.count == kMaxWatchedBytes) return -1;
  const int slot = waveform.count++;
  waveform.watched[slot] = byte;
  waveform.last[slot / 8] |= static_cast<uint64_t>(*byte) << (8 * (slot % 8));
  return slot;
}

void waveform_detail::noteChanges(int group, uint64_t packed, unsigned cyclesOfRun) {
  const uint64_t cycle = target.machineCycles + cyclesOfRun;
  const uint64_t changed = packed ^ waveform.last[group];
  waveform.last[group] = packed;
  for (int i = 0; i < 8; ++i) {
    if ((changed >> (8 * i) & 0xFF) == 0) continue;
    waveform.changes[waveform.changeCount++] = {cycle, static_cast<uint8_t>(8 * group + i),
                                                static_cast<uint8_t>(packed >> (8 * i))};
  }
}
